// Writing a node tree as YAML text in block style.
#pragma once

#include <string>

#include "utils/error.h"
#include "yaml/node.h"

namespace yaml {

// The YAML text of the tree under root, without document markers: block
// style with two-space indentation, "[]" and "{}" for empty collections,
// list items indented under their key, each scalar in the form FormatScalar
// gives, keys over 128 bytes or over several lines as explicit "? " keys.
// Aliases are written as aliases of the node they stand for; when that node
// is not written before them, the first alias writes the node itself under
// its anchor, so the text never refers to an anchor it has not defined.
// Anchor names that would clash get a suffix. A null root gives "".
// Fails ("yaml: ...") only for a tree nested deeper than kMaxEmitDepth as
// written (an alias written out where its node stands nests it there).
// The text follows prefix (a header, say), which saves copying it over.
utils::Result<std::string> Emit(const Node* root, std::string prefix = {});

inline constexpr int kMaxEmitDepth = 2000;

}  // namespace yaml

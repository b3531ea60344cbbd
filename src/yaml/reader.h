// Reading YAML text into a node tree, on top of libyaml's event parser.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "utils/error.h"
#include "yaml/node.h"

namespace yaml {

// Collections nested deeper than this end the read with an error instead of
// growing the tree without bound.
inline constexpr int kMaxDepth = 1000;

// Parses the first document of text (UTF-8, or UTF-16 with a byte-order
// mark); later documents are not parsed, only kept as text in
// Document::trailing (for UTF-8 without a byte-order mark, whose character
// positions map onto bytes). A text without a document gives
// a document whose root is null. Syntax problems come back as
// "yaml: line N: <problem>" in libyaml's words; aliases refer to the node
// of their anchor, which must be complete (an alias inside its own anchor's
// node is an unknown anchor), so the tree never holds a cycle.
// The document keeps a copy of text (Document::text) and the byte range of
// every node in it.
utils::Result<std::shared_ptr<Document>> Parse(std::string_view text);
// The same, taking over text instead of copying it.
utils::Result<std::shared_ptr<Document>> ParseText(std::string text);
// The same over text itself, which must outlive the document: nothing is
// copied (a check that reads back what is about to be written).
utils::Result<std::shared_ptr<Document>> ParseView(std::string_view text);
// The same for the file at path, read as utils::ReadRegularFile reads it
// (its errors are the file system's), into the document's own memory.
utils::Result<std::shared_ptr<Document>> ParseFile(const std::string& path);

}  // namespace yaml

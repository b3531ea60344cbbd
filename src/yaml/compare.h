// Whether two trees mean the same: what a reader of the YAML gets from
// them, whatever the layout and the quoting.
#pragma once

#include "yaml/node.h"

namespace yaml {

// Whether a and b mean the same to a reader: the same kinds, the same
// anchors, aliases of the same anchor names, collections with the same tags
// and the same entries in the same order, and scalars that resolve to the
// same type with the same text (a !!binary text by the bytes it stands
// for; a text of a tag of its own by that tag too). Styles and layout do
// not count; the spelling of a number or a null does ("0x16" is not "22").
bool SameMeaning(const Node* a, const Node* b);

}  // namespace yaml

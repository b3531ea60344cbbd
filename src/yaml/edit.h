// Changing a tree that was read, so that what the change does not touch is
// written back as it was. Edits never change a node of the tree read: they
// copy the nodes on the way to the change into the output document.
#pragma once

#include <initializer_list>
#include <string_view>

#include "yaml/node.h"

namespace yaml {

// The value of key in map: its own pair, or else a pair merged in by "<<"
// (the earlier merge source first). Null when there is none. map is a
// mapping (not an alias).
const Node* Lookup(const Node* map, std::string_view key);

// Index of the own pair of map whose key is the scalar text key, or -1.
int FindOwnKey(const Node* map, std::string_view key);

// A node of out that can be changed in place of n: a shallow copy of n, or
// for an alias a copy of its target without the anchor (the anchor stays
// with the original, which other aliases may still refer to). sameValue
// promises that the copy will keep n's meaning: then aliases of n may refer
// to the copy (Props::origin).
Node* Editable(Document& out, const Node* n, bool sameValue = false);

// Sets key to value in map (a node of out). An own pair of that key gets
// the new value; otherwise the pair is added where order puts it among the
// keys of map that order names: after the last one that comes before it,
// else before the first one that comes after it, else at the end. Keys
// that order does not name keep their places.
void SetInOrder(Document& out, Node* map, std::string_view key, Node* value,
                std::initializer_list<std::string_view> order);

}  // namespace yaml

// Finding the places of a tree read that an edit changes.
#pragma once

#include <string_view>

#include "yaml/node.h"

namespace yaml {

// Index of the own pair of map whose key is the scalar text key (through an
// alias), or -1. Pairs merged in by "<<" are not the mapping's own: an edit
// never writes them as if they were.
int FindOwnKey(const Node* map, std::string_view key);

}  // namespace yaml

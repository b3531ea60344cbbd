// Shared by the two documents: the scalars the writer writes for the
// fields of a record, and the rule by which a rewrite keeps a field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "yaml/node.h"

namespace types {

// The text of a mapping key as records match it: a scalar's (through an
// alias), empty for any other key.
std::string_view KeyName(const yaml::Node* key);

// Scalars in the writer's own style: a text by its content, a port in
// decimal, a boolean as true or false. same is the node read that the new
// one replaces with the same value, or null: the new one keeps its anchor.
yaml::Node* TextNode(yaml::Document& out, const std::string& text, const yaml::Node* same = nullptr);
yaml::Node* PortNode(yaml::Document& out, uint16_t port, const yaml::Node* same = nullptr);
yaml::Node* BoolNode(yaml::Document& out, bool value, const yaml::Node* same = nullptr);

// Whether TextNode / PortNode would give same itself: it is written as the
// writer would write text / port anew.
bool KeepsText(const yaml::Node* same, const std::string& text);
bool KeepsPort(const yaml::Node* same, uint16_t port);

// How a rewrite treats one field of a record read from a file. A changed
// field is written anew. An unchanged field is written anew in the
// writer's style when it is one of the mapping's own keys, unless its value
// is an alias, which stays; an unchanged field that was absent (or came in
// by a merge) stays so. current is the field's own value, or null.
struct FieldSlot {
  bool rewrite = false;
  const yaml::Node* current = nullptr;
};
FieldSlot Slot(const yaml::Node* map, std::string_view key, bool changed);

// The value read that an unchanged value written anew stands in for (it
// keeps its anchor); null for a changed value, which leaves the anchor to
// the old value for the aliases that refer to it.
const yaml::Node* Same(const FieldSlot& slot, bool changed);

// A new sequence standing in for same (see TextNode).
yaml::Node* SequenceNode(yaml::Document& out, const yaml::Node* same);

}  // namespace types

// Shared by the two documents: the scalars the writer writes for the
// fields of a record.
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
// decimal, a boolean as true or false.
yaml::Node* TextNode(yaml::Document& out, const std::string& text);
yaml::Node* PortNode(yaml::Document& out, uint16_t port);
yaml::Node* BoolNode(yaml::Document& out, bool value);

}  // namespace types

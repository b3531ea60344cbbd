// YAML files the tool generates.
#pragma once

#include <string>
#include <string_view>

#include "utils/error.h"

namespace yaml {
struct Node;
}

namespace types {

// The 49 bytes that begin every YAML file the tool generates; an empty YAML
// document is this header alone.
inline constexpr std::string_view kYamlHeader = "# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\n";

// Writes the header and the YAML text of the tree under root as the whole
// content of path, replacing a file only once the new content is complete.
// trailing (later documents of the file read) follows after a document end
// marker. Used by WriteHosts and WritePlaybook.
utils::Error WriteYaml(const yaml::Node* root, const std::string& path, std::string_view trailing = {});

// Writes the header alone as the whole content of path, replacing a file.
utils::Error WriteEmptyYaml(const std::string& path);

}  // namespace types

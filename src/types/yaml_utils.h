// YAML files the tool generates.
#pragma once

#include <string>
#include <string_view>

#include "utils/error.h"

namespace types {

// The 49 bytes that begin every YAML file the tool generates; an empty YAML
// document is this header alone.
inline constexpr std::string_view kYamlHeader = "# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\n";

// Writes the header alone as the whole content of path, replacing a file.
utils::Error WriteEmptyYaml(const std::string& path);

}  // namespace types

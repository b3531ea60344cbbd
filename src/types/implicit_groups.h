// The two groups Ansible makes of every inventory, whatever the file says:
// every host is in all, and a host in no other group is in ungrouped. Every
// piece of code that treats them apart asks here.
#pragma once

#include <string_view>

namespace types {

inline constexpr std::string_view kAllGroup = "all";
inline constexpr std::string_view kUngroupedGroup = "ungrouped";

inline bool IsImplicitGroup(std::string_view name) { return name == kAllGroup || name == kUngroupedGroup; }

}  // namespace types

// An inventory file in Ansible's INI format, read as Ansible's INI reader
// reads it, into the same model the YAML reader builds (ansible_inventory.h),
// so that every view and the JSON printer take it as they take hosts.yml.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "types/ansible_inventory.h"
#include "utils/error.h"

namespace types {

// The names of the groups that the sources read before this one made.
using KnownGroups = std::unordered_set<std::string>;

// Reads text, the bytes of the INI file called name (the name is for
// messages only). Sections [g], [g:hosts], [g:children] and [g:vars] in any
// order; host lines split as a shell would, a "#" ending the line even
// inside a word; values read as Python literals where they are one; ports
// and ranges in host names. Whatever Ansible refuses is an error naming the
// line: it then skips the whole file, which a tool must not do silently.
// The variables are nodes of the inventory's document, made by the reader.
// Without settle, the inventory is left as read, for combining it with
// other sources before it is settled (see ReadAnsibleSource). Ansible reads
// its sources one after the other into one inventory, so a [g:vars] or
// [g:children] section may name a group only known, one that an earlier
// source made.
utils::Result<AnsibleInventory> ReadIniInventory(std::string_view text, const std::string& name,
                                                 bool settle = true, const KnownGroups* known = nullptr);

}  // namespace types

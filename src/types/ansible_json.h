// The inventory as ansible-inventory prints it with --list: every group
// with its hosts and children, and each host's variables after Ansible's
// inventory precedence.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "types/ansible_inventory.h"
#include "types/vars_dirs.h"
#include "utils/error.h"

namespace types {

// The JSON text of `ansible-inventory --list` (with exported: of
// `--list --export`, where group variables stay under their groups and a
// host shows only its own), ending in a line feed. A group's
// ansible_group_priority that is no integer is an error, as it is to
// Ansible, and so is a value CheckAnsibleValues refuses. With files, the
// variables of group_vars/ and host_vars/ join in, each at its place in
// Ansible's precedence (files holds what this command reads).
utils::Result<std::string> AnsibleInventoryJson(const AnsibleInventory& inventory, bool exported,
                                                const InventoryVarsFiles* files = nullptr);

// The same text handed to write in pieces of about a megabyte as it is
// made, so that a large inventory's output never stands whole in memory.
// Everything that can fail is checked first: on an error, write has not
// been called.
utils::Error WriteAnsibleInventoryJson(const AnsibleInventory& inventory, bool exported,
                                       const std::function<void(std::string_view)>& write,
                                       const InventoryVarsFiles* files = nullptr);

// The text of `ansible-inventory --host NAME` for the host at index host:
// its variables from every source (files as for AnsibleInventoryJson),
// ending in a line feed.
std::string AnsibleHostJson(const AnsibleInventory& inventory, uint32_t host,
                            const InventoryVarsFiles* files = nullptr);

// One place that sets a variable of a host: the variable as written (its
// key's line says where), the file ("hosts.yml" or a vars file's path
// relative to the space), and the group or host it is set on.
struct AnsibleVarSource {
  AnsibleVar var;
  std::string file;
  std::string on;
  bool onHost = false;
};

// Every place that sets a variable of the host at index host, in Ansible's
// precedence: of one name, the last one listed is the value --host shows.
std::vector<AnsibleVarSource> AnsibleHostVarSources(const AnsibleInventory& inventory, uint32_t host,
                                                    const InventoryVarsFiles* files = nullptr);

// What a few variables end with for each of many hosts of one inventory
// (a listing of all of them): of each name asked, the value of the last of
// a host's sources (AnsibleHostVarSources) that sets it. No list of
// sources is made for a host, and what the groups of a host in one group
// give is worked out once for that group.
class AnsibleLastValues {
 public:
  AnsibleLastValues(const AnsibleInventory& inventory, const InventoryVarsFiles* files,
                    std::vector<std::string> names);
  ~AnsibleLastValues();
  AnsibleLastValues(const AnsibleLastValues&) = delete;
  AnsibleLastValues& operator=(const AnsibleLastValues&) = delete;

  // The values of host, one for each name in the order asked, null where
  // no source sets it; valid up to the next call.
  std::span<const yaml::Node* const> Of(uint32_t host);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace types

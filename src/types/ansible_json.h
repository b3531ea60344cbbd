// The inventory as ansible-inventory prints it with --list: every group
// with its hosts and children, and each host's variables after Ansible's
// inventory precedence.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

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

// AnsibleHostVarSources for many hosts of one inventory (a listing of all
// of them): what the hosts of one group share is worked out once, not once
// a host.
class AnsibleVarSourcesReader {
 public:
  AnsibleVarSourcesReader(const AnsibleInventory& inventory, const InventoryVarsFiles* files);
  ~AnsibleVarSourcesReader();
  AnsibleVarSourcesReader(const AnsibleVarSourcesReader&) = delete;
  AnsibleVarSourcesReader& operator=(const AnsibleVarSourcesReader&) = delete;

  std::vector<AnsibleVarSource> Of(uint32_t host);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace types

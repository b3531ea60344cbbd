// An inventory file given by the operator, read by the reader Ansible would
// choose for it: YAML, else INI, by its name, as ansible-inventory -i FILE
// does. Sources Ansible would run or hand to a plugin are refused: the tool
// runs nothing it is given to read.
#pragma once

#include <string>

#include "types/ansible_inventory.h"
#include "types/ini_inventory.h"
#include "utils/error.h"

namespace types {

// Reads the file at path. A name ending exactly in .yml, .yaml or .json,
// or without an extension, is read as YAML and, where the YAML reader does
// not take it, as INI; any other name as INI. An executable file (Ansible
// would run it as a script) and a YAML file with a top-level plugin key
// (the configuration of a plugin) are errors, and so is a file no reader
// takes: Ansible skips such a source with a warning, the tool says why.
// Without settle, the inventory is left as read (see ReadAnsibleSource);
// known, the groups of the sources read before it (see ReadIniInventory).
utils::Result<AnsibleInventory> ReadInventoryFile(const std::string& path, bool settle = true,
                                                  const KnownGroups* known = nullptr);

}  // namespace types

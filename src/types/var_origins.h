// Where each of a host's variables comes from: the text `hosts show
// --origin` prints for eyes.
#pragma once

#include <cstdint>
#include <string>

#include "types/ansible_inventory.h"
#include "types/vars_dirs.h"

namespace types {

// One line a variable, by name: its value as --host gives it (as one line
// of JSON), the file and line that set it and the group or host it is set
// on; below it, a line for each source it overrides, with that source's
// value, from the next in precedence down. Columns are aligned; a host
// without variables gives an empty text.
std::string AnsibleHostOrigins(const AnsibleInventory& inventory, uint32_t host,
                               const InventoryVarsFiles* files = nullptr);

}  // namespace types

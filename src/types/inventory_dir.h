// An inventory given as a directory, read as Ansible reads a directory
// source: every inventory file in it, in byte order of the names, as one
// inventory.
#pragma once

#include <string>

#include "types/ansible_inventory.h"
#include "types/ini_inventory.h"
#include "types/inventory_merge.h"
#include "utils/error.h"

namespace types {

// Reads the file or directory at path, not settled (see ReadAnsibleSource).
// A directory's entries are taken in byte order, every subdirectory entered
// whatever its name; skipped are names that start with "." , the names
// group_vars, host_vars and vars_plugins, and names ending in .pyc, .pyo,
// .swp, .bak, ~, .rpm, .md, .txt, .rst, .orig, .ini, .cfg or .retry. Each
// file is read as ReadInventoryFile reads it, and a file it refuses fails
// the whole (Ansible would skip it with a warning). What the files of one
// directory set differently goes to conflicts. known holds the groups of the
// sources read before path (hosts.yml's, for an import); a file of a
// directory may also name the groups of the files before it.
utils::Result<AnsibleInventory> ReadInventoryPath(const std::string& path, SourceConflicts& conflicts,
                                                  const KnownGroups& known);

// Whether Ansible passes over the entry called name of a directory source.
bool SkippedInventoryEntry(const std::string& name);

}  // namespace types

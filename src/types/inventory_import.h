// Bringing another inventory into hosts.yml: the splices that add its
// groups, hosts, children and variables, judged so that Ansible reads the
// result as it reads hosts.yml and the other source together.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "types/ansible_inventory.h"
#include "types/ini_inventory.h"
#include "utils/error.h"
#include "yaml/node.h"

namespace types {

struct ImportPlan {
  // Where hosts.yml and the source disagree (see MergeAnsibleSources, and
  // new host names Ansible would read otherwise); nothing else is planned
  // when there are any.
  std::vector<std::string> conflicts;
  // hosts.yml with the source added; empty when it holds the source already.
  std::string text;
  bool changed = false;
  // The source's hosts that hosts.yml did not have, in the source's order.
  std::vector<std::string> newHosts;
  // The source's groups and hosts, for the files of group_vars/ and
  // host_vars/ that come with it.
  std::vector<std::string> groups, hosts;
  // What Ansible warns about in the source and reads all the same.
  std::vector<std::string> warnings;
};

// The space's hosts.yml as an import reads it: Ansible's inventory of it as
// read and not yet settled, and where its entries are written.
struct ImportBase {
  std::shared_ptr<const yaml::Document> hosts;
  AnsibleInventory read;
  std::shared_ptr<InventorySites> sites;
};

utils::Result<ImportBase> ReadImportBase(std::shared_ptr<const yaml::Document> hosts);

// The groups of base, which the source may name without making them, as
// Ansible reads it after hosts.yml.
KnownGroups KnownGroupsOf(const ImportBase& base);

// Plans the import of source, an inventory read from the file or directory
// sourceName and not yet settled (ReadInventoryPath with base's groups
// known), into base, the space's hosts.yml. New groups without a parent
// become top-level keys after the existing ones, in the source's order;
// groups the source puts under all go under all's children; a new group
// with a parent is written under its first parent's children, referred to
// by name under the others; new hosts, variables and children are appended
// to the last place of their group that Ansible reads; a host's new
// variables go with its first new entry, else into its last definition.
// The text is accepted only when Ansible's inventory of it, printed as
// ansible-inventory --list --export prints it (which --list follows from),
// is byte for byte that of hosts.yml and the source read together
// (-i hosts.yml -i source); otherwise the error says where they part.
utils::Result<ImportPlan> PlanInventoryImport(const ImportBase& base, const AnsibleInventory& source,
                                              const std::string& sourceName);

}  // namespace types

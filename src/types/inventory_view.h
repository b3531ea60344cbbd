// The inventory as the commands that show it read it: the hosts and groups
// Ansible has for hosts.yml (ranges expanded, ports taken off the names, a
// host Ansible leaves in no group left out), with each host's four fields
// read from its definitions only when the host is asked for, so that
// showing a few hosts of a large inventory costs little more than its parse.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "types/ansible_inventory.h"
#include "types/hosts.h"
#include "utils/error.h"

namespace types {

struct TInventory {
  std::shared_ptr<const AnsibleInventory> ansible;  // never null in an inventory read
  // Every group Ansible has, all and ungrouped among them.
  std::set<std::string> Groups;
};

// Reads hosts.yml of dir; fails as ReadHosts fails on the inventory's own
// table, then as ReadAnsibleInventory does.
utils::Result<TInventory> ReadInventory(const std::string& dir);

// The view of a document read. An empty document (the header alone, as the
// tool writes an empty YAML file) is the empty inventory, as it is an empty
// host table to the record: the edits fill it.
// sites, where given, gets the sites of document (BuildAnsibleInventory).
utils::Result<TInventory> InventoryOf(std::shared_ptr<const yaml::Document> document,
                                      InventorySites* sites = nullptr);

// A host of the inventory as the host commands show it: the fields as
// Ansible ends up with them and the group it joined first.
struct TInventoryHost {
  std::string_view Name;
  uint32_t Index;          // in the model's hosts
  std::string_view Group;  // "ungrouped" for the top-level ungrouped table
};

// Calls fn with each host of inventory that keep lets through (every host
// for an empty keep), once, in host-name order.
void ForEachInventoryHost(const TInventory& inventory, const std::function<bool(std::string_view name)>& keep,
                          const std::function<void(const TInventoryHost&)>& fn);

// Every host name of inventory once, in host-name order; the views last as
// long as the inventory.
std::vector<std::string_view> InventoryHostNames(const TInventory& inventory);

// The names of the hosts Ansible counts in group (its own, its
// descendants' through children; every host for all), in byte order. A
// group the inventory does not have has none: found is false.
std::vector<std::string_view> GroupMembers(const TInventory& inventory, std::string_view group, bool* found);

}  // namespace types

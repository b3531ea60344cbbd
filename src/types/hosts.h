// The inventory hosts.yml of a space: records, reading and writing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "types/yaml_utils.h"
#include "utils/error.h"

namespace types {

struct THostProps {
  std::string Host;         // ansible_host
  uint16_t Port = 0;        // ansible_port
  std::string User;         // ansible_user
  std::string Interpreter;  // ansible_python_interpreter

  bool operator==(const THostProps&) const = default;
};

// Host name to properties. Keeps no order of its own; the writer sorts.
using THosts = std::map<std::string, THostProps>;

struct tUngrouped {
  THosts Hosts;  // hosts
};

// A host of the inventory that has a definition outside the top-level
// ungrouped table: under all, a group, or a group reached through children.
// Ansible reads the definitions in the order of the file, the model's table
// among them, and the later value of a variable wins.
struct TGroupedHost {
  THostProps Props;   // each field as the last definition that sets it has it
  std::string Group;  // the group of its first definition, "ungrouped" for the model's table

  bool operator==(const TGroupedHost&) const = default;
};

struct HostsSource;  // the parsed file a record was read from, opaque

struct tHostsConfig {
  tUngrouped Ungrouped;  // ungrouped

  // Every host with a definition outside ungrouped.hosts, by name. A host
  // in several groups is one host; its entry in Ungrouped.Hosts, if it has
  // one, stays what the model's table holds and is not the way to change
  // it. Writing a record without a host of this table removes every
  // definition of it; a changed field is set in every definition that sets
  // it, or in the first definition where none does. Of a key repeated in
  // one mapping only the last counts, as for Ansible.
  std::map<std::string, TGroupedHost> Grouped;

  // Every group name of the inventory: the top-level keys and the groups
  // under children at any depth, as read, whose values Ansible takes as a
  // group (a mapping or null; it skips "odd: 3").
  std::set<std::string> Groups;

  // Set by ReadHosts: the document as read, so that WriteHosts keeps what
  // the file held outside the model. Empty for a record built from scratch.
  std::shared_ptr<const HostsSource> source;
};

// The order in which hosts.yml lists host names: runs of digits by their
// value (web2 before web10), letters by code point. Lists shown to the user
// follow it too.
bool HostNameLess(std::string_view a, std::string_view b);

// The inventory as the commands that only show it read it: the model's
// table and the group names as ReadHosts reads them, and the walk of the
// groups, done once; the fields of a host outside the model's table are
// read only when the host is asked for, so that showing a few hosts of a
// large inventory costs little more than its parse.
struct TInventory {
  tUngrouped Ungrouped;
  std::set<std::string> Groups;
  std::shared_ptr<const HostsSource> source;  // never null in an inventory read
};

// Reads hosts.yml of dir; fails as ReadHosts does.
utils::Result<TInventory> ReadInventory(const std::string& dir);

// A host of the inventory as the host commands show it: the fields as
// Ansible ends up with them and the group of its first definition.
struct TInventoryHost {
  std::string_view Name;
  const THostProps* Props;
  std::string_view Group;  // "ungrouped" for the model's table
};

// Calls fn with each host of inventory that keep lets through (every host
// for an empty keep), once, in host-name order. Only those hosts' fields
// are read; what the host refers to lasts through the call.
void ForEachInventoryHost(const TInventory& inventory, const std::function<bool(std::string_view name)>& keep,
                          const std::function<void(const TInventoryHost&)>& fn);

// Every host name of inventory once, in host-name order; the views last as
// long as the inventory.
std::vector<std::string_view> InventoryHostNames(const TInventory& inventory);

// The groups whose own host tables hold a definition of the host name, in
// the order Ansible reads them, each once: "ungrouped" for the top-level
// ungrouped table, "all" for all's own. Empty for a name that is no host
// and for a record built from scratch.
std::vector<std::string> HostGroups(const tHostsConfig& config, std::string_view name);

// The names of the hosts Ansible counts in group: the members of its own
// host tables and of its descendants' through children; every host for
// "all"; for "ungrouped", the hosts that stand in no group but all and
// ungrouped. A group the inventory does not name has none: found is false.
utils::Result<std::set<std::string>> GroupMembers(const tHostsConfig& config, const std::string& group,
                                                  bool* found);
// The same for an inventory read to be shown, in byte order; the views
// last as long as the inventory.
utils::Result<std::vector<std::string_view>> GroupMembers(const TInventory& inventory, std::string_view group,
                                                          bool* found);

// A change of the groups one host is a member of, made by splices of the
// file read.
struct TGroupChange {
  std::string Host;
  // A new host's fields, written into its entry in the first group of
  // Join; its other entries are bare members. Null for a host that stands
  // already: its fields are the record's.
  const THostProps* Fields = nullptr;
  // Groups the host enters, in this order: the host table of the group's
  // first place that holds one (else of its first place that is more than
  // a bare reference, else of its first), created where it has none; a
  // group the inventory does not name is added under all's children where
  // all has them, else at the top level. Groups it is in already are
  // passed over.
  std::vector<std::string> Join;
  // Groups whose own host tables the host leaves. Variables that a removed
  // entry sets and no later remaining definition does are first written
  // into the host's last remaining definition.
  std::vector<std::string> Leave;
};

// Writes config (as WriteHosts does, for the fields of hosts that stand
// already) with change made on top, as one change of hosts.yml of dir. The
// result must read back as config with the host in exactly the groups
// intended and with the fields intended. A failed write leaves the file.
// before runs once the change is accepted, right before the file is
// written; not when nothing is to be written.
utils::Error WriteGroupChange(const std::string& dir, const tHostsConfig& config, const TGroupChange& change,
                              const BeforeWrite& before = {});

// Reads and decodes hosts.yml of dir. A missing host table reads as an
// empty one. Errors: the file system's ("open <path>: ..."), or "yaml: ...".
utils::Result<tHostsConfig> ReadHosts(const std::string& dir);

// Writes config as hosts.yml of dir. A record read from a file changes
// that file by splices: only the entries that differ are touched, and the
// result must read back as config before it replaces the file. A record
// built from scratch (or read from an empty file) is written whole in the
// fixed layout. A failed write leaves the old file unchanged. before runs
// once the change is accepted, right before the file is written; not when
// nothing is to be written.
utils::Error WriteHosts(const std::string& dir, const tHostsConfig& config, const BeforeWrite& before = {});

}  // namespace types

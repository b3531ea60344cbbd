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
#include "yaml/node.h"

namespace types {

struct THostProps {
  std::string Host;         // ansible_host
  uint16_t Port = 0;        // ansible_port
  std::string User;         // ansible_user
  std::string Interpreter;  // ansible_python_interpreter
  // The fields (kFieldHost, kFieldPort, kFieldUser) held under Ansible's
  // older names, ansible_ssh_host, ansible_ssh_port, ansible_ssh_user:
  // read from them, and written under them, since a value set under the
  // older name wins over the newer wherever either is set.
  unsigned Older = 0;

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

  // Every group Ansible has for the file, all and ungrouped among them (it
  // skips a key whose value is neither a mapping nor null, "odd: 3").
  std::set<std::string> Groups;

  // Set by ReadHosts: the document as read, so that WriteHosts keeps what
  // the file held outside the model. Empty for a record built from scratch.
  std::shared_ptr<const HostsSource> source;
};

// The order in which hosts.yml lists host names: runs of digits by their
// value (web2 before web10), letters by code point. Lists shown to the user
// follow it too.
bool HostNameLess(std::string_view a, std::string_view b);

// The groups whose own host tables hold a definition of the host name, in
// the order Ansible reads them, each once: "ungrouped" for the top-level
// ungrouped table, "all" for all's own. Empty for a name that is no host
// and for a record built from scratch.
std::vector<std::string> HostGroups(const tHostsConfig& config, std::string_view name);

// The names of the hosts Ansible counts in group, as the inventory's view
// has them (see GroupMembers of an inventory read to be shown). A group
// Ansible does not have has none: found is false.
utils::Result<std::set<std::string>> GroupMembers(const tHostsConfig& config, const std::string& group,
                                                  bool* found);

// Why Ansible refuses the file config was read from, if it does: the
// record reads more than Ansible takes (a second document, a tag Ansible
// does not know, a group's vars that are no mapping), and an edit of such a
// file is refused with Ansible's reason before anything is done.
utils::Error AnsibleRefusal(const tHostsConfig& config);

struct AnsibleInventory;
// Ansible's model of the file config was read from; null where there was
// no file or Ansible refuses it.
const AnsibleInventory* AnsibleModel(const tHostsConfig& config);

// Whether Ansible has a host of this name that the record does not: one
// that stands only through a key that is not its name (a range
// "web[1:3]", a port "h1:2222", a text value "hosts: h1"). Such a host
// cannot be changed on its own in place.
bool HostOnlyInPattern(const tHostsConfig& config, std::string_view name);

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

// Decodes the inventory's own table of doc, ungrouped.hosts, as ReadHosts
// does, for its errors alone.
utils::Error CheckHostsTable(const yaml::Document& doc);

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

// hosts.yml as Ansible builds its inventory from it: groups and hosts in
// Ansible's order, memberships, and the variables each definition sets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "types/ansible_values.h"
#include "utils/error.h"
#include "utils/small_vector.h"
#include "yaml/node.h"

namespace types {

struct InventorySites;

struct AnsibleVar {
  std::string name;                 // as AnsibleName reads the key
  const yaml::Node* value;          // in the document of the inventory
  const yaml::Node* key = nullptr;  // the key as written, where there is one
};

struct AnsibleGroup {
  std::string name;
  std::vector<uint32_t> children;  // indices into AnsibleInventory::groups, in Ansible's order
  std::vector<uint32_t> parents;   // the same
  // Its own hosts, indices into AnsibleInventory::hosts, in Ansible's
  // order. all's are the hosts written under all.hosts; every host is a
  // member of all all the same.
  std::vector<uint32_t> hosts;
  std::vector<AnsibleVar> vars;  // as its vars tables set them, in document order
  int depth = 0;                 // as Ansible counts it: all is 0, a child one more than its deepest parent
  std::string priority = "1";    // ansible_group_priority as the integer Ansible makes of it, in digits
};

struct AnsibleHost {
  std::string name;
  utils::SmallVector<uint32_t, 2> groups;  // groups whose own hosts it is, in the order it joined them
  // Its definitions that set variables, in document order: the mappings
  // under its name in hosts tables (read them with AnsiblePairs, or take
  // them all at once with HostVars). A port written in the name
  // (web:2222) is a made mapping {ansible_port: 2222} before the others,
  // when the name that brings the host in carries one. Kept as mappings,
  // not variables: a large inventory has several variables a host, and a
  // list of them per host would cost more than the document itself.
  utils::SmallVector<const yaml::Node*, 1> definitions;
  // The group it joined first, in the order Ansible reads the file
  // (ungrouped for the top-level ungrouped table, all for all's own hosts),
  // whatever Ansible settles after.
  uint32_t first = UINT32_MAX;
};

// A host key of a source that names several hosts (a range), for writing
// them back as the one key: the group whose line or table it stands in,
// the key without a port, and the hosts it makes, in order.
struct AnsibleRange {
  uint32_t group;
  std::string key;
  std::vector<uint32_t> hosts;
};

struct AnsibleInventory {
  std::shared_ptr<const yaml::Document> document;  // what the vars point into
  std::vector<AnsibleGroup> groups;                // groups[0] is all, groups[1] ungrouped
  std::vector<AnsibleHost> hosts;                  // in order of first appearance
  // Values made by the reader, not read: the ports of host names.
  std::shared_ptr<const yaml::Document> made;
  // What Ansible warns about and passes over (a group that is no mapping,
  // an unknown key in a group), in Russian, without the "[warning] " prefix.
  std::vector<std::string> warnings;
  // The hosts by name, for FindAnsibleHost.
  std::vector<uint32_t> hostSlots;
  // The range keys of an INI source, as read.
  std::vector<AnsibleRange> ranges;
};

// The variables of host's definitions, in document order; of a name set
// twice both, the later one last (Ansible keeps the later value).
std::vector<AnsibleVar> HostVars(const AnsibleHost& host);

// Reads hosts.yml of dir as Ansible's YAML inventory reader does. A file
// that reader would not take is an error, never an empty inventory: a value
// its YAML reader refuses, a second document, a top-level plugin key (a
// configuration of another inventory source), a loop of children, a name
// that is no text. Every view of the inventory and every edit goes through
// this one judgement, so that none of them takes a file Ansible refuses.
utils::Result<AnsibleInventory> ReadAnsibleInventory(const std::string& dir);
// The same over a document already parsed. emptyDocument takes an empty
// document ("---" alone, or the YAML header the tool writes) as the empty
// inventory instead of refusing it as Ansible does: the record of the
// inventory reads it as an empty host table, which its edits fill.
// hostsHint is the number of hosts expected, where it is known (an edit's
// text has about as many as the file read): the host table is made that
// size at once instead of growing, which would hold two copies at its peak.
// sites, where given, gets the sites of the groups and host entries as the
// model reads them (inventory_sites.h); a refused file has none.
utils::Result<AnsibleInventory> BuildAnsibleInventory(std::shared_ptr<const yaml::Document> document,
                                                      bool emptyDocument = false, size_t hostsHint = 0,
                                                      InventorySites* sites = nullptr);

// The same, left as Ansible has it before it settles the inventory (see
// SettleAnsibleInventory): for reading several sources into one, as
// ansible-inventory -i A -i B does, which settles once after the last.
utils::Result<AnsibleInventory> ReadAnsibleSource(std::shared_ptr<const yaml::Document> document,
                                                  bool emptyDocument = false,
                                                  InventorySites* sites = nullptr);

// What Ansible settles once every source is read, for an inventory another
// reader has built in reading order (all and ungrouped first): priorities
// made integers, groups without a parent put under all, hosts of no group
// put in ungrouped, depths counted. Refuses a priority that is no integer.
utils::Result<AnsibleInventory> SettleAnsibleInventory(AnsibleInventory inventory);

// Makes the group at index child a child of the group at index parent, as
// every reader of an inventory does: once, and refused (with the reason,
// for the reader to place) where it would close a loop of children.
utils::Error AddAnsibleChild(AnsibleInventory& inventory, uint32_t parent, uint32_t child);

// Makes the host at index host a member of the group at index group, once;
// the first group it joins is its first.
void JoinAnsibleGroup(AnsibleInventory& inventory, uint32_t host, uint32_t group);

// The definition a port written in a host's name makes, {ansible_port:
// digits} without leading zeros, made in made.
const yaml::Node* AnsiblePortMapping(yaml::Document& made, std::string_view digits);

// How many names the ranges of one inventory may make in all, its readers
// of every format alike: more is a mistake, not an inventory, and a few
// bytes of nested ranges would otherwise take all the memory there is.
size_t AnsibleRangeNamesBound();

// A host name as Ansible's readers split it: the port taken off (digits, or
// empty) and the ranges expanded into at most limit names. An error for a
// range Ansible refuses, and for more names than limit.
utils::Error AnsibleHostPattern(std::string_view key, std::string* port, std::vector<std::string>& names,
                                size_t limit);

// The hosts a key of a host table gives Ansible: the text with a port
// taken off ("web:2222") and its ranges expanded ("web[1:3]"). Empty for a
// key whose range Ansible refuses.
std::vector<std::string> AnsibleHostNamesOf(std::string_view key);

// The index of the host called name, or UINT32_MAX.
uint32_t FindAnsibleHost(const AnsibleInventory& inventory, std::string_view name);

// The index of the group called name, or -1.
int FindAnsibleGroup(const AnsibleInventory& inventory, std::string_view name);

// Whether Ansible has the host once the file is read: a host left in no
// group (one of an ungrouped that stands under another group, and in no
// other group) is in no pattern, no graph and no play.
inline bool AnsibleHostStands(const AnsibleHost& host) { return !host.groups.empty(); }

// The hosts Ansible counts in the group at index group: its own and those of
// its descendants through children, each once, in the order Ansible lists
// the group's hosts; every host that stands for all.
std::vector<uint32_t> AnsibleGroupHosts(const AnsibleInventory& inventory, uint32_t group);

// The text of `ansible-inventory --graph` for the group at index group
// (0 for all): the group, its children depth first, then its own hosts;
// all lists no hosts of its own.
std::string AnsibleGraph(const AnsibleInventory& inventory, uint32_t group);

}  // namespace types

// Where hosts.yml names each group and writes each host entry, as the
// reader of the Ansible model meets them (ansible_inventory.h records them
// while it builds the model, so both follow one reading): the sites the
// edits splice. Each site says how it was reached, since an edit may only
// change in place what the file writes there and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "yaml/node.h"

namespace types {

// How a site was reached from the top of the file.
struct SiteReach {
  bool viaAlias = false;  // through an alias: a change there changes what it points to
  bool viaMerge = false;  // through a merge key (<<): the same
  // A later equal key of the same mapping (the host's, its table's, its
  // group's) overrides it: Ansible drops it whole. It is no definition, but
  // a removed host goes from there too, or it would count again.
  bool shadowed = false;

  bool Indirect() const { return viaAlias || viaMerge; }
};

// A host entry of a group's host table, outside the model's table, in the
// order Ansible reads them. The names are views of the document.
struct Definition {
  std::string_view name;  // the key as written: "web1", "w:2222", "node[1:3]"
  std::string_view group;
  const yaml::Node* groupNode;  // the mapping that holds the group's "hosts" pair
  uint32_t hostsPair;           // that pair
  uint32_t pair;                // the host's pair in the table
  SiteReach reach;

  const yaml::Node* Table() const { return groupNode->Value(hostsPair)->Target(); }
};

// A place a group is named: a top-level key or a key of some children.
struct GroupOccurrence {
  std::string_view name;
  const yaml::Node* parent;  // the mapping whose key names the group
  size_t pair;
  SiteReach reach;
  // The pair of its mapping that holds the host table Ansible reads, -1
  // for none of its own.
  int32_t hostsPair = -1;
  // That table comes through a merge key of the group's mapping: a host
  // table of its own would override it, so no member is written there.
  bool merges = false;
};

// The names of the pairs of a host table, by pair: none for a merge key.
using KeyNames = std::vector<std::optional<std::string_view>>;

struct InventorySites {
  std::vector<Definition> defs;  // outside the model's table, in the order read
  // The model's table (the top-level ungrouped.hosts), whose hosts are the
  // record's own and are not listed in defs; it is read after the first
  // modelAt of defs.
  const yaml::Node* modelTable = nullptr;
  size_t modelAt = 0;
  bool modelViaAlias = false;
  KeyNames modelNames;                       // the host names of its pairs
  std::vector<bool> modelShadowed;           // by pair: an equal later key overrides it
  std::vector<GroupOccurrence> occurrences;  // in the order read
};

}  // namespace types

// The sites of hosts.yml that the edits splice: every place a group is
// named (an occurrence) and every host entry of a group's host table (a
// definition), in the order Ansible reads them, with how each was reached
// (through an alias, shadowed by a later equal key); the index of the
// definitions by host name; and the source of a record, which keeps the
// document read, its walk and Ansible's view of it together. Whether an
// edit is right is not asked here: the judge asks Ansible's view.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "types/fields.h"
#include "types/hosts.h"
#include "types/implicit_groups.h"
#include "types/inventory_view.h"
#include "utils/error.h"
#include "utils/quote.h"
#include "yaml/decoder.h"
#include "yaml/node.h"

namespace types {

inline constexpr std::string_view kHostsFile = "hosts.yml";
inline constexpr std::string_view kUngrouped = kUngroupedGroup, kHosts = "hosts";

// Where a host stands outside the model's table, in the order Ansible reads
// the file. The names are views of the document (or of the walk's own copy
// of a decoded !!binary key): a large inventory copies none of them.
struct Definition {
  std::string_view name;
  std::string_view group;
  const yaml::Node* groupNode;  // the group's mapping
  uint32_t hostsPair;           // its own "hosts" pair
  uint32_t pair;                // the host's pair in that table
  bool viaAlias;                // reached through an alias: not changed in place
  // A later equal key of the same mapping (the host's, its table's, its
  // group's) overrides it: Ansible drops it whole. It is no definition,
  // but a removed host goes from there too, or it would count again.
  bool shadowed;

  const yaml::Node* Table() const { return groupNode->Value(hostsPair)->Target(); }
};

constexpr int kMaxGroupDepth = 64;

// The name a mapping key gives, if any.
using KeyNames = std::vector<std::optional<std::string_view>>;

// For each pair of map, whether an equal key stands later, by Ansible's
// rule of equal keys (AnsibleRepeatedKeys): of equal keys only the last
// counts to Ansible. names are the pairs' names; a pair without one (a
// merge key, a null key) is equal to none.
std::vector<bool> overridden(const yaml::Node* map, const KeyNames& names);

std::optional<std::string_view> structureKey(const yaml::Node* key);

// The host name a key gives: its text, or the bytes of a !!binary key,
// which go to store (whose strings never move).
std::optional<std::string_view> hostKey(const yaml::Node* key, std::deque<std::string>& store);

template <typename Name>
KeyNames keyNames(const yaml::Node* map, Name name) {
  KeyNames out(map->Pairs());
  for (size_t i = 0; i < out.size(); ++i) out[i] = name(map->Key(i));
  return out;
}

// Walks the groups of an inventory as Ansible's YAML inventory has them:
// every top-level key is a group; a group's "hosts" maps host names to
// their variables, its "children" maps group names to groups, at any depth.
// Ansible reads it in the order of the text (an alias where it stands), and
// so does the walk.
class GroupWalker {
 public:
  GroupWalker() = default;
  GroupWalker(const GroupWalker&) = delete;
  GroupWalker& operator=(const GroupWalker&) = delete;

  utils::Error Walk(const yaml::Node* root) {
    if (root == nullptr || !root->IsMapping()) return {};
    const std::vector<bool> over = overridden(root, keyNames(root, structureKey));
    for (size_t i = 0; i < root->Pairs(); ++i) {
      const std::string_view name = KeyName(root->Key(i));
      if (name.empty() || yaml::Decoder::IsMergeKey(root->Key(i))) continue;
      occurrences.push_back({name, root, i, root->Value(i)->IsAlias(), over[i]});
      if (utils::Error err = group(name, root->Value(i), 0, false, over[i])) return err;
    }
    if (modelTable != nullptr)
      modelNames = keyNames(modelTable, [&](const yaml::Node* k) { return hostKey(k, store); });
    // Kept for the whole command, beside Ansible's model and often a second
    // document: no room to spare.
    defs.shrink_to_fit();
    // A loop of children never reaches here: Ansible's reading of the file
    // refuses it before any record is made of it.
    return {};
  }

  std::vector<Definition> defs;  // outside the model's table, in the order read
  // The model's table (the top-level ungrouped.hosts), whose hosts are the
  // record's own and are not listed in defs; it is read after the first
  // modelAt of defs.
  const yaml::Node* modelTable = nullptr;
  size_t modelAt = 0;
  bool modelViaAlias = false;
  KeyNames modelNames;  // the host names of its pairs
  // Every place a group is named, in the order read: a top-level key or a
  // key of some children.
  struct Occurrence {
    std::string_view name;
    const yaml::Node* parent;  // the mapping whose key names the group
    size_t pair;
    bool viaAlias;
    bool shadowed;
  };
  std::vector<Occurrence> occurrences;
  // The groups under each group's children, as read.
  const std::unordered_map<std::string_view, std::vector<std::string_view>>& Children() const {
    return children_;
  }
  // Decoded names the views above may point into.
  std::deque<std::string> store;

 private:
  utils::Error group(std::string_view name, const yaml::Node* node, int depth, bool via, bool shadowed) {
    if (depth > kMaxGroupDepth)
      return utils::Error("Группы hosts.yml вложены через children глубже " + std::to_string(kMaxGroupDepth) +
                          " уровней (группа " + utils::Quote(name) + "): такой файл не меняется на месте");
    const yaml::Node* n = node->Target();
    via = via || node->IsAlias();
    if (!n->IsMapping()) return {};
    const std::vector<bool> over = overridden(n, keyNames(n, structureKey));
    for (size_t i = 0; i < n->Pairs(); ++i) {
      const std::string_view key = KeyName(n->Key(i));
      const yaml::Node* value = n->Value(i)->Target();
      const bool valueVia = via || n->Value(i)->IsAlias();
      const bool valueShadowed = shadowed || over[i];
      if (key == kHosts && value->IsMapping() && depth == 0 && name == kUngrouped) {
        // A repeated key there is an error of the record: at most one.
        if (modelTable == nullptr) {
          modelTable = value;
          modelAt = defs.size();
          modelViaAlias = valueVia;
        }
      } else if (key == kHosts && value->IsMapping()) {
        const KeyNames hosts = keyNames(value, [&](const yaml::Node* k) { return hostKey(k, store); });
        const std::vector<bool> repeated = overridden(value, hosts);
        for (size_t j = 0; j < hosts.size(); ++j) {
          if (!hosts[j]) continue;
          defs.push_back({*hosts[j], name, n, static_cast<uint32_t>(i), static_cast<uint32_t>(j), valueVia,
                          valueShadowed || repeated[j]});
        }
      } else if (key == "children" && value->IsMapping()) {
        const std::vector<bool> repeated = overridden(value, keyNames(value, structureKey));
        for (size_t j = 0; j < value->Pairs(); ++j) {
          const std::string_view child = KeyName(value->Key(j));
          if (child.empty() || yaml::Decoder::IsMergeKey(value->Key(j))) continue;
          children_[name].push_back(child);
          occurrences.push_back(
              {child, value, j, valueVia || value->Value(j)->IsAlias(), valueShadowed || repeated[j]});
          if (utils::Error err =
                  group(child, value->Value(j), depth + 1, valueVia, valueShadowed || repeated[j]))
            return err;
        }
      }
    }
    return {};
  }

  std::unordered_map<std::string_view, std::vector<std::string_view>> children_;
};

// One definition of a host that Ansible reads.
constexpr uint32_t kModelDef = UINT32_MAX;
struct Place {
  const yaml::Node* table;  // the host table that holds it
  uint32_t pair;            // the host's pair there
  uint32_t def;             // its index in the walk's defs, kModelDef for the model's table
  bool viaAlias;
};

// Each host with a definition outside the model's table, by name (in byte
// order, as the record's tables keep names), with every definition Ansible
// reads of it in the order it reads them, the model's own entry among them
// where that table stands. Built once per walk; nothing in it is copied
// from the document. It answers where a key's entries stand, for the
// splices; which hosts Ansible has, and by what names, only the model
// answers (FindAnsibleHost).
struct DefinitionIndex {
  struct Host {
    std::string_view name;
    uint32_t first;  // its places
    uint32_t count;
  };
  std::vector<Host> hosts;
  std::vector<Place> places;

  const Host* Find(std::string_view name) const {
    auto it = std::lower_bound(hosts.begin(), hosts.end(), name,
                               [](const Host& h, std::string_view n) { return h.name < n; });
    return it != hosts.end() && it->name == name ? &*it : nullptr;
  }
  std::span<const Place> PlacesOf(const Host& h) const { return {places.data() + h.first, h.count}; }
};

void indexHosts(const GroupWalker& walker, DefinitionIndex* out);

// The fields of a host that one place sets, into out, which is cleared
// first; returns the set of them. Fields are read leniently: variables of
// other groups are Ansible's, not the model's, and a value the model cannot
// take leaves the field at its zero value.
unsigned placeFields(yaml::Decoder& d, const Place& place, THostProps* out);

// A host's fields as Ansible ends up with them (see HostFieldsReader).
THostProps hostFields(yaml::Decoder& d, const DefinitionIndex& index, const DefinitionIndex::Host& host);

// The group of a host's first definition, "ungrouped" for the model's table.
std::string_view firstGroup(const GroupWalker& walker, const DefinitionIndex& index,
                            const DefinitionIndex::Host& host);

// The hosts with a definition outside the model's table, as the record
// holds them. Its decoder's problems are not the model's: dropped.
std::map<std::string, TGroupedHost> groupedHosts(const GroupWalker& walker, const DefinitionIndex& index,
                                                 size_t budget);
// Where a host's definition stands, with the group of its table, in the
// order Ansible reads them; the model's table as the group "ungrouped".
struct HostPlace {
  std::string_view group;
  const yaml::Node* table;
  size_t pair;
  bool viaAlias;
  const Definition* def;  // nullptr for the model's table
};

std::vector<HostPlace> placesOf(const GroupWalker& walker, std::string_view name);

std::vector<std::string> groupsOf(const std::vector<HostPlace>& places);

struct HostsSource {
  explicit HostsSource(std::shared_ptr<const yaml::Document> read) : doc(std::move(read)) {}

  std::shared_ptr<const yaml::Document> doc;
  GroupWalker walk;       // of doc's groups, done once for every question of the record
  DefinitionIndex index;  // of walk
  TInventory view;        // Ansible's view of doc, which every edit is judged by
  utils::Error refusal;   // why Ansible refuses doc, where it does; view is empty then
};

}  // namespace types

// What the edits ask of the sites of hosts.yml (inventory_sites.h, recorded
// by the model's reading): the index of the definitions by host name, the
// places of one host, and the source of a record, which keeps the document
// read, its sites and Ansible's view of it together. Whether an edit is
// right is not asked here: the judge asks Ansible's view.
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
#include "types/inventory_sites.h"
#include "types/inventory_view.h"
#include "utils/error.h"
#include "utils/quote.h"
#include "yaml/decoder.h"
#include "yaml/node.h"

namespace types {

inline constexpr std::string_view kHostsFile = "hosts.yml";
inline constexpr std::string_view kUngrouped = kUngroupedGroup, kHosts = "hosts";

// The host name a key of a host table gives: its text, or the bytes of a
// !!binary key, which go to store (whose strings never move).
std::optional<std::string_view> hostKey(const yaml::Node* key, std::deque<std::string>& store);

// The sites of doc as the model reads them (see BuildAnsibleInventory), for
// a text other than the file read: what Ansible refuses has none, and is
// an error.
utils::Error RecordInventorySites(const yaml::Document& doc, InventorySites* out);

// One definition of a host that Ansible reads.
constexpr uint32_t kModelDef = UINT32_MAX;
struct Place {
  const yaml::Node* table;  // the host table that holds it
  uint32_t pair;            // the host's pair there
  uint32_t def;             // its index in the walk's defs, kModelDef for the model's table
  SiteReach reach;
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

void indexHosts(const InventorySites& walker, DefinitionIndex* out);

// The fields of a host that one place sets, into out, which is cleared
// first; returns the set of them. Fields are read leniently: variables of
// other groups are Ansible's, not the model's, and a value the model cannot
// take leaves the field at its zero value.
unsigned placeFields(yaml::Decoder& d, const Place& place, THostProps* out);

// A host's fields as Ansible ends up with them (see HostFieldsReader).
THostProps hostFields(yaml::Decoder& d, const DefinitionIndex& index, const DefinitionIndex::Host& host);

// The group of a host's first definition, "ungrouped" for the model's table.
std::string_view firstGroup(const InventorySites& walker, const DefinitionIndex& index,
                            const DefinitionIndex::Host& host);

// The hosts with a definition outside the model's table, as the record
// holds them. Its decoder's problems are not the model's: dropped.
std::map<std::string, TGroupedHost> groupedHosts(const InventorySites& walker, const DefinitionIndex& index,
                                                 size_t budget);
// Where a host's definition stands, with the group of its table, in the
// order Ansible reads them; the model's table as the group "ungrouped".
struct HostPlace {
  std::string_view group;
  const yaml::Node* table;
  size_t pair;
  SiteReach reach;
  const Definition* def;  // nullptr for the model's table
};

std::vector<HostPlace> placesOf(const InventorySites& walker, std::string_view name);

std::vector<std::string> groupsOf(const std::vector<HostPlace>& places);

struct HostsSource {
  explicit HostsSource(std::shared_ptr<const yaml::Document> read) : doc(std::move(read)) {}

  std::shared_ptr<const yaml::Document> doc;
  InventorySites walk;    // of doc, recorded with view, for every question of the record
  DefinitionIndex index;  // of walk
  TInventory view;        // Ansible's view of doc, which every edit is judged by
  utils::Error refusal;   // why Ansible refuses doc, where it does; view is empty then
};

}  // namespace types

#include "types/inventory_walk.h"

#include <algorithm>

#include "types/ansible_values.h"
#include "types/host_record.h"
#include "utils/quote.h"

namespace types {

// The host name a key gives: its text, or the bytes of a !!binary key,
// which go to store (whose strings never move).
std::optional<std::string_view> hostKey(const yaml::Node* key, std::deque<std::string>& store) {
  if (yaml::Decoder::IsNull(key) || yaml::Decoder::IsMergeKey(key)) return std::nullopt;
  const yaml::Node* k = key->Target();
  if (k->IsScalar() && k->Tag().empty()) return k->Text();
  yaml::Decoder d(16);
  std::string name;
  if (!d.KeyText(key, &name)) return std::nullopt;
  if (name == k->Text()) return k->Text();
  return std::string_view(store.emplace_back(std::move(name)));
}

utils::Error RecordInventorySites(const yaml::Document& doc, InventorySites* out) {
  // The document outlives the model, which is dropped at once.
  auto model = BuildAnsibleInventory(std::shared_ptr<const yaml::Document>(std::shared_ptr<void>(), &doc),
                                     true, 0, out);
  if (!model) return model.error();
  return {};
}

void indexHosts(const InventorySites& walker, DefinitionIndex* out) {
  if (walker.defs.empty()) return;
  // Every definition in the order Ansible reads them, then by name.
  struct Read {
    std::string_view name;
    Place place;
  };
  std::vector<Read> read;
  read.reserve(walker.defs.size());
  auto addDefs = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      const Definition& def = walker.defs[i];
      if (!def.reach.shadowed)
        read.push_back({def.name, {def.Table(), def.pair, static_cast<uint32_t>(i), def.reach}});
    }
  };
  const size_t modelAt = walker.modelTable != nullptr ? walker.modelAt : walker.defs.size();
  addDefs(0, modelAt);
  if (walker.modelTable != nullptr) {
    for (size_t j = 0; j < walker.modelNames.size(); ++j) {
      const auto& host = walker.modelNames[j];
      if (host && !walker.modelShadowed[j])
        read.push_back(
            {*host,
             {walker.modelTable, static_cast<uint32_t>(j), kModelDef, SiteReach{walker.modelViaAlias}}});
    }
  }
  addDefs(modelAt, walker.defs.size());
  std::vector<uint32_t> order(read.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  auto byName = [&](uint32_t a, uint32_t b) { return read[a].name < read[b].name; };
  // Most inventories list their hosts in order already.
  if (!std::is_sorted(order.begin(), order.end(), byName))
    std::stable_sort(order.begin(), order.end(), byName);
  out->places.reserve(read.size());
  for (size_t k = 0; k < order.size();) {
    const std::string_view name = read[order[k]].name;
    size_t end = k;
    bool outside = false;  // a host of the model's table alone is the record's
    for (; end < order.size() && read[order[end]].name == name; ++end)
      outside = outside || read[order[end]].place.def != kModelDef;
    if (outside) {
      out->hosts.push_back({name, static_cast<uint32_t>(out->places.size()), static_cast<uint32_t>(end - k)});
      for (size_t m = k; m < end; ++m) out->places.push_back(read[order[m]].place);
    }
    k = end;
  }
  out->hosts.shrink_to_fit();
}

// The fields of a host that one place sets, into out, which is cleared
// first; returns the set of them. Fields are read leniently: variables of
// other groups are Ansible's, not the model's, and a value the model cannot
// take leaves the field at its zero value.
unsigned placeFields(yaml::Decoder& d, const Place& place, THostProps* out) {
  *out = THostProps{};
  return DecodeHostFields(d, place.table->Value(place.pair), out);
}

// A host's fields as Ansible ends up with them (see HostFieldsReader).
THostProps hostFields(yaml::Decoder& d, const DefinitionIndex& index, const DefinitionIndex::Host& host) {
  HostFieldsReader reader;
  for (const Place& place : index.PlacesOf(host)) reader.Add(d, place.table->Value(place.pair));
  return reader.Fields();
}

// The group of a host's first definition, "ungrouped" for the model's table.
std::string_view firstGroup(const InventorySites& walker, const DefinitionIndex& index,
                            const DefinitionIndex::Host& host) {
  const Place& first = index.places[host.first];
  return first.def != kModelDef ? walker.defs[first.def].group : kUngrouped;
}

// The hosts with a definition outside the model's table, as the record
// holds them. Its decoder's problems are not the model's: dropped.
std::map<std::string, TGroupedHost> groupedHosts(const InventorySites& walker, const DefinitionIndex& index,
                                                 size_t budget) {
  std::map<std::string, TGroupedHost> out;
  yaml::Decoder d(budget);
  for (const DefinitionIndex::Host& host : index.hosts) {
    out.emplace_hint(out.end(), std::string(host.name),
                     TGroupedHost{hostFields(d, index, host), std::string(firstGroup(walker, index, host))});
  }
  return out;
}

std::vector<HostPlace> placesOf(const InventorySites& walker, std::string_view name) {
  std::vector<HostPlace> out;
  for (size_t i = 0; i <= walker.defs.size(); ++i) {
    if (i == walker.modelAt && walker.modelTable != nullptr) {
      const KeyNames& hosts = walker.modelNames;
      for (size_t j = 0; j < hosts.size(); ++j) {
        if (walker.modelShadowed[j] || hosts[j] != name) continue;
        out.push_back({kUngrouped, walker.modelTable, j, SiteReach{walker.modelViaAlias}, nullptr});
      }
    }
    if (i == walker.defs.size()) break;
    const Definition& def = walker.defs[i];
    if (def.reach.shadowed || def.name != name) continue;
    out.push_back({def.group, def.Table(), def.pair, def.reach, &def});
  }
  return out;
}

std::vector<std::string> groupsOf(const std::vector<HostPlace>& places) {
  std::vector<std::string> out;
  for (const HostPlace& p : places) {
    if (std::find(out.begin(), out.end(), p.group) == out.end()) out.emplace_back(p.group);
  }
  return out;
}

}  // namespace types

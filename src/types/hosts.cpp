#include "types/hosts.h"

#include <algorithm>
#include <deque>
#include <forward_list>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "types/fields.h"
#include "types/host_record.h"
#include "types/inventory_judge.h"
#include "types/inventory_view.h"
#include "types/yaml_utils.h"
#include "utils/filesystem.h"
#include "utils/path.h"
#include "utils/quote.h"
#include "yaml/decoder.h"
#include "yaml/edit.h"
#include "yaml/natural_order.h"
#include "yaml/reader.h"
#include "yaml/resolve.h"
#include "yaml/splice.h"

namespace types {

namespace {

constexpr std::string_view kHostsFile = "hosts.yml";
constexpr std::string_view kUngrouped = "ungrouped", kHosts = "hosts";

// Calls fn for each host entry of the table (merged entries first, as the
// decoder gives them), passing over entries with a null key.
template <typename Fn>
void forEachHost(yaml::Decoder& d, const yaml::Node* table, Fn fn) {
  d.ForEachPair(table, [&](const yaml::Node* key, const yaml::Node* value) {
    if (yaml::Decoder::IsNull(key)) return;
    std::string name;
    if (!d.KeyText(key, &name)) return;
    fn(std::move(name), key, value);
  });
}

void decodeHosts(yaml::Decoder& d, const yaml::Node* node, THosts* out) {
  const yaml::Node* n = d.Visit(node);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectMapping(n, "types.THosts")) return;
  forEachHost(d, n, [&](std::string name, const yaml::Node*, const yaml::Node* value) {
    THostProps props;
    DecodeHostFields(d, value, &props);
    // Tables are mostly in order: the hint makes each insert cheap then. A
    // repeated name (reported already) takes the later value.
    out->insert_or_assign(out->end(), std::move(name), std::move(props));
  });
}

void decodeUngrouped(yaml::Decoder& d, const yaml::Node* node, tUngrouped* out) {
  const yaml::Node* n = d.Visit(node);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectMapping(n, "types.tUngrouped")) return;
  d.ForEachPair(n, [&](const yaml::Node* key, const yaml::Node* value) {
    if (KeyName(key) == kHosts) decodeHosts(d, value, &out->Hosts);
  });
}

void decodeConfig(yaml::Decoder& d, const yaml::Node* root, tUngrouped* out) {
  if (root == nullptr) return;
  const yaml::Node* n = d.Visit(root);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectMapping(n, "types.tHostsConfig")) return;
  d.ForEachPair(n, [&](const yaml::Node* key, const yaml::Node* value) {
    if (KeyName(key) == kUngrouped) decodeUngrouped(d, value, out);
  });
}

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

// For each pair, whether an equal name stands later among names: of equal
// keys only the last counts to Ansible.
std::vector<bool> overridden(const KeyNames& names) {
  std::vector<bool> out(names.size());
  // Large tables are mostly in order: keys that rise strictly cannot repeat.
  bool rising = true;
  for (size_t i = 0; i < names.size() && rising; ++i)
    rising = names[i] && (i == 0 || *names[i - 1] < *names[i]);
  if (rising) return out;
  std::unordered_set<std::string_view> seen;
  for (size_t i = names.size(); i-- > 0;) {
    if (names[i]) out[i] = !seen.insert(*names[i]).second;
  }
  return out;
}

std::optional<std::string_view> structureKey(const yaml::Node* key) {
  const std::string_view name = KeyName(key);
  if (name.empty() || yaml::Decoder::IsMergeKey(key)) return std::nullopt;
  return name;
}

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
    const std::vector<bool> over = overridden(keyNames(root, structureKey));
    for (size_t i = 0; i < root->Pairs(); ++i) {
      const std::string_view name = KeyName(root->Key(i));
      if (name.empty() || yaml::Decoder::IsMergeKey(root->Key(i))) continue;
      occurrences.push_back({name, root, i, root->Value(i)->IsAlias(), over[i]});
      if (utils::Error err = group(name, root->Value(i), 0, false, over[i])) return err;
    }
    if (modelTable != nullptr)
      modelNames = keyNames(modelTable, [&](const yaml::Node* k) { return hostKey(k, store); });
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
    const std::vector<bool> over = overridden(keyNames(n, structureKey));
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
        const std::vector<bool> repeated = overridden(hosts);
        for (size_t j = 0; j < hosts.size(); ++j) {
          if (!hosts[j]) continue;
          defs.push_back({*hosts[j], name, n, static_cast<uint32_t>(i), static_cast<uint32_t>(j), valueVia,
                          valueShadowed || repeated[j]});
        }
      } else if (key == "children" && value->IsMapping()) {
        const std::vector<bool> repeated = overridden(keyNames(value, structureKey));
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
// from the document.
struct HostIndex {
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

void indexHosts(const GroupWalker& walker, HostIndex* out) {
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
      if (!def.shadowed)
        read.push_back({def.name, {def.Table(), def.pair, static_cast<uint32_t>(i), def.viaAlias}});
    }
  };
  const size_t modelAt = walker.modelTable != nullptr ? walker.modelAt : walker.defs.size();
  addDefs(0, modelAt);
  if (walker.modelTable != nullptr) {
    for (size_t j = 0; j < walker.modelNames.size(); ++j) {
      if (const auto& host = walker.modelNames[j])
        read.push_back(
            {*host, {walker.modelTable, static_cast<uint32_t>(j), kModelDef, walker.modelViaAlias}});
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
}

// The fields of a host that one place sets, into out, which is cleared
// first; returns the set of them. Fields are read leniently: variables of
// other groups are Ansible's, not the model's, and a value the model cannot
// take leaves the field at its zero value.
unsigned placeFields(yaml::Decoder& d, const Place& place, THostProps* out) {
  out->Host.clear();
  out->Port = 0;
  out->User.clear();
  out->Interpreter.clear();
  return DecodeHostFields(d, place.table->Value(place.pair), out);
}

// A host's fields as Ansible ends up with them: each as the last
// definition that sets it has it.
THostProps hostFields(yaml::Decoder& d, const HostIndex& index, const HostIndex::Host& host) {
  THostProps props, one;
  for (const Place& place : index.PlacesOf(host)) SetFields(&props, one, placeFields(d, place, &one));
  return props;
}

// The group of a host's first definition, "ungrouped" for the model's table.
std::string_view firstGroup(const GroupWalker& walker, const HostIndex& index, const HostIndex::Host& host) {
  const Place& first = index.places[host.first];
  return first.def != kModelDef ? walker.defs[first.def].group : kUngrouped;
}

// The hosts with a definition outside the model's table, as the record
// holds them. Its decoder's problems are not the model's: dropped.
std::map<std::string, TGroupedHost> groupedHosts(const GroupWalker& walker, const HostIndex& index,
                                                 size_t budget) {
  std::map<std::string, TGroupedHost> out;
  yaml::Decoder d(budget);
  for (const HostIndex::Host& host : index.hosts) {
    out.emplace_hint(out.end(), std::string(host.name),
                     TGroupedHost{hostFields(d, index, host), std::string(firstGroup(walker, index, host))});
  }
  return out;
}
}  // namespace

struct HostsSource {
  explicit HostsSource(std::shared_ptr<const yaml::Document> read) : doc(std::move(read)) {}

  std::shared_ptr<const yaml::Document> doc;
  GroupWalker walk;      // of doc's groups, done once for every question of the record
  HostIndex index;       // of walk
  TInventory view;       // Ansible's view of doc, which every edit is judged by
  utils::Error refusal;  // why Ansible refuses doc, where it does; view is empty then
};

namespace {

// Empties the host table at pair hostsPair of group, a group's mapping,
// so that what the operator wrote comes back: the group stays; its "hosts"
// key goes as the tool's where the group holds other keys, and a block
// group that held nothing else goes back to its bare key. In a flow group
// a last "hosts" key goes with its flow table, as the one the tool appends
// (so "{}" comes back); a flow table anywhere else, or a key line with a
// comment, stays as written.
utils::Error EmptyGroupTable(yaml::Splicer& sp, const GroupWalker& walker, const yaml::Node* group,
                             size_t hostsPair) {
  const yaml::Node* table = group->Value(hostsPair);
  if (group->flow && hostsPair + 1 == group->Pairs() && !table->IsAlias() && table->IsMapping() &&
      table->flow)
    return sp.RemovePair(group, hostsPair);
  for (const GroupWalker::Occurrence& o : walker.occurrences) {
    if (o.parent->Value(o.pair)->IsAlias() || o.parent->Value(o.pair) != group) continue;
    const yaml::Splicer::Place chain[] = {{o.parent, o.pair}, {group, hostsPair}};
    return sp.EmptyCollection(chain, false, true);
  }
  const yaml::Splicer::Place place[] = {{group, hostsPair}};
  return sp.EmptyCollection(place, true);
}

// New content in the writer's form, for whole files and for splices.
yaml::Node* fieldKey(yaml::Document& out, std::string_view key) {
  return out.NewScalar(std::string(key), yaml::Style::Plain);
}

yaml::Node* fullHost(yaml::Document& out, const THostProps& p) {
  yaml::Node* map = out.NewNode(yaml::Kind::Mapping);
  out.SetChildren(map, {fieldKey(out, kHostVar), TextNode(out, p.Host), fieldKey(out, kPortVar),
                        PortNode(out, p.Port), fieldKey(out, kUserVar), TextNode(out, p.User),
                        fieldKey(out, kInterpreterVar), TextNode(out, p.Interpreter)});
  return map;
}

// A host holding the given fields only.
yaml::Node* hostFields(yaml::Document& out, const THostProps& p, unsigned fields) {
  if (fields == kAllFields) return fullHost(out, p);
  yaml::Node* map = out.NewNode(yaml::Kind::Mapping);
  auto add = [&](std::string_view key, yaml::Node* value) {
    out.AddChild(map, fieldKey(out, key));
    out.AddChild(map, value);
  };
  if (fields & kFieldHost) add(kHostVar, TextNode(out, p.Host));
  if (fields & kFieldPort) add(kPortVar, PortNode(out, p.Port));
  if (fields & kFieldUser) add(kUserVar, TextNode(out, p.User));
  if (fields & kFieldInterpreter) add(kInterpreterVar, TextNode(out, p.Interpreter));
  return map;
}

// The last pair of map whose own key is key, or -1.
int lastOwnKey(const yaml::Node* map, std::string_view key) {
  for (size_t i = map->Pairs(); i-- > 0;) {
    const yaml::Node* k = map->Key(i)->Target();
    if (k->IsScalar() && k->Text() == key) return static_cast<int>(i);
  }
  return -1;
}

// The host table in host-name order.
yaml::Node* fullTable(yaml::Document& out, const THosts& hosts) {
  std::vector<const THosts::value_type*> sorted;
  sorted.reserve(hosts.size());
  for (const auto& entry : hosts) sorted.push_back(&entry);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto* a, const auto* b) { return HostNameLess(a->first, b->first); });
  yaml::Node* map = out.NewNode(yaml::Kind::Mapping);
  out.ReserveChildren(map, 2 * sorted.size());
  for (const auto* entry : sorted) {
    out.AddChild(map, TextNode(out, entry->first));
    out.AddChild(map, fullHost(out, entry->second));
  }
  return map;
}

yaml::Node* oneKey(yaml::Document& out, std::string_view key, yaml::Node* value) {
  yaml::Node* map = out.NewNode(yaml::Kind::Mapping);
  out.SetChildren(map, {fieldKey(out, key), value});
  return map;
}

// what names the place in the genitive ("группы \"web\"").
utils::Error aliasRefused(const yaml::Node* n, std::string_view what) {
  return utils::Error("yaml: line " + std::to_string(n->line) + ": вместо " + std::string(what) +
                      " в hosts.yml стоит псевдоним (*alias), и через него файл не меняется: правка изменила "
                      "бы и то место, на которое он ссылается");
}

// The splices that turn the host table read into hosts. Only what differs
// is touched: a removed host's lines go, a new host's lines come in at its
// place, a changed host gets the changed fields replaced or appended.
class HostsSplice {
 public:
  HostsSplice(const yaml::Document& doc, const tHostsConfig& config)
      : doc_(doc), config_(config), hosts_(config.Ungrouped.Hosts), sp_(doc, kHostsFile) {}

  utils::Error Run() {
    if (utils::Error err = ungrouped()) return err;
    return grouped();
  }

  bool Changed() const { return !sp_.Empty(); }
  std::string Text() const { return sp_.Apply(); }
  // The tree the text must read as.
  const yaml::Node* Expected(yaml::Document& scratch) const { return sp_.Expected(scratch, doc_.root); }

 private:
  static constexpr size_t kBudget = size_t{1} << 40;  // the read was bounded already

  // The hosts outside the model's table: a host gone from the record loses
  // every definition; a changed field is set in every definition that sets
  // it, or in the first where none does, so that Ansible, which reads them
  // in order, ends up with the new value.
  utils::Error grouped() {
    // The record's own walk where it was read from this document.
    std::optional<HostsSource> own;
    const HostsSource* read = config_.source.get();
    if (read == nullptr || read->doc.get() != &doc_) {
      own.emplace(std::shared_ptr<const yaml::Document>(&doc_, [](const yaml::Document*) {}));
      if (utils::Error err = own->walk.Walk(doc_.root)) return err;
      indexHosts(own->walk, &own->index);
      read = &*own;
    }
    const GroupWalker& walker = read->walk;
    const HostIndex& index = read->index;
    if (walker.defs.empty() && config_.Grouped.empty()) return {};
    yaml::Decoder d(yaml::Decoder::BudgetFor(doc_));  // lenient, as the record's read
    // Entries that Ansible never reads (an equal key later overrides them)
    // stay unless their host goes.
    auto kept = [&](std::string_view view) {
      const std::string name(view);
      return hosts_.count(name) > 0 || config_.Grouped.count(name) > 0 || index.Find(name) == nullptr;
    };
    // Removals, by table: a table that loses every entry becomes "{}".
    std::map<std::pair<const yaml::Node*, size_t>, std::vector<const Definition*>> gone;
    for (const Definition& def : walker.defs) {
      if (kept(def.name)) continue;
      if (def.viaAlias)
        return aliasRefused(def.groupNode,
                            "группы " + utils::Quote(def.group) + " хоста " + utils::Quote(def.name));
      gone[{def.groupNode, def.hostsPair}].push_back(&def);
    }
    for (const auto& [where, defs] : gone) {
      const yaml::Node* table = where.first->Value(where.second)->Target();
      if (defs.size() == table->Pairs()) {
        if (utils::Error err = EmptyGroupTable(sp_, walker, where.first, where.second)) return err;
        continue;
      }
      for (const Definition* def : defs) {
        if (utils::Error err = sp_.RemovePair(table, def->pair)) return err;
      }
    }
    for (const auto& [name, host] : config_.Grouped) {
      const HostIndex::Host* was = index.Find(name);
      if (was == nullptr)
        return utils::Error("yaml: хоста " + utils::Quote(name) +
                            " нет ни в одной группе hosts.yml, он добавляется в ungrouped");
      if (hostFields(d, index, *was) == host.Props) continue;
      // What each definition sets, and how.
      const std::span<const Place> defs = index.PlacesOf(*was);
      std::vector<std::pair<unsigned, THostProps>> sets(defs.size());
      unsigned heldByAny = 0;
      for (size_t k = 0; k < defs.size(); ++k) {
        sets[k].first = placeFields(d, defs[k], &sets[k].second);
        heldByAny |= sets[k].first;
      }
      // Every definition that sets a field gets the new value, an earlier
      // one too: it would count again once the later one goes. A field no
      // definition sets is set in the first, even where the record's zero
      // value stands for it: the host then holds all four.
      for (size_t k = 0; k < defs.size(); ++k) {
        const Place& place = defs[k];
        const bool model = place.def == kModelDef;
        const unsigned fields = (sets[k].first & DifferingFields(sets[k].second, host.Props)) |
                                (k == 0 ? kAllFields & ~heldByAny : 0u);
        // An entry of the model's table that the record drops goes with the
        // table's own changes.
        if (fields == 0 || (model && hosts_.count(name) == 0)) continue;
        if (place.viaAlias) {
          return !model ? aliasRefused(walker.defs[place.def].groupNode,
                                       "группы " + utils::Quote(walker.defs[place.def].group) + " хоста " +
                                           utils::Quote(name))
                        : aliasRefused(place.table, "таблицы хостов");
        }
        if (utils::Error err = updateHost(place.table, place.pair, host.Props, fields)) return err;
      }
    }
    return {};
  }

  // The model's table, ungrouped.hosts.
  utils::Error ungrouped() {
    const yaml::Node* root = doc_.root;
    const int u = yaml::FindOwnKey(root, kUngrouped);
    if (u < 0) {
      if (hosts_.empty()) return {};
      return sp_.InsertPair(root, root->Pairs(), fieldKey(out_, kUngrouped),
                            oneKey(out_, kHosts, fullTable(out_, hosts_)));
    }
    const yaml::Node* ungrouped = root->Value(static_cast<size_t>(u));
    if (ungrouped->IsAlias())
      return hosts_.empty() ? utils::Error() : aliasRefused(ungrouped, "группы \"ungrouped\"");
    if (yaml::Decoder::IsNull(ungrouped)) {
      if (hosts_.empty()) return {};
      return sp_.SetValue(root, static_cast<size_t>(u), oneKey(out_, kHosts, fullTable(out_, hosts_)));
    }
    const int h = yaml::FindOwnKey(ungrouped, kHosts);
    if (h < 0) {
      if (hosts_.empty()) return {};
      if (ungrouped->Pairs() == 0)
        return sp_.SetValue(root, static_cast<size_t>(u), oneKey(out_, kHosts, fullTable(out_, hosts_)));
      return sp_.InsertPair(ungrouped, ungrouped->Pairs(), fieldKey(out_, kHosts), fullTable(out_, hosts_));
    }
    const yaml::Node* table = ungrouped->Value(static_cast<size_t>(h));
    if (table->IsAlias()) return aliasRefused(table, "таблицы хостов");
    if (yaml::Decoder::IsNull(table) || table->Pairs() == 0) {
      if (hosts_.empty()) return {};
      return sp_.SetValue(ungrouped, static_cast<size_t>(h), fullTable(out_, hosts_));
    }
    // The last host gone: the keys the tool added for it go (adding a host
    // to an inventory without "ungrouped" and removing it gives back the
    // file), what the operator wrote stays (a flow table, a key line with a
    // comment), and a document of nothing but the model keeps "hosts: {}".
    return editTable(table, [&]() -> utils::Error {
      const yaml::Splicer::Place chain[] = {{root, static_cast<size_t>(u)},
                                            {ungrouped, static_cast<size_t>(h)}};
      return sp_.EmptyCollection(chain, false);
    });
  }

  template <typename Emptied>
  utils::Error editTable(const yaml::Node* table, Emptied emptied) {
    yaml::Decoder d(kBudget);
    // The table's own entries by name, in the order of the record's names
    // (byte order, as THosts keeps them), so that one walk along both finds
    // what is gone, what is new and what both have: a large table costs no
    // lookups and no copies of what it holds.
    struct Own {
      std::string_view name;
      size_t pair;
    };
    std::forward_list<std::string> decoded;  // names of !!binary keys, which Own refers to
    std::vector<Own> own;
    own.reserve(table->Pairs());
    bool merges = false;
    for (size_t i = 0; i < table->Pairs(); ++i) {
      const yaml::Node* key = table->Key(i);
      if (yaml::Decoder::IsNull(key)) continue;
      if (yaml::Decoder::IsMergeKey(key)) {
        merges = true;
        continue;
      }
      const yaml::Node* k = key->Target();
      if (k->IsScalar() && k->Tag().empty()) {
        own.push_back({k->Text(), i});
        continue;
      }
      std::string name;
      if (d.KeyText(key, &name)) own.push_back({decoded.emplace_front(std::move(name)), i});
    }
    // The host-name order of a table is kept where the table has it; an
    // operator's own order is never rearranged: new hosts go last then.
    const bool ordered = std::is_sorted(
        own.begin(), own.end(), [](const Own& a, const Own& b) { return HostNameLess(a.name, b.name); });
    std::vector<Own> byName = own;
    auto byte = [](const Own& a, const Own& b) { return a.name < b.name; };
    // A binary key and its text may both stand: the later one wins, as for
    // the reader.
    if (!std::is_sorted(byName.begin(), byName.end(), byte))
      std::stable_sort(byName.begin(), byName.end(), byte);
    // Hosts that only a merge brings in: they count as there, and cannot
    // be removed here.
    THosts merged;
    if (merges) {
      decodeHosts(d, table, &merged);
      for (const Own& o : own) merged.erase(std::string(o.name));
      for (const auto& [name, props] : merged) {
        if (!hosts_.count(name))
          return utils::Error("yaml: хост " + utils::Quote(name) +
                              " попадает в hosts.yml через слияние (<<) и там не удаляется");
      }
    }
    std::vector<size_t> removed;
    std::vector<const THosts::value_type*> added;
    auto next = byName.begin();
    for (const auto& entry : hosts_) {
      // Own entries before this name are gone from the record.
      for (; next != byName.end() && next->name < entry.first; ++next) removed.push_back(next->pair);
      const Own* mine = nullptr;
      for (; next != byName.end() && next->name == entry.first; ++next) mine = &*next;
      if (mine == nullptr) {
        auto was = merged.find(entry.first);
        if (was == merged.end() || !(was->second == entry.second)) added.push_back(&entry);
        continue;
      }
      THostProps was;
      DecodeHostFields(d, table->Value(mine->pair), &was);
      if (!(was == entry.second)) {
        // An entry without fields gets all four, as the writer's new host.
        const yaml::Node* value = table->Value(mine->pair);
        const unsigned fields = yaml::Decoder::IsNull(value) || value->Pairs() == 0
                                    ? kAllFields
                                    : DifferingFields(was, entry.second);
        if (utils::Error err = updateHost(table, mine->pair, entry.second, fields)) return err;
      }
    }
    for (; next != byName.end(); ++next) removed.push_back(next->pair);
    if (removed.size() == table->Pairs() && added.empty()) return emptied();
    std::sort(removed.begin(), removed.end());
    for (size_t pair : removed) {
      if (utils::Error err = sp_.RemovePair(table, pair)) return err;
    }
    if (added.empty()) return {};
    std::stable_sort(added.begin(), added.end(),
                     [](const auto* a, const auto* b) { return HostNameLess(a->first, b->first); });
    for (const auto* entry : added) {
      size_t at = table->Pairs();
      if (ordered) {
        auto after = std::upper_bound(
            own.begin(), own.end(), entry->first,
            [](const std::string& name, const Own& o) { return HostNameLess(name, o.name); });
        if (after != own.end()) at = after->pair;
      }
      if (utils::Error err =
              sp_.InsertPair(table, at, TextNode(out_, entry->first), fullHost(out_, entry->second)))
        return err;
    }
    return {};
  }

  // The given fields, each replaced where it stands or, missing, appended
  // after the host's last key. A host without fields gets them all, as a
  // new host would, or, for a host defined elsewhere too, only the given.
  utils::Error updateHost(const yaml::Node* table, size_t pair, const THostProps& now, unsigned changed) {
    const yaml::Node* host = table->Value(pair);
    if (host->IsAlias()) return aliasRefused(host, "хоста " + utils::Quote(KeyName(table->Key(pair))));
    if (yaml::Decoder::IsNull(host) || host->Pairs() == 0)
      return sp_.SetValue(table, pair, hostFields(out_, now, changed));
    struct Change {
      std::string_view key;
      bool changed;
      yaml::Node* value;
    };
    const Change fields[] = {
        {kHostVar, (changed & kFieldHost) != 0, TextNode(out_, now.Host)},
        {kPortVar, (changed & kFieldPort) != 0, PortNode(out_, now.Port)},
        {kUserVar, (changed & kFieldUser) != 0, TextNode(out_, now.User)},
        {kInterpreterVar, (changed & kFieldInterpreter) != 0, TextNode(out_, now.Interpreter)},
    };
    for (const Change& f : fields) {
      if (!f.changed) continue;
      // Of a key written twice the later one counts.
      const int at = lastOwnKey(host, f.key);
      utils::Error err = at >= 0 ? sp_.SetValue(host, static_cast<size_t>(at), f.value)
                                 : sp_.InsertPair(host, host->Pairs(), fieldKey(out_, f.key), f.value);
      if (err) return err;
    }
    return {};
  }

  const yaml::Document& doc_;
  const tHostsConfig& config_;
  const THosts& hosts_;
  yaml::Splicer sp_;
  yaml::Document out_;  // the new content
};

// Reads what every record of doc needs: the model's table, strictly, and
// the walk of the groups with its index.
utils::Error readParts(const yaml::Document& doc, GroupWalker& walk, HostIndex& index,
                       tUngrouped* ungrouped) {
  yaml::Decoder d(yaml::Decoder::BudgetFor(doc));
  decodeConfig(d, doc.root, ungrouped);
  if (utils::Error err = d.Finish()) return err;
  if (utils::Error err = walk.Walk(doc.root)) return err;
  indexHosts(walk, &index);
  return {};
}

// The record of a document: the model's table and the hosts of the groups.
// walk and index keep the walk of the groups.
utils::Result<tHostsConfig> decodeDocument(const yaml::Document& doc, GroupWalker& walk, HostIndex& index) {
  tHostsConfig config;
  if (utils::Error err = readParts(doc, walk, index, &config.Ungrouped)) return err;
  config.Grouped = groupedHosts(walk, index, yaml::Decoder::BudgetFor(doc));
  return config;
}

// Where a host's definition stands, with the group of its table, in the
// order Ansible reads them; the model's table as the group "ungrouped".
struct HostPlace {
  std::string_view group;
  const yaml::Node* table;
  size_t pair;
  bool viaAlias;
  const Definition* def;  // nullptr for the model's table
};

std::vector<HostPlace> placesOf(const GroupWalker& walker, std::string_view name) {
  std::vector<HostPlace> out;
  for (size_t i = 0; i <= walker.defs.size(); ++i) {
    if (i == walker.modelAt && walker.modelTable != nullptr) {
      const KeyNames& hosts = walker.modelNames;
      const std::vector<bool> repeated = overridden(hosts);
      for (size_t j = 0; j < hosts.size(); ++j) {
        if (repeated[j] || hosts[j] != name) continue;
        out.push_back({kUngrouped, walker.modelTable, j, walker.modelViaAlias, nullptr});
      }
    }
    if (i == walker.defs.size()) break;
    const Definition& def = walker.defs[i];
    if (def.shadowed || def.name != name) continue;
    out.push_back({def.group, def.Table(), def.pair, def.viaAlias, &def});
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

// Whether a and b hold the same entries apart from name's.
template <typename Map>
bool sameBut(const Map& a, const Map& b, const std::string& name) {
  if (a.size() - a.count(name) != b.size() - b.count(name)) return false;
  auto i = a.begin(), j = b.begin();
  while (true) {
    if (i != a.end() && i->first == name) ++i;
    if (j != b.end() && j->first == name) ++j;
    if (i == a.end() || j == b.end()) return i == a.end() && j == b.end();
    if (i->first != j->first || !(i->second == j->second)) return false;
    ++i;
    ++j;
  }
}

// Whether a node can be written again as new content: no anchors, no
// aliases (a copy would change what they share).
bool plainTree(const yaml::Node* n) {
  if (n->IsAlias() || !n->Anchor().empty()) return false;
  if (n->IsScalar()) return true;
  for (const yaml::Node* c : n->Children()) {
    if (!plainTree(c)) return false;
  }
  return true;
}

// The splices of a change of one host's groups.
class GroupSplice {
 public:
  // walked, when given, is the walk of doc's groups done already.
  GroupSplice(const yaml::Document& doc, const TGroupChange& change, const GroupWalker* walked)
      : doc_(doc), change_(change), sp_(doc, kHostsFile), walker_(walked) {}

  utils::Error Run() {
    if (walker_ == nullptr) {
      if (utils::Error err = own_.Walk(doc_.root)) return err;
      walker_ = &own_;
    }
    places_ = placesOf(*walker_, change_.Host);
    const std::vector<std::string> before = groupsOf(places_);
    if (utils::Error err = leave()) return err;
    // A new host's fields go with its first entry.
    bool first = places_.empty();
    for (const std::string& g : change_.Join) {
      if (std::find(before.begin(), before.end(), g) != before.end()) continue;
      yaml::Node* value = first && change_.Fields != nullptr ? fullHost(out_, *change_.Fields)
                                                             : out_.NewScalar("", yaml::Style::Plain);
      first = false;
      if (utils::Error err = join(g, value)) return err;
    }
    return {};
  }

  const yaml::Splicer& Splicer() const { return sp_; }
  // Some groups wait for the next pass: an empty mapping takes one new
  // entry per change.
  bool Deferred() const { return deferred_; }
  // The groups the host stood in before the change.

 private:
  utils::Error leave() {
    if (change_.Leave.empty()) return {};
    auto leaving = [&](const HostPlace& p) {
      return std::find(change_.Leave.begin(), change_.Leave.end(), p.group) != change_.Leave.end();
    };
    std::vector<const HostPlace*> remaining;
    // The variables to keep, by name: the key and value of the removed
    // entry that set them last.
    std::map<std::string, std::pair<const yaml::Node*, const yaml::Node*>> carried;
    for (size_t k = 0; k < places_.size(); ++k) {
      const HostPlace& p = places_[k];
      if (!leaving(p)) {
        remaining.push_back(&p);
        continue;
      }
      if (p.viaAlias) return aliasRefused(p.table, "таблицы хостов группы " + utils::Quote(p.group));
      const yaml::Node* host = p.table->Value(p.pair)->Target();
      if (!host->IsMapping()) continue;
      for (size_t i = 0; i < host->Pairs(); ++i) {
        const std::string_view var = KeyName(host->Key(i));
        if (var.empty() || yaml::Decoder::IsMergeKey(host->Key(i))) continue;
        bool later = false;
        for (size_t m = k + 1; m < places_.size() && !later; ++m) {
          if (leaving(places_[m])) continue;
          const yaml::Node* h = places_[m].table->Value(places_[m].pair)->Target();
          later = h->IsMapping() && lastOwnKey(h, var) >= 0;
        }
        if (!later) carried[std::string(var)] = {host->Key(i), host->Value(i)};
      }
    }
    if (!remaining.empty() && !carried.empty()) {
      const HostPlace& last = *remaining.back();
      if (last.viaAlias) return aliasRefused(last.table, "таблицы хостов группы " + utils::Quote(last.group));
      const yaml::Node* host = last.table->Value(last.pair);
      if (host->IsAlias()) return aliasRefused(host, "хоста " + utils::Quote(change_.Host));
      for (const auto& [var, kv] : carried) {
        if (!plainTree(kv.first) || !plainTree(kv.second))
          return utils::Error("yaml: переменная " + utils::Quote(var) + " хоста " +
                              utils::Quote(change_.Host) +
                              " содержит якорь или псевдоним и не переносится в другое определение хоста");
      }
      if (yaml::Decoder::IsNull(host) || host->Pairs() == 0) {
        yaml::Node* map = out_.NewNode(yaml::Kind::Mapping);
        for (const auto& [var, kv] : carried) {
          out_.AddChild(map, const_cast<yaml::Node*>(kv.first));
          out_.AddChild(map, const_cast<yaml::Node*>(kv.second));
        }
        if (utils::Error err = sp_.SetValue(last.table, last.pair, map)) return err;
      } else {
        for (const auto& [var, kv] : carried) {
          const int at = lastOwnKey(host, var);
          utils::Error err = at >= 0 ? sp_.SetValue(host, static_cast<size_t>(at), kv.second)
                                     : sp_.InsertPair(host, host->Pairs(), kv.first, kv.second);
          if (err) return err;
        }
      }
    }
    // The entries go, by table; a table left empty as EmptyGroupTable says,
    // the model's table as the model's.
    std::map<const yaml::Node*, std::vector<const HostPlace*>> byTable;
    for (const HostPlace& p : places_) {
      if (leaving(p)) byTable[p.table].push_back(&p);
    }
    // Entries an equal later key overrides go too, or they would count
    // again once the later one is gone.
    std::vector<HostPlace> shadowed;
    shadowed.reserve(walker_->defs.size());
    for (const Definition& def : walker_->defs) {
      if (!def.shadowed || def.name != change_.Host) continue;
      HostPlace p{def.group, def.groupNode->Value(def.hostsPair)->Target(), def.pair, def.viaAlias, &def};
      if (!leaving(p)) continue;
      if (p.viaAlias) return aliasRefused(p.table, "таблицы хостов группы " + utils::Quote(def.group));
      shadowed.push_back(p);
      byTable[p.table].push_back(&shadowed.back());
    }
    for (const auto& [table, gone] : byTable) {
      if (gone.size() < table->Pairs()) {
        std::vector<size_t> pairs;
        for (const HostPlace* p : gone) pairs.push_back(p->pair);
        std::sort(pairs.begin(), pairs.end());
        for (size_t pair : pairs) {
          if (utils::Error err = sp_.RemovePair(table, pair)) return err;
        }
        continue;
      }
      const HostPlace& p = *gone.front();
      if (p.def != nullptr) {
        if (utils::Error err = EmptyGroupTable(sp_, *walker_, p.def->groupNode, p.def->hostsPair)) return err;
        continue;
      }
      const yaml::Node* root = doc_.root;
      const int u = yaml::FindOwnKey(root, kUngrouped);
      const yaml::Node* ungrouped = root->Value(static_cast<size_t>(u));
      const int h = yaml::FindOwnKey(ungrouped, kHosts);
      const yaml::Splicer::Place chain[] = {{root, static_cast<size_t>(u)},
                                            {ungrouped, static_cast<size_t>(h)}};
      if (utils::Error err = sp_.EmptyCollection(chain, false)) return err;
    }
    return {};
  }

  // The place of group g that takes a new member: the first that holds a
  // host table, else the first that is more than a bare reference, else
  // the first; null for a group the inventory does not name.
  const GroupWalker::Occurrence* placeOf(const std::string& g) const {
    const GroupWalker::Occurrence *bare = nullptr, *full = nullptr;
    for (const GroupWalker::Occurrence& o : walker_->occurrences) {
      if (o.shadowed || o.name != g) continue;
      const yaml::Node* v = o.parent->Value(o.pair)->Target();
      if (v->IsMapping() && lastOwnKey(v, kHosts) >= 0) return &o;
      if (bare == nullptr) bare = &o;
      if (full == nullptr && !yaml::Decoder::IsNull(v)) full = &o;
    }
    return full != nullptr ? full : bare;
  }

  utils::Error join(const std::string& g, yaml::Node* value) {
    yaml::Node* table = out_.NewNode(yaml::Kind::Mapping);
    out_.SetChildren(table, {TextNode(out_, change_.Host), value});
    const GroupWalker::Occurrence* at = placeOf(g);
    if (at == nullptr) {
      // A new group goes where the file keeps its groups.
      const yaml::Node* where = doc_.root;
      const int a = g == "all" ? -1 : yaml::FindOwnKey(where, "all");
      if (a >= 0 && !where->Value(static_cast<size_t>(a))->IsAlias()) {
        const yaml::Node* all = where->Value(static_cast<size_t>(a));
        const int c = all->IsMapping() ? yaml::FindOwnKey(all, "children") : -1;
        if (c >= 0) {
          const yaml::Node* children = all->Value(static_cast<size_t>(c));
          if (!children->IsAlias() && children->IsMapping() && children->Pairs() > 0) where = children;
        }
      }
      if (where->Pairs() == 0 && !filled_.insert(where).second) {
        deferred_ = true;
        return {};
      }
      return sp_.InsertPair(where, where->Pairs(), TextNode(out_, g), oneKey(out_, kHosts, table));
    }
    const yaml::Node* v = at->parent->Value(at->pair);
    if (at->viaAlias) return aliasRefused(v, "группы " + utils::Quote(g));
    // An empty flow group, or host table, keeps its brackets: the entry
    // goes inside, and taking the host out gives them back.
    auto emptyFlow = [](const yaml::Node* n) {
      return n->IsMapping() && n->flow && n->Pairs() == 0 && n->Properties() == nullptr;
    };
    if (emptyFlow(v)) return sp_.InsertPair(v, 0, fieldKey(out_, kHosts), table);
    if (yaml::Decoder::IsNull(v) || (v->IsMapping() && v->Pairs() == 0))
      return sp_.SetValue(at->parent, at->pair, oneKey(out_, kHosts, table));
    if (!v->IsMapping())
      return utils::Error("yaml: line " + std::to_string(v->line) + ": группа " + utils::Quote(g) +
                          " в hosts.yml — не таблица, хост в неё не добавляется");
    const int h = lastOwnKey(v, kHosts);
    if (h < 0) return sp_.InsertPair(v, v->Pairs(), fieldKey(out_, kHosts), table);
    const yaml::Node* hosts = v->Value(static_cast<size_t>(h));
    if (hosts->IsAlias()) return aliasRefused(hosts, "таблицы хостов группы " + utils::Quote(g));
    if (emptyFlow(hosts)) return sp_.InsertPair(hosts, 0, TextNode(out_, change_.Host), value);
    if (yaml::Decoder::IsNull(hosts) || (hosts->IsMapping() && hosts->Pairs() == 0))
      return sp_.SetValue(v, static_cast<size_t>(h), table);
    if (!hosts->IsMapping())
      return utils::Error("yaml: line " + std::to_string(hosts->line) + ": хосты группы " + utils::Quote(g) +
                          " в hosts.yml записаны не таблицей, хост к ним не добавляется");
    // In host-name order where the table keeps it, else last.
    size_t pos = hosts->Pairs();
    std::deque<std::string> store;
    std::string_view prev;
    bool ordered = true;
    std::optional<size_t> after;
    for (size_t j = 0; j < hosts->Pairs() && ordered; ++j) {
      const auto name = hostKey(hosts->Key(j), store);
      if (!name) {
        ordered = false;
        break;
      }
      if (j > 0 && HostNameLess(*name, prev)) ordered = false;
      if (!after && HostNameLess(change_.Host, *name)) after = j;
      prev = *name;
    }
    if (ordered && after) pos = *after;
    return sp_.InsertPair(hosts, pos, TextNode(out_, change_.Host), value);
  }

  const yaml::Document& doc_;
  const TGroupChange& change_;
  yaml::Splicer sp_;
  const GroupWalker* walker_;
  GroupWalker own_;
  std::vector<HostPlace> places_;
  yaml::Document out_;
  std::set<const yaml::Node*> filled_;
  bool deferred_ = false;
};

}  // namespace

namespace {}  // namespace

std::vector<std::string> HostGroups(const tHostsConfig& config, std::string_view name) {
  if (!config.source || config.source->doc->root == nullptr) return {};
  return groupsOf(placesOf(config.source->walk, name));
}

utils::Result<std::set<std::string>> GroupMembers(const tHostsConfig& config, const std::string& group,
                                                  bool* found) {
  std::set<std::string> out;
  if (!config.source || config.source->refusal) {
    *found = group == "all" || group == kUngrouped;
    return out;
  }
  for (std::string_view name : GroupMembers(config.source->view, group, found)) out.emplace(name);
  return out;
}

namespace {

// The fields the record of the file as read gives the host of this name,
// if it has one.
std::optional<THostProps> readFields(const HostsSource& source, std::string_view name) {
  yaml::Decoder d(yaml::Decoder::BudgetFor(*source.doc));
  if (const HostIndex::Host* host = source.index.Find(name)) return hostFields(d, source.index, *host);
  const GroupWalker& walk = source.walk;
  std::optional<THostProps> out;
  if (walk.modelTable == nullptr) return out;
  // Of a name repeated in the table, the last entry.
  for (size_t j = 0; j < walk.modelNames.size(); ++j) {
    if (walk.modelNames[j] != name) continue;
    out.emplace();
    DecodeHostFields(d, walk.modelTable->Value(j), &*out);
  }
  return out;
}

// The fields the record to be written gives the host of this name, if it
// has one.
std::optional<THostProps> recordFields(const tHostsConfig& config, std::string_view name) {
  const std::string key(name);
  if (auto g = config.Grouped.find(key); g != config.Grouped.end()) return g->second.Props;
  if (auto u = config.Ungrouped.Hosts.find(key); u != config.Ungrouped.Hosts.end()) return u->second;
  return std::nullopt;
}

// The judge of a change of the file config was read from: what Ansible
// sees in the text to be written against what it saw in the file read. The
// hosts the change asks for are those whose record differs from the read
// one; scope names the host whose groups change, if any.
SpliceJudge ansibleJudge(const tHostsConfig& config, TEditScope scope,
                         const THostProps* newFields = nullptr) {
  if (!config.source) return nullptr;
  const HostsSource* source = config.source.get();
  if (source->refusal) return [source](const yaml::Document&) { return source->refusal; };
  // Keys that are not the name of the host they give ("w:1" gives w,
  // "web[1:3]" three hosts), by the names they give, in the file read and in
  // the record to be written: a change of such a key asks for those hosts.
  // Made at the first question: most edits ask of one host.
  auto byName = std::make_shared<std::optional<std::unordered_map<std::string, std::vector<std::string>>>>();
  auto patternKeys = [ source, &config, byName ]() -> const auto& {
    if (*byName) return **byName;
    auto& out = byName->emplace();
    auto add = [&](std::string_view key) {
      if (key.find_first_of(":[") == std::string_view::npos) return;
      for (std::string& name : AnsibleHostNamesOf(key)) {
        if (name != key) out[std::move(name)].emplace_back(key);
      }
    };
    for (const auto& [key, props] : config.Ungrouped.Hosts) add(key);
    for (const auto& [key, host] : config.Grouped) add(key);
    for (const Definition& def : source->walk.defs) add(def.name);
    for (const auto& key : source->walk.modelNames) {
      if (key) add(*key);
    }
    return out;
  };
  // The hosts the record drops: of the index (in name order, as the
  // record's table) by one walk along both, of the inventory's own table by
  // lookups.
  if (scope.regrouped.empty()) {
    auto grouped = config.Grouped.begin();
    for (const HostIndex::Host& host : source->index.hosts) {
      while (grouped != config.Grouped.end() && grouped->first < host.name) ++grouped;
      const bool kept = (grouped != config.Grouped.end() && grouped->first == host.name) ||
                        config.Ungrouped.Hosts.count(std::string(host.name));
      if (!kept) scope.removed.emplace_back(host.name);
    }
    for (const auto& key : source->walk.modelNames) {
      if (key && !recordFields(config, *key)) scope.removed.emplace_back(*key);
    }
  }
  const std::string named(scope.regrouped);
  scope.fields = [&config, newFields, named](std::string_view name) -> std::optional<THostProps> {
    if (newFields != nullptr && name == named) return *newFields;
    return recordFields(config, name);
  };
  scope.asked = [source, &config, patternKeys](std::string_view name) {
    bool changed = false, stays = false;
    auto look = [&](std::string_view key) {
      const std::optional<THostProps> now = recordFields(config, key);
      changed = changed || readFields(*source, key) != now;
      stays = stays || now.has_value();
    };
    look(name);
    const auto& keys = patternKeys();
    if (auto it = keys.find(std::string(name)); it != keys.end()) {
      for (const std::string& key : it->second) look(key);
    }
    if (!changed) return THostEdit::Kept;
    return stays ? THostEdit::Changed : THostEdit::Removed;
  };
  return [source, scope = std::move(scope)](const yaml::Document& back) -> utils::Error {
    // The document outlives the judgement: the view only borrows it.
    auto after =
        BuildAnsibleInventory(std::shared_ptr<const yaml::Document>(std::shared_ptr<void>(), &back), true);
    if (!after)
      return utils::Error("Изменение hosts.yml не сделано, файл оставлен как был: после него " +
                          after.error().message());
    return JudgeInventoryEdit(*source->view.ansible, *after, scope);
  };
}

}  // namespace

utils::Error AnsibleRefusal(const tHostsConfig& config) {
  return config.source ? config.source->refusal : utils::Error();
}

bool HostOnlyInPattern(const tHostsConfig& config, std::string_view name) {
  if (!config.source || config.source->refusal) return false;
  const AnsibleInventory& view = *config.source->view.ansible;
  const uint32_t h = FindAnsibleHost(view, name);
  return h != UINT32_MAX && AnsibleHostStands(view.hosts[h]) && !recordFields(config, name);
}

utils::Error WriteGroupChange(const std::string& dir, const tHostsConfig& config, const TGroupChange& change,
                              const BeforeWrite& before) {
  const std::string path = utils::JoinPath(dir, kHostsFile);
  const std::string& name = change.Host;
  const SpliceJudge judge =
      ansibleJudge(config, TEditScope{{}, name, change.Join, change.Leave, {}, {}}, change.Fields);
  // What Ansible makes of the text judges it (see ansibleJudge); the record
  // must still read the inventory's own table.
  auto holds = [](const yaml::Document& back) -> utils::Result<bool> {
    if (utils::Error err = CheckHostsTable(back)) return err;
    return true;
  };

  const yaml::Document* read = config.source ? config.source->doc.get() : nullptr;
  const bool content = read != nullptr && read->root != nullptr && !yaml::Decoder::IsNull(read->root);
  if (!content) {
    // No groups yet: each comes in the writer's form, in the order named.
    yaml::Document out;
    yaml::Node* root = out.NewNode(yaml::Kind::Mapping);
    bool first = true;
    std::set<std::string_view> joined;
    for (const std::string& g : change.Join) {
      // A group named twice is joined once, as in a file with content.
      if (!joined.insert(g).second) continue;
      yaml::Node* table = out.NewNode(yaml::Kind::Mapping);
      out.SetChildren(table, {TextNode(out, name), first && change.Fields != nullptr
                                                       ? fullHost(out, *change.Fields)
                                                       : out.NewScalar("", yaml::Style::Plain)});
      first = false;
      out.AddChild(root, TextNode(out, g));
      out.AddChild(root, oneKey(out, kHosts, table));
    }
    if (read == nullptr || read->text.empty()) return WriteYaml(root, path, {}, before);
    if (!read->spliceable)
      return utils::Error(
          "yaml: hosts.yml не меняется на месте: файл не в UTF-8 или его строки кончаются не на LF и не на "
          "CRLF");
    yaml::Splicer splice(*read, kHostsFile);
    if (utils::Error err = splice.SetRoot(root)) return err;
    yaml::Document scratch;
    return WriteSplice(path, kHostsFile, splice.Apply(), splice.Expected(scratch, read->root), holds, judge,
                       before);
  }
  if (!read->spliceable)
    return utils::Error(
        "yaml: hosts.yml не меняется на месте: файл не в UTF-8 или его строки кончаются не на LF и не на "
        "CRLF");
  // The fields first, as WriteHosts changes them; the groups on that text.
  // A new host leaves the record as read.
  std::shared_ptr<yaml::Document> edited;
  const yaml::Document* doc = read;
  if (change.Fields == nullptr) {
    HostsSplice fields(*read, config);
    if (utils::Error err = fields.Run()) return err;
    if (fields.Changed()) {
      auto parsed = yaml::ParseText(fields.Text());
      if (!parsed) return parsed.error();
      edited = std::move(parsed).value();
      doc = edited.get();
    }
  }
  for (;;) {
    // The walk of the file read is the record's own.
    GroupSplice splice(*doc, change, doc == read ? &config.source->walk : nullptr);
    if (utils::Error err = splice.Run()) return err;
    if (!splice.Deferred()) {
      yaml::Document scratch;
      return WriteSplice(path, kHostsFile, splice.Splicer().Apply(),
                         splice.Splicer().Expected(scratch, doc->root), holds, judge, before);
    }
    // The next pass starts from this one's text.
    auto parsed = yaml::ParseText(splice.Splicer().Apply());
    if (!parsed) return parsed.error();
    edited = std::move(parsed).value();
    doc = edited.get();
  }
}

utils::Error CheckHostsTable(const yaml::Document& doc) {
  tUngrouped ungrouped;
  yaml::Decoder d(yaml::Decoder::BudgetFor(doc));
  decodeConfig(d, doc.root, &ungrouped);
  return d.Finish();
}

utils::Result<tHostsConfig> ReadHosts(const std::string& dir) {
  auto doc = yaml::ParseFile(utils::JoinPath(dir, kHostsFile));
  if (!doc) return doc.error();
  auto source = std::make_shared<HostsSource>(std::move(doc).value());
  auto config = decodeDocument(*source->doc, source->walk, source->index);
  if (!config) return config.error();
  // The record reads what Ansible refuses too; an edit of it is refused
  // (see AnsibleRefusal).
  auto view = InventoryOf(source->doc);
  if (view) {
    config->Groups = view->Groups;
    source->view = std::move(view).value();
  } else {
    source->refusal = view.error();
  }
  config->source = std::move(source);
  return config;
}

utils::Error WriteHosts(const std::string& dir, const tHostsConfig& config, const BeforeWrite& before) {
  const std::string path = utils::JoinPath(dir, kHostsFile);
  const THosts& hosts = config.Ungrouped.Hosts;
  const yaml::Document* read = config.source ? config.source->doc.get() : nullptr;
  if (read == nullptr || read->text.empty()) {
    // A file the tool creates, or an empty one: written whole.
    if (read != nullptr && hosts.empty()) return {};
    yaml::Document out;
    return WriteYaml(oneKey(out, kUngrouped, oneKey(out, kHosts, fullTable(out, hosts))), path, {}, before);
  }
  // The change must read back as the hosts intended, in Ansible's eyes (see
  // ansibleJudge), and the record must still read the inventory's own
  // table; a file that would not is left as it was.
  auto holds = [](const yaml::Document& back) -> utils::Result<bool> {
    if (utils::Error err = CheckHostsTable(back)) return err;
    return true;
  };
  const bool content = read->root != nullptr && !yaml::Decoder::IsNull(read->root);
  if (!content && hosts.empty()) return {};
  const SpliceJudge judge = ansibleJudge(config, {});
  if (!read->spliceable)
    return utils::Error(
        "yaml: hosts.yml не меняется на месте: файл не в UTF-8 или его строки кончаются не на LF и не на "
        "CRLF");
  if (!content) {
    // Comments, "---", an empty document: all of it stays, the hosts
    // follow in the writer's form.
    yaml::Splicer splice(*read, kHostsFile);
    yaml::Document out;
    if (utils::Error err =
            splice.SetRoot(oneKey(out, kUngrouped, oneKey(out, kHosts, fullTable(out, hosts)))))
      return err;
    yaml::Document scratch;
    return WriteSplice(path, kHostsFile, splice.Apply(), splice.Expected(scratch, read->root), holds, judge,
                       before);
  }
  HostsSplice splice(*read, config);
  if (utils::Error err = splice.Run()) return err;
  if (!splice.Changed()) return {};
  std::string text = splice.Text();
  yaml::Document scratch;
  return WriteSplice(path, kHostsFile, text, splice.Expected(scratch), holds, judge, before);
}

bool HostNameLess(std::string_view a, std::string_view b) { return yaml::NaturalLess(a, b); }

}  // namespace types

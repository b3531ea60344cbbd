#include "types/hosts.h"

#include <algorithm>
#include <forward_list>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "types/fields.h"
#include "types/yaml_utils.h"
#include "utils/filesystem.h"
#include "utils/path.h"
#include "yaml/decoder.h"
#include "yaml/edit.h"
#include "yaml/natural_order.h"
#include "yaml/reader.h"
#include "yaml/resolve.h"
#include "yaml/splice.h"

namespace types {

struct HostsSource {
  std::shared_ptr<const yaml::Document> doc;
};

namespace {

constexpr std::string_view kHostsFile = "hosts.yml";
constexpr std::string_view kUngrouped = "ungrouped", kHosts = "hosts";
constexpr std::string_view kHost = "ansible_host", kPort = "ansible_port", kUser = "ansible_user",
                           kInterpreter = "ansible_python_interpreter";

// The four fields of a host, as bits of a set.
constexpr unsigned kFieldHost = 1, kFieldPort = 2, kFieldUser = 4, kFieldInterpreter = 8, kAllFields = 15;

// Decodes a host's fields into out and returns the set of those it sets.
unsigned decodeHost(yaml::Decoder& d, const yaml::Node* node, THostProps* out) {
  const yaml::Node* n = d.Visit(node);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectMapping(n, "types.THostProps")) return 0;
  unsigned held = 0;
  d.ForEachPair(n, [&](const yaml::Node* key, const yaml::Node* value) {
    std::string_view k = KeyName(key);
    if (k == kHost) {
      d.Text(value, &out->Host);
      held |= kFieldHost;
    } else if (k == kPort) {
      d.Uint16(value, &out->Port);
      held |= kFieldPort;
    } else if (k == kUser) {
      d.Text(value, &out->User);
      held |= kFieldUser;
    } else if (k == kInterpreter) {
      d.Text(value, &out->Interpreter);
      held |= kFieldInterpreter;
    }
  });
  return held;
}

// The fields in which a and b differ.
unsigned differing(const THostProps& a, const THostProps& b) {
  return (a.Host != b.Host ? kFieldHost : 0) | (a.Port != b.Port ? kFieldPort : 0) |
         (a.User != b.User ? kFieldUser : 0) | (a.Interpreter != b.Interpreter ? kFieldInterpreter : 0);
}

// to with the fields of from that fields names.
void setFields(THostProps* to, const THostProps& from, unsigned fields) {
  if (fields & kFieldHost) to->Host = from.Host;
  if (fields & kFieldPort) to->Port = from.Port;
  if (fields & kFieldUser) to->User = from.User;
  if (fields & kFieldInterpreter) to->Interpreter = from.Interpreter;
}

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
    decodeHost(d, value, &props);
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

void decodeConfig(yaml::Decoder& d, const yaml::Node* root, tHostsConfig* out) {
  if (root == nullptr) return;
  const yaml::Node* n = d.Visit(root);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectMapping(n, "types.tHostsConfig")) return;
  d.ForEachPair(n, [&](const yaml::Node* key, const yaml::Node* value) {
    if (KeyName(key) == kUngrouped) decodeUngrouped(d, value, &out->Ungrouped);
  });
}

// Where a host stands outside the model's table, in the order Ansible reads
// the file.
struct Definition {
  std::string name;
  std::string group;
  const yaml::Node* groupNode;  // the group's mapping
  size_t hostsPair;             // its own "hosts" pair
  size_t pair;                  // the host's pair in that table
  bool viaAlias;                // reached through an alias: not changed in place
  // A later equal key of the same mapping (the host's, its table's, its
  // group's) overrides it: Ansible drops it whole. It is no definition,
  // but a removed host goes from there too, or it would count again.
  bool shadowed;
};

constexpr int kMaxGroupDepth = 64;

// For each pair of map, whether an equal key stands later in it: of equal
// keys only the last counts to Ansible. name gives a key's text, false
// for a key that names nothing.
template <typename Name>
std::vector<bool> overridden(const yaml::Node* map, Name name) {
  std::vector<bool> out(map->Pairs());
  std::vector<std::string> names(map->Pairs());
  std::vector<bool> named(map->Pairs());
  // Large tables are mostly in order: keys that rise strictly cannot repeat.
  bool rising = true;
  for (size_t i = 0; i < map->Pairs(); ++i) {
    named[i] = name(map->Key(i), &names[i]);
    rising = rising && named[i] && (i == 0 || names[i - 1] < names[i]);
  }
  if (rising) return out;
  std::unordered_set<std::string_view> seen;
  for (size_t i = map->Pairs(); i-- > 0;) {
    if (named[i]) out[i] = !seen.insert(names[i]).second;
  }
  return out;
}

bool structureKey(const yaml::Node* key, std::string* out) {
  *out = std::string(KeyName(key));
  return !out->empty() && *out != "<<";
}

bool hostKey(const yaml::Node* key, std::string* out) {
  if (yaml::Decoder::IsNull(key) || KeyName(key) == "<<") return false;
  const yaml::Node* k = key->Target();
  if (k->IsScalar() && k->Tag().empty()) {
    *out = std::string(k->Text());
    return true;
  }
  yaml::Decoder d(16);
  return d.KeyText(key, out);
}

// Walks the groups of an inventory as Ansible's YAML inventory has them:
// every top-level key is a group; a group's "hosts" maps host names to
// their variables, its "children" maps group names to groups, at any depth.
// Ansible reads it in the order of the text (an alias where it stands), and
// so does the walk.
class GroupWalker {
 public:
  utils::Error Walk(const yaml::Node* root) {
    if (root == nullptr || !root->IsMapping()) return {};
    const std::vector<bool> over = overridden(root, structureKey);
    for (size_t i = 0; i < root->Pairs(); ++i) {
      const std::string_view name = KeyName(root->Key(i));
      if (name.empty() || name == "<<") continue;
      names.insert(std::string(name));
      occurrences.push_back({std::string(name), root, i, root->Value(i)->IsAlias(), over[i]});
      if (utils::Error err = group(std::string(name), root->Value(i), 0, false, over[i])) return err;
    }
    return cycle();
  }

  std::vector<Definition> defs;  // outside the model's table, in the order read
  // The model's table (the top-level ungrouped.hosts), whose hosts are the
  // record's own and are not listed in defs; it is read after the first
  // modelAt of defs.
  const yaml::Node* modelTable = nullptr;
  size_t modelAt = 0;
  bool modelViaAlias = false;
  std::set<std::string> names;  // every group name met
  // Every place a group is named, in the order read: a top-level key or a
  // key of some children.
  struct Occurrence {
    std::string name;
    const yaml::Node* parent;  // the mapping whose key names the group
    size_t pair;
    bool viaAlias;
    bool shadowed;
  };
  std::vector<Occurrence> occurrences;
  // The groups under each group's children, as read.
  const std::unordered_map<std::string, std::vector<std::string>>& Children() const { return children_; }

 private:
  utils::Error group(const std::string& name, const yaml::Node* node, int depth, bool via, bool shadowed) {
    if (depth > kMaxGroupDepth)
      return utils::Error("yaml: hosts.yml: groups nested deeper than " + std::to_string(kMaxGroupDepth) +
                          " levels through children (group " + name + ")");
    const yaml::Node* n = node->Target();
    via = via || node->IsAlias();
    if (!n->IsMapping()) return {};
    const std::vector<bool> over = overridden(n, structureKey);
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
        const std::vector<bool> repeated = overridden(value, hostKey);
        for (size_t j = 0; j < value->Pairs(); ++j) {
          std::string host;
          if (!hostKey(value->Key(j), &host)) continue;
          defs.push_back({std::move(host), name, n, i, j, valueVia, valueShadowed || repeated[j]});
        }
      } else if (key == "children" && value->IsMapping()) {
        const std::vector<bool> repeated = overridden(value, structureKey);
        for (size_t j = 0; j < value->Pairs(); ++j) {
          const std::string_view child = KeyName(value->Key(j));
          if (child.empty() || child == "<<") continue;
          names.insert(std::string(child));
          children_[name].push_back(std::string(child));
          occurrences.push_back({std::string(child), value, j, valueVia || value->Value(j)->IsAlias(),
                                 valueShadowed || repeated[j]});
          if (utils::Error err = group(std::string(child), value->Value(j), depth + 1, valueVia,
                                       valueShadowed || repeated[j]))
            return err;
        }
      }
    }
    return {};
  }

  // A group that is its own descendant is no inventory Ansible can read.
  utils::Error cycle() {
    std::unordered_map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<utils::Error(const std::string&)> visit = [&](const std::string& g) -> utils::Error {
      state[g] = 1;
      path.push_back(g);
      for (const std::string& c : children_[g]) {
        if (state[c] == 1) {
          std::string chain;
          for (auto it = std::find(path.begin(), path.end(), c); it != path.end(); ++it)
            chain += *it + " -> ";
          return utils::Error("yaml: hosts.yml: group " + c + " is its own descendant through children (" +
                              chain + c + ")");
        }
        if (state[c] == 0) {
          if (utils::Error err = visit(c)) return err;
        }
      }
      path.pop_back();
      state[g] = 2;
      return {};
    };
    std::vector<std::string> groups;
    for (const auto& entry : children_) groups.push_back(entry.first);
    std::sort(groups.begin(), groups.end());
    for (const std::string& g : groups) {
      if (state[g] == 0) {
        if (utils::Error err = visit(g)) return err;
      }
    }
    return {};
  }

  std::unordered_map<std::string, std::vector<std::string>> children_;
};

// One definition of a host that Ansible reads.
struct Place {
  const yaml::Node* table;  // the host table that holds it
  size_t pair;              // the host's pair there
  const Definition* def;    // nullptr for the model's table
  bool viaAlias;
  unsigned held = 0;  // the fields it sets
  THostProps props;   // as it sets them
};

// Each host with a definition outside the model's table, with every
// definition Ansible reads of it in the order it reads them, the model's
// own entry among them where that table stands.
std::map<std::string, std::vector<Place>> hostPlaces(const GroupWalker& walker) {
  std::map<std::string, std::vector<Place>> out;
  for (const Definition& def : walker.defs) {
    if (def.shadowed) continue;
    const yaml::Node* table = def.groupNode->Value(def.hostsPair)->Target();
    out[def.name].push_back({table, def.pair, &def, def.viaAlias, 0, {}});
  }
  if (walker.modelTable == nullptr || out.empty()) return out;
  for (size_t j = 0; j < walker.modelTable->Pairs(); ++j) {
    std::string host;
    if (!hostKey(walker.modelTable->Key(j), &host)) continue;
    auto it = out.find(host);
    if (it == out.end()) continue;
    std::vector<Place>& places = it->second;
    auto at = std::find_if(places.begin(), places.end(), [&](const Place& p) {
      return static_cast<size_t>(p.def - walker.defs.data()) >= walker.modelAt;
    });
    places.insert(at, Place{walker.modelTable, j, nullptr, walker.modelViaAlias, 0, {}});
  }
  return out;
}

// The hosts with a definition outside the model's table, each field as
// the last definition that sets it has it. Fields are read leniently:
// variables of other groups are Ansible's, not the model's, and a value the
// model cannot take leaves the field at its zero value. Sets each place's
// held fields.
std::map<std::string, TGroupedHost> groupedHosts(std::map<std::string, std::vector<Place>>& places,
                                                 size_t budget) {
  std::map<std::string, TGroupedHost> out;
  yaml::Decoder d(budget);  // its problems are not the model's: dropped
  for (auto& [name, defs] : places) {
    TGroupedHost host;
    host.Group = defs.front().def != nullptr ? defs.front().def->group : std::string(kUngrouped);
    for (Place& place : defs) {
      place.held = decodeHost(d, place.table->Value(place.pair), &place.props);
      setFields(&host.Props, place.props, place.held);
    }
    out.emplace_hint(out.end(), name, std::move(host));
  }
  return out;
}

// Empties the host table at pair hostsPair of group, a group's mapping:
// the group stays the operator's, its "hosts" key goes as the tool's where
// the group holds other keys, and a group that held nothing else goes back
// to its bare key; a flow table, or a key line with a comment, stays as
// written.
utils::Error EmptyGroupTable(yaml::Splicer& sp, const GroupWalker& walker, const yaml::Node* group,
                             size_t hostsPair) {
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
  out.SetChildren(map, {fieldKey(out, kHost),        TextNode(out, p.Host),       fieldKey(out, kPort),
                   PortNode(out, p.Port),       fieldKey(out, kUser),        TextNode(out, p.User),
                   fieldKey(out, kInterpreter), TextNode(out, p.Interpreter)});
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
  if (fields & kFieldHost) add(kHost, TextNode(out, p.Host));
  if (fields & kFieldPort) add(kPort, PortNode(out, p.Port));
  if (fields & kFieldUser) add(kUser, TextNode(out, p.User));
  if (fields & kFieldInterpreter) add(kInterpreter, TextNode(out, p.Interpreter));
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

utils::Error aliasRefused(const yaml::Node* n, std::string_view what) {
  return utils::Error("yaml: line " + std::to_string(n->line) + ": " + std::string(what) +
                      " is an alias in hosts.yml and is not changed through it");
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
    GroupWalker walker;
    if (utils::Error err = walker.Walk(doc_.root)) return err;
    if (walker.defs.empty() && config_.Grouped.empty()) return {};
    auto places = hostPlaces(walker);
    const auto before = groupedHosts(places, yaml::Decoder::BudgetFor(doc_));
    // Entries that Ansible never reads (an equal key later overrides them)
    // stay unless their host goes.
    auto kept = [&](const std::string& name) {
      return hosts_.count(name) > 0 || config_.Grouped.count(name) > 0 || before.count(name) == 0;
    };
    // Removals, by table: a table that loses every entry becomes "{}".
    std::map<std::pair<const yaml::Node*, size_t>, std::vector<const Definition*>> gone;
    for (const Definition& def : walker.defs) {
      if (kept(def.name)) continue;
      if (def.viaAlias) return aliasRefused(def.groupNode, "the group " + def.group + " of host " + def.name);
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
      auto was = before.find(name);
      if (was == before.end())
        return utils::Error("yaml: host " + name +
                            " is not in a group of hosts.yml; it is added to ungrouped");
      if (was->second.Props == host.Props) continue;
      const std::vector<Place>& defs = places.at(name);
      unsigned heldByAny = 0;
      for (const Place& place : defs) heldByAny |= place.held;
      // Every definition that sets a field gets the new value, an earlier
      // one too: it would count again once the later one goes. A field no
      // definition sets is set in the first, even where the record's zero
      // value stands for it: the host then holds all four.
      for (size_t k = 0; k < defs.size(); ++k) {
        const Place& place = defs[k];
        const unsigned fields =
            (place.held & differing(place.props, host.Props)) | (k == 0 ? kAllFields & ~heldByAny : 0u);
        // An entry of the model's table that the record drops goes with the
        // table's own changes.
        if (fields == 0 || (place.def == nullptr && hosts_.count(name) == 0)) continue;
        if (place.viaAlias) {
          return place.def != nullptr ? aliasRefused(place.def->groupNode,
                                                     "the group " + place.def->group + " of host " + name)
                                      : aliasRefused(place.table, "the host table");
        }
        if (utils::Error err = updateHost(place.table, place.pair, host.Props, fields)) return err;
        if (place.def == nullptr) {
          // The model's own entry changes with it.
          auto [entry, fresh] = modelChanges_.try_emplace(name, hosts_.at(name));
          setFields(&entry->second, host.Props, fields);
        }
      }
    }
    return {};
  }

 public:
  // Entries of the model's table that the record's other hosts changed, by
  // name, as they read after the change.
  const THosts& ModelChanges() const { return modelChanges_; }

 private:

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
    if (ungrouped->IsAlias()) return hosts_.empty() ? utils::Error() : aliasRefused(ungrouped, "ungrouped");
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
    if (table->IsAlias()) return aliasRefused(table, "the host table");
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
      if (KeyName(key) == "<<") {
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
    if (!std::is_sorted(byName.begin(), byName.end(), byte)) std::stable_sort(byName.begin(), byName.end(), byte);
    // Hosts that only a merge brings in: they count as there, and cannot
    // be removed here.
    THosts merged;
    if (merges) {
      decodeHosts(d, table, &merged);
      for (const Own& o : own) merged.erase(std::string(o.name));
      for (const auto& [name, props] : merged) {
        if (!hosts_.count(name))
          return utils::Error("yaml: host " + name +
                              " comes into hosts.yml by a merge (<<) and is not removed there");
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
      decodeHost(d, table->Value(mine->pair), &was);
      if (!(was == entry.second)) {
        // An entry without fields gets all four, as the writer's new host.
        const yaml::Node* value = table->Value(mine->pair);
        const unsigned fields =
            yaml::Decoder::IsNull(value) || value->Pairs() == 0 ? kAllFields : differing(was, entry.second);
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
        auto after = std::upper_bound(own.begin(), own.end(), entry->first, [](const std::string& name, const Own& o) {
          return HostNameLess(name, o.name);
        });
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
    if (host->IsAlias()) return aliasRefused(host, "host " + std::string(KeyName(table->Key(pair))));
    if (yaml::Decoder::IsNull(host) || host->Pairs() == 0)
      return sp_.SetValue(table, pair, hostFields(out_, now, changed));
    struct Change {
      std::string_view key;
      bool changed;
      yaml::Node* value;
    };
    const Change fields[] = {
        {kHost, (changed & kFieldHost) != 0, TextNode(out_, now.Host)},
        {kPort, (changed & kFieldPort) != 0, PortNode(out_, now.Port)},
        {kUser, (changed & kFieldUser) != 0, TextNode(out_, now.User)},
        {kInterpreter, (changed & kFieldInterpreter) != 0, TextNode(out_, now.Interpreter)},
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
  THosts modelChanges_;
};

// The record of a document: the model's table and the hosts of the groups.
// walked, when given, keeps the walk of the groups.
utils::Result<tHostsConfig> decodeDocument(const yaml::Document& doc, GroupWalker* walked = nullptr) {
  yaml::Decoder d(yaml::Decoder::BudgetFor(doc));
  tHostsConfig config;
  decodeConfig(d, doc.root, &config);
  if (utils::Error err = d.Finish()) return err;
  GroupWalker own;
  GroupWalker& groups = walked != nullptr ? *walked : own;
  if (utils::Error err = groups.Walk(doc.root)) return err;
  auto places = hostPlaces(groups);
  config.Grouped = groupedHosts(places, yaml::Decoder::BudgetFor(doc));
  config.Groups = walked != nullptr ? groups.names : std::move(groups.names);
  return config;
}

// Whether back is hosts with the entries of changes in place of theirs.
bool sameModel(const THosts& back, const THosts& hosts, const THosts& changes) {
  if (changes.empty()) return back == hosts;
  if (back.size() != hosts.size()) return false;
  for (auto b = back.begin(), h = hosts.begin(); b != back.end(); ++b, ++h) {
    if (b->first != h->first) return false;
    auto changed = changes.find(h->first);
    if (!(b->second == (changed != changes.end() ? changed->second : h->second))) return false;
  }
  return true;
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
      const std::vector<bool> repeated = overridden(walker.modelTable, hostKey);
      for (size_t j = 0; j < walker.modelTable->Pairs(); ++j) {
        std::string host;
        if (repeated[j] || !hostKey(walker.modelTable->Key(j), &host) || host != name) continue;
        out.push_back({kUngrouped, walker.modelTable, j, walker.modelViaAlias, nullptr});
      }
    }
    if (i == walker.defs.size()) break;
    const Definition& def = walker.defs[i];
    if (def.shadowed || def.name != name) continue;
    out.push_back({def.group, def.groupNode->Value(def.hostsPair)->Target(), def.pair, def.viaAlias, &def});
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
  GroupSplice(const yaml::Document& doc, const TGroupChange& change) : doc_(doc), change_(change), sp_(doc, kHostsFile) {}

  utils::Error Run() {
    if (utils::Error err = walker_.Walk(doc_.root)) return err;
    places_ = placesOf(walker_, change_.Host);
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
  std::vector<std::string> Before() const { return groupsOf(places_); }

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
      if (p.viaAlias) return aliasRefused(p.table, "the host table of group " + std::string(p.group));
      const yaml::Node* host = p.table->Value(p.pair)->Target();
      if (!host->IsMapping()) continue;
      for (size_t i = 0; i < host->Pairs(); ++i) {
        const std::string_view var = KeyName(host->Key(i));
        if (var.empty() || var == "<<") continue;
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
      if (last.viaAlias) return aliasRefused(last.table, "the host table of group " + std::string(last.group));
      const yaml::Node* host = last.table->Value(last.pair);
      if (host->IsAlias()) return aliasRefused(host, "host " + change_.Host);
      for (const auto& [var, kv] : carried) {
        if (!plainTree(kv.first) || !plainTree(kv.second))
          return utils::Error("yaml: variable " + var + " of host " + change_.Host +
                              " holds an anchor or an alias and is not moved to another definition");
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
    shadowed.reserve(walker_.defs.size());
    for (const Definition& def : walker_.defs) {
      if (!def.shadowed || def.name != change_.Host) continue;
      HostPlace p{def.group, def.groupNode->Value(def.hostsPair)->Target(), def.pair, def.viaAlias, &def};
      if (!leaving(p)) continue;
      if (p.viaAlias) return aliasRefused(p.table, "the host table of group " + def.group);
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
        if (utils::Error err = EmptyGroupTable(sp_, walker_, p.def->groupNode, p.def->hostsPair)) return err;
        continue;
      }
      const yaml::Node* root = doc_.root;
      const int u = yaml::FindOwnKey(root, kUngrouped);
      const yaml::Node* ungrouped = root->Value(static_cast<size_t>(u));
      const int h = yaml::FindOwnKey(ungrouped, kHosts);
      const yaml::Splicer::Place chain[] = {{root, static_cast<size_t>(u)}, {ungrouped, static_cast<size_t>(h)}};
      if (utils::Error err = sp_.EmptyCollection(chain, false)) return err;
    }
    return {};
  }

  // The place of group g that takes a new member: the first that holds a
  // host table, else the first that is more than a bare reference, else
  // the first; null for a group the inventory does not name.
  const GroupWalker::Occurrence* placeOf(const std::string& g) const {
    const GroupWalker::Occurrence *bare = nullptr, *full = nullptr;
    for (const GroupWalker::Occurrence& o : walker_.occurrences) {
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
    if (at->viaAlias) return aliasRefused(v, "group " + g);
    if (yaml::Decoder::IsNull(v) || (v->IsMapping() && v->Pairs() == 0))
      return sp_.SetValue(at->parent, at->pair, oneKey(out_, kHosts, table));
    if (!v->IsMapping())
      return utils::Error("yaml: line " + std::to_string(v->line) + ": group " + g +
                          " is not a mapping in hosts.yml; a host is not added to it");
    const int h = lastOwnKey(v, kHosts);
    if (h < 0) return sp_.InsertPair(v, v->Pairs(), fieldKey(out_, kHosts), table);
    const yaml::Node* hosts = v->Value(static_cast<size_t>(h));
    if (hosts->IsAlias()) return aliasRefused(hosts, "the host table of group " + g);
    if (yaml::Decoder::IsNull(hosts) || (hosts->IsMapping() && hosts->Pairs() == 0))
      return sp_.SetValue(v, static_cast<size_t>(h), table);
    if (!hosts->IsMapping())
      return utils::Error("yaml: line " + std::to_string(hosts->line) + ": the hosts of group " + g +
                          " are not a mapping in hosts.yml; a host is not added to them");
    // In host-name order where the table keeps it, else last.
    size_t pos = hosts->Pairs();
    std::string prev, name;
    bool ordered = true;
    std::optional<size_t> after;
    for (size_t j = 0; j < hosts->Pairs() && ordered; ++j) {
      if (!hostKey(hosts->Key(j), &name)) {
        ordered = false;
        break;
      }
      if (j > 0 && HostNameLess(name, prev)) ordered = false;
      if (!after && HostNameLess(change_.Host, name)) after = j;
      prev = std::move(name);
    }
    if (ordered && after) pos = *after;
    return sp_.InsertPair(hosts, pos, TextNode(out_, change_.Host), value);
  }

  const yaml::Document& doc_;
  const TGroupChange& change_;
  yaml::Splicer sp_;
  GroupWalker walker_;
  std::vector<HostPlace> places_;
  yaml::Document out_;
  std::set<const yaml::Node*> filled_;
  bool deferred_ = false;
};

}  // namespace

std::vector<std::string> HostGroups(const tHostsConfig& config, std::string_view name) {
  if (!config.source || config.source->doc->root == nullptr) return {};
  GroupWalker walker;
  if (walker.Walk(config.source->doc->root)) return {};
  return groupsOf(placesOf(walker, name));
}

utils::Result<std::set<std::string>> GroupMembers(const tHostsConfig& config, const std::string& group,
                                                  bool* found) {
  std::set<std::string> out;
  *found = group == "all" || group == kUngrouped || config.Groups.count(group) > 0;
  if (!*found) return out;
  if (group == "all" || group == kUngrouped) {
    std::set<std::string> grouped;
    GroupWalker walker;
    if (config.source && config.source->doc->root != nullptr) {
      if (utils::Error err = walker.Walk(config.source->doc->root)) return err;
    }
    for (const Definition& def : walker.defs) {
      if (!def.shadowed && def.group != "all" && def.group != kUngrouped) grouped.insert(def.name);
    }
    for (const TInventoryHost& h : InventoryHosts(config)) {
      if (group == "all" || !grouped.count(std::string(h.Name))) out.insert(std::string(h.Name));
    }
    return out;
  }
  GroupWalker walker;
  if (utils::Error err = walker.Walk(config.source->doc->root)) return err;
  // The group and its descendants through children.
  std::set<std::string> groups{group};
  std::vector<std::string> todo{group};
  while (!todo.empty()) {
    const std::string g = std::move(todo.back());
    todo.pop_back();
    auto it = walker.Children().find(g);
    if (it == walker.Children().end()) continue;
    for (const std::string& c : it->second) {
      if (groups.insert(c).second) todo.push_back(c);
    }
  }
  for (const Definition& def : walker.defs) {
    if (!def.shadowed && groups.count(def.group)) out.insert(def.name);
  }
  if (walker.modelTable != nullptr && groups.count(std::string(kUngrouped))) {
    for (size_t j = 0; j < walker.modelTable->Pairs(); ++j) {
      std::string host;
      if (hostKey(walker.modelTable->Key(j), &host)) out.insert(std::move(host));
    }
  }
  return out;
}

utils::Error WriteGroupChange(const std::string& dir, const tHostsConfig& config, const TGroupChange& change) {
  const std::string path = utils::JoinPath(dir, kHostsFile);
  const std::string& name = change.Host;
  // What the file must read back as: the record, the host in exactly the
  // groups intended, with the fields intended.
  // The groups it stands in: the read file's, which a change of its fields
  // keeps (the first pass's walk finds them; nothing stands in an empty
  // file).
  std::vector<std::string> groups;
  auto intended = [&](std::vector<std::string> was) {
    groups = std::move(was);
    for (const std::string& g : change.Leave) std::erase(groups, g);
    for (const std::string& g : change.Join) {
      if (std::find(groups.begin(), groups.end(), g) == groups.end()) groups.push_back(g);
    }
    std::sort(groups.begin(), groups.end());
  };
  std::optional<THostProps> props;
  if (change.Fields != nullptr) {
    props = *change.Fields;
  } else if (auto g = config.Grouped.find(name); g != config.Grouped.end()) {
    props = g->second.Props;
  } else if (auto u = config.Ungrouped.Hosts.find(name); u != config.Ungrouped.Hosts.end()) {
    props = u->second;
  }
  auto holds = [&](const yaml::Document& back) -> utils::Result<bool> {
    GroupWalker walker;
    auto check = decodeDocument(back, &walker);
    if (!check) return check.error();
    std::vector<std::string> now = groupsOf(placesOf(walker, name));
    std::sort(now.begin(), now.end());
    if (now != groups) return false;
    if (!sameBut(check->Ungrouped.Hosts, config.Ungrouped.Hosts, name) || !sameBut(check->Grouped, config.Grouped, name))
      return false;
    if (groups.empty()) return true;
    auto g = check->Grouped.find(name);
    const THostProps* got = g != check->Grouped.end() ? &g->second.Props : nullptr;
    if (got == nullptr) {
      auto u = check->Ungrouped.Hosts.find(name);
      if (u != check->Ungrouped.Hosts.end()) got = &u->second;
    }
    return got != nullptr && props && *got == *props;
  };

  const yaml::Document* read = config.source ? config.source->doc.get() : nullptr;
  const bool content = read != nullptr && read->root != nullptr && !yaml::Decoder::IsNull(read->root);
  if (!content) {
    intended({});
    // No groups yet: each comes in the writer's form, in the order named.
    yaml::Document out;
    yaml::Node* root = out.NewNode(yaml::Kind::Mapping);
    bool first = true;
    for (const std::string& g : change.Join) {
      yaml::Node* table = out.NewNode(yaml::Kind::Mapping);
      out.SetChildren(table, {TextNode(out, name), first && change.Fields != nullptr
                                                       ? fullHost(out, *change.Fields)
                                                       : out.NewScalar("", yaml::Style::Plain)});
      first = false;
      out.AddChild(root, TextNode(out, g));
      out.AddChild(root, oneKey(out, kHosts, table));
    }
    if (read == nullptr || read->text.empty()) return WriteYaml(root, path);
    if (!read->spliceable)
      return utils::Error("yaml: hosts.yml is not changed in place: it is not UTF-8 with LF or CRLF line ends");
    yaml::Splicer splice(*read, kHostsFile);
    if (utils::Error err = splice.SetRoot(root)) return err;
    yaml::Document scratch;
    return WriteSplice(path, kHostsFile, splice.Apply(), splice.Expected(scratch, read->root), holds);
  }
  if (!read->spliceable)
    return utils::Error("yaml: hosts.yml is not changed in place: it is not UTF-8 with LF or CRLF line ends");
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
  for (bool first = true;; first = false) {
    GroupSplice splice(*doc, change);
    if (utils::Error err = splice.Run()) return err;
    if (first) intended(splice.Before());
    if (!splice.Deferred()) {
      yaml::Document scratch;
      return WriteSplice(path, kHostsFile, splice.Splicer().Apply(),
                         splice.Splicer().Expected(scratch, doc->root), holds);
    }
    // The next pass starts from this one's text.
    auto parsed = yaml::ParseText(splice.Splicer().Apply());
    if (!parsed) return parsed.error();
    edited = std::move(parsed).value();
    doc = edited.get();
  }
}

utils::Result<tHostsConfig> ReadHosts(const std::string& dir) {
  auto doc = yaml::ParseFile(utils::JoinPath(dir, kHostsFile));
  if (!doc) return doc.error();
  auto config = decodeDocument(**doc);
  if (!config) return config.error();
  config->source = std::make_shared<HostsSource>(HostsSource{std::move(doc).value()});
  return config;
}

utils::Error WriteHosts(const std::string& dir, const tHostsConfig& config) {
  const std::string path = utils::JoinPath(dir, kHostsFile);
  const THosts& hosts = config.Ungrouped.Hosts;
  const yaml::Document* read = config.source ? config.source->doc.get() : nullptr;
  if (read == nullptr || read->text.empty()) {
    // A file the tool creates, or an empty one: written whole.
    if (read != nullptr && hosts.empty()) return {};
    yaml::Document out;
    return WriteYaml(oneKey(out, kUngrouped, oneKey(out, kHosts, fullTable(out, hosts))), path);
  }
  // The change must read back as exactly the hosts intended; a file that
  // would not is left as it was.
  auto holds = [&](const yaml::Document& back) -> utils::Result<bool> {
    auto check = decodeDocument(back);
    if (!check) return check.error();
    return check->Ungrouped.Hosts == hosts && check->Grouped == config.Grouped;
  };
  const bool content = read->root != nullptr && !yaml::Decoder::IsNull(read->root);
  if (!content && hosts.empty()) return {};
  if (!read->spliceable)
    return utils::Error("yaml: hosts.yml is not changed in place: it is not UTF-8 with LF or CRLF line ends");
  if (!content) {
    // Comments, "---", an empty document: all of it stays, the hosts
    // follow in the writer's form.
    yaml::Splicer splice(*read, kHostsFile);
    yaml::Document out;
    if (utils::Error err =
            splice.SetRoot(oneKey(out, kUngrouped, oneKey(out, kHosts, fullTable(out, hosts)))))
      return err;
    yaml::Document scratch;
    return WriteSplice(path, kHostsFile, splice.Apply(), splice.Expected(scratch, read->root), holds);
  }
  HostsSplice splice(*read, config);
  if (utils::Error err = splice.Run()) return err;
  if (!splice.Changed()) return {};
  std::string text = splice.Text();
  yaml::Document scratch;
  // As holds, with the entries the splice changed in place of theirs.
  return WriteSplice(path, kHostsFile, text, splice.Expected(scratch),
                     [&](const yaml::Document& back) -> utils::Result<bool> {
                       auto check = decodeDocument(back);
                       if (!check) return check.error();
                       return sameModel(check->Ungrouped.Hosts, hosts, splice.ModelChanges()) &&
                              check->Grouped == config.Grouped;
                     });
}

bool HostNameLess(std::string_view a, std::string_view b) { return yaml::NaturalLess(a, b); }

std::vector<TInventoryHost> InventoryHosts(const tHostsConfig& config) {
  std::vector<TInventoryHost> hosts;
  hosts.reserve(config.Ungrouped.Hosts.size() + config.Grouped.size());
  for (const auto& [name, grouped] : config.Grouped) hosts.push_back({name, &grouped.Props, grouped.Group});
  for (const auto& [name, props] : config.Ungrouped.Hosts) {
    if (!config.Grouped.count(name)) hosts.push_back({name, &props, kUngrouped});
  }
  auto less = [](const TInventoryHost& a, const TInventoryHost& b) { return HostNameLess(a.Name, b.Name); };
  // Names of most inventories are in that order already (the map's order
  // agrees with it for names whose numbers have the same width).
  if (!std::is_sorted(hosts.begin(), hosts.end(), less)) std::stable_sort(hosts.begin(), hosts.end(), less);
  return hosts;
}

}  // namespace types

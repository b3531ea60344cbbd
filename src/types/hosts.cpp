#include "types/hosts.h"

#include <algorithm>
#include <forward_list>
#include <functional>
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

void decodeHost(yaml::Decoder& d, const yaml::Node* node, THostProps* out) {
  const yaml::Node* n = d.Visit(node);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectMapping(n, "types.THostProps")) return;
  d.ForEachPair(n, [&](const yaml::Node* key, const yaml::Node* value) {
    std::string_view k = KeyName(key);
    if (k == kHost)
      d.Text(value, &out->Host);
    else if (k == kPort)
      d.Uint16(value, &out->Port);
    else if (k == kUser)
      d.Text(value, &out->User);
    else if (k == kInterpreter)
      d.Text(value, &out->Interpreter);
  });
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

// Where a host stands outside the model's table, in the order of the file.
struct Definition {
  std::string name;
  std::string group;
  const yaml::Node* groupNode;  // the group's mapping
  size_t hostsPair;             // its own "hosts" pair
  size_t pair;                  // the host's pair in that table
  size_t offset;                // where the host's key stands in the file
  bool viaAlias;                // reached through an alias: not changed in place
};

constexpr int kMaxGroupDepth = 64;

// Walks the groups of an inventory as Ansible's YAML inventory has them:
// every top-level key is a group; a group's "hosts" maps host names to
// their variables, its "children" maps group names to groups, at any depth.
class GroupWalker {
 public:
  utils::Error Walk(const yaml::Node* root) {
    if (root == nullptr || !root->IsMapping()) return {};
    for (size_t i = 0; i < root->Pairs(); ++i) {
      const std::string_view name = KeyName(root->Key(i));
      if (name.empty() || name == "<<") continue;
      if (utils::Error err = group(std::string(name), root->Value(i), 0, false)) return err;
    }
    return cycle();
  }

  std::vector<Definition> defs;  // outside the model's table, in the order of the file
  // Where the model's table (the top-level ungrouped.hosts) stands: its
  // hosts are the record's own and are not listed in defs.
  size_t modelOffset = std::string::npos;

 private:
  utils::Error group(const std::string& name, const yaml::Node* node, int depth, bool via) {
    if (depth > kMaxGroupDepth)
      return utils::Error("yaml: hosts.yml: groups nested deeper than " + std::to_string(kMaxGroupDepth) +
                          " levels through children (group " + name + ")");
    const yaml::Node* n = node->Target();
    via = via || node->IsAlias();
    if (!n->IsMapping()) return {};
    for (size_t i = 0; i < n->Pairs(); ++i) {
      const std::string_view key = KeyName(n->Key(i));
      const yaml::Node* value = n->Value(i)->Target();
      const bool valueVia = via || n->Value(i)->IsAlias();
      if (key == kHosts && value->IsMapping() && depth == 0 && name == kUngrouped) {
        modelOffset = std::min(modelOffset, size_t{value->start});
      } else if (key == kHosts && value->IsMapping()) {
        for (size_t j = 0; j < value->Pairs(); ++j) {
          const yaml::Node* hostKey = value->Key(j);
          if (yaml::Decoder::IsNull(hostKey) || KeyName(hostKey) == "<<") continue;
          std::string host;
          yaml::Decoder d(16);
          if (!d.KeyText(hostKey, &host)) continue;
          defs.push_back({std::move(host), name, n, i, j, hostKey->start, valueVia});
        }
      } else if (key == "children" && value->IsMapping()) {
        for (size_t j = 0; j < value->Pairs(); ++j) {
          const std::string_view child = KeyName(value->Key(j));
          if (child.empty() || child == "<<") continue;
          children_[name].push_back(std::string(child));
          if (utils::Error err = group(std::string(child), value->Value(j), depth + 1, valueVia)) return err;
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

// The hosts first defined outside the model's table. Their fields are read
// leniently: variables of other groups are Ansible's, not the model's, and
// a value the model cannot take leaves the field at its zero value.
// model holds the hosts of the model's table, which stands at modelOffset.
std::map<std::string, TGroupedHost> groupedHosts(const GroupWalker& walker, const THosts& model,
                                                 size_t budget) {
  std::map<std::string, TGroupedHost> out;
  std::unordered_set<std::string_view> seen;
  yaml::Decoder d(budget);  // its problems are not the model's: dropped
  for (const Definition& def : walker.defs) {
    if (!seen.insert(def.name).second) continue;
    // Defined in the model's table before: the host is the record's own.
    if (walker.modelOffset < def.offset && model.count(def.name)) continue;
    const yaml::Node* table = def.groupNode->Value(def.hostsPair)->Target();
    THostProps props;
    decodeHost(d, table->Value(def.pair), &props);
    out[def.name] = TGroupedHost{props, def.group};
  }
  return out;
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
  // every definition; a changed one gets its fields set in its first.
  utils::Error grouped() {
    GroupWalker walker;
    if (utils::Error err = walker.Walk(doc_.root)) return err;
    if (walker.defs.empty() && config_.Grouped.empty()) return {};
    tHostsConfig read;  // the model's table as read
    yaml::Decoder d(kBudget);
    decodeConfig(d, doc_.root, &read);
    const auto before = groupedHosts(walker, read.Ungrouped.Hosts, yaml::Decoder::BudgetFor(doc_));
    auto kept = [&](const std::string& name) {
      return hosts_.count(name) > 0 || config_.Grouped.count(name) > 0;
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
        // A group keeps its "hosts" key: the group is the operator's.
        const yaml::Splicer::Place place[] = {{where.first, where.second}};
        if (utils::Error err = sp_.EmptyCollection(place, true)) return err;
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
      const Definition* first = nullptr;
      for (const Definition& def : walker.defs) {
        if (def.name == name) {
          first = &def;
          break;
        }
      }
      if (first->viaAlias)
        return aliasRefused(first->groupNode, "the group " + first->group + " of host " + name);
      const yaml::Node* table = first->groupNode->Value(first->hostsPair)->Target();
      if (utils::Error err = updateHost(table, first->pair, was->second.Props, host.Props)) return err;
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
        if (utils::Error err = updateHost(table, mine->pair, was, entry.second)) return err;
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

  // The fields that changed, each replaced where it stands or, missing,
  // appended after the host's last key.
  utils::Error updateHost(const yaml::Node* table, size_t pair, const THostProps& was,
                          const THostProps& now) {
    const yaml::Node* host = table->Value(pair);
    if (host->IsAlias()) return aliasRefused(host, "host " + std::string(KeyName(table->Key(pair))));
    if (yaml::Decoder::IsNull(host) || host->Pairs() == 0)
      return sp_.SetValue(table, pair, fullHost(out_, now));
    struct Field {
      std::string_view key;
      bool changed;
      yaml::Node* value;
    };
    const Field fields[] = {
        {kHost, was.Host != now.Host, TextNode(out_, now.Host)},
        {kPort, was.Port != now.Port, PortNode(out_, now.Port)},
        {kUser, was.User != now.User, TextNode(out_, now.User)},
        {kInterpreter, was.Interpreter != now.Interpreter, TextNode(out_, now.Interpreter)},
    };
    for (const Field& f : fields) {
      if (!f.changed) continue;
      const int at = yaml::FindOwnKey(host, f.key);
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

// The record of a document: the model's table and the hosts of the groups.
utils::Result<tHostsConfig> decodeDocument(const yaml::Document& doc) {
  yaml::Decoder d(yaml::Decoder::BudgetFor(doc));
  tHostsConfig config;
  decodeConfig(d, doc.root, &config);
  if (utils::Error err = d.Finish()) return err;
  GroupWalker groups;
  if (utils::Error err = groups.Walk(doc.root)) return err;
  config.Grouped = groupedHosts(groups, config.Ungrouped.Hosts, yaml::Decoder::BudgetFor(doc));
  return config;
}

}  // namespace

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
  return WriteSplice(path, kHostsFile, text, splice.Expected(scratch), holds);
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

#include "types/inventory_import.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "types/ansible_json.h"
#include "types/fields.h"
#include "types/host_names.h"
#include "types/hosts.h"
#include "types/implicit_groups.h"
#include "types/inventory_merge.h"
#include "types/inventory_walk.h"
#include "types/splice_nodes.h"
#include "types/yaml_utils.h"
#include "utils/quote.h"
#include "yaml/decoder.h"
#include "yaml/splice.h"

namespace types {
namespace {

constexpr uint32_t kAll = 0;
constexpr uint32_t kUngroupedAt = 1;
constexpr uint32_t kMissing = UINT32_MAX;
constexpr int kTop = -1;

bool emptyValue(const yaml::Node* n) {
  return yaml::Decoder::IsNull(n) || (n->IsMapping() && n->Pairs() == 0 && n->Properties() == nullptr);
}

bool has(const std::vector<uint32_t>& list, uint32_t x) {
  return std::find(list.begin(), list.end(), x) != list.end();
}

// Whether a node can be written again as it is: no anchors, no aliases (a
// copy of an anchor would clash with the file's own).
bool plainTree(const yaml::Node* n) {
  if (n->IsAlias() || !n->Anchor().empty()) return false;
  for (const yaml::Node* c : n->Children()) {
    if (!plainTree(c)) return false;
  }
  return true;
}

// A value to write again: a node read from a file as it is, where it holds
// no anchor or alias, else a copy with aliases resolved and anchors
// dropped. A text an INI reader made (quoted, so that it stays text) is
// written in the writer's own style, which quotes it only where YAML would
// read something else ("yes", "0777").
const yaml::Node* plainValue(yaml::Document& out, const yaml::Node* n) {
  const yaml::Node* t = n->Target();
  const bool props = t->Properties() != nullptr;
  if (t->IsScalar()) {
    if (t->line == 0 && t->style == yaml::Style::DoubleQuoted && !props) return out.NewScalar(t->Text());
    if (t->Anchor().empty()) return t;
    return out.NewScalar(t->Text(), t->style, out.NewProps(t->Tag(), {}));
  }
  if (t->line != 0 && plainTree(t)) return t;
  yaml::Node* copy = out.NewNode(t->kind, props ? out.NewProps(t->Tag(), {}) : nullptr);
  copy->flow = t->flow;
  std::vector<yaml::Node*> kids;
  for (const yaml::Node* c : t->Children()) kids.push_back(const_cast<yaml::Node*>(plainValue(out, c)));
  out.SetChildren(copy, kids);
  return copy;
}

class Planner {
 public:
  // sites are those of doc, recorded as read was read from it.
  Planner(const yaml::Document& doc, const InventorySites& sites, const AnsibleInventory& read,
          const AnsibleInventory& source, const AnsibleInventory& merged)
      : doc_(doc), a_(read), b_(source), m_(merged), sp_(doc, kHostsFile), walk_(sites) {}

  utils::Error Run() {
    for (uint32_t g = 0; g < a_.groups.size(); ++g) groupInA_.emplace(a_.groups[g].name, g);
    groupA_.resize(b_.groups.size());
    for (uint32_t g = 0; g < b_.groups.size(); ++g) {
      auto it = groupInA_.find(b_.groups[g].name);
      groupA_[g] = it == groupInA_.end() ? kMissing : it->second;
    }
    hostA_.resize(b_.hosts.size());
    newVars_.resize(b_.hosts.size());
    carried_.assign(b_.hosts.size(), false);
    for (uint32_t h = 0; h < b_.hosts.size(); ++h) {
      hostA_[h] = FindAnsibleHost(a_, b_.hosts[h].name);
      std::vector<AnsibleVar> vars = LastHostVars(b_.hosts[h], hostA_[h] != kMissing);
      if (hostA_[h] != kMissing) {
        const std::vector<AnsibleVar> had = LastHostVars(a_.hosts[hostA_[h]], false);
        std::erase_if(vars, [&](const AnsibleVar& v) {
          return std::any_of(had.begin(), had.end(), [&](const AnsibleVar& x) { return x.name == v.name; });
        });
      }
      newVars_[h] = std::move(vars);
    }
    for (uint32_t r = 0; r < b_.ranges.size(); ++r) {
      const AnsibleRange& range = b_.ranges[r];
      rangeAt_.try_emplace((uint64_t{range.group} << 32) | range.hosts.front(), r);
    }
    // Groups the source has and hosts.yml lacks, each written whole at one
    // place: under its first parent, else at the top level.
    std::vector<yaml::Node*> top;
    std::vector<const yaml::Node*> topKeys;
    for (uint32_t g = 0; g < b_.groups.size(); ++g) {
      if (groupA_[g] == kMissing) {
        if (contentParent(g) != kTop) continue;
        topKeys.push_back(TextNode(out_, b_.groups[g].name));
        top.push_back(content(g));
        continue;
      }
      yaml::Node* hosts = hostsTable(g);
      yaml::Node* vars = varsTable(g);
      yaml::Node* children = childrenTable(g);
      if (hosts == nullptr && vars == nullptr && children == nullptr) continue;
      const GroupOccurrence* at = lastOccurrence(b_.groups[g].name);
      if (at == nullptr) {
        // all and ungrouped need not be named in the file.
        topKeys.insert(topKeys.begin() + static_cast<long>(existingTop_), TextNode(out_, b_.groups[g].name));
        top.insert(top.begin() + static_cast<long>(existingTop_), groupNode(hosts, vars, children));
        ++existingTop_;
        continue;
      }
      if (utils::Error err = addTo(*at, hosts, vars, children)) return err;
    }
    if (utils::Error err = placeLeftVars()) return err;
    // A change inside an entry comes before an entry appended after it,
    // where both stand at the same byte: the later a site starts in the
    // file, the earlier its change is made.
    std::stable_sort(edits_.begin(), edits_.end(),
                     [](const Edit& x, const Edit& y) { return x.site > y.site; });
    for (const Edit& e : edits_) {
      if (utils::Error err = e.run()) return err;
    }
    if (top.empty()) return {};
    const yaml::Node* root = doc_.root;
    if (root == nullptr || yaml::Decoder::IsNull(root)) {
      yaml::Node* map = out_.NewNode(yaml::Kind::Mapping);
      for (size_t i = 0; i < top.size(); ++i) {
        out_.AddChild(map, const_cast<yaml::Node*>(topKeys[i]));
        out_.AddChild(map, top[i]);
      }
      return sp_.SetRoot(map);
    }
    if (root->IsAlias() || !root->IsMapping() || root->Pairs() == 0)
      return utils::Error("yaml: hosts.yml не таблица групп с содержимым, новые группы в неё не добавляются");
    for (size_t i = 0; i < top.size(); ++i) {
      if (utils::Error err = sp_.InsertPair(root, root->Pairs(), topKeys[i], top[i])) return err;
    }
    return {};
  }

  const yaml::Splicer& Splicer() const { return sp_; }

 private:
  // The group a new group is written under: its first parent in the
  // source (all for one the source attaches to all), or kTop.
  int contentParent(uint32_t g) const {
    const std::vector<uint32_t>& parents = b_.groups[g].parents;
    return parents.empty() ? kTop : static_cast<int>(parents[0]);
  }

  // Whether the entry of host h in group g is to be written: not when
  // hosts.yml has it; an entry of ungrouped only where Ansible keeps the
  // host there once both sources are read (an INI host line before the
  // first section that a later section puts in a group leaves it); one of
  // all only for a new host that the source puts in no other group.
  bool writeEntry(uint32_t g, uint32_t h) const {
    if (groupA_[g] != kMissing && hostA_[h] != kMissing && has(a_.groups[groupA_[g]].hosts, hostA_[h]))
      return false;
    if (g == kAll) {
      const auto& groups = b_.hosts[h].groups;
      return hostA_[h] == kMissing && groups.size() == 1;
    }
    if (g != kUngroupedAt) return true;
    const AnsibleHost& host = m_.hosts[FindAnsibleHost(m_, b_.hosts[h].name)];
    return std::find(host.groups.begin(), host.groups.end(), kUngroupedAt) != host.groups.end();
  }

  yaml::Node* varsOf(const std::vector<AnsibleVar>& vars) {
    yaml::Node* map = out_.NewNode(yaml::Kind::Mapping);
    for (const AnsibleVar& v : vars) {
      out_.AddChild(map, TextNode(out_, v.name));
      out_.AddChild(map, const_cast<yaml::Node*>(plainValue(out_, v.value)));
    }
    return map;
  }

  // Whether the entry of host h carries its new variables.
  bool carries(uint32_t h) const { return !carried_[h] && !newVars_[h].empty(); }

  // Whether hosts x and y get the same entry: both without variables, or
  // both with the same ones.
  bool sameEntry(uint32_t x, uint32_t y) const {
    if (carries(x) != carries(y)) return false;
    if (!carries(x)) return true;
    const std::vector<AnsibleVar>& a = newVars_[x];
    const std::vector<AnsibleVar>& b = newVars_[y];
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].name != b[i].name || AnsibleValueText(*a[i].value) != AnsibleValueText(*b[i].value))
        return false;
    }
    return true;
  }

  // The range key of the source that makes the hosts of group g from the
  // one at index i on, where they can be written as that key: every host
  // it makes new to hosts.yml, to be written here, in the key's order and
  // with the same entry. Null otherwise: the hosts are written one by one.
  const AnsibleRange* wholeRange(uint32_t g, const std::vector<uint32_t>& hosts, size_t i) const {
    auto it = rangeAt_.find((uint64_t{g} << 32) | hosts[i]);
    if (it == rangeAt_.end()) return nullptr;
    const AnsibleRange& range = b_.ranges[it->second];
    if (hosts.size() - i < range.hosts.size()) return nullptr;
    for (size_t k = 0; k < range.hosts.size(); ++k) {
      const uint32_t h = range.hosts[k];
      if (hosts[i + k] != h || hostA_[h] != kMissing || !writeEntry(g, h) || !sameEntry(h, hosts[i]))
        return nullptr;
    }
    return &range;
  }

  // The host entries of group g to write, or null.
  yaml::Node* hostsTable(uint32_t g) {
    yaml::Node* table = nullptr;
    const std::vector<uint32_t>& hosts = b_.groups[g].hosts;
    for (size_t i = 0; i < hosts.size(); ++i) {
      const uint32_t h = hosts[i];
      if (!writeEntry(g, h)) continue;
      if (table == nullptr) table = out_.NewNode(yaml::Kind::Mapping);
      if (const AnsibleRange* range = wholeRange(g, hosts, i)) {
        out_.AddChild(table, TextNode(out_, range->key));
        if (carries(h)) {
          out_.AddChild(table, varsOf(newVars_[h]));
          for (uint32_t x : range->hosts) carried_[x] = true;
        } else {
          out_.AddChild(table, out_.NewScalar("", yaml::Style::Plain));
        }
        i += range->hosts.size() - 1;
        continue;
      }
      out_.AddChild(table, TextNode(out_, b_.hosts[h].name));
      if (!carried_[h] && !newVars_[h].empty()) {
        carried_[h] = true;
        out_.AddChild(table, varsOf(newVars_[h]));
      } else {
        out_.AddChild(table, out_.NewScalar("", yaml::Style::Plain));
      }
    }
    return table;
  }

  yaml::Node* varsTable(uint32_t g) {
    std::vector<AnsibleVar> vars = LastVars(b_.groups[g].vars);
    if (groupA_[g] != kMissing) {
      const std::vector<AnsibleVar> had = LastVars(a_.groups[groupA_[g]].vars);
      std::erase_if(vars, [&](const AnsibleVar& v) {
        return std::any_of(had.begin(), had.end(), [&](const AnsibleVar& x) { return x.name == v.name; });
      });
    }
    return vars.empty() ? nullptr : varsOf(vars);
  }

  yaml::Node* childrenTable(uint32_t g) {
    yaml::Node* table = nullptr;
    for (uint32_t c : b_.groups[g].children) {
      if (c == kUngroupedAt) continue;
      if (groupA_[g] != kMissing && groupA_[c] != kMissing && has(a_.groups[groupA_[g]].children, groupA_[c]))
        continue;
      if (table == nullptr) table = out_.NewNode(yaml::Kind::Mapping);
      out_.AddChild(table, TextNode(out_, b_.groups[c].name));
      const bool whole = groupA_[c] == kMissing && contentParent(c) == static_cast<int>(g);
      out_.AddChild(table, whole ? content(c) : out_.NewScalar("", yaml::Style::Plain));
    }
    return table;
  }

  yaml::Node* groupNode(yaml::Node* hosts, yaml::Node* vars, yaml::Node* children) {
    yaml::Node* map = out_.NewNode(yaml::Kind::Mapping);
    const std::pair<std::string_view, yaml::Node*> parts[] = {
        {kHosts, hosts}, {"vars", vars}, {"children", children}};
    for (const auto& [key, table] : parts) {
      if (table == nullptr) continue;
      out_.AddChild(map, fieldKey(out_, key));
      out_.AddChild(map, table);
    }
    if (map->Pairs() == 0) return out_.NewScalar("", yaml::Style::Plain);
    return map;
  }

  // A new group written whole: its hosts, variables and children.
  yaml::Node* content(uint32_t g) { return groupNode(hostsTable(g), varsTable(g), childrenTable(g)); }

  // The place of group name that Ansible reads last: what is appended
  // there comes after everything the group had.
  const GroupOccurrence* lastOccurrence(std::string_view name) const {
    const GroupOccurrence* last = nullptr;
    for (const GroupOccurrence& o : walk_.occurrences) {
      if (!o.reach.shadowed && o.name == name) last = &o;
    }
    return last;
  }

  utils::Error appendTable(const yaml::Node* group, std::string_view key, yaml::Node* table,
                           std::string_view name) {
    const int t = lastOwnKey(group, key);
    if (t < 0) {
      defer(group, [=, this] { return sp_.InsertPair(group, group->Pairs(), fieldKey(out_, key), table); });
      return {};
    }
    const yaml::Node* have = group->Value(static_cast<size_t>(t));
    if (have->IsAlias()) return aliasRefused(have, std::string(key) + " группы " + utils::Quote(name));
    if (emptyValue(have)) {
      defer(have, [=, this] { return sp_.SetValue(group, static_cast<size_t>(t), table); });
      return {};
    }
    if (!have->IsMapping())
      return utils::Error("yaml: line " + std::to_string(have->line) + ": " + std::string(key) + " группы " +
                          utils::Quote(name) +
                          " в hosts.yml записаны не таблицей, к ним ничего не добавляется");
    defer(have, [=, this] { return insertAll(have, table); });
    return {};
  }

  utils::Error addTo(const GroupOccurrence& at, yaml::Node* hosts, yaml::Node* vars, yaml::Node* children) {
    const yaml::Node* v = at.parent->Value(at.pair);
    if (at.reach.Indirect()) return indirectRefused(v, "группы " + utils::Quote(at.name), at.reach);
    if (v->IsAlias()) return aliasRefused(v, "группы " + utils::Quote(at.name));
    if (at.merges && hosts != nullptr)
      return indirectRefused(v, "таблицы хостов группы " + utils::Quote(at.name), SiteReach{false, true});
    if (emptyValue(v)) {
      yaml::Node* whole = groupNode(hosts, vars, children);
      const yaml::Node* parent = at.parent;
      const size_t pair = at.pair;
      defer(v, [=, this] { return sp_.SetValue(parent, pair, whole); });
      return {};
    }
    if (!v->IsMapping())
      return utils::Error("yaml: line " + std::to_string(v->line) + ": группа " + utils::Quote(at.name) +
                          " в hosts.yml — не таблица, к ней ничего не добавляется");
    const std::pair<std::string_view, yaml::Node*> parts[] = {
        {kHosts, hosts}, {"vars", vars}, {"children", children}};
    for (const auto& [key, table] : parts) {
      if (table == nullptr) continue;
      if (utils::Error err = appendTable(v, key, table, at.name)) return err;
    }
    return {};
  }

  // New variables of hosts that hosts.yml has and the source adds to no
  // new group: into the host's last definition there.
  utils::Error placeLeftVars() {
    for (uint32_t h = 0; h < b_.hosts.size(); ++h) {
      if (carried_[h] || newVars_[h].empty()) continue;
      const std::string& name = b_.hosts[h].name;
      std::vector<HostPlace> places = placesOf(walk_, name);
      if (places.empty())
        return utils::Error("Хост " + utils::Quote(name) +
                            " задан в hosts.yml не своим ключом (диапазоном или с портом в имени), и новые "
                            "переменные ему не добавить: поправьте этот ключ в hosts.yml");
      const HostPlace& last = places.back();
      if (last.reach.Indirect())
        return indirectRefused(last.table, "таблицы хостов группы " + utils::Quote(last.group), last.reach);
      const yaml::Node* host = last.table->Value(last.pair);
      if (host->IsAlias()) return aliasRefused(host, "хоста " + utils::Quote(name));
      yaml::Node* vars = varsOf(newVars_[h]);
      if (emptyValue(host)) {
        const yaml::Node* table = last.table;
        const size_t pair = last.pair;
        defer(host, [=, this] { return sp_.SetValue(table, pair, vars); });
        continue;
      }
      if (!host->IsMapping())
        return utils::Error("yaml: line " + std::to_string(host->line) + ": переменные хоста " +
                            utils::Quote(name) + " в hosts.yml записаны не таблицей");
      defer(host, [=, this] { return insertAll(host, vars); });
    }
    return {};
  }

  utils::Error insertAll(const yaml::Node* map, const yaml::Node* pairs) {
    for (size_t i = 0; i < pairs->Pairs(); ++i) {
      if (utils::Error err = sp_.InsertPair(map, map->Pairs(), pairs->Key(i), pairs->Value(i))) return err;
    }
    return {};
  }

  struct Edit {
    size_t site;  // where the changed node starts
    std::function<utils::Error()> run;
  };
  void defer(const yaml::Node* site, std::function<utils::Error()> run) {
    edits_.push_back({site->start, std::move(run)});
  }

  const yaml::Document& doc_;
  const AnsibleInventory& a_;  // hosts.yml as read, not settled
  const AnsibleInventory& b_;  // the source as read, not settled
  const AnsibleInventory& m_;  // both, settled
  yaml::Splicer sp_;
  yaml::Document out_;
  const InventorySites& walk_;
  std::unordered_map<std::string_view, uint32_t> groupInA_;
  // The source's range keys by their group and first host.
  std::unordered_map<uint64_t, uint32_t> rangeAt_;
  std::vector<uint32_t> groupA_, hostA_;
  std::vector<std::vector<AnsibleVar>> newVars_;
  std::vector<bool> carried_;
  size_t existingTop_ = 0;
  std::vector<Edit> edits_;
};

// The first line where two JSON texts part, for the message.
std::string firstDifference(std::string_view a, std::string_view b) {
  size_t line = 1, i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) {
    if (a[i] == '\n') ++line;
    ++i;
  }
  auto lineAt = [](std::string_view s, size_t at) {
    const size_t from = s.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t start = from == std::string_view::npos || at == 0 ? 0 : from + 1;
    const size_t end = s.find('\n', at);
    return std::string(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  };
  return "строка " + std::to_string(line) + " JSON: " + utils::Quote(lineAt(b, i)) + " вместо " +
         utils::Quote(lineAt(a, i));
}

}  // namespace

utils::Result<ImportBase> ReadImportBase(std::shared_ptr<const yaml::Document> hosts) {
  ImportBase base;
  base.sites = std::make_shared<InventorySites>();
  auto read = ReadAnsibleSource(hosts, true, base.sites.get());
  if (!read) return read.error();
  base.hosts = std::move(hosts);
  base.read = std::move(read).value();
  return base;
}

KnownGroups KnownGroupsOf(const ImportBase& base) {
  KnownGroups known;
  for (const AnsibleGroup& g : base.read.groups) known.insert(g.name);
  return known;
}

utils::Result<ImportPlan> PlanInventoryImport(const ImportBase& base, const AnsibleInventory& source,
                                              const std::string& sourceName) {
  const std::shared_ptr<const yaml::Document>& hosts = base.hosts;
  const InventorySites& sites = *base.sites;
  const AnsibleInventory* read = &base.read;
  ImportPlan plan;
  plan.warnings = source.warnings;
  for (const AnsibleGroup& g : source.groups) plan.groups.push_back(g.name);
  for (const AnsibleHost& h : source.hosts) plan.hosts.push_back(h.name);
  SourceConflicts conflicts;
  AnsibleInventory both = MergeAnsibleSources(*read, source, std::string(kHostsFile), sourceName, conflicts);
  for (const AnsibleHost& h : source.hosts) {
    if (FindAnsibleHost(*read, h.name) != UINT32_MAX) continue;
    plan.newHosts.push_back(h.name);
    if (utils::Error err = CheckNewHostName(h.name)) conflicts.found.push_back(err.message());
  }
  plan.conflicts = std::move(conflicts.found);
  if (!plan.conflicts.empty()) return plan;
  auto merged = SettleAnsibleInventory(std::move(both));
  if (!merged) return merged.error();

  Planner planner(*hosts, sites, *read, source, *merged);
  if (utils::Error err = planner.Run()) return err;
  if (planner.Splicer().Empty()) return plan;
  plan.text = planner.Splicer().Apply();
  plan.changed = true;

  // The judge: what Ansible prints of the text must be what it prints of
  // hosts.yml and the source together. --list --export alone is compared:
  // it prints every group's own variables, children and hosts and every
  // host's own variables, from which --list follows (a host's variables
  // there are those merged by depths and priorities that the same children
  // and variables give), and printing it once a side halves the cost of
  // the judgement of a large import.
  auto expected = AnsibleInventoryJson(*merged, true);
  if (!expected) return expected.error();
  const size_t count = merged->hosts.size();
  auto judge = [&](const yaml::Document& back) -> utils::Error {
    auto after = BuildAnsibleInventory(std::shared_ptr<const yaml::Document>(std::shared_ptr<void>(), &back),
                                       true, count + count / 64 + 8);
    if (!after)
      return utils::Error("Импорт не сделан, hosts.yml оставлен как был: после него " +
                          after.error().message());
    auto json = AnsibleInventoryJson(*after, true);
    if (!json) return json.error();
    if (*json != *expected)
      return utils::Error(
          "Импорт не сделан, hosts.yml оставлен как был: Ansible прочёл бы новый hosts.yml не так, как "
          "hosts.yml "
          "вместе с " +
          sourceName + " (" + firstDifference(*expected, *json) + ")");
    return {};
  };
  auto holds = [](const yaml::Document& back) -> utils::Result<bool> {
    if (utils::Error err = CheckHostsTable(back)) return err;
    return true;
  };
  yaml::Document scratch;
  if (utils::Error err =
          CheckSplice(kHostsFile, plan.text, planner.Splicer().Expected(scratch, hosts->root), holds, judge))
    return err;
  return plan;
}

}  // namespace types

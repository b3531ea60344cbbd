#include "types/group_splice.h"

#include <algorithm>
#include <map>
#include <set>

#include "types/splice_nodes.h"
#include "utils/quote.h"
#include "yaml/decoder.h"
#include "yaml/edit.h"
#include "yaml/natural_order.h"
#include "yaml/splice.h"

namespace types {
namespace {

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
  GroupSplice(const yaml::Document& doc, const TGroupChange& change, const InventorySites* walked)
      : doc_(doc), change_(change), sp_(doc, kHostsFile), walker_(walked) {}

  utils::Error Run() {
    if (walker_ == nullptr) {
      if (utils::Error err = RecordInventorySites(doc_, &own_)) return err;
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
      if (p.reach.Indirect())
        return indirectRefused(p.table, "таблицы хостов группы " + utils::Quote(p.group), p.reach);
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
      if (last.reach.Indirect())
        return indirectRefused(last.table, "таблицы хостов группы " + utils::Quote(last.group), last.reach);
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
      if (!def.reach.shadowed || def.name != change_.Host) continue;
      HostPlace p{def.group, def.Table(), def.pair, def.reach, &def};
      if (!leaving(p)) continue;
      if (p.reach.Indirect())
        return indirectRefused(p.table, "таблицы хостов группы " + utils::Quote(def.group), p.reach);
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
  // host table of its own, else the first whose table comes through a
  // merge key (which join refuses), else the first that is more than a bare
  // reference, else the first; null for a group the inventory does not
  // name.
  const GroupOccurrence* placeOf(const std::string& g) const {
    const GroupOccurrence *bare = nullptr, *full = nullptr, *merged = nullptr;
    for (const GroupOccurrence& o : walker_->occurrences) {
      if (o.reach.shadowed || o.name != g) continue;
      if (o.hostsPair >= 0) return &o;
      if (merged == nullptr && o.merges) merged = &o;
      if (bare == nullptr) bare = &o;
      if (full == nullptr && !yaml::Decoder::IsNull(o.parent->Value(o.pair)->Target())) full = &o;
    }
    return merged != nullptr ? merged : full != nullptr ? full : bare;
  }

  utils::Error join(const std::string& g, yaml::Node* value) {
    yaml::Node* table = out_.NewNode(yaml::Kind::Mapping);
    out_.SetChildren(table, {TextNode(out_, change_.Host), value});
    const GroupOccurrence* at = placeOf(g);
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
    if (at->reach.Indirect()) return indirectRefused(v, "группы " + utils::Quote(g), at->reach);
    if (at->merges)
      return indirectRefused(v, "таблицы хостов группы " + utils::Quote(g), SiteReach{false, true});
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
    const int h = at->hostsPair;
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
  const InventorySites* walker_;
  InventorySites own_;
  std::vector<HostPlace> places_;
  yaml::Document out_;
  std::set<const yaml::Node*> filled_;
  bool deferred_ = false;
};

}  // namespace

utils::Error SpliceGroups(const yaml::Document& doc, const TGroupChange& change, const InventorySites* walked,
                          const GroupPassDone& done) {
  GroupSplice splice(doc, change, walked);
  if (utils::Error err = splice.Run()) return err;
  yaml::Document scratch;
  return done(splice.Deferred(), splice.Splicer().Apply(), splice.Splicer().Expected(scratch, doc.root));
}

}  // namespace types

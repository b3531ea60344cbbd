#include "types/hosts_splice.h"

#include <forward_list>
#include <map>
#include <optional>

#include "types/host_record.h"
#include "types/inventory_walk.h"
#include "types/splice_nodes.h"
#include "utils/quote.h"
#include "yaml/edit.h"
#include "yaml/natural_order.h"
#include "yaml/splice.h"

namespace types {
namespace {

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
      if (utils::Error err = RecordInventorySites(doc_, &own->walk)) return err;
      indexHosts(own->walk, &own->index);
      read = &*own;
    }
    const InventorySites& walker = read->walk;
    const DefinitionIndex& index = read->index;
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
      if (def.reach.Indirect())
        return indirectRefused(def.groupNode,
                               "группы " + utils::Quote(def.group) + " хоста " + utils::Quote(def.name),
                               def.reach);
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
      const DefinitionIndex::Host* was = index.Find(name);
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
        if (place.reach.Indirect()) {
          return !model ? indirectRefused(walker.defs[place.def].groupNode,
                                          "группы " + utils::Quote(walker.defs[place.def].group) + " хоста " +
                                              utils::Quote(name),
                                          place.reach)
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
      DecodeHostTable(d, table, &merged);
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
        {FieldVar(now, kFieldHost), (changed & kFieldHost) != 0, TextNode(out_, now.Host)},
        {FieldVar(now, kFieldPort), (changed & kFieldPort) != 0, PortNode(out_, now.Port)},
        {FieldVar(now, kFieldUser), (changed & kFieldUser) != 0, TextNode(out_, now.User)},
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

}  // namespace

utils::Error SpliceHosts(const yaml::Document& doc, const tHostsConfig& config, const SpliceDone& done) {
  HostsSplice splice(doc, config);
  if (utils::Error err = splice.Run()) return err;
  if (!splice.Changed()) return done(false, {}, nullptr);
  yaml::Document scratch;
  return done(true, splice.Text(), splice.Expected(scratch));
}

}  // namespace types

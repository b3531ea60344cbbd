/*
 * Compares two readings of an inventory, before and after an edit, and returns an error at the
 * first difference the scope does not permit. Groups are judged first, then hosts, and both passes
 * match entries by name, since the same group or host may sit at different indexes in the two
 * inventories. A host whose view differs is looked up in the scope: if nothing was asked of it the
 * edit is refused, otherwise its variables, fields and groups are checked against what was
 * intended. Answers about hosts are remembered and shared by both passes.
 */
#include "types/inventory_judge.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "types/host_record.h"
#include "types/implicit_groups.h"
#include "utils/quote.h"
#include "yaml/compare.h"
#include "yaml/decoder.h"

namespace types {
namespace {

// The value FindAnsibleHost gives for a name it does not find, used here also for a group with no
// counterpart.
constexpr uint32_t kNone = UINT32_MAX;
constexpr std::string_view kUngrouped = kUngroupedGroup;

// The message tells the operator that the file was left as it was, so the judgement has to come
// before any writing.
utils::Error differs(const std::string& what) {
  return utils::Error("Ansible увидел бы hosts.yml после этого изменения иначе, чем задумано: " + what +
                      "; файл оставлен как был");
}

// A host's variables as Ansible ends up with them: of a name set twice the
// later value.
std::map<std::string, const yaml::Node*> varsOf(const AnsibleHost& host) {
  // The map is sorted by name, which askedHost relies on to walk two of them side by side. The
  // values point into the inventory's nodes and are not copied.
  std::map<std::string, const yaml::Node*> out;
  for (AnsibleVar& v : HostVars(host)) out.insert_or_assign(std::move(v.name), v.value);
  return out;
}

class Judge {
 public:
  Judge(const AnsibleInventory& before, const AnsibleInventory& after, const TEditScope& scope)
      : b_(before), a_(after), scope_(scope) {}

  utils::Error Run() {
    if (auto err = groups()) return err;
    return hosts();
  }

 private:
  // Asks the scope once per name and keeps the answer. The regrouped host counts as at least
  // Changed even when the scope says Kept, or its move would be refused as unasked; Removed is
  // left as it is.
  THostEdit edit(std::string_view name) {
    auto [it, fresh] = asked_.try_emplace(name, THostEdit::Kept);
    if (fresh && scope_.asked) it->second = scope_.asked(name);
    if (it->second == THostEdit::Kept && !scope_.regrouped.empty() && name == scope_.regrouped)
      it->second = THostEdit::Changed;
    return it->second;
  }
  bool asked(std::string_view name) { return edit(name) != THostEdit::Kept; }

  bool joined(std::string_view group) const {
    return std::find(scope_.join.begin(), scope_.join.end(), group) != scope_.join.end();
  }

  // Order counts here: the same variables in another sequence are a difference.
  static bool sameVars(const std::vector<AnsibleVar>& x, const std::vector<AnsibleVar>& y) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
      if (x[i].name != y[i].name || !yaml::SameMeaning(x[i].value, y[i].value)) return false;
    }
    return true;
  }

  // Whether two lists of hosts are the same, asked hosts aside.
  bool sameHosts(const std::vector<uint32_t>& xs, const std::vector<uint32_t>& ys) {
    // Walks both lists at once and steps over an asked host on whichever side it blocks a match.
    // With b asked, [a, b, c] against [a, c] or [a, c, b] is the same; with nothing asked, both
    // are differences, so the order of the other hosts is kept too.
    size_t i = 0, j = 0;
    while (i < xs.size() || j < ys.size()) {
      if (i < xs.size() && j < ys.size() && b_.hosts[xs[i]].name == a_.hosts[ys[j]].name) {
        ++i;
        ++j;
      } else if (i < xs.size() && asked(b_.hosts[xs[i]].name)) {
        ++i;
      } else if (j < ys.size() && asked(a_.hosts[ys[j]].name)) {
        ++j;
      } else {
        return false;
      }
    }
    return true;
  }

  utils::Error groups() {
    std::unordered_map<std::string_view, uint32_t> beforeAt;
    beforeAt.reserve(b_.groups.size());
    for (uint32_t g = 0; g < b_.groups.size(); ++g) beforeAt.emplace(b_.groups[g].name, g);
    std::vector<uint32_t> afterOf(b_.groups.size(), kNone);
    isNew_.assign(a_.groups.size(), false);
    for (uint32_t g = 0; g < a_.groups.size(); ++g) {
      const AnsibleGroup& group = a_.groups[g];
      auto it = beforeAt.find(group.name);
      if (it != beforeAt.end()) {
        afterOf[it->second] = g;
        continue;
      }
      // True for a group without hosts as well, so a joined group that comes out empty is
      // accepted.
      const bool onlyRegrouped = std::all_of(group.hosts.begin(), group.hosts.end(), [&](uint32_t h) {
        return a_.hosts[h].name == scope_.regrouped;
      });
      if (!joined(group.name) || !group.vars.empty() || !group.children.empty() || !onlyRegrouped)
        return differs("появилась бы группа " + utils::Quote(group.name));
      // Marked for all groups before the next loop starts, because a parent's children may have
      // higher indexes than the parent.
      isNew_[g] = true;
    }
    for (uint32_t g = 0; g < b_.groups.size(); ++g) {
      const AnsibleGroup& x = b_.groups[g];
      if (afterOf[g] == kNone) return differs("пропала бы группа " + utils::Quote(x.name));
      const AnsibleGroup& y = a_.groups[afterOf[g]];
      if (!sameVars(x.vars, y.vars))
        return differs("у группы " + utils::Quote(x.name) + " изменились бы переменные");
      // New groups are left out before comparing, so [web, db] turning into [web, new, db] passes,
      // while [db, web] does not: the old children must keep their order.
      std::vector<std::string_view> children;
      for (uint32_t c : y.children) {
        if (!isNew_[c]) children.push_back(a_.groups[c].name);
      }
      // The sizes are compared first, which keeps the index into x.children within range below.
      bool sameChildren = children.size() == x.children.size();
      for (size_t i = 0; sameChildren && i < children.size(); ++i)
        sameChildren = b_.groups[x.children[i]].name == children[i];
      if (!sameChildren) return differs("у группы " + utils::Quote(x.name) + " изменились бы подгруппы");
      if (!sameHosts(x.hosts, y.hosts))
        return differs("в группе " + utils::Quote(x.name) + " изменился бы состав хостов");
    }
    return {};
  }

  // Names are sorted so that two hosts compare by membership alone, whatever the order of their
  // groups. Ungrouped is dropped because a host leaves it on entering another group, which is no
  // separate change. A null host has no groups.
  std::vector<std::string_view> groupNames(const AnsibleInventory& inv, const AnsibleHost* host) const {
    std::vector<std::string_view> out;
    if (host == nullptr) return out;
    for (uint32_t g : host->groups) {
      if (inv.groups[g].name != kUngrouped) out.push_back(inv.groups[g].name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // Stricter than askedHost: groups and definitions must match one by one and in order, so even an
  // edit that leaves the final values alone counts as a difference.
  bool sameHost(const AnsibleHost& x, const AnsibleHost& y) const {
    if (x.groups.size() != y.groups.size() || x.definitions.size() != y.definitions.size()) return false;
    for (size_t i = 0; i < x.groups.size(); ++i) {
      if (b_.groups[x.groups[i]].name != a_.groups[y.groups[i]].name) return false;
    }
    for (size_t i = 0; i < x.definitions.size(); ++i) {
      if (!yaml::SameMeaning(x.definitions[i], y.definitions[i])) return false;
    }
    return true;
  }

  // A host the edit asked to change, before and after (either may be
  // missing): its other variables stay, its groups are those intended.
  utils::Error askedHost(std::string_view name, const AnsibleHost* x, const AnsibleHost* y) {
    const std::string quoted = utils::Quote(std::string(name));
    // A host may still be listed in the inventory and yet not stand, so presence alone does not
    // decide.
    const bool stands = y != nullptr && AnsibleHostStands(*y);
    if (edit(name) == THostEdit::Removed) {
      if (stands) return differs("хост " + quoted + " остался бы в инвентаре");
      return {};
    }
    if (!stands) return differs("хост " + quoted + " пропал бы из инвентаря");
    if (y != nullptr) {
      const auto now = varsOf(*y);
      if (x != nullptr) {
        const auto was = varsOf(*x);
        auto i = was.begin(), j = now.begin();
        // Field variables are skipped on either side, so they may appear, vanish or change. Any
        // other name must meet its equal: was {x, y} and now {x, z} stops at y against z.
        while (i != was.end() || j != now.end()) {
          if (i != was.end() && IsFieldVar(i->first)) {
            ++i;
          } else if (j != now.end() && IsFieldVar(j->first)) {
            ++j;
          } else if (i == was.end() || j == now.end() || i->first != j->first ||
                     !yaml::SameMeaning(i->second, j->second)) {
            return differs("у хоста " + quoted +
                           " изменились бы переменные, кроме адреса, порта и пользователя");
          } else {
            ++i;
            ++j;
          }
        }
      } else {
        for (const auto& [var, value] : now) {
          if (!IsFieldVar(var))
            return differs("новый хост " + quoted + " получил бы переменную " + utils::Quote(var));
        }
      }
    }
    if (y != nullptr && scope_.fields) {
      // An empty answer means that the edit sets no fields for this host, and nothing is compared.
      if (const std::optional<THostProps> want = scope_.fields(name)) {
        if (FieldsOf(fieldReader_, y->definitions) != *want)
          return differs("у хоста " + quoted +
                         " оказались бы не те адрес, порт, пользователь или интерпретатор");
      }
    }
    // Starts from the groups before the edit. For the regrouped host, leaving is applied before
    // joining, so a group in both lists ends up joined: [db, web] leaving db and joining app gives
    // [app, web] once sorted, the order groupNames returns.
    std::vector<std::string_view> intended = groupNames(b_, x);
    if (name == scope_.regrouped) {
      for (const std::string& g : scope_.leave) std::erase(intended, g);
      for (const std::string& g : scope_.join) {
        if (g != kUngrouped && std::find(intended.begin(), intended.end(), g) == intended.end())
          intended.push_back(g);
      }
      std::sort(intended.begin(), intended.end());
    } else if (x == nullptr || y == nullptr) {
      return {};  // a host added to the inventory's own table, or removed
    }
    if (y == nullptr ? !intended.empty() : groupNames(a_, y) != intended)
      return differs("хост " + quoted + " оказался бы не в тех группах");
    return {};
  }

  utils::Error hosts() {
    for (const AnsibleHost& x : b_.hosts) {
      const uint32_t k = FindAnsibleHost(a_, x.name);
      const AnsibleHost* y = k == kNone ? nullptr : &a_.hosts[k];
      // The regrouped host is examined even when nothing about it changed, since an edit that
      // failed to move it would otherwise pass unnoticed.
      if (y != nullptr && sameHost(x, *y) && x.name != scope_.regrouped) continue;
      if (!asked(x.name))
        return differs(y == nullptr
                           ? "пропал бы хост " + utils::Quote(x.name)
                           : "у хоста " + utils::Quote(x.name) + " изменились бы группы или переменные");
      if (auto err = askedHost(x.name, &x, y)) return err;
    }
    // Hosts present on both sides were settled above; only the new ones remain.
    for (const AnsibleHost& y : a_.hosts) {
      if (FindAnsibleHost(b_, y.name) != kNone) continue;
      if (!asked(y.name)) return differs("появился бы хост " + utils::Quote(y.name));
      if (auto err = askedHost(y.name, nullptr, &y)) return err;
    }
    // One key can name several hosts, and each is checked. The first loop passes over unchanged
    // hosts, so a removal that had no effect is caught only here.
    for (const std::string& key : scope_.removed) {
      for (const std::string& name : AnsibleHostNamesOf(key)) {
        const uint32_t h = FindAnsibleHost(a_, name);
        if (h != kNone && AnsibleHostStands(a_.hosts[h]))
          return differs("хост " + utils::Quote(name) + " остался бы в инвентаре");
      }
    }
    // A host to be put into groups that Ansible would have nowhere.
    if (!scope_.regrouped.empty() && FindAnsibleHost(b_, scope_.regrouped) == kNone &&
        FindAnsibleHost(a_, scope_.regrouped) == kNone)
      return askedHost(scope_.regrouped, nullptr, nullptr);
    return {};
  }

  // Borrowed, as are the name views that key asked_: both inventories and the scope must outlive
  // the Judge.
  const AnsibleInventory& b_;
  const AnsibleInventory& a_;
  const TEditScope& scope_;
  std::unordered_map<std::string_view, THostEdit> asked_;
  // Indexed by the groups of the inventory after the edit; filled by groups().
  std::vector<bool> isNew_;
  // The fields of a file already read whole: its size is no concern here.
  yaml::Decoder fieldReader_{size_t{1} << 40};
};

}  // namespace

utils::Error JudgeInventoryEdit(const AnsibleInventory& before, const AnsibleInventory& after,
                                const TEditScope& scope) {
  return Judge(before, after, scope).Run();
}

}  // namespace types

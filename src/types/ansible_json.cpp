#include "types/ansible_json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "types/ansible_values.h"
#include "types/implicit_groups.h"
#include "utils/json_text.h"
#include "utils/quote.h"
#include "yaml/resolve11.h"

namespace types {
namespace {

constexpr std::string_view kPriority = "ansible_group_priority";

// A variable in a merge: its name, value and the place where its name
// first came, which is where an unsorted dictionary keeps it.
struct Var {
  std::string_view name;
  const yaml::Node* value;
  uint32_t first;
  const yaml::Node* key = nullptr;  // as written; none for the priority the printer adds
};

// Whether var's name is a number to Python (an integer, a float or a
// boolean written as the key).
bool numberKey(const Var& var) { return var.key != nullptr && KeyKindOf(*var.key) == AnsibleKeyKind::Number; }

// The identity of var's name in a Python dictionary: a text by its bytes,
// a number by its value (1, 1.0 and true are one name, which keeps the
// spelling it first came with). Texts and numbers never meet: the leading
// byte tells them apart.
std::string identity(const Var& var) {
  if (numberKey(var)) return "\x01" + AnsibleNumberKeyId(*var.key);
  return "\x02" + std::string(var.name);
}

// Whether a and b name one variable (see identity).
bool sameName(const Var& a, const Var& b) {
  const bool numberA = numberKey(a), numberB = numberKey(b);
  if (numberA != numberB) return false;
  if (!numberA) return a.name == b.name;
  return AnsibleNumberKeyId(*a.key) == AnsibleNumberKeyId(*b.key);
}

// vars with a name that comes again reduced to its last value, under the
// name's first spelling, sorted (texts by their bytes, numbers by value,
// as Python sorts the keys of a dictionary) or in the order the names
// first came.
void reduce(std::vector<Var>& vars, bool sorted) {
  // Names are texts almost always, and their bytes tell them apart.
  const bool numbers = std::any_of(vars.begin(), vars.end(), numberKey);
  if (numbers) {
    std::vector<std::pair<std::string, Var>> keyed;
    keyed.reserve(vars.size());
    for (const Var& v : vars) keyed.emplace_back(identity(v), v);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < vars.size(); ++i) vars[i] = keyed[i].second;
  } else {
    std::stable_sort(vars.begin(), vars.end(), [](const Var& a, const Var& b) { return a.name < b.name; });
  }
  size_t kept = 0;
  for (size_t i = 0; i < vars.size(); ++i) {
    if (kept > 0 && (numbers ? sameName(vars[kept - 1], vars[i]) : vars[kept - 1].name == vars[i].name)) {
      vars[kept - 1].value = vars[i].value;
    } else {
      vars[kept++] = vars[i];
    }
  }
  vars.resize(kept);
  if (!sorted) {
    std::sort(vars.begin(), vars.end(), [](const Var& a, const Var& b) { return a.first < b.first; });
    return;
  }
  // Sorted output has no dictionary where numbers meet texts: where names
  // are numbers, all are.
  if (numbers) {
    std::stable_sort(vars.begin(), vars.end(), [](const Var& a, const Var& b) {
      if (numberKey(a) && numberKey(b)) return AnsibleNumberKeyLess(*a.key, *b.key);
      return a.name < b.name;
    });
  }
}

class Printer {
 public:
  using Write = std::function<void(std::string_view)>;

  Printer(const AnsibleInventory& inventory, bool exported, const InventoryVarsFiles* files)
      : inv_(inventory), exported_(exported), files_(files) {}

  utils::Error Prepare() {
    // A host named like a built-in group takes that group's place when
    // ansible-inventory gathers the hosts whose variables it prints: it
    // shows other hosts' variables under that name or none at all. There is
    // no faithful output to give for such a file.
    for (const AnsibleHost& h : inv_.hosts) {
      if (IsImplicitGroup(h.name))
        return utils::Error(
            "Хост \"" + h.name +
            "\" в hosts.yml называется как встроенная группа Ansible, и переменные хостов такого "
            "файла ansible-inventory выводит искажённо: переименуйте хост");
    }
    sorted_ = keysSort();
    return {};
  }

  // The text of `ansible-inventory --host` for host h: its variables
  // alone, after the inventory's precedence, sorted where their names sort.
  std::string Host(uint32_t h) {
    std::vector<Var> vars;
    hostVars(inv_.hosts[h], vars);
    Kinds kinds;
    bool sorts = true;
    for (const Var& v : vars) {
      kinds.add(v.key == nullptr ? AnsibleKeyKind::Text : KeyKindOf(*v.key));
      sorts = sorts && AnsibleKeysSort(*v.value);
    }
    if (!sorts || !kinds.sort()) {
      sorted_ = false;
      chains_.clear();
      chainVars_.clear();
      hostVars(inv_.hosts[h], vars);
    }
    options_.sortKeys = sorted_;
    varMap(vars, 0);
    out_ += '\n';
    return std::move(out_);
  }

  // Every place that sets a variable of host h, in the order hostVars
  // applies them.
  std::vector<AnsibleVarSource> Sources(uint32_t h) {
    const AnsibleHost& host = inv_.hosts[h];
    const std::vector<uint32_t>& chain = chainOf(host);
    // Listing every host asks this a hundred thousand times: room made
    // once, the host's own variables moved in.
    std::vector<AnsibleVar> own = HostVars(host);
    size_t count = own.size();
    for (uint32_t g : chain) {
      count += inv_.groups[g].vars.size();
      if (files_ != nullptr) count += files_->groups[g].size();
    }
    if (files_ != nullptr) count += files_->hosts[h].size();
    std::vector<AnsibleVarSource> out;
    out.reserve(count);
    for (uint32_t g : chain) {
      for (const AnsibleVar& v : inv_.groups[g].vars) {
        if (v.name != kPriority) out.push_back({v, "hosts.yml", inv_.groups[g].name, false});
      }
    }
    auto fromFiles = [&](const std::vector<AnsibleVar>& vars,
                         const std::vector<InventoryVarsFiles::Span>& spans, const std::string& on,
                         bool isHost) {
      size_t at = 0;
      for (const InventoryVarsFiles::Span& span : spans) {
        for (; at < span.end; ++at) out.push_back({vars[at], span.path, on, isHost});
      }
    };
    if (files_ != nullptr) {
      for (uint32_t g : chain)
        fromFiles(files_->groups[g], files_->groupFiles[g], inv_.groups[g].name, false);
    }
    for (AnsibleVar& v : own) out.push_back({std::move(v), "hosts.yml", host.name, true});
    if (files_ != nullptr) fromFiles(files_->hosts[h], files_->hostFiles[h], host.name, true);
    return out;
  }

  // The groups whose variables host h gets, in the order they apply.
  const std::vector<uint32_t>& Chain(uint32_t h) { return chainOf(inv_.hosts[h]); }

  // REQUIRES: Prepare() succeeded.
  void Print(const Write& write) {
    write_ = &write;
    options_.sortKeys = sorted_;
    out_.reserve(2 * kPiece);
    // The top level: _meta and the groups that have something to show.
    std::vector<uint32_t> shown;
    for (uint32_t g = 0; g < inv_.groups.size(); ++g) {
      if (shows(g)) shown.push_back(g);
    }
    if (sorted_) {
      std::sort(shown.begin(), shown.end(),
                [&](uint32_t a, uint32_t b) { return inv_.groups[a].name < inv_.groups[b].name; });
    }
    out_ += '{';
    bool first = true;
    bool metaDone = false;
    for (uint32_t g : shown) {
      if (sorted_ && !metaDone && inv_.groups[g].name > "_meta") {
        meta(first);
        metaDone = true;
      }
      separator(first, 1);
      group(g);
      flush();
    }
    if (!metaDone) meta(first);
    out_ += "\n}\n";
    write(out_);
    out_.clear();
  }

 private:
  // Pieces of about this size go out as they are done: the whole text of a
  // large inventory, its groups' variables repeated for every host, is
  // several times the size of the file.
  static constexpr size_t kPiece = 1 << 20;

  void flush() {
    if (out_.size() < kPiece) return;
    (*write_)(out_);
    out_.clear();
  }

  // Whether the keys of every mapping printed sort; where one mapping's do
  // not, ansible-inventory prints its whole output in the order its
  // dictionaries keep, so that is known before the first byte.
  bool keysSort() const {
    std::vector<char> printed(inv_.groups.size(), exported_ ? 1 : 0);
    if (!exported_) {
      // Listed, a group's variables show only through its hosts.
      std::vector<uint32_t> todo;
      for (const AnsibleHost& h : inv_.hosts) {
        todo.assign(h.groups.begin(), h.groups.end());
        todo.push_back(0);
        while (!todo.empty()) {
          uint32_t g = todo.back();
          todo.pop_back();
          if (printed[g]) continue;
          printed[g] = 1;
          todo.insert(todo.end(), inv_.groups[g].parents.begin(), inv_.groups[g].parents.end());
        }
      }
    }
    for (uint32_t g = 0; g < inv_.groups.size(); ++g) {
      if (!printed[g]) continue;
      for (const AnsibleVar& v : inv_.groups[g].vars) {
        if (!AnsibleKeysSort(*v.value)) return false;
      }
      for (const AnsibleVar& v : groupFiles(g)) {
        if (!AnsibleKeysSort(*v.value)) return false;
      }
    }
    bool plainNames = true;
    for (uint32_t h = 0; h < inv_.hosts.size(); ++h) {
      for (const AnsibleVar& v : hostFiles(h)) {
        if (!AnsibleKeysSort(*v.value)) return false;
        plainNames = plainNames && kindOf(v) == AnsibleKeyKind::Text;
      }
    }
    for (const AnsibleHost& h : inv_.hosts) {
      for (const yaml::Node* definition : h.definitions) {
        for (const AnsiblePair& pair : AnsiblePairs(*definition)) {
          if (!AnsibleKeysSort(*pair.value)) return false;
          plainNames = plainNames && KeyKindOf(*pair.key) == AnsibleKeyKind::Text;
        }
      }
    }
    for (uint32_t g = 0; g < inv_.groups.size(); ++g) {
      for (const AnsibleVar& v : inv_.groups[g].vars)
        plainNames = plainNames && kindOf(v) == AnsibleKeyKind::Text;
      for (const AnsibleVar& v : groupFiles(g)) plainNames = plainNames && kindOf(v) == AnsibleKeyKind::Text;
    }
    return plainNames || namesSort(printed);
  }

  static AnsibleKeyKind kindOf(const AnsibleVar& v) {
    return v.key == nullptr ? AnsibleKeyKind::Text : KeyKindOf(*v.key);
  }

  // The kinds of names that meet in one printed dictionary of variables.
  struct Kinds {
    bool text = false, number = false, null = false;
    void add(AnsibleKeyKind kind) {
      text |= kind == AnsibleKeyKind::Text;
      number |= kind == AnsibleKeyKind::Number;
      null |= kind == AnsibleKeyKind::Null;
    }
    bool sort() const { return !(text && number) && !(null && (text || number)); }
  };

  // Whether the names of every dictionary of variables printed sort, for
  // an inventory where some name is no text (yes, 1, ~): listed, a host's
  // dictionary holds its groups' variables and its own; exported, each
  // group's and each host's stand alone.
  bool namesSort(const std::vector<char>& printed) const {
    if (exported_) {
      for (uint32_t g = 0; g < inv_.groups.size(); ++g) {
        Kinds kinds;
        for (const AnsibleVar& v : inv_.groups[g].vars) kinds.add(kindOf(v));
        for (const AnsibleVar& v : groupFiles(g)) kinds.add(kindOf(v));
        if (printed[g] && !kinds.sort()) return false;
      }
    }
    std::vector<uint32_t> todo;
    std::vector<char> seen(inv_.groups.size());
    for (const AnsibleHost& h : inv_.hosts) {
      Kinds kinds;
      for (const AnsibleVar& v : HostVars(h)) kinds.add(kindOf(v));
      for (const AnsibleVar& v : hostFiles(indexOf(h))) kinds.add(kindOf(v));
      if (!exported_) {
        std::fill(seen.begin(), seen.end(), 0);
        todo.assign(h.groups.begin(), h.groups.end());
        todo.push_back(0);
        while (!todo.empty()) {
          const uint32_t g = todo.back();
          todo.pop_back();
          if (seen[g]) continue;
          seen[g] = 1;
          for (const AnsibleVar& v : inv_.groups[g].vars) {
            if (v.name != kPriority) kinds.add(kindOf(v));
          }
          for (const AnsibleVar& v : groupFiles(g)) kinds.add(kindOf(v));
          todo.insert(todo.end(), inv_.groups[g].parents.begin(), inv_.groups[g].parents.end());
        }
      }
      if (!kinds.sort()) return false;
    }
    return true;
  }

  // The variables of group g's files in group_vars/, none when not read.
  const std::vector<AnsibleVar>& groupFiles(uint32_t g) const {
    return files_ != nullptr && g < files_->groups.size() ? files_->groups[g] : kNone;
  }
  const std::vector<AnsibleVar>& hostFiles(uint32_t h) const {
    return files_ != nullptr && h < files_->hosts.size() ? files_->hosts[h] : kNone;
  }
  uint32_t indexOf(const AnsibleHost& h) const { return static_cast<uint32_t>(&h - inv_.hosts.data()); }

  // A group's own variables: those hosts.yml sets on it, then its files'.
  // A priority set in a file is no priority to Ansible, only a variable.
  std::vector<Var> groupVars(uint32_t g) const {
    std::vector<Var> vars;
    for (const AnsibleVar& v : inv_.groups[g].vars) {
      if (v.name == kPriority) continue;
      vars.push_back({v.name, v.value, static_cast<uint32_t>(vars.size()), v.key});
    }
    for (const AnsibleVar& v : groupFiles(g))
      vars.push_back({v.name, v.value, static_cast<uint32_t>(vars.size()), v.key});
    return vars;
  }

  bool shows(uint32_t g) const {
    const AnsibleGroup& group = inv_.groups[g];
    if (!group.children.empty() || (g != 0 && !group.hosts.empty())) return true;
    if (!exported_) return false;
    if (inv_.groups[g].priority != "1" || !groupFiles(g).empty()) return true;
    for (const AnsibleVar& v : group.vars) {
      if (v.name != kPriority) return true;
    }
    return false;
  }

  void separator(bool& first, int indent) {
    if (!first) out_ += ',';
    first = false;
    AppendJsonIndent(out_, indent);
  }

  void key(std::string_view name) {
    utils::AppendJsonString(out_, name);
    out_ += ": ";
  }

  void nameList(const std::vector<uint32_t>& items, bool hosts) {
    out_ += '[';
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) out_ += ',';
      AppendJsonIndent(out_, 3);
      utils::AppendJsonString(out_, hosts ? inv_.hosts[items[i]].name : inv_.groups[items[i]].name);
    }
    AppendJsonIndent(out_, 2);
    out_ += ']';
  }

  void varMap(const std::vector<Var>& vars, int indent) {
    if (vars.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    bool first = true;
    for (const Var& v : vars) {
      separator(first, indent + 1);
      key(v.name);
      if (v.value) {
        AppendAnsibleJson(out_, *v.value, indent + 1, options_);
      } else {
        out_ += inv_.groups[v.first].priority;  // see group()
      }
    }
    AppendJsonIndent(out_, indent);
    out_ += '}';
  }

  void group(uint32_t g) {
    const AnsibleGroup& group = inv_.groups[g];
    key(group.name);
    out_ += '{';
    bool first = true;
    // Sorted, children come before hosts; unsorted, in the order Ansible
    // fills the group's entry.
    for (bool hosts : {!sorted_, sorted_}) {
      if (hosts && g != 0 && !group.hosts.empty()) {
        separator(first, 2);
        key("hosts");
        nameList(group.hosts, true);
      }
      if (!hosts && !group.children.empty()) {
        separator(first, 2);
        key("children");
        nameList(group.children, false);
      }
    }
    if (exported_) {
      std::vector<Var> vars = groupVars(g);
      // The priority shows among the variables when it is not the usual
      // 1; a null value stands for it, its group in first.
      if (inv_.groups[g].priority != "1")
        vars.push_back({kPriority, nullptr, static_cast<uint32_t>(vars.size())});
      reduce(vars, sorted_);
      for (Var& v : vars) {
        if (!v.value) v.first = g;
      }
      if (!vars.empty()) {
        separator(first, 2);
        key("vars");
        varMap(vars, 2);
      }
    }
    AppendJsonIndent(out_, 1);
    out_ += '}';
  }

  // The groups whose variables reach host h, in the order Ansible applies
  // them: by depth, then priority, then name.
  const std::vector<uint32_t>& chainOf(const AnsibleHost& h) {
    std::vector<uint32_t>* cached = nullptr;
    if (h.groups.size() == 1) {
      auto [it, added] = chains_.try_emplace(h.groups[0]);
      if (!added) return it->second;
      cached = &it->second;
    }
    scratchChain_.clear();
    std::vector<uint32_t> todo(h.groups.begin(), h.groups.end());
    todo.push_back(0);
    seen_.resize(inv_.groups.size(), 0);
    ++stamp_;
    while (!todo.empty()) {
      uint32_t g = todo.back();
      todo.pop_back();
      if (seen_[g] == stamp_) continue;
      seen_[g] = stamp_;
      scratchChain_.push_back(g);
      for (uint32_t p : inv_.groups[g].parents) todo.push_back(p);
    }
    std::sort(scratchChain_.begin(), scratchChain_.end(), [&](uint32_t a, uint32_t b) {
      const AnsibleGroup& ga = inv_.groups[a];
      const AnsibleGroup& gb = inv_.groups[b];
      if (ga.depth != gb.depth) return ga.depth < gb.depth;
      if (inv_.groups[a].priority != inv_.groups[b].priority)
        return DecimalLess(inv_.groups[a].priority, inv_.groups[b].priority);
      return ga.name < gb.name;
    });
    if (cached) {
      *cached = scratchChain_;
      return *cached;
    }
    return scratchChain_;
  }

  // The variables a chain of groups gives its hosts, reduced.
  const std::vector<Var>& chainVars(const AnsibleHost& h) {
    const std::vector<uint32_t>& chain = chainOf(h);
    std::vector<Var>* cached = nullptr;
    if (h.groups.size() == 1) {
      auto [it, added] = chainVars_.try_emplace(h.groups[0]);
      if (!added) return it->second;
      cached = &it->second;
    }
    scratchVars_.clear();
    // What hosts.yml sets on the groups, then what their files set, each
    // in the order of the chain: group_vars/all overrides a child group's
    // value written in hosts.yml.
    for (uint32_t g : chain) {
      for (const AnsibleVar& v : inv_.groups[g].vars) {
        if (v.name == kPriority) continue;
        scratchVars_.push_back({v.name, v.value, static_cast<uint32_t>(scratchVars_.size()), v.key});
      }
    }
    for (uint32_t g : chain) {
      for (const AnsibleVar& v : groupFiles(g))
        scratchVars_.push_back({v.name, v.value, static_cast<uint32_t>(scratchVars_.size()), v.key});
    }
    reduce(scratchVars_, sorted_);
    if (cached) {
      *cached = scratchVars_;
      return *cached;
    }
    return scratchVars_;
  }

  // Host h's variables: its groups' (unless exported), then its own.
  void hostVars(const AnsibleHost& h, std::vector<Var>& vars) {
    vars.clear();
    if (!exported_) {
      const std::vector<Var>& inherited = chainVars(h);
      vars.insert(vars.end(), inherited.begin(), inherited.end());
    }
    // The names stay in hostOwn_ while vars is printed, up to the next host.
    hostOwn_ = HostVars(h);
    const std::vector<AnsibleVar>& fromFiles = hostFiles(indexOf(h));
    hostOwn_.insert(hostOwn_.end(), fromFiles.begin(), fromFiles.end());
    if (hostOwn_.empty()) return;
    const uint32_t base = static_cast<uint32_t>(vars.size());
    std::vector<Var> own;
    own.reserve(hostOwn_.size());
    for (const AnsibleVar& v : hostOwn_)
      own.push_back({v.name, v.value, base + static_cast<uint32_t>(own.size()), v.key});
    if (vars.empty()) {
      vars = std::move(own);
      reduce(vars, sorted_);
      return;
    }
    // The inherited variables are reduced already; a name the host sets
    // again keeps its inherited place, with the host's value.
    for (Var& v : own) {
      if (sorted_) break;  // places matter to unsorted output only
      for (const Var& old : vars) {
        if (sameName(old, v)) {
          v.first = old.first;
          break;
        }
      }
    }
    vars.insert(vars.end(), own.begin(), own.end());
    reduce(vars, sorted_);
  }

  std::vector<uint32_t> byName() const {
    std::vector<uint32_t> order(inv_.hosts.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return inv_.hosts[a].name < inv_.hosts[b].name; });
    return order;
  }

  // The hosts as Ansible gathers them from all: the own hosts of all, then
  // of its children, then of theirs, level by level, each once.
  std::vector<uint32_t> byLevel() const {
    std::vector<uint32_t> order;
    std::vector<char> hostSeen(inv_.hosts.size(), 0);
    std::vector<char> groupSeen(inv_.groups.size(), 0);
    std::vector<uint32_t> level{0};
    groupSeen[0] = 1;
    while (!level.empty()) {
      std::vector<uint32_t> next;
      for (uint32_t g : level) {
        for (uint32_t h : inv_.groups[g].hosts) {
          if (!hostSeen[h]) order.push_back(h);
          hostSeen[h] = 1;
        }
        for (uint32_t c : inv_.groups[g].children) {
          if (!groupSeen[c]) next.push_back(c);
          groupSeen[c] = 1;
        }
      }
      level = std::move(next);
    }
    return order;
  }

  void meta(bool& first) {
    separator(first, 1);
    key("_meta");
    out_ += '{';
    AppendJsonIndent(out_, 2);
    key("hostvars");
    std::vector<uint32_t> order = sorted_ ? byName() : byLevel();
    bool firstHost = true;
    std::vector<Var> vars;
    for (uint32_t i : order) {
      const AnsibleHost& h = inv_.hosts[i];
      hostVars(h, vars);
      if (vars.empty()) continue;
      if (firstHost) out_ += '{';
      separator(firstHost, 3);
      key(h.name);
      varMap(vars, 3);
      flush();
    }
    if (firstHost) {
      out_ += "{}";
    } else {
      AppendJsonIndent(out_, 2);
      out_ += '}';
    }
    AppendJsonIndent(out_, 1);
    out_ += '}';
  }

  static inline const std::vector<AnsibleVar> kNone;

  const AnsibleInventory& inv_;
  const bool exported_;
  const InventoryVarsFiles* files_;
  bool sorted_ = true;
  AnsibleJsonOptions options_;
  std::string out_;
  const Write* write_ = nullptr;
  std::unordered_map<uint32_t, std::vector<uint32_t>> chains_;
  std::unordered_map<uint32_t, std::vector<Var>> chainVars_;
  std::vector<uint32_t> scratchChain_;
  std::vector<Var> scratchVars_;
  std::vector<AnsibleVar> hostOwn_;
  std::vector<uint32_t> seen_;
  uint32_t stamp_ = 0;
};

}  // namespace

utils::Error WriteAnsibleInventoryJson(const AnsibleInventory& inventory, bool exported,
                                       const std::function<void(std::string_view)>& write,
                                       const InventoryVarsFiles* files) {
  Printer printer(inventory, exported, files);
  if (auto err = printer.Prepare()) return err;
  printer.Print(write);
  return {};
}

utils::Result<std::string> AnsibleInventoryJson(const AnsibleInventory& inventory, bool exported,
                                                const InventoryVarsFiles* files) {
  std::string text;
  if (auto err = WriteAnsibleInventoryJson(
          inventory, exported, [&](std::string_view piece) { text += piece; }, files))
    return err;
  return text;
}

std::vector<AnsibleVarSource> AnsibleHostVarSources(const AnsibleInventory& inventory, uint32_t host,
                                                    const InventoryVarsFiles* files) {
  return Printer(inventory, false, files).Sources(host);
}

// A printer for its chains of groups: those of the hosts of one group are
// ordered once.
class AnsibleLastValues::Impl : public Printer {
 public:
  Impl(const AnsibleInventory& inventory, const InventoryVarsFiles* files, std::vector<std::string> names)
      : Printer(inventory, false, files),
        inv_(inventory),
        files_(files),
        names_(std::move(names)),
        values_(names_.size()),
        byGroup_(inventory.groups.size() * names_.size()),
        groupDone_(inventory.groups.size()) {}

  std::span<const yaml::Node* const> Of(uint32_t h) {
    const AnsibleHost& host = inv_.hosts[h];
    const size_t n = names_.size();
    if (host.groups.size() == 1) {
      const uint32_t g = host.groups[0];
      const yaml::Node** inherited = byGroup_.data() + g * n;
      if (!groupDone_[g]) {
        fromGroups(h, inherited);
        groupDone_[g] = 1;
      }
      std::copy(inherited, inherited + n, values_.begin());
    } else {
      std::fill(values_.begin(), values_.end(), nullptr);
      fromGroups(h, values_.data());
    }
    // The host's own definitions, then host_vars/, as Sources lists them.
    pairs_.clear();
    for (const yaml::Node* definition : host.definitions) AnsibleRawPairs(*definition, pairs_);
    for (const AnsiblePair& pair : pairs_) set(AnsibleNameView(*pair.key, made_), pair.value, values_.data());
    if (files_ != nullptr && h < files_->hosts.size()) {
      for (const AnsibleVar& v : files_->hosts[h]) set(v.name, v.value, values_.data());
    }
    return values_;
  }

 private:
  // What the chain of host h's groups sets, into out (one value a name):
  // hosts.yml's variables of every group of the chain, then its files'.
  void fromGroups(uint32_t h, const yaml::Node** out) {
    const std::vector<uint32_t>& chain = Chain(h);
    for (uint32_t g : chain) {
      for (const AnsibleVar& v : inv_.groups[g].vars) {
        if (v.name != kPriority) set(v.name, v.value, out);
      }
    }
    if (files_ == nullptr) return;
    for (uint32_t g : chain) {
      if (g >= files_->groups.size()) continue;
      for (const AnsibleVar& v : files_->groups[g]) set(v.name, v.value, out);
    }
  }

  void set(std::string_view name, const yaml::Node* value, const yaml::Node** out) const {
    for (size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == name) {
        out[i] = value;
        return;
      }
    }
  }

  const AnsibleInventory& inv_;
  const InventoryVarsFiles* files_;
  const std::vector<std::string> names_;
  std::vector<const yaml::Node*> values_;
  // What each group's chain sets, for the hosts of that group alone.
  std::vector<const yaml::Node*> byGroup_;
  std::vector<char> groupDone_;
  std::vector<AnsiblePair> pairs_;
  std::string made_;
};

AnsibleLastValues::AnsibleLastValues(const AnsibleInventory& inventory, const InventoryVarsFiles* files,
                                     std::vector<std::string> names)
    : impl_(std::make_unique<Impl>(inventory, files, std::move(names))) {}

AnsibleLastValues::~AnsibleLastValues() = default;

std::span<const yaml::Node* const> AnsibleLastValues::Of(uint32_t host) { return impl_->Of(host); }

std::string AnsibleHostJson(const AnsibleInventory& inventory, uint32_t host,
                            const InventoryVarsFiles* files) {
  return Printer(inventory, false, files).Host(host);
}

}  // namespace types

// Building the inventory the way Ansible's YAML inventory reader builds it.
// The rules here were learnt from the real ansible-inventory on many small
// files; each one says what Ansible does, since that is what it has to match.
#include "types/ansible_inventory.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "types/implicit_groups.h"
#include "types/inventory_sites.h"
#include "utils/path.h"
#include "utils/quote.h"
#include "yaml/reader.h"

namespace types {
namespace {

constexpr uint32_t kAll = 0;
constexpr uint32_t kUngrouped = 1;
constexpr std::string_view kRefused = "Ansible не примет hosts.yml как инвентарь: ";

// Host names to their places in the host list: open addressing over the
// places alone, so that a large inventory pays four bytes a slot and no copy
// of a name. The slots stay with the inventory built, for lookups by name.
constexpr uint32_t kMissing = UINT32_MAX;

size_t slotOf(const std::vector<uint32_t>& slots, std::string_view name) {
  return std::hash<std::string_view>{}(name) & (slots.size() - 1);
}

uint32_t findHost(const std::vector<uint32_t>& slots, const std::vector<AnsibleHost>& hosts,
                  std::string_view name) {
  if (slots.empty()) return kMissing;
  for (size_t i = slotOf(slots, name);; i = (i + 1) & (slots.size() - 1)) {
    if (slots[i] == kMissing || hosts[slots[i]].name == name) return slots[i];
  }
}

class HostIndex {
 public:
  HostIndex(const std::vector<AnsibleHost>& hosts, std::vector<uint32_t>& slots)
      : hosts_(hosts), slots_(slots) {}

  // The place of name, or kMissing.
  uint32_t Find(std::string_view name) const { return findHost(slots_, hosts_, name); }
  // Records that the host at place is called by its name, which is not in
  // the index yet.
  void Add(uint32_t place) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    put(place);
    ++count_;
  }

 private:
  void put(uint32_t place) {
    size_t i = slotOf(slots_, hosts_[place].name);
    while (slots_[i] != kMissing) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = place;
  }
  void grow() {
    std::vector<uint32_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), kMissing);
    for (uint32_t place : old) {
      if (place != kMissing) put(place);
    }
  }

  const std::vector<AnsibleHost>& hosts_;
  std::vector<uint32_t>& slots_;
  size_t count_ = 0;
};

std::string lineOf(const yaml::Node& node) { return "строка " + std::to_string(node.line); }

utils::Error refuse(const yaml::Node& at, const std::string& what) {
  return utils::Error(std::string(kRefused) + lineOf(at) + ": " + what);
}

bool isNull(const yaml::Node& node) {
  const yaml::Node& n = *node.Target();
  if (!n.IsScalar() || !n.Tag().empty()) return n.Tag() == "tag:yaml.org,2002:null";
  if (n.style != yaml::Style::Plain && n.style != yaml::Style::Auto) return false;
  const std::string_view t = n.Text();
  return t.empty() || t == "~" || t == "null" || t == "Null" || t == "NULL";
}

// One host name with what its pattern says: a range of names, a port.
struct HostPattern {
  std::string_view name;  // the part that may hold ranges
  std::string_view port;  // digits, or empty
};

bool isNameByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether text is a host name Ansible would read a ":port" after: labels of
// letters, digits, "_" and "-" (not first) joined by single dots, ranges
// allowed anywhere.
bool looksLikeHostName(std::string_view text) {
  if (text.empty() || text.front() == '-' || text.front() == '.' || text.back() == '.' || text.back() == '-')
    return false;
  char prev = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '[') {
      const size_t close = text.find(']', i);
      if (close == std::string_view::npos) return false;
      i = close;
      prev = ']';
      continue;
    }
    if (c == '.' && prev == '.') return false;
    if (!isNameByte(c) && c != '-' && c != '.') return false;
    prev = c;
  }
  return true;
}

// Ansible reads "web:2222" as the host web with port 2222 and "[fe80::1]:22"
// as fe80::1 with port 22; any other colon belongs to the name (an IPv6
// address, or text Ansible takes as it is).
HostPattern splitPort(std::string_view text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || !allDigits(text.substr(colon + 1))) return {text, {}};
  const std::string_view head = text.substr(0, colon), port = text.substr(colon + 1);
  if (head.size() >= 2 && head.front() == '[' && head.back() == ']')
    return {head.substr(1, head.size() - 2), port};
  if (looksLikeHostName(head)) return {head, port};
  return {text, {}};
}

std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool parseInt(std::string_view s, long long* out) {
  s = trimSpaces(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (!allDigits(s) || s.size() > 15) return false;
  long long v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  *out = negative ? -v : v;
  return true;
}

// See AnsibleRangeNamesBound. A fuzzing build, whose inputs are made of
// such bytes, keeps the bound low so that one input stays within the
// harness's time.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr size_t kMaxRangeHosts = 20000;
#else
constexpr size_t kMaxRangeHosts = 1000000;
#endif
constexpr std::string_view kTooManyRangeHosts = "диапазоны дают больше миллиона имён";

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Expands the ranges of a host name ("web[01:03]", "db-[a:c]", several in
// one name), as Ansible does: the first range outermost, numbers keeping
// the width of a zero-padded start, letters a-z then A-Z; at most limit
// names in out.
utils::Error expandRanges(std::string_view text, std::string prefix, std::vector<std::string>& out,
                          size_t limit) {
  const size_t open = text.find('[');
  if (open == std::string_view::npos) {
    if (out.size() >= limit) return utils::Error(std::string(kTooManyRangeHosts));
    out.push_back(prefix.append(text));
    return {};
  }
  const size_t close = text.find(']', open);
  if (close == std::string_view::npos) return utils::Error("в имени не закрыта скобка диапазона \"[\"");
  const std::string_view inner = text.substr(open + 1, close - open - 1);
  std::vector<std::string_view> parts;
  for (size_t from = 0;;) {
    const size_t c = inner.find(':', from);
    parts.push_back(inner.substr(from, c == std::string_view::npos ? std::string_view::npos : c - from));
    if (c == std::string_view::npos) break;
    from = c + 1;
  }
  if (parts.size() != 2 && parts.size() != 3)
    return utils::Error("диапазон пишется как [начало:конец] или [начало:конец:шаг]");
  const std::string_view begin = trimSpaces(parts[0]), end = trimSpaces(parts[1]);
  if (end.empty()) return utils::Error("у диапазона нет конца");
  long long step = 1;
  if (parts.size() == 3 && !trimSpaces(parts[2]).empty() && !parseInt(parts[2], &step))
    return utils::Error("шаг диапазона не число");
  if (step == 0) return utils::Error("шаг диапазона не может быть нулём");
  std::vector<std::string> values;
  const bool letters = begin.size() == 1 && end.size() == 1 &&
                       kLetters.find(begin[0]) != std::string_view::npos &&
                       kLetters.find(end[0]) != std::string_view::npos;
  if (letters) {
    const long long b = static_cast<long long>(kLetters.find(begin[0]));
    const long long e = static_cast<long long>(kLetters.find(end[0]));
    for (long long i = b; step > 0 ? i <= e : i >= e; i += step) values.emplace_back(1, kLetters[i]);
  } else {
    long long b = 0, e = 0;
    if (!begin.empty() && !parseInt(begin, &b)) return utils::Error("начало диапазона не число и не буква");
    if (!parseInt(end, &e)) return utils::Error("конец диапазона не число и не буква");
    size_t width = 0;
    if (begin.size() > 1 && begin[0] == '0') {
      if (begin.size() != end.size())
        return utils::Error("у диапазона с нулями впереди начало и конец должны быть одной длины");
      width = begin.size();
    }
    if ((e - b) / step > static_cast<long long>(limit)) return utils::Error(std::string(kTooManyRangeHosts));
    for (long long i = b; step > 0 ? i <= e : i >= e; i += step) {
      std::string v = std::to_string(i);
      if (v.size() < width) v.insert(0, width - v.size(), '0');
      values.push_back(std::move(v));
    }
  }
  prefix.append(text.substr(0, open));
  for (const std::string& v : values) {
    if (auto err = expandRanges(text.substr(close + 1), prefix + v, out, limit)) return err;
  }
  return {};
}

// The hosts a key of a host table names, into names (cleared first): the
// text with a port taken off (into port) and its ranges expanded, into at
// most limit names.
utils::Error hostNames(std::string_view text, std::string_view* port, std::vector<std::string>& names,
                       size_t limit = kMaxRangeHosts) {
  const HostPattern pattern = splitPort(text);
  *port = pattern.port;
  names.clear();
  if (pattern.name.find('[') != std::string_view::npos) return expandRanges(pattern.name, {}, names, limit);
  names.emplace_back(pattern.name);
  return {};
}

class Builder {
 public:
  Builder(std::shared_ptr<const yaml::Document> document, bool emptyDocument, size_t hostsHint,
          InventorySites* sites, bool settle = true)
      : hostAt_(inv_.hosts, inv_.hostSlots), emptyDocument_(emptyDocument), settle_(settle), sites_(sites) {
    inv_.document = std::move(document);
    inv_.hosts.reserve(hostsHint);
    made_ = std::make_shared<yaml::Document>();
    inv_.made = made_;
    addGroup(std::string(kAllGroup));
    addGroup(std::string(kUngroupedGroup));
    inv_.groups[kAll].children.push_back(kUngrouped);
    inv_.groups[kUngrouped].parents.push_back(kAll);
  }

  // Takes an inventory another reader has built (groups, hosts, their
  // memberships and variables, in the order it read them) to settle it as
  // this one settles its own.
  explicit Builder(AnsibleInventory inventory)
      : inv_(std::move(inventory)),
        hostAt_(inv_.hosts, inv_.hostSlots),
        emptyDocument_(false),
        sites_(nullptr) {
    inv_.hostSlots.clear();
    for (uint32_t h = 0; h < inv_.hosts.size(); ++h) hostAt_.Add(h);
    for (uint32_t g = 0; g < inv_.groups.size(); ++g) groupAt_.emplace(inv_.groups[g].name, g);
  }

  utils::Result<AnsibleInventory> Settle() {
    if (auto err = priorities()) return err;
    if (auto err = reconcile()) return err;
    return std::move(inv_);
  }

  utils::Result<AnsibleInventory> Build() {
    const yaml::Node* root = inv_.document->root;
    // A file without a document is an empty inventory to Ansible (its INI
    // reader takes it); "---" alone is an empty document, which it refuses.
    // What Ansible's YAML reader refuses, before any group is read.
    if (auto err = secondDocument()) return err;
    if (root == nullptr || (emptyDocument_ && isNull(*root))) {
      if (!settle_) return std::move(inv_);
      if (auto err = reconcile()) return err;
      return std::move(inv_);
    }
    if (auto err = CheckAnsibleValues(*root)) return err;
    if (isNull(*root)) return utils::Error(std::string(kRefused) + "в файле нет ни одной группы");
    if (!root->Target()->IsMapping())
      return refuse(*root, "вместо групп (отображения) в начале файла " + kindOf(*root));
    const std::vector<AnsibleSitePair> groups = AnsibleSitePairs(*root);
    for (const AnsibleSitePair& pair : groups) {
      if (pair.shadowed) {
        shadowedGroup(pair, within({}, pair));
        continue;
      }
      // Ansible's YAML inventory leaves a file with this key to the source
      // it configures, and reads no group of it.
      if (isText(*pair.key) && AnsibleName(*pair.key) == "plugin")
        return refuse(*pair.key,
                      "ключ plugin в начале файла делает его настройкой другого источника инвентаря, "
                      "а не инвентарём");
      auto group = groupName(*pair.key);
      if (!group) return group.error();
      uint32_t at = 0;
      if (auto err = readGroup(*group, pair, within({}, pair), true, &at)) return err;
    }
    if (auto err = priorities()) return err;
    if (!settle_) return std::move(inv_);
    if (auto err = reconcile()) return err;
    return std::move(inv_);
  }

 private:
  // Ansible makes an integer of each group's ansible_group_priority as it
  // reads the file, and refuses the file where it cannot.
  utils::Error priorities() {
    for (AnsibleGroup& g : inv_.groups) {
      for (const AnsibleVar& v : g.vars) {
        if (v.name != "ansible_group_priority") continue;
        std::optional<std::string> p = AnsibleGroupPriority(*v.value);
        if (!p)
          return utils::Error("yaml: line " + std::to_string(v.value->Target()->line) +
                              ": Ansible не прочтёт ansible_group_priority группы " + utils::Quote(g.name) +
                              ": это не целое число");
        g.priority = std::move(*p);
      }
    }
    return {};
  }
  // Ansible reads one document; a second one, even an empty one, fails its
  // read. What follows the first document's end stays as text in the
  // document read.
  utils::Error secondDocument() const {
    const std::string& rest = inv_.document->trailing;
    if (rest.find_first_not_of(" \t\r\n") == std::string::npos) return {};
    // A line of rest that starts with a letter, a digit or a bracket is a
    // node of the second document or an error in it, refused alike: an
    // INI file tried as YAML ends its first document at its first line,
    // and parsing the rest, all of the file, would only say so again.
    if (startsWithNode(rest))
      return utils::Error(std::string(kRefused) + "в файле больше одного документа YAML");
    auto next = yaml::Parse(rest);
    if (next && (*next)->root == nullptr) return {};
    return utils::Error(std::string(kRefused) + "в файле больше одного документа YAML");
  }

  // Whether the first line of text that is neither blank nor a comment
  // starts, after its indentation, with a byte that can only begin a node.
  static bool startsWithNode(std::string_view text) {
    while (!text.empty()) {
      const size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      const size_t at = line.find_first_not_of(" \t\r");
      if (at != std::string_view::npos && line[at] != '#') {
        const char c = line[at];
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '[' ||
               c == '{';
      }
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
    return false;
  }

  static std::string kindOf(const yaml::Node& node) {
    const yaml::Node& n = *node.Target();
    if (n.IsSequence()) return "список";
    if (n.IsMapping()) return "отображение";
    return "значение " + utils::Quote(n.Text());
  }

  // Whether Ansible reads the scalar as plain text: names of other types
  // (1, yes, null) are refused, as Ansible refuses them, and so are names
  // tagged !vault or !unsafe, which ansible-inventory would print as objects.
  static bool isText(const yaml::Node& node) {
    const std::string_view tag = node.Target()->Tag();
    return IsAnsibleText(node) && tag != "!vault" && tag != "!unsafe";
  }

  utils::Result<std::string> groupName(const yaml::Node& key) {
    if (isNull(key)) return refuse(key, "у группы нет имени");
    if (!isText(key))
      return refuse(key, "имя группы " + utils::Quote(key.Target()->Text()) +
                             " не текст; такое имя нужно взять в кавычки");
    std::string name = AnsibleName(key);
    if (name.empty()) return refuse(key, "у группы пустое имя");
    return name;
  }

  uint32_t addGroup(const std::string& name) {
    auto [it, added] = groupAt_.try_emplace(name, static_cast<uint32_t>(inv_.groups.size()));
    if (added) {
      inv_.groups.emplace_back();
      inv_.groups.back().name = name;
    }
    return it->second;
  }

  utils::Error addChild(uint32_t parent, uint32_t child, const yaml::Node& at) {
    if (auto err = AddAnsibleChild(inv_, parent, child)) return refuse(at, err.message());
    return {};
  }

  void join(uint32_t host, uint32_t group) { JoinAnsibleGroup(inv_, host, group); }

  // How a site below reach is reached through pair.
  static SiteReach within(SiteReach reach, const AnsibleSitePair& pair) {
    if (pair.owner == nullptr) return reach;
    reach.viaAlias = reach.viaAlias || pair.value->IsAlias();
    reach.viaMerge = reach.viaMerge || pair.merged;
    reach.shadowed = reach.shadowed || pair.shadowed;
    return reach;
  }

  // Records the place where a group is named, where sites are kept; the
  // index of the record, or -1.
  int occurrence(const AnsibleSitePair& at, SiteReach reach) {
    if (sites_ == nullptr || at.owner == nullptr) return -1;
    sites_->occurrences.push_back({at.key->Text(), at.owner, at.index, reach});
    return static_cast<int>(sites_->occurrences.size() - 1);
  }

  // Records a host entry of the table that pair hosts of group holds.
  void definition(std::string_view group, const AnsibleSitePair& hosts, const AnsibleSitePair& entry,
                  SiteReach reach) {
    if (sites_ == nullptr || hosts.owner == nullptr || entry.owner == nullptr) return;
    // Where the entry stands, and not where its value points, is the site.
    reach.viaMerge = reach.viaMerge || entry.merged;
    reach.shadowed = reach.shadowed || entry.shadowed;
    sites_->defs.push_back({entry.key->Text(), group, hosts.owner, hosts.index, entry.index, reach});
  }

  // A group Ansible drops, as an equal key later overrides it, reads
  // nothing into the model; its sites are recorded all the same, for an
  // edit that takes a host out must take it out of there too.
  void shadowedGroup(const AnsibleSitePair& at, SiteReach reach) {
    if (sites_ == nullptr || !isText(*at.key)) return;
    occurrence(at, reach);
    const yaml::Node& v = *at.value->Target();
    if (!v.IsMapping()) return;
    for (const AnsibleSitePair& section : AnsibleSitePairs(v)) {
      const yaml::Node& s = *section.value->Target();
      if (!s.IsMapping()) continue;
      const std::string name = AnsibleName(*section.key);
      const SiteReach below = within(reach, section);
      for (const AnsibleSitePair& entry : AnsibleSitePairs(s)) {
        if (name == "hosts" && isText(*entry.key)) definition(at.key->Text(), section, entry, below);
        if (name == "children") shadowedGroup(entry, within(below, entry));
      }
    }
  }

  // Reads a group's value, named at the site at (reached as reach, at the
  // top of the file where top). A value that is neither a mapping nor
  // empty is passed over with a warning and makes no group (at stays
  // unset, false).
  utils::Error readGroup(const std::string& name, const AnsibleSitePair& site, SiteReach reach, bool top,
                         uint32_t* at, bool* made = nullptr) {
    const yaml::Node& key = *site.key;
    const int seen = occurrence(site, reach);
    const yaml::Node& v = *site.value->Target();
    if (!isNull(v) && !v.IsMapping()) {
      inv_.warnings.push_back("Ansible пропускает группу " + utils::Quote(name) + " (" + lineOf(key) +
                              "): это не отображение");
      if (made) *made = false;
      return {};
    }
    if (made) *made = true;
    const uint32_t group = addGroup(name);
    *at = group;
    if (!v.IsMapping()) return {};
    for (const AnsibleSitePair& pair : AnsibleSitePairs(v)) {
      const SiteReach below = within(reach, pair);
      if (pair.shadowed) {
        // A section Ansible drops: its sites still count for the edits.
        if (sites_ != nullptr && pair.value->Target()->IsMapping()) {
          const std::string section = AnsibleName(*pair.key);
          for (const AnsibleSitePair& entry : AnsibleSitePairs(*pair.value)) {
            if (section == "hosts" && isText(*entry.key)) definition(key.Text(), pair, entry, below);
            if (section == "children") shadowedGroup(entry, within(below, entry));
          }
        }
        continue;
      }
      const std::string section = AnsibleName(*pair.key);
      const yaml::Node& s = *pair.value->Target();
      if (section != "vars" && section != "children" && section != "hosts") {
        inv_.warnings.push_back("Ansible пропускает ключ " + utils::Quote(section) + " группы " +
                                utils::Quote(name) + " (" + lineOf(*pair.key) +
                                "): в группе бывают только vars, children и hosts");
        continue;
      }
      if (seen >= 0 && section == "hosts" && pair.merged) sites_->occurrences[seen].merges = true;
      if (seen >= 0 && section == "hosts" && !pair.merged)
        sites_->occurrences[seen].hostsPair = static_cast<int32_t>(pair.index);
      if (isNull(s)) continue;
      // A text stands for a mapping of that one key to nothing: hosts: web1
      // is the host web1. It has no site of an entry.
      std::vector<AnsibleSitePair> pairs;
      if (s.IsMapping()) {
        pairs = AnsibleSitePairs(s);
      } else if (isText(s)) {
        pairs.push_back({&s, nothing(), nullptr, 0, false, false});
      } else {
        return refuse(*pair.value, section + " группы " + utils::Quote(name) +
                                       " должны быть отображением, а это " + kindOf(s));
      }
      if (section == "vars") {
        std::vector<AnsibleVar>& vars = inv_.groups[group].vars;
        for (const AnsibleSitePair& var : pairs) {
          if (!var.shadowed) vars.push_back({AnsibleName(*var.key), var.value->Target(), var.key});
        }
      } else if (section == "children") {
        if (auto err = readChildren(group, pairs, below)) return err;
      } else {
        // The top-level ungrouped's own table is the record's: its entries
        // are named by pair, not listed as definitions.
        const bool model = sites_ != nullptr && top && !reach.viaMerge && !pair.merged &&
                           name == kUngroupedGroup && s.IsMapping() && sites_->modelTable == nullptr;
        if (model) {
          sites_->modelTable = &s;
          sites_->modelAt = sites_->defs.size();
          sites_->modelViaAlias = below.viaAlias;
          sites_->modelNames.assign(s.Pairs(), std::nullopt);
          sites_->modelShadowed.assign(s.Pairs(), false);
        }
        if (auto err = readHosts(group, pairs, key.Text(), pair, below, model)) return err;
      }
    }
    return {};
  }

  // A child is read whole before it joins its parent, as Ansible does: a
  // loop is found at the parent that closes it.
  utils::Error readChildren(uint32_t parent, const std::vector<AnsibleSitePair>& children, SiteReach reach) {
    for (const AnsibleSitePair& pair : children) {
      if (pair.shadowed) {
        shadowedGroup(pair, within(reach, pair));
        continue;
      }
      auto name = groupName(*pair.key);
      if (!name) return name.error();
      uint32_t child = 0;
      bool made = false;
      if (auto err = readGroup(*name, pair, within(reach, pair), false, &child, &made)) return err;
      if (!made) {
        auto known = groupAt_.find(*name);
        if (known == groupAt_.end())
          return refuse(*pair.key, "группа " + utils::Quote(*name) + " в children группы " +
                                       utils::Quote(inv_.groups[parent].name) + " нигде не задана");
        child = known->second;
      }
      if (auto err = addChild(parent, child, *pair.key)) return err;
    }
    return {};
  }

  // Reads the entries of the host table that the pair table of the group
  // called groupName holds; model where it is the record's own table.
  utils::Error readHosts(uint32_t group, const std::vector<AnsibleSitePair>& hosts,
                         std::string_view groupName, const AnsibleSitePair& table, SiteReach reach,
                         bool model) {
    std::vector<std::string> names;
    for (const AnsibleSitePair& pair : hosts) {
      if (model && pair.owner == sites_->modelTable) {
        sites_->modelNames[pair.index] = pair.key->Text();
        sites_->modelShadowed[pair.index] = pair.shadowed;
      } else if (!model && isText(*pair.key)) {
        definition(groupName, table, pair, reach);
      }
      if (pair.shadowed) continue;
      const yaml::Node& key = *pair.key->Target();
      if (isNull(key)) return refuse(key, "у хоста нет имени");
      if (!isText(key))
        return refuse(key,
                      "имя хоста " + utils::Quote(key.Text()) + " не текст; такое имя нужно взять в кавычки");
      const yaml::Node& value = *pair.value->Target();
      if (!value.IsMapping() && !isEmpty(value))
        return refuse(*pair.value, "переменные хоста " + utils::Quote(key.Text()) +
                                       " должны быть отображением, а это " + kindOf(value));
      std::string text = AnsibleName(key);
      if (text.empty()) return refuse(key, "у хоста пустое имя");
      std::string_view port;
      if (auto err = hostNames(text, &port, names, kMaxRangeHosts - rangeNames_))
        return refuse(key, "имя хоста " + utils::Quote(text) + ": " + err.message());
      if (names.size() > 1) rangeNames_ += names.size();
      for (std::string& name : names) {
        // Ansible sets a variable of a name on the group of that name where
        // there is one already: the host's variables become the group's,
        // which every member gets.
        auto named = groupAt_.find(name);
        std::vector<AnsibleVar>* groupVars =
            named != groupAt_.end() ? &inv_.groups[named->second].vars : nullptr;
        uint32_t host = hostAt_.Find(name);
        if (host == kMissing) {
          host = static_cast<uint32_t>(inv_.hosts.size());
          inv_.hosts.emplace_back();
          inv_.hosts.back().name = std::move(name);
          hostAt_.Add(host);
          // A port in the name counts only where the host first appears;
          // it goes to the host whatever its name.
          if (!port.empty()) inv_.hosts[host].definitions.push_back(portMapping(port));
        }
        join(host, group);
        if (value.IsMapping()) define(host, groupVars, &value);
      }
    }
    return {};
  }

  // A definition of a host's variables: the host's own, or those of the
  // group of its name where one stands.
  void define(uint32_t host, std::vector<AnsibleVar>* groupVars, const yaml::Node* mapping) {
    if (groupVars == nullptr) {
      inv_.hosts[host].definitions.push_back(mapping);
      return;
    }
    for (const AnsiblePair& pair : AnsiblePairs(*mapping))
      groupVars->push_back({AnsibleName(*pair.key), pair.value, pair.key});
  }

  // Whether Ansible takes value for a host without variables: whatever
  // Python counts as false (nothing, "", 0, false, an empty list).
  bool isEmpty(const yaml::Node& value) {
    if (isNull(value)) return true;
    if (value.IsSequence()) return value.Children().empty();
    if (!value.IsScalar()) return false;
    json_.clear();
    AppendAnsibleJson(json_, value, 0);
    return json_ == "\"\"" || json_ == "0" || json_ == "0.0" || json_ == "-0.0" || json_ == "false";
  }

  // The value of a key given without one.
  yaml::Node* nothing() {
    if (nothing_ == nullptr) nothing_ = made_->NewScalar("", yaml::Style::Plain);
    return nothing_;
  }

  // {ansible_port: digits}, the port read as the number it is.
  const yaml::Node* portMapping(std::string_view digits) { return AnsiblePortMapping(*made_, digits); }

  // What Ansible settles once the file is read: groups without a parent go
  // under all (after all's own children), hosts in no group but all go to
  // ungrouped, and a host that is in another group leaves ungrouped (also
  // when ungrouped itself stands under a group). Then the depths.
  utils::Error reconcile() {
    for (uint32_t g = kUngrouped + 1; g < inv_.groups.size(); ++g) {
      if (inv_.groups[g].parents.empty()) {
        inv_.groups[kAll].children.push_back(g);
        inv_.groups[g].parents.push_back(kAll);
      }
    }
    AnsibleGroup& ungrouped = inv_.groups[kUngrouped];
    const bool ungroupedUnderGroup =
        std::any_of(ungrouped.parents.begin(), ungrouped.parents.end(), [](uint32_t p) { return p != kAll; });
    bool left = false;
    for (uint32_t h = 0; h < inv_.hosts.size(); ++h) {
      auto& groups = inv_.hosts[h].groups;
      const bool inUngrouped = std::find(groups.begin(), groups.end(), kUngrouped) != groups.end();
      const bool inOther =
          std::any_of(groups.begin(), groups.end(), [](uint32_t g) { return g > kUngrouped; });
      if (inUngrouped && (inOther || ungroupedUnderGroup)) {
        groups.erase(std::find(groups.begin(), groups.end(), kUngrouped));
        left = true;
      } else if (!inUngrouped && !inOther) {
        // Ansible puts the name under ungrouped, and a group of that name
        // is found first: the group becomes ungrouped's child instead.
        if (auto named = groupAt_.find(inv_.hosts[h].name); named != groupAt_.end()) {
          std::vector<uint32_t>& children = ungrouped.children;
          if (named->second != kUngrouped && named->second != kAll &&
              std::find(children.begin(), children.end(), named->second) == children.end()) {
            children.push_back(named->second);
            inv_.groups[named->second].parents.push_back(kUngrouped);
          }
          continue;
        }
        groups.push_back(kUngrouped);
        ungrouped.hosts.push_back(h);
      }
    }
    if (left) {
      std::erase_if(ungrouped.hosts, [&](uint32_t h) {
        const auto& groups = inv_.hosts[h].groups;
        return std::find(groups.begin(), groups.end(), kUngrouped) == groups.end();
      });
    }
    setDepths();
    return {};
  }

  // all is 0, a group one more than its deepest parent: the longest way
  // down from all, taken in an order where parents come first.
  void setDepths() {
    std::vector<uint32_t> waiting(inv_.groups.size());
    for (uint32_t g = 0; g < inv_.groups.size(); ++g)
      waiting[g] = static_cast<uint32_t>(inv_.groups[g].parents.size());
    std::vector<uint32_t> ready{kAll};
    while (!ready.empty()) {
      const uint32_t g = ready.back();
      ready.pop_back();
      for (uint32_t c : inv_.groups[g].children) {
        inv_.groups[c].depth = std::max(inv_.groups[c].depth, inv_.groups[g].depth + 1);
        if (--waiting[c] == 0) ready.push_back(c);
      }
    }
  }

  AnsibleInventory inv_;
  HostIndex hostAt_;
  bool emptyDocument_;
  bool settle_ = true;
  InventorySites* sites_ = nullptr;
  // Names made by ranges so far, against kMaxRangeHosts.
  size_t rangeNames_ = 0;
  std::unordered_map<std::string, uint32_t> groupAt_;
  std::shared_ptr<yaml::Document> made_;
  std::string json_;
  yaml::Node* nothing_ = nullptr;
};

void graphLine(std::string& out, int level, std::string_view text) {
  if (level > 0) {
    out += "  ";
    for (int i = 1; i < level; ++i) out += "|  ";
    out += "|--";
  }
  out += text;
  out += '\n';
}

void graphGroup(std::string& out, const AnsibleInventory& inv, uint32_t group, int level) {
  const AnsibleGroup& g = inv.groups[group];
  graphLine(out, level, "@" + g.name + ":");
  for (uint32_t c : g.children) graphGroup(out, inv, c, level + 1);
  if (group == kAll) return;
  for (uint32_t h : g.hosts) graphLine(out, level + 1, inv.hosts[h].name);
}

}  // namespace

std::vector<AnsibleVar> HostVars(const AnsibleHost& host) {
  std::vector<AnsibleVar> vars;
  for (const yaml::Node* definition : host.definitions) {
    for (const AnsiblePair& pair : AnsiblePairs(*definition))
      vars.push_back({AnsibleName(*pair.key), pair.value, pair.key});
  }
  return vars;
}

void JoinAnsibleGroup(AnsibleInventory& inventory, uint32_t host, uint32_t group) {
  auto& groups = inventory.hosts[host].groups;
  if (std::find(groups.begin(), groups.end(), group) != groups.end()) return;
  if (groups.empty() && inventory.hosts[host].first == UINT32_MAX) inventory.hosts[host].first = group;
  groups.push_back(group);
  inventory.groups[group].hosts.push_back(host);
}

const yaml::Node* AnsiblePortMapping(yaml::Document& made, std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  yaml::Node* mapping = made.NewNode(yaml::Kind::Mapping);
  made.SetChildren(mapping, {made.NewScalar("ansible_port", yaml::Style::Plain),
                             made.NewScalar(digits, yaml::Style::Plain)});
  return mapping;
}

utils::Error AddAnsibleChild(AnsibleInventory& inventory, uint32_t parent, uint32_t child) {
  AnsibleGroup& p = inventory.groups[parent];
  if (parent == child)
    return utils::Error("группа " + utils::Quote(p.name) + " не может быть своей же подгруппой");
  if (std::find(p.children.begin(), p.children.end(), child) != p.children.end()) return {};
  // Whether group stands above of, through the parents read so far.
  auto isAncestor = [&](uint32_t group, uint32_t of) {
    std::vector<uint32_t> todo{of};
    std::vector<bool> seen(inventory.groups.size());
    while (!todo.empty()) {
      const uint32_t g = todo.back();
      todo.pop_back();
      for (uint32_t up : inventory.groups[g].parents) {
        if (up == group) return true;
        if (!seen[up]) {
          seen[up] = true;
          todo.push_back(up);
        }
      }
    }
    return false;
  };
  // all stands above every group, even before it is made their parent.
  if (child == kAll || isAncestor(child, parent))
    return utils::Error("группа " + utils::Quote(inventory.groups[child].name) + " в children группы " +
                        utils::Quote(p.name) + " замыкает круг: " + utils::Quote(p.name) +
                        " уже входит в неё");
  p.children.push_back(child);
  inventory.groups[child].parents.push_back(parent);
  return {};
}

utils::Result<AnsibleInventory> BuildAnsibleInventory(std::shared_ptr<const yaml::Document> document,
                                                      bool emptyDocument, size_t hostsHint,
                                                      InventorySites* sites) {
  auto built = Builder(std::move(document), emptyDocument, hostsHint, sites).Build();
  // The sites of a file Ansible refuses are no sites of an inventory.
  if (!built && sites != nullptr) *sites = InventorySites();
  return built;
}

utils::Result<AnsibleInventory> ReadAnsibleSource(std::shared_ptr<const yaml::Document> document,
                                                  bool emptyDocument, InventorySites* sites) {
  auto read = Builder(std::move(document), emptyDocument, 0, sites, false).Build();
  if (!read && sites != nullptr) *sites = InventorySites();
  return read;
}

utils::Result<AnsibleInventory> ReadAnsibleInventory(const std::string& dir) {
  auto doc = yaml::ParseFile(utils::JoinPath(dir, "hosts.yml"));
  if (!doc) return doc.error();
  return BuildAnsibleInventory(std::move(*doc));
}

utils::Result<AnsibleInventory> SettleAnsibleInventory(AnsibleInventory inventory) {
  return Builder(std::move(inventory)).Settle();
}

size_t AnsibleRangeNamesBound() { return kMaxRangeHosts; }

utils::Error AnsibleHostPattern(std::string_view key, std::string* port, std::vector<std::string>& names,
                                size_t limit) {
  std::string_view digits;
  utils::Error err = hostNames(key, &digits, names, limit);
  port->assign(digits);
  return err;
}

std::vector<std::string> AnsibleHostNamesOf(std::string_view key) {
  std::string_view port;
  std::vector<std::string> names;
  if (hostNames(key, &port, names)) names.clear();
  return names;
}

uint32_t FindAnsibleHost(const AnsibleInventory& inventory, std::string_view name) {
  return findHost(inventory.hostSlots, inventory.hosts, name);
}

int FindAnsibleGroup(const AnsibleInventory& inventory, std::string_view name) {
  for (size_t g = 0; g < inventory.groups.size(); ++g) {
    if (inventory.groups[g].name == name) return static_cast<int>(g);
  }
  return -1;
}

std::vector<uint32_t> AnsibleGroupHosts(const AnsibleInventory& inventory, uint32_t group) {
  std::vector<uint32_t> out;
  if (group == kAll) {
    for (uint32_t h = 0; h < inventory.hosts.size(); ++h) {
      if (AnsibleHostStands(inventory.hosts[h])) out.push_back(h);
    }
    return out;
  }
  std::vector<bool> seenHost(inventory.hosts.size()), seenGroup(inventory.groups.size());
  // The group's own hosts, then each child's, depth first.
  std::vector<uint32_t> todo{group};
  while (!todo.empty()) {
    const uint32_t g = todo.back();
    todo.pop_back();
    if (seenGroup[g]) continue;
    seenGroup[g] = true;
    for (uint32_t h : inventory.groups[g].hosts) {
      if (!seenHost[h]) {
        seenHost[h] = true;
        out.push_back(h);
      }
    }
    const std::vector<uint32_t>& children = inventory.groups[g].children;
    for (auto c = children.rbegin(); c != children.rend(); ++c) todo.push_back(*c);
  }
  return out;
}

std::string AnsibleGraph(const AnsibleInventory& inventory, uint32_t group) {
  std::string out;
  graphGroup(out, inventory, group, 0);
  return out;
}

}  // namespace types

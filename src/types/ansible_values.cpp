#include "types/ansible_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>

#include "utils/json_text.h"
#include "yaml/resolve.h"
#include "yaml/resolve11.h"

namespace types {
namespace {

using yaml::Node;
using yaml::Type;

constexpr std::string_view kVaultTag = "!vault";
constexpr std::string_view kUnsafeTag = "!unsafe";

bool plainText(const Node& key);

// A key that is text by its first byte alone (see plainText) is no merge
// key: the resolution is skipped for the keys of nearly every mapping.
bool isMergeKey(const Node& key) { return !plainText(key) && yaml::Resolve11(key) == Type::Merge; }

// A mapping key as Ansible's dictionary holds it.
struct Key {
  enum Kind : uint8_t { Text, Number, Null, Other };
  Kind kind = Text;
  std::string_view text;  // the text of a Text key
  double number = 0;      // the value of a Number key, for ordering
  std::string same;       // of a Number key: one spelling for equal values (1, 1.0, true)
  std::string json;       // of a non-Text key: its spelling as a JSON key
};

std::string jsonFloat(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  return yaml::FloatRepr(v);
}

// The integral value of v as decimal digits, for v that has one.
std::string integralText(double v) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return std::string(buf) == "-0" ? "0" : buf;
}

Key readKey(const Node& node) {
  const Node& n = *node.Target();
  Key k;
  if (!n.IsScalar()) {
    k.kind = Key::Other;
    return k;
  }
  if (n.Tag() == kUnsafeTag || n.Tag() == kVaultTag) {
    k.text = n.Text();
    return k;
  }
  switch (yaml::Resolve11(n)) {
    case Type::Null:
      k.kind = Key::Null;
      k.json = "null";
      return k;
    case Type::Bool: {
      bool b = yaml::ConstructBool11(n.Text()).value_or(false);
      k.kind = Key::Number;
      k.number = b ? 1 : 0;
      k.same = b ? "1" : "0";
      k.json = b ? "true" : "false";
      return k;
    }
    case Type::Int: {
      std::optional<std::string> digits = yaml::ConstructInt11(n.Text());
      if (!digits) break;
      k.kind = Key::Number;
      k.number = std::strtod(digits->c_str(), nullptr);
      k.same = *digits;
      k.json = *digits;
      return k;
    }
    case Type::Float: {
      std::optional<double> d = yaml::ConstructFloat11(n.Text());
      if (!d) break;
      k.kind = Key::Number;
      k.number = *d;
      k.same = std::isfinite(*d) && std::floor(*d) == *d ? integralText(*d) : yaml::FloatRepr(*d);
      k.json = jsonFloat(*d);
      return k;
    }
    case Type::Str:
      k.text = n.Text();
      return k;
    default:
      break;
  }
  k.kind = Key::Other;
  k.json = n.Text();
  return k;
}

bool isIntegerText(std::string_view t) {
  if (!t.empty() && t[0] == '-') t.remove_prefix(1);
  return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

// Python's order of two number keys: integers (integral floats among them,
// whose digits are exact) by their digits, others by value.
bool numberLess(const Key& a, const Key& b) {
  if (isIntegerText(a.same) && isIntegerText(b.same)) return DecimalLess(a.same, b.same);
  return a.number < b.number;
}

// Calls fn(mapping, i, merged) for each pair of m as Ansible's dictionary
// meets them: the merged mappings' pairs first (those of a list of
// mappings from its last to its first), then m's own; merge keys are no
// pairs of their own.
template <typename Fn>
void forRawPairs(const Node& m, bool merged, Fn&& fn) {
  const size_t pairs = m.Pairs();
  bool merges = false;
  for (size_t i = 0; i < pairs; ++i) {
    if (!isMergeKey(*m.Key(i)->Target())) continue;
    merges = true;
    const Node& v = *m.Value(i)->Target();
    if (v.IsMapping()) {
      forRawPairs(v, true, fn);
    } else if (v.IsSequence()) {
      auto items = v.Children();
      for (size_t j = items.size(); j-- > 0;) {
        if (items[j]->Target()->IsMapping()) forRawPairs(*items[j]->Target(), true, fn);
      }
    }
  }
  for (size_t i = 0; i < pairs; ++i) {
    if (merges && isMergeKey(*m.Key(i)->Target())) continue;
    fn(m, i, merged);
  }
}

void rawPairs(const Node& m, std::vector<AnsiblePair>& out) {
  forRawPairs(m, false, [&](const Node& at, size_t i, bool) {
    out.push_back({at.Key(i)->Target(), at.Value(i)->Target()});
  });
}

// Equal keys by the dictionary's rule: texts by their bytes, numbers by
// their value, null by itself.
struct KeyId {
  Key::Kind kind;
  std::string_view text;
  bool operator==(const KeyId&) const = default;
};
struct KeyIdHash {
  size_t operator()(const KeyId& id) const { return std::hash<std::string_view>()(id.text) * 31 + id.kind; }
};

bool plainText(const Node& key) {
  // The cheap common case: a quoted key, or a plain one starting with a
  // letter no special YAML 1.1 word begins with.
  if (!key.IsScalar() || !key.Tag().empty()) return false;
  if (key.style != yaml::Style::Plain) return key.style != yaml::Style::Auto;
  std::string_view t = key.Text();
  if (t.empty()) return false;
  char c = t[0];
  if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == '~' || c == '<' || c == '=')
    return false;
  for (char w : std::string_view("nNyYtTfFoO")) {
    if (c == w) return false;
  }
  return true;
}

// For each key, the index of the first key equal to it by the dictionary's
// rule; empty when no key repeats. A null entry is no key: equal to none.
std::vector<size_t> firstEqualKeys(std::span<const Node* const> keys) {
  const size_t n = keys.size();
  if (n < 2) return {};
  // Large tables are mostly plain text keys in order: keys that rise
  // strictly cannot repeat.
  bool rising = true;
  for (size_t i = 0; i < n && rising; ++i)
    rising = keys[i] != nullptr && plainText(*keys[i]) && (i == 0 || keys[i - 1]->Text() < keys[i]->Text());
  if (rising) return {};
  // Most mappings are a few plain text keys: no allocation for those but
  // the ids of a large one.
  std::deque<Key> read;  // the keys that are not plain text, read
  constexpr size_t kSmall = 16;
  KeyId small[kSmall];
  std::vector<KeyId> large;
  if (n > kSmall) large.resize(n);
  KeyId* ids = n > kSmall ? large.data() : small;
  for (size_t i = 0; i < n; ++i) {
    const Node* key = keys[i];
    if (key == nullptr) {
      // No key: told apart by its position.
      ids[i] = {Key::Other, std::string_view(reinterpret_cast<const char*>(&keys[i]), sizeof(void*))};
      continue;
    }
    if (plainText(*key)) {
      ids[i] = {Key::Text, key->Text()};
      continue;
    }
    const Key& k = read.emplace_back(readKey(*key));
    if (k.kind == Key::Text) {
      ids[i] = {Key::Text, k.text};
    } else if (k.kind == Key::Number) {
      ids[i] = {Key::Number, k.same};
    } else if (k.kind == Key::Null) {
      ids[i] = {Key::Null, {}};
    } else {
      // Keys Ansible cannot take at all (CheckAnsibleValues says so): each
      // its own, told apart by its position.
      ids[i] = {Key::Other, std::string_view(reinterpret_cast<const char*>(&keys[i]), sizeof(void*))};
    }
  }
  std::vector<size_t> first;
  if (n <= kSmall) {
    for (size_t i = 1; i < n; ++i) {
      for (size_t j = 0; j < i; ++j) {
        if (!(ids[j] == ids[i])) continue;
        if (first.empty()) {
          first.resize(n);
          for (size_t k = 0; k < n; ++k) first[k] = k;
        }
        first[i] = first[j];
        break;
      }
    }
    return first;
  }
  std::unordered_map<KeyId, size_t, KeyIdHash> seen;
  seen.reserve(n);
  first.resize(n);
  bool repeated = false;
  for (size_t i = 0; i < n; ++i) {
    auto [it, added] = seen.emplace(ids[i], i);
    first[i] = it->second;
    repeated |= !added;
  }
  if (!repeated) first.clear();
  return first;
}

void dedupe(std::vector<AnsiblePair>& pairs) {
  const size_t n = pairs.size();
  if (n < 2) return;
  constexpr size_t kSmall = 16;
  const Node* small[kSmall];
  std::vector<const Node*> large;
  if (n > kSmall) large.resize(n);
  const Node** keys = n > kSmall ? large.data() : small;
  for (size_t i = 0; i < n; ++i) keys[i] = pairs[i].key;
  const std::vector<size_t> first = firstEqualKeys(std::span<const Node* const>(keys, n));
  if (first.empty()) return;
  std::vector<AnsiblePair> out;
  std::vector<size_t> position(n);
  for (size_t i = 0; i < n; ++i) {
    if (first[i] == i) {
      position[i] = out.size();
      out.push_back(pairs[i]);
    } else {
      out[position[first[i]]].value = pairs[i].value;
    }
  }
  pairs = std::move(out);
}

void appendSpaces(std::string& out, int indent) { out.append(static_cast<size_t>(indent) * 4, ' '); }

void appendScalar(std::string& out, const Node& n, Type type) {
  switch (type) {
    case Type::Null:
      out += "null";
      return;
    case Type::Bool:
      out += yaml::ConstructBool11(n.Text()).value_or(false) ? "true" : "false";
      return;
    case Type::Int:
      if (auto digits = yaml::ConstructInt11(n.Text())) {
        out += *digits;
        return;
      }
      break;
    case Type::Float:
      if (auto d = yaml::ConstructFloat11(n.Text())) {
        out += jsonFloat(*d);
        return;
      }
      break;
    case Type::Timestamp:
      if (auto iso = yaml::ConstructTimestamp11(n.Text())) {
        utils::AppendJsonString(out, *iso);
        return;
      }
      break;
    default:
      break;
  }
  utils::AppendJsonString(out, n.Text());
}

void appendWrapped(std::string& out, std::string_view name, std::string_view text, int indent) {
  out += '{';
  AppendJsonIndent(out, indent + 1);
  utils::AppendJsonString(out, name);
  out += ": ";
  utils::AppendJsonString(out, text);
  AppendJsonIndent(out, indent);
  out += '}';
}

class Renderer {
 public:
  Renderer(std::string& out, const AnsibleJsonOptions& options) : out_(out), options_(options) {}

  void Value(const Node& node, int indent, bool unsafe) {
    const Node& n = *node.Target();
    if (unsafe && !n.IsScalar()) {
      // Ansible marks an !unsafe collection's items before it has read the
      // collections among them: those come out empty.
      out_ += n.IsMapping() ? "{}" : "[]";
      return;
    }
    std::string_view tag = n.Tag();
    if (tag == kVaultTag) return appendWrapped(out_, "__ansible_vault", n.Text(), indent);
    if (tag == kUnsafeTag) {
      if (n.IsScalar()) return appendWrapped(out_, "__ansible_unsafe", n.Text(), indent);
      unsafe = true;
    }
    if (n.IsMapping()) return mapping(n, indent, unsafe);
    if (n.IsSequence()) {
      std::string_view t = tag.substr(std::min(tag.size(), yaml::kTagPrefix.size()));
      return sequence(n, indent, unsafe, tag.starts_with(yaml::kTagPrefix) && (t == "omap" || t == "pairs"));
    }
    Type type = tag == kUnsafeTag ? Type::Str : yaml::Resolve11(n);
    if (unsafe && type == Type::Str) return appendWrapped(out_, "__ansible_unsafe", n.Text(), indent);
    appendScalar(out_, n, type);
  }

 private:
  void sequence(const Node& n, int indent, bool unsafe, bool pairs) {
    auto items = n.Children();
    if (items.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) out_ += ',';
      AppendJsonIndent(out_, indent + 1);
      const Node& item = *items[i]->Target();
      if (pairs && item.IsMapping() && item.Pairs() == 1) {
        // An ordered mapping is a list of [key, value] lists.
        out_ += '[';
        AppendJsonIndent(out_, indent + 2);
        Value(*item.Key(0), indent + 2, unsafe);
        out_ += ',';
        AppendJsonIndent(out_, indent + 2);
        Value(*item.Value(0), indent + 2, unsafe);
        AppendJsonIndent(out_, indent + 1);
        out_ += ']';
      } else {
        Value(item, indent + 1, unsafe);
      }
    }
    AppendJsonIndent(out_, indent);
    out_ += ']';
  }

  void mapping(const Node& n, int indent, bool unsafe) {
    std::vector<AnsiblePair> pairs = AnsiblePairs(n);
    if (pairs.empty()) {
      out_ += "{}";
      return;
    }
    struct Entry {
      Key key;
      const Node* value;
    };
    std::vector<Entry> entries;
    entries.reserve(pairs.size());
    bool texts = false, numbers = false, nulls = false;
    for (const AnsiblePair& p : pairs) {
      Entry e{readKey(*p.key), p.value};
      texts |= e.key.kind == Key::Text;
      numbers |= e.key.kind == Key::Number;
      nulls |= e.key.kind == Key::Null;
      entries.push_back(std::move(e));
    }
    if (options_.sortKeys) {
      if ((texts && (numbers || nulls)) || (nulls && entries.size() > 1)) {
        if (options_.unsortable) *options_.unsortable = true;
      } else if (texts) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.key.text < b.key.text; });
      } else {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return numberLess(a.key, b.key); });
      }
    }
    out_ += '{';
    for (size_t i = 0; i < entries.size(); ++i) {
      if (i) out_ += ',';
      AppendJsonIndent(out_, indent + 1);
      const Key& k = entries[i].key;
      utils::AppendJsonString(out_, k.kind == Key::Text ? k.text : std::string_view(k.json));
      out_ += ": ";
      Value(*entries[i].value, indent + 1, unsafe);
    }
    AppendJsonIndent(out_, indent);
    out_ += '}';
  }

  std::string& out_;
  const AnsibleJsonOptions& options_;
};

utils::Error refuse(const Node& n, const std::string& what) {
  return utils::Error("yaml: line " + std::to_string(n.line) + ": Ansible не прочтёт " + what);
}

std::string quoted(std::string_view text) {
  std::string out;
  utils::AppendJsonString(out, text);
  return out;
}

utils::Error checkScalar(const Node& n, bool asKey) {
  std::string_view tag = n.Tag();
  if (tag == kVaultTag || tag == kUnsafeTag) return {};
  const bool plain = tag.empty() || (tag == "!" && n.style == yaml::Style::Plain);
  if (!plain && !tag.starts_with(yaml::kTagPrefix) && tag != "!") return refuse(n, "тег " + std::string(tag));
  Type type =
      plain ? (n.style == yaml::Style::Plain ? yaml::ResolvePlain11(n.Text()) : Type::Str) : yaml::Resolve(n);
  // Quoted only for a message: most scalars pass.
  auto text = [&] { return quoted(n.Text()); };
  switch (type) {
    case Type::Null:
    case Type::Str:
      return {};
    case Type::Bool:
      if (!yaml::ConstructBool11(n.Text())) return refuse(n, "логическое значение " + text());
      return {};
    case Type::Int:
      if (!yaml::ConstructInt11(n.Text())) return refuse(n, "целое число " + text());
      return {};
    case Type::Float:
      if (!yaml::ConstructFloat11(n.Text())) return refuse(n, "число " + text());
      return {};
    case Type::Timestamp:
      if (!yaml::ConstructTimestamp11(n.Text()))
        return refuse(n, "дату " + text() + ": такого дня или времени нет");
      if (asKey) return refuse(n, "дату в роли ключа: " + text());
      return {};
    case Type::Merge:
      if (!asKey) return refuse(n, "ключ слияния << в роли значения");
      return {};
    default:
      if (plain) return refuse(n, "значение " + text());
      return refuse(n, "тег " + yaml::ShortTag(n));
  }
}

utils::Error checkNode(const Node& n, bool asKey) {
  if (n.IsAlias()) return {};
  std::string_view tag = n.Tag();
  const bool yamlTag = tag.starts_with(yaml::kTagPrefix);
  const std::string_view shortTag = yamlTag ? tag.substr(yaml::kTagPrefix.size()) : tag;
  if (n.IsScalar()) return checkScalar(n, asKey);
  if (asKey) return refuse(n, "список или словарь в роли ключа");
  if (n.IsSequence()) {
    bool pairs = yamlTag && (shortTag == "omap" || shortTag == "pairs");
    if (!(tag.empty() || tag == "!" || tag == kUnsafeTag || (yamlTag && shortTag == "seq") || pairs))
      return refuse(n, "тег " + yaml::ShortTag(n) + " у списка");
    for (const Node* item : n.Children()) {
      if (pairs && !(item->Target()->IsMapping() && item->Target()->Pairs() == 1))
        return refuse(*item, "элемент упорядоченного словаря не из одного ключа со значением");
      if (auto err = checkNode(*item, false)) return err;
    }
    return {};
  }
  if (!(tag.empty() || tag == "!" || tag == kUnsafeTag || (yamlTag && shortTag == "map")))
    return refuse(n, "тег " + yaml::ShortTag(n) + " у словаря");
  for (size_t i = 0; i < n.Pairs(); ++i) {
    const Node& key = *n.Key(i);
    const Node& value = *n.Value(i);
    if (isMergeKey(*key.Target())) {
      const Node& v = *value.Target();
      bool ok = v.IsMapping();
      if (v.IsSequence()) {
        ok = true;
        for (const Node* item : v.Children()) ok = ok && item->Target()->IsMapping();
      }
      if (!ok) return refuse(key, "ключ слияния <<, значение которого не словарь и не список словарей");
    }
    if (auto err = checkNode(key, true)) return err;
    if (auto err = checkNode(value, false)) return err;
  }
  return {};
}

// The decimal digits of the integer part of a finite v, exact.
std::string truncatedDigits(double v) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", std::trunc(v));
  return std::string(buf) == "-0" ? "0" : buf;
}

// A group's priority as Ansible turns ansible_group_priority into an
// integer, of any size as Python's are, in decimal digits; nothing when it
// cannot.
std::optional<std::string> groupPriority(const yaml::Node& node) {
  const yaml::Node& n = *node.Target();
  if (!n.IsScalar() || n.Tag() == "!vault") return std::nullopt;
  yaml::Type type = n.Tag() == "!unsafe" ? yaml::Type::Str : yaml::Resolve11(n);
  switch (type) {
    case yaml::Type::Bool:
      return yaml::ConstructBool11(n.Text()).value_or(false) ? "1" : "0";
    case yaml::Type::Int:
      return yaml::ConstructInt11(n.Text());
    case yaml::Type::Float:
      if (auto d = yaml::ConstructFloat11(n.Text()); d && std::isfinite(*d)) return truncatedDigits(*d);
      return std::nullopt;
    case yaml::Type::Str: {
      // A decimal text, blanks around it allowed, "_" between digits.
      std::string_view t = n.Text();
      while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\n')) t.remove_prefix(1);
      while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\n')) t.remove_suffix(1);
      bool negative = false;
      if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
      }
      if (t.empty() || t.front() == '_' || t.back() == '_') return std::nullopt;
      std::string digits;
      for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '_' && t[i - 1] != '_') continue;
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
        if (digits.empty() && t[i] == '0') continue;  // no leading zeros
        digits += t[i];
      }
      if (digits.empty()) return "0";
      return negative ? "-" + digits : digits;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::vector<bool> AnsibleRepeatedKeys(std::span<const yaml::Node* const> keys) {
  std::vector<bool> out(keys.size());
  const std::vector<size_t> first = firstEqualKeys(keys);
  if (first.empty()) return out;
  std::vector<size_t> last(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) last[first[i]] = i;
  for (size_t i = 0; i < keys.size(); ++i) out[i] = last[first[i]] != i;
  return out;
}

std::vector<AnsibleSitePair> AnsibleSitePairs(const yaml::Node& mapping) {
  std::vector<AnsibleSitePair> raw;
  const Node& m = *mapping.Target();
  if (!m.IsMapping()) return raw;
  raw.reserve(m.Pairs());
  forRawPairs(m, false, [&](const Node& at, size_t i, bool merged) {
    raw.push_back({at.Key(i)->Target(), at.Value(i), &at, static_cast<uint32_t>(i), merged, false});
  });
  const size_t n = raw.size();
  std::vector<const Node*> keys(n);
  for (size_t i = 0; i < n; ++i) keys[i] = raw[i].key;
  const std::vector<size_t> first = firstEqualKeys(keys);
  if (first.empty()) return raw;
  // Of equal keys the last pair is the one read, at the first one's place
  // and under its key; the others are shadowed where they stand.
  std::vector<size_t> last(n);
  for (size_t i = 0; i < n; ++i) last[first[i]] = i;
  std::vector<AnsibleSitePair> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (first[i] == i) {
      AnsibleSitePair read = raw[last[i]];
      read.key = raw[i].key;
      out.push_back(read);
    }
    if (last[first[i]] != i) {
      out.push_back(raw[i]);
      out.back().shadowed = true;
    }
  }
  return out;
}

std::vector<AnsiblePair> AnsiblePairs(const yaml::Node& mapping) {
  std::vector<AnsiblePair> out;
  const Node& m = *mapping.Target();
  if (!m.IsMapping()) return out;
  out.reserve(m.Pairs());
  rawPairs(m, out);
  dedupe(out);
  return out;
}

void AnsibleRawPairs(const yaml::Node& mapping, std::vector<AnsiblePair>& out) {
  const Node& m = *mapping.Target();
  if (m.IsMapping()) rawPairs(m, out);
}

std::string AnsibleName(const yaml::Node& scalar) {
  std::string made;
  return std::string(AnsibleNameView(scalar, made));
}

std::string_view AnsibleNameView(const yaml::Node& scalar, std::string& scratch) {
  const Node& n = *scalar.Target();
  if (plainText(n)) return n.Text();
  // A port, a count: plain decimal digits without a leading zero are an
  // integer to YAML 1.1 that prints as the same digits.
  if (n.IsScalar() && n.style == yaml::Style::Plain && n.Tag().empty()) {
    const std::string_view t = n.Text();
    if (!t.empty() && t[0] != '0' && t.find_first_not_of("0123456789") == std::string_view::npos) return t;
  }
  Key k = readKey(n);
  if (k.kind == Key::Text) return k.text;
  scratch = std::move(k.json);
  return scratch;
}

bool IsAnsibleText(const yaml::Node& scalar) {
  const Node& n = *scalar.Target();
  return n.IsScalar() && (plainText(n) || readKey(n).kind == Key::Text);
}

utils::Error CheckAnsibleValues(const yaml::Node& root) { return checkNode(root, false); }

std::optional<std::string> AnsibleGroupPriority(const yaml::Node& value) { return groupPriority(value); }

bool AnsibleKeysSort(const yaml::Node& node) {
  const Node& n = *node.Target();
  if (n.IsScalar() || n.Tag() == kVaultTag) return true;
  // The items of an !unsafe collection that are collections print empty.
  const bool unsafe = n.Tag() == kUnsafeTag;
  if (n.IsSequence()) {
    for (const Node* item : n.Children()) {
      const Node& i = *item->Target();
      if (unsafe && !i.IsScalar()) continue;
      if (!AnsibleKeysSort(i)) return false;
    }
    return true;
  }
  bool texts = false, numbers = false, nulls = false;
  const std::vector<AnsiblePair> pairs = AnsiblePairs(n);
  for (const AnsiblePair& p : pairs) {
    Key::Kind kind = plainText(*p.key) ? Key::Text : readKey(*p.key).kind;
    texts |= kind == Key::Text;
    numbers |= kind == Key::Number;
    nulls |= kind == Key::Null;
    if (unsafe && !p.value->IsScalar()) continue;
    if (!AnsibleKeysSort(*p.value)) return false;
  }
  return !((texts && (numbers || nulls)) || (nulls && pairs.size() > 1));
}

AnsibleKeyKind KeyKindOf(const yaml::Node& key) {
  if (plainText(key)) return AnsibleKeyKind::Text;
  switch (readKey(key).kind) {
    case Key::Number:
      return AnsibleKeyKind::Number;
    case Key::Null:
      return AnsibleKeyKind::Null;
    default:
      return AnsibleKeyKind::Text;
  }
}

bool AnsibleNumberKeyLess(const yaml::Node& a, const yaml::Node& b) {
  return numberLess(readKey(a), readKey(b));
}

std::string AnsibleNumberKeyId(const yaml::Node& key) { return readKey(key).same; }

bool DecimalLess(std::string_view a, std::string_view b) {
  const bool negA = !a.empty() && a[0] == '-', negB = !b.empty() && b[0] == '-';
  if (negA != negB) return negA;
  if (negA) {
    a.remove_prefix(1);
    b.remove_prefix(1);
    std::swap(a, b);  // the larger magnitude is the smaller number
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

void AppendAnsibleJson(std::string& out, const yaml::Node& node, int indent) {
  AppendAnsibleJson(out, node, indent, AnsibleJsonOptions{});
}

void AppendAnsibleJson(std::string& out, const yaml::Node& node, int indent,
                       const AnsibleJsonOptions& options) {
  Renderer(out, options).Value(node, indent, false);
}

void AppendJsonIndent(std::string& out, int indent) {
  out += '\n';
  appendSpaces(out, indent);
}

}  // namespace types

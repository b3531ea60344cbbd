#include "yaml/decoder.h"

#include <algorithm>
#include <cmath>
#include <forward_list>
#include <unordered_set>

#include "utils/quote.h"
#include "yaml/resolve.h"

namespace yaml {
namespace {

// Merges nested deeper than this are refused rather than recursed into.
constexpr int kMaxMergeDepth = 100;

std::string cutValue(std::string_view v) {
  if (v.size() >= 11) return std::string(v.substr(0, 7)) + "...";
  return std::string(v);
}

bool isMergeKey(const Node* key) {
  const Node* k = key->Target();
  // Only "<<" or a tag can make a merge key; every host name is asked.
  if (!k->IsScalar() || (k->Tag().empty() && k->Text() != "<<")) return false;
  return Resolve(*k) == Type::Merge;
}

// What a scalar key names when keys are compared: its text, whatever the
// quoting, or for a !!binary key the bytes it encodes, which are the name a
// record gets ("!!binary YWJj" names "abc"). Decoded bytes go to store,
// which must outlive the result.
std::string_view keyIdentity(const Node* key, std::forward_list<std::string>& store) {
  std::string bytes;
  if (key->Tag().empty() || Resolve(*key) != Type::Binary || !DecodeBase64(key->Text(), &bytes))
    return key->Text();
  return store.emplace_front(std::move(bytes));
}

}  // namespace

// The keys handed over so far while a mapping with merges is walked.
struct Decoder::Taken {
  std::unordered_set<std::string_view> keys;
  std::forward_list<std::string> decoded;  // bytes of !!binary keys, which keys point into

  // Whether key is new here; it is taken from now on. A key that is not a
  // scalar names nothing that could repeat.
  bool Take(const Node* key) {
    const Node* k = key->Target();
    return !k->IsScalar() || keys.insert(keyIdentity(k, decoded)).second;
  }
};

const Node* Decoder::Visit(const Node* node) {
  if (!fatal_.empty() || node == nullptr) return nullptr;
  if (budget_ == 0) {
    fatal_ = "yaml: document contains excessive aliasing";
    return nullptr;
  }
  --budget_;
  return node->Target();
}

bool Decoder::IsNull(const Node* node) { return IsNullScalar(*node); }

bool Decoder::IsMergeKey(const Node* key) { return isMergeKey(key); }

void Decoder::problem(const Node* node, std::string text) {
  problems_.push_back("line " + std::to_string(node->Target()->line) + ": " + std::move(text));
}

void Decoder::TypeError(const Node* node, std::string_view type) {
  const Node* n = node->Target();
  std::string text = "cannot unmarshal " + ShortTag(*n);
  if (n->IsScalar()) text += " `" + cutValue(n->Text()) + "`";
  text += " into ";
  text += type;
  problem(n, std::move(text));
}

bool Decoder::ExpectMapping(const Node* node, std::string_view type) {
  if (node->IsMapping()) return true;
  TypeError(node, type);
  return false;
}

bool Decoder::ExpectSequence(const Node* node, std::string_view type) {
  if (node->IsSequence()) return true;
  TypeError(node, type);
  return false;
}

void Decoder::ForEachPair(const Node* map, const std::function<void(const Node*, const Node*)>& fn) {
  pairs(map, fn, 0, nullptr);
}

void Decoder::checkRepeatedKeys(const Node* map) {
  // The same text, whatever the quoting; a !!binary key by its bytes, so
  // "!!binary YWJj" repeats "abc" and "!!binary QQ==" differs from "QQ==".
  // Small mappings (records) are checked pair by pair, large ones (tables)
  // by hash.
  std::forward_list<std::string> decoded;  // stable, and nothing allocated while empty
  auto repeated = [&](const Node* key, int firstLine) {
    problem(key, "mapping key " + utils::Quote(key->Text()) + " already defined at line " +
                     std::to_string(firstLine));
  };
  constexpr size_t kSmall = 16;
  if (map->Pairs() <= kSmall) {
    for (size_t j = 1; j < map->Pairs(); ++j) {
      const Node* key = map->Key(j);
      if (!key->IsScalar()) continue;
      for (size_t i = 0; i < j; ++i) {
        const Node* earlier = map->Key(i);
        if (!earlier->IsScalar()) continue;
        // Tags are rare: most keys compare by their text alone.
        const bool same = key->Tag().empty() && earlier->Tag().empty()
                              ? earlier->Text() == key->Text()
                              : keyIdentity(earlier, decoded) == keyIdentity(key, decoded);
        if (same) {
          repeated(key, earlier->line);
          break;
        }
      }
    }
  } else {
    // Large tables are mostly written in order: keys that rise strictly,
    // untagged, cannot repeat, and need no table of their own.
    bool rising = true;
    for (size_t i = 0; i < map->Pairs() && rising; ++i) {
      const Node* key = map->Key(i);
      rising = key->IsScalar() && key->Tag().empty() && (i == 0 || map->Key(i - 1)->Text() < key->Text());
    }
    if (rising) return;
    std::unordered_map<std::string_view, int> seen;
    seen.reserve(map->Pairs());
    for (size_t i = 0; i < map->Pairs(); ++i) {
      const Node* key = map->Key(i);
      if (!key->IsScalar()) continue;
      auto [it, fresh] = seen.emplace(keyIdentity(key, decoded), key->line);
      if (!fresh) repeated(key, it->second);
    }
  }
}

void Decoder::pairs(const Node* map, const std::function<void(const Node*, const Node*)>& fn, int depth,
                    Taken* taken) {
  // Walking the pairs costs budget too: a mapping merged in many times over
  // is walked as often.
  budget_ -= std::min(budget_, map->Pairs());
  checkRepeatedKeys(map);
  bool merges = false;
  for (size_t i = 0; i < map->Pairs() && !merges; ++i) merges = isMergeKey(map->Key(i));
  if (taken == nullptr && !merges) {
    for (size_t i = 0; i < map->Pairs(); ++i) {
      if (!fatal_.empty()) return;
      fn(map->Key(i), map->Value(i));
    }
    return;
  }
  // Each key is handed over once, with the value that wins: the mapping's
  // own over anything merged in, and among merge sources the earlier, whole
  // (with what it merges in itself). Values of one key are never combined.
  // The mapping's own keys are taken first, so that a merge written above
  // them cannot claim them; a merge source (taken given) hands over only
  // the keys that nothing before it has taken.
  const bool top = taken == nullptr;
  Taken own;
  if (top) taken = &own;
  std::vector<bool> wins(map->Pairs());
  for (size_t i = 0; i < map->Pairs(); ++i) {
    // A key repeated in the mapping itself is an error already; at the top
    // both values are still decoded, so that their problems show too.
    if (!isMergeKey(map->Key(i))) wins[i] = taken->Take(map->Key(i)) || top;
  }
  // In the order of the text, what a merge brings in at its merge key.
  for (size_t i = 0; i < map->Pairs(); ++i) {
    if (!fatal_.empty()) return;
    if (isMergeKey(map->Key(i)))
      mergeInto(map->Value(i), fn, depth + 1, taken);
    else if (wins[i])
      fn(map->Key(i), map->Value(i));
  }
}

void Decoder::mergeInto(const Node* value, const std::function<void(const Node*, const Node*)>& fn, int depth,
                        Taken* taken) {
  if (depth > kMaxMergeDepth) {
    if (fatal_.empty()) fatal_ = "yaml: line " + std::to_string(value->line) + ": merges nested too deep";
    return;
  }
  const Node* v = Visit(value);
  if (v == nullptr) return;
  if (v->IsMapping()) {
    pairs(v, fn, depth, taken);
    return;
  }
  if (v->IsSequence()) {
    // Earlier sources win: they take their keys first.
    for (const Node* child : v->Children()) {
      const Node* item = Visit(child);
      if (item == nullptr) return;
      if (!item->IsMapping()) {
        problem(item, "map merge requires map or sequence of maps as the value");
        continue;
      }
      pairs(item, fn, depth, taken);
    }
    return;
  }
  problem(v, "map merge requires map or sequence of maps as the value");
}

void Decoder::ForEachItem(const Node* seq, const std::function<void(const Node*)>& fn) {
  for (const Node* child : seq->Children()) {
    const Node* item = Visit(child);
    if (item == nullptr) return;
    if (IsNull(item)) continue;
    fn(item);
  }
}

void Decoder::Text(const Node* node, std::string* out, std::string_view type) {
  const Node* n = Visit(node);
  if (n == nullptr || IsNull(n)) return;
  if (!n->IsScalar()) {
    TypeError(n, type);
    return;
  }
  // Only an explicit tag makes a text binary: most texts need no resolving.
  if (!n->Tag().empty() && Resolve(*n) == Type::Binary) {
    std::string bytes;
    if (!DecodeBase64(n->Text(), &bytes)) {
      problem(n, "!!binary value contains invalid base64 data");
      return;
    }
    *out = std::move(bytes);
    return;
  }
  *out = n->Text();
}

void Decoder::Uint16(const Node* node, uint16_t* out) {
  const Node* n = Visit(node);
  if (n == nullptr || IsNull(n)) return;
  if (n->IsScalar()) {
    Type type = Resolve(*n);
    if (type == Type::Int) {
      auto v = ParseInteger(n->Text());
      if (v && !v->overflow && (v->magnitude == 0 || !v->negative) && v->magnitude <= 65535) {
        *out = static_cast<uint16_t>(v->magnitude);
        return;
      }
    } else if (type == Type::Float) {
      auto v = ParseFloat(n->Text());
      if (v && std::isfinite(*v)) {
        double cut = std::trunc(*v);
        if (cut >= 0 && cut <= 65535) {
          *out = static_cast<uint16_t>(cut);
          return;
        }
      }
    }
  }
  TypeError(n, "uint16");
}

void Decoder::Bool(const Node* node, bool* out) {
  const Node* n = Visit(node);
  if (n == nullptr || IsNull(n)) return;
  if (n->IsScalar()) {
    Type type = Resolve(*n);
    std::optional<bool> v;
    if (type == Type::Bool) {
      v = ParseBool(n->Text());
      if (!v) v = ParseBool11(n->Text());
    } else if (type == Type::Str) {
      v = ParseBool11(n->Text());
    }
    if (v) {
      *out = *v;
      return;
    }
  }
  TypeError(n, "bool");
}

bool Decoder::KeyText(const Node* key, std::string* out) {
  const Node* k = Visit(key);
  if (k == nullptr) return false;
  if (!k->IsScalar()) {
    TypeError(k, "string");
    return false;
  }
  out->clear();
  Text(k, out);
  return true;
}

utils::Error Decoder::Finish() const {
  if (!fatal_.empty()) return utils::Error(fatal_);
  if (problems_.empty()) return utils::Error();
  std::string msg = "yaml: unmarshal errors:";
  for (const std::string& p : problems_) {
    msg += "\n  ";
    msg += p;
  }
  return utils::Error(std::move(msg));
}

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

bool DecodeBase64(std::string_view text, std::string* out) {
  out->clear();
  uint32_t acc = 0;
  int bits = 0;
  size_t padding = 0;
  size_t symbols = 0;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      ++padding;
      ++symbols;
      continue;
    }
    if (padding > 0) return false;  // data after padding
    int v = base64Value(c);
    if (v < 0) return false;
    ++symbols;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  if (padding > 2) return false;
  if (padding > 0 && symbols % 4 != 0) return false;
  // Leftover bits must be the zero fill of a partial group.
  return bits < 6 && (acc & ((1u << bits) - 1)) == 0;
}

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                 static_cast<uint8_t>(bytes[i + 2]);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  if (i + 1 == bytes.size()) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

}  // namespace yaml

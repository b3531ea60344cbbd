#include "yaml/edit.h"

#include "yaml/resolve.h"

namespace yaml {
namespace {

constexpr int kMaxMergeDepth = 100;

const Node* lookup(const Node* map, std::string_view key, int depth) {
  int own = FindOwnKey(map, key);
  if (own >= 0) return map->Value(static_cast<size_t>(own));
  if (depth > kMaxMergeDepth) return nullptr;
  for (size_t i = 0; i < map->Pairs(); ++i) {
    const Node* k = map->Key(i)->Target();
    if (!k->IsScalar() || Resolve(*k) != Type::Merge) continue;
    const Node* v = map->Value(i)->Target();
    if (v->IsMapping()) {
      if (const Node* found = lookup(v, key, depth + 1)) return found;
    } else if (v->IsSequence()) {
      for (const Node* item : v->children) {
        const Node* source = item->Target();
        if (!source->IsMapping()) continue;
        if (const Node* found = lookup(source, key, depth + 1)) return found;
      }
    }
  }
  return nullptr;
}

}  // namespace

const Node* Lookup(const Node* map, std::string_view key) { return lookup(map, key, 0); }

int FindOwnKey(const Node* map, std::string_view key) {
  for (size_t i = 0; i < map->Pairs(); ++i) {
    const Node* k = map->Key(i)->Target();
    if (k->IsScalar() && k->value == key) return static_cast<int>(i);
  }
  return -1;
}

Node* Editable(Document& out, const Node* n, bool sameValue) {
  if (!n->IsAlias()) {
    Node* copy = out.Copy(*n);
    if (sameValue && n->props) copy->props = out.NewProps(n->Tag(), n->Anchor(), n);
    return copy;
  }
  const Node* target = n->Target();
  Node* copy = out.Copy(*target);
  copy->props = out.NewProps(target->Tag(), "");
  return copy;
}

void SetInOrder(Document& out, Node* map, std::string_view key, Node* value,
                std::initializer_list<std::string_view> order) {
  int own = FindOwnKey(map, key);
  if (own >= 0) {
    map->children[2 * static_cast<size_t>(own) + 1] = value;
    return;
  }
  // Position of key in order, and of each own key that order names.
  auto rank = [&](std::string_view k) -> int {
    int r = 0;
    for (std::string_view o : order) {
      if (o == k) return r;
      ++r;
    }
    return -1;
  };
  const int mine = rank(key);
  size_t insertAt = map->Pairs();
  bool afterFound = false;
  for (size_t i = 0; i < map->Pairs(); ++i) {
    const Node* k = map->Key(i)->Target();
    if (!k->IsScalar()) continue;
    int r = rank(k->value);
    if (r < 0) continue;
    if (r < mine) {
      insertAt = i + 1;
      afterFound = true;
    } else if (r > mine && !afterFound && insertAt == map->Pairs()) {
      insertAt = i;
    }
  }
  Node* k = out.NewScalar(std::string(key), Style::Plain);
  auto pos = map->children.begin() + static_cast<std::ptrdiff_t>(2 * insertAt);
  pos = map->children.insert(pos, value);
  map->children.insert(pos, k);
}

}  // namespace yaml

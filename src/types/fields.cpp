#include "types/fields.h"

#include "yaml/edit.h"
#include "yaml/style.h"

namespace types {
namespace {

// Whether same, written as it is, comes out as the writer's own form of
// text: then it serves as it is, and no new node is needed.
bool reusable(const yaml::Node* same, std::string_view text) {
  return same != nullptr && same->IsScalar() && same->style == yaml::Style::Plain && same->Tag().empty() &&
         same->value == text;
}

yaml::Node* withAnchor(yaml::Document& out, yaml::Node* n, const yaml::Node* same) {
  if (same != nullptr) n->props = out.NewProps("", same->Anchor(), same);
  return n;
}

}  // namespace

std::string_view KeyName(const yaml::Node* key) {
  const yaml::Node* k = key->Target();
  return k->IsScalar() ? std::string_view(k->value) : std::string_view();
}

bool KeepsText(const yaml::Node* same, const std::string& text) {
  return reusable(same, text) && yaml::AutoIsPlain(text);
}

bool KeepsPort(const yaml::Node* same, uint16_t port) { return reusable(same, std::to_string(port)); }

yaml::Node* TextNode(yaml::Document& out, const std::string& text, const yaml::Node* same) {
  if (KeepsText(same, text)) return const_cast<yaml::Node*>(same);
  return withAnchor(out, out.NewScalar(text), same);
}

yaml::Node* PortNode(yaml::Document& out, uint16_t port, const yaml::Node* same) {
  if (KeepsPort(same, port)) return const_cast<yaml::Node*>(same);
  return withAnchor(out, out.NewScalar(std::to_string(port), yaml::Style::Plain), same);
}

yaml::Node* BoolNode(yaml::Document& out, bool value, const yaml::Node* same) {
  if (reusable(same, value ? "true" : "false")) return const_cast<yaml::Node*>(same);
  return withAnchor(out, out.NewScalar(value ? "true" : "false", yaml::Style::Plain), same);
}

FieldSlot Slot(const yaml::Node* map, std::string_view key, bool changed) {
  FieldSlot slot;
  int own = yaml::FindOwnKey(map, key);
  if (own >= 0) slot.current = map->Value(static_cast<size_t>(own));
  slot.rewrite = changed || (slot.current != nullptr && !slot.current->IsAlias());
  return slot;
}

const yaml::Node* Same(const FieldSlot& slot, bool changed) { return changed ? nullptr : slot.current; }

yaml::Node* SequenceNode(yaml::Document& out, const yaml::Node* same) {
  return withAnchor(out, out.NewNode(yaml::Kind::Sequence), same);
}

}  // namespace types

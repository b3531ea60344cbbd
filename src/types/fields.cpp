#include "types/fields.h"

#include "yaml/edit.h"

namespace types {
namespace {

yaml::Node* withAnchor(yaml::Document& out, yaml::Node* n, const yaml::Node* same) {
  if (same != nullptr) n->props = out.NewProps("", same->Anchor(), same);
  return n;
}

}  // namespace

yaml::Node* TextNode(yaml::Document& out, const std::string& text, const yaml::Node* same) {
  return withAnchor(out, out.NewScalar(text), same);
}

yaml::Node* PortNode(yaml::Document& out, uint16_t port, const yaml::Node* same) {
  return withAnchor(out, out.NewScalar(std::to_string(port), yaml::Style::Plain), same);
}

yaml::Node* BoolNode(yaml::Document& out, bool value, const yaml::Node* same) {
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

#include "types/fields.h"

#include "yaml/edit.h"

namespace types {
namespace {

yaml::Node* withAnchor(yaml::Document& out, yaml::Node* n, std::string_view anchor) {
  n->props = out.NewProps("", anchor);
  return n;
}

}  // namespace

yaml::Node* TextNode(yaml::Document& out, const std::string& text, std::string_view anchor) {
  return withAnchor(out, out.NewScalar(text), anchor);
}

yaml::Node* PortNode(yaml::Document& out, uint16_t port, std::string_view anchor) {
  return withAnchor(out, out.NewScalar(std::to_string(port), yaml::Style::Plain), anchor);
}

yaml::Node* BoolNode(yaml::Document& out, bool value, std::string_view anchor) {
  return withAnchor(out, out.NewScalar(value ? "true" : "false", yaml::Style::Plain), anchor);
}

FieldSlot Slot(const yaml::Node* map, std::string_view key, bool changed) {
  FieldSlot slot;
  int own = yaml::FindOwnKey(map, key);
  if (own >= 0) slot.current = map->Value(static_cast<size_t>(own));
  slot.rewrite = changed || (slot.current != nullptr && !slot.current->IsAlias());
  return slot;
}

std::string_view KeptAnchor(const FieldSlot& slot, bool changed) {
  if (changed || slot.current == nullptr) return {};
  return slot.current->Anchor();
}

}  // namespace types

/*
 * Reads mapping keys as text and turns record values into scalar nodes created through the
 * document passed in.
 */
#include "types/fields.h"

namespace types {

std::string_view KeyName(const yaml::Node* key) {
  const yaml::Node* k = key->Target();
  return k->IsScalar() ? std::string_view(k->Text()) : std::string_view();
}

yaml::Node* TextNode(yaml::Document& out, const std::string& text) { return out.NewScalar(text); }

yaml::Node* PortNode(yaml::Document& out, uint16_t port) {
  // Plain style writes 22 without quotes, so YAML resolves it as an integer.
  return out.NewScalar(std::to_string(port), yaml::Style::Plain);
}

yaml::Node* BoolNode(yaml::Document& out, bool value) {
  return out.NewScalar(value ? "true" : "false", yaml::Style::Plain);
}

}  // namespace types

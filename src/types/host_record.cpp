#include "types/host_record.h"

#include "types/fields.h"

namespace types {
namespace {

// Calls fn for each host entry of the table (merged entries first, as the
// decoder gives them), passing over entries with a null key.
template <typename Fn>
void forEachHost(yaml::Decoder& d, const yaml::Node* table, Fn fn) {
  d.ForEachPair(table, [&](const yaml::Node* key, const yaml::Node* value) {
    if (yaml::Decoder::IsNull(key)) return;
    std::string name;
    if (!d.KeyText(key, &name)) return;
    fn(std::move(name), key, value);
  });
}

}  // namespace

void DecodeHostTable(yaml::Decoder& d, const yaml::Node* node, THosts* out) {
  const yaml::Node* n = d.Visit(node);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectMapping(n, "types.THosts")) return;
  forEachHost(d, n, [&](std::string name, const yaml::Node*, const yaml::Node* value) {
    THostProps props;
    DecodeHostFields(d, value, &props);
    // Tables are mostly in order: the hint makes each insert cheap then. A
    // repeated name (reported already) takes the later value.
    out->insert_or_assign(out->end(), std::move(name), std::move(props));
  });
}

bool IsFieldVar(std::string_view name) {
  return name == kHostVar || name == kPortVar || name == kUserVar || name == kInterpreterVar;
}

unsigned DecodeHostFields(yaml::Decoder& d, const yaml::Node* definition, THostProps* out) {
  const yaml::Node* n = d.Visit(definition);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectMapping(n, "types.THostProps")) return 0;
  unsigned held = 0;
  d.ForEachPair(n, [&](const yaml::Node* key, const yaml::Node* value) {
    std::string_view k = KeyName(key);
    if (k == kHostVar) {
      d.Text(value, &out->Host);
      held |= kFieldHost;
    } else if (k == kPortVar) {
      d.Uint16(value, &out->Port);
      held |= kFieldPort;
    } else if (k == kUserVar) {
      d.Text(value, &out->User);
      held |= kFieldUser;
    } else if (k == kInterpreterVar) {
      d.Text(value, &out->Interpreter);
      held |= kFieldInterpreter;
    }
  });
  return held;
}

unsigned DifferingFields(const THostProps& a, const THostProps& b) {
  return (a.Host != b.Host ? kFieldHost : 0) | (a.Port != b.Port ? kFieldPort : 0) |
         (a.User != b.User ? kFieldUser : 0) | (a.Interpreter != b.Interpreter ? kFieldInterpreter : 0);
}

void SetFields(THostProps* to, const THostProps& from, unsigned fields) {
  if (fields & kFieldHost) to->Host = from.Host;
  if (fields & kFieldPort) to->Port = from.Port;
  if (fields & kFieldUser) to->User = from.User;
  if (fields & kFieldInterpreter) to->Interpreter = from.Interpreter;
}

}  // namespace types

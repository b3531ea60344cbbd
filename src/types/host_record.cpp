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
  return name == kHostVar || name == kPortVar || name == kUserVar || name == kInterpreterVar ||
         name == kOlderHostVar || name == kOlderPortVar || name == kOlderUserVar;
}

std::string_view FieldVar(const THostProps& p, unsigned field) {
  const bool older = (p.Older & field) != 0;
  switch (field) {
    case kFieldHost:
      return older ? kOlderHostVar : kHostVar;
    case kFieldPort:
      return older ? kOlderPortVar : kPortVar;
    case kFieldUser:
      return older ? kOlderUserVar : kUserVar;
    default:
      return kInterpreterVar;
  }
}

void HostFieldsReader::Add(yaml::Decoder& d, const yaml::Node* definition) {
  const yaml::Node* n = d.Visit(definition);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectMapping(n, "types.THostProps")) return;
  d.ForEachPair(n, [&](const yaml::Node* key, const yaml::Node* value) {
    std::string_view k = KeyName(key);
    // An older address or port set to null counts as not set at all, so
    // that the newer name's value is used; a null older user is no user
    // (ssh's own), and wins as any value; an empty text is a value.
    auto older = [&](unsigned field) {
      if (yaml::Decoder::IsNull(value) && field != kFieldUser) {
        olderHeld_ &= ~field;
        return false;
      }
      olderHeld_ |= field;
      return true;
    };
    if (k == kHostVar) {
      d.Text(value, &newer_.Host);
      newerHeld_ |= kFieldHost;
    } else if (k == kPortVar) {
      d.Uint16(value, &newer_.Port);
      newerHeld_ |= kFieldPort;
    } else if (k == kUserVar) {
      d.Text(value, &newer_.User);
      newerHeld_ |= kFieldUser;
    } else if (k == kInterpreterVar) {
      d.Text(value, &newer_.Interpreter);
      newerHeld_ |= kFieldInterpreter;
    } else if (k == kOlderHostVar) {
      if (older(kFieldHost)) d.Text(value, &older_.Host);
    } else if (k == kOlderPortVar) {
      if (older(kFieldPort)) d.Uint16(value, &older_.Port);
    } else if (k == kOlderUserVar) {
      if (!older(kFieldUser)) return;
      older_.User.clear();
      if (!yaml::Decoder::IsNull(value)) d.Text(value, &older_.User);
    }
  });
}

THostProps HostFieldsReader::Fields() const {
  THostProps out = newer_;
  SetFields(&out, older_, olderHeld_);
  out.Older = olderHeld_;
  return out;
}

unsigned DecodeHostFields(yaml::Decoder& d, const yaml::Node* definition, THostProps* out) {
  HostFieldsReader reader;
  reader.Add(d, definition);
  const unsigned held = reader.Held();
  SetFields(out, reader.Fields(), held);
  return held;
}

unsigned DifferingFields(const THostProps& a, const THostProps& b) {
  // A field held under the other name differs too: it is written anew.
  return ((a.Older ^ b.Older) & (kFieldHost | kFieldPort | kFieldUser)) |
         (a.Host != b.Host ? kFieldHost : 0) | (a.Port != b.Port ? kFieldPort : 0) |
         (a.User != b.User ? kFieldUser : 0) | (a.Interpreter != b.Interpreter ? kFieldInterpreter : 0);
}

void SetFields(THostProps* to, const THostProps& from, unsigned fields) {
  if (fields & kFieldHost) to->Host = from.Host;
  if (fields & kFieldPort) to->Port = from.Port;
  if (fields & kFieldUser) to->User = from.User;
  if (fields & kFieldInterpreter) to->Interpreter = from.Interpreter;
  to->Older = (to->Older & ~fields) | (from.Older & fields);
}

}  // namespace types

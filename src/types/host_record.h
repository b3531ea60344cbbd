// The four fields of a host as the record knows them, read from one of the
// host's definitions (a mapping of its variables).
#pragma once

#include <string_view>

#include "types/hosts.h"
#include "yaml/decoder.h"
#include "yaml/node.h"

namespace types {

inline constexpr std::string_view kHostVar = "ansible_host", kPortVar = "ansible_port",
                                  kUserVar = "ansible_user", kInterpreterVar = "ansible_python_interpreter";

// The four fields, as bits of a set.
inline constexpr unsigned kFieldHost = 1, kFieldPort = 2, kFieldUser = 4, kFieldInterpreter = 8,
                          kAllFields = 15;

// Whether a variable of this name is one of the record's fields.
bool IsFieldVar(std::string_view name);

// Decodes the fields a definition sets into out and returns the set of
// them. Lenient: a value the record cannot take leaves its field as it was
// and reports through d.
unsigned DecodeHostFields(yaml::Decoder& d, const yaml::Node* definition, THostProps* out);

// Decodes a host table (host names to their fields; merged entries first,
// a repeated name taking the later value) into out, leniently as
// DecodeHostFields does.
void DecodeHostTable(yaml::Decoder& d, const yaml::Node* table, THosts* out);

// The fields in which a and b differ.
unsigned DifferingFields(const THostProps& a, const THostProps& b);

// to with the fields of from that fields names.
void SetFields(THostProps* to, const THostProps& from, unsigned fields);

// A host's fields as Ansible ends up with them from its definitions, read
// in order: each as the last definition that sets it has it.
template <typename Definitions>
THostProps FieldsOf(yaml::Decoder& d, const Definitions& definitions) {
  THostProps props, one;
  for (const yaml::Node* definition : definitions) {
    one = THostProps{};
    SetFields(&props, one, DecodeHostFields(d, definition, &one));
  }
  return props;
}

}  // namespace types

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
// The older names of the first three, which Ansible still takes and lets
// win: a non-null value under one of them is used whatever sets the newer.
inline constexpr std::string_view kOlderHostVar = "ansible_ssh_host", kOlderPortVar = "ansible_ssh_port",
                                  kOlderUserVar = "ansible_ssh_user";

// The four fields, as bits of a set.
inline constexpr unsigned kFieldHost = 1, kFieldPort = 2, kFieldUser = 4, kFieldInterpreter = 8,
                          kAllFields = 15;

// Whether a variable of this name is one of the record's fields, under
// either of its names.
bool IsFieldVar(std::string_view name);

// The name a field is written under in p (one of kFieldHost, kFieldPort,
// kFieldUser, kFieldInterpreter): the older one where p holds it so.
std::string_view FieldVar(const THostProps& p, unsigned field);

// The fields of a host read from its definitions in order, each name
// resolved on its own (the later definition's value winning): a field takes
// its older name's value when that is set and not null, else its newer
// name's. Lenient: a value the record cannot take leaves its field as it
// was and reports through d.
class HostFieldsReader {
 public:
  void Add(yaml::Decoder& d, const yaml::Node* definition);
  // The fields as resolved so far, and the set of them any definition set.
  THostProps Fields() const;
  unsigned Held() const { return olderHeld_ | newerHeld_; }

 private:
  THostProps older_, newer_;
  unsigned olderHeld_ = 0, newerHeld_ = 0;
};

// Decodes the fields a definition sets into out (as HostFieldsReader reads
// one definition) and returns the set of them; fields it does not set keep
// their values.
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
// in order (see HostFieldsReader).
template <typename Definitions>
THostProps FieldsOf(yaml::Decoder& d, const Definitions& definitions) {
  HostFieldsReader reader;
  for (const yaml::Node* definition : definitions) reader.Add(d, definition);
  return reader.Fields();
}

}  // namespace types

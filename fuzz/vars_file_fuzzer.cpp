// Arbitrary bytes read as a file of group_vars/ or host_vars/: JSON first,
// else YAML 1.1. A file is either refused with a message or gives
// variables whose values print as Ansible's JSON; what it gives is the
// same whichever name it was read under.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "types/ansible_values.h"
#include "types/vars_dirs.h"

namespace {

std::string printed(const types::VarsFile& file) {
  std::string out;
  for (const types::AnsibleVar& v : file.vars) {
    out += v.name;
    out += '=';
    types::AppendAnsibleJson(out, *v.value, 0, types::AnsibleJsonOptions{false, nullptr});
    out += '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto one = types::ReadVarsText("group_vars/a.yml", text);
  auto two = types::ReadVarsText("host_vars/b.json", text);
  if (static_cast<bool>(one) != static_cast<bool>(two)) std::abort();
  if (!one) {
    if (one.error().message().empty() || two.error().message().empty()) std::abort();
    return 0;
  }
  for (const types::AnsibleVar& v : one->vars) {
    if (v.value == nullptr) std::abort();
  }
  if (printed(*one) != printed(*two)) std::abort();
  return 0;
}

// Shared by the YAML fuzz targets: a private directory for the documents
// and record comparisons.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "types/hosts.h"
#include "types/playbook.h"

namespace fuzz_support {

// A directory of this process, made once; its two documents are removed at
// exit.
inline const std::string& WorkDir() {
  static const std::string dir = [] {
    // Memory-backed when there is such a file system: every write syncs.
    std::string tmpl =
        ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/tamrosk-fuzz-XXXXXX" : "/tmp/tamrosk-fuzz-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) ::abort();
    static std::string copy = tmpl;
    ::atexit([] {
      ::unlink((copy + "/hosts.yml").c_str());
      ::unlink((copy + "/playbook.yml").c_str());
      ::rmdir(copy.c_str());
    });
    return tmpl;
  }();
  return dir;
}

// A refusal is fine (the writers check every splice by reading it back
// before they write, and refuse one that does not read as intended, or a
// change of a collection that an alias shares); any other failure is not.
inline bool IsRefusal(const utils::Error& err) {
  for (const char* refusal :
       {"yaml: ", "Изменение ", "Ansible увидел бы ", "Ansible не примет ", "Группы hosts.yml вложены "}) {
    if (err.message().rfind(refusal, 0) == 0) return true;
  }
  return false;
}

inline void CheckRefusal(const utils::Error& err) {
  if (!IsRefusal(err)) ::abort();
}

// The input of the targets that edit an inventory: one byte for the
// target's own use, the host name up to a 0xFF byte, the groups,
// comma-separated, up to another (none where that part is empty), then the
// document's text. Nothing for an input of another shape or with an empty
// group name.
struct EditInput {
  uint8_t op;
  std::string name;
  std::vector<std::string> groups;
  std::string text;
};

inline std::optional<EditInput> ParseEditInput(const uint8_t* data, size_t size) {
  if (size < 2) return std::nullopt;
  std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t cut = in.find('\xff');
  if (cut == std::string_view::npos) return std::nullopt;
  const size_t cut2 = in.find('\xff', cut + 1);
  if (cut2 == std::string_view::npos) return std::nullopt;
  EditInput out{data[0], std::string(in.substr(0, cut)), {}, std::string(in.substr(cut2 + 1))};
  std::string_view list = in.substr(cut + 1, cut2 - cut - 1);
  while (!list.empty()) {
    const size_t comma = list.find(',');
    out.groups.emplace_back(list.substr(0, comma));
    if (out.groups.back().empty()) return std::nullopt;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return out;
}

inline bool SamePlay(const types::Playbook& a, const types::Playbook& b) {
  return a.Hosts == b.Hosts && a.GatherFacts == b.GatherFacts && a.PreTasks == b.PreTasks &&
         a.Roles == b.Roles;
}

}  // namespace fuzz_support

// Shared by the YAML fuzz targets: a private directory for the documents
// and record comparisons.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <string>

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
inline void CheckRefusal(const utils::Error& err) {
  for (const char* refusal : {"yaml: ", "Изменение ", "Ansible увидел бы ", "Ansible не примет ",
                              "Группы hosts.yml вложены "}) {
    if (err.message().rfind(refusal, 0) == 0) return;
  }
  ::abort();
}

inline bool SamePlay(const types::Playbook& a, const types::Playbook& b) {
  return a.Hosts == b.Hosts && a.GatherFacts == b.GatherFacts && a.PreTasks == b.PreTasks &&
         a.Roles == b.Roles;
}

}  // namespace fuzz_support

// Arbitrary bytes as hosts.yml and playbook.yml: reading must end with a
// record or an error, and whatever reads must survive a rewrite (unchanged
// and with a change) that reads back as the same record, or be refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "utils/filesystem.h"
#include "yaml_fuzz_support.h"

// A change may be refused (through an alias, in a file whose line breaks a
// splice cannot count, a host that only a merge brings in, a layout whose
// splice the check after it rejects); it may never be written so that the
// file does not read back as intended, which the read-back below checks.
static bool refused(const utils::Error& err) { return fuzz_support::IsRefusal(err); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = fuzz_support::WorkDir();
  const std::string text(reinterpret_cast<const char*>(data), size);

  if (utils::WriteStringFile(dir + "/hosts.yml", text)) std::abort();
  auto hosts = types::ReadHosts(dir);
  if (hosts) {
    for (int round = 0; round < 2; ++round) {
      if (round == 1) hosts->Ungrouped.Hosts["fuzz-added"] = {"10.0.0.1", 22, "root", "/usr/bin/python3"};
      if (utils::Error err = types::WriteHosts(dir, *hosts)) {
        if (refused(err)) return 0;
        std::abort();
      }
      auto back = types::ReadHosts(dir);
      if (!back || back->Ungrouped.Hosts != hosts->Ungrouped.Hosts) std::abort();
    }
  }

  if (utils::WriteStringFile(dir + "/playbook.yml", text)) std::abort();
  auto play = types::ReadPlaybook(dir);
  if (play) {
    for (int round = 0; round < 2; ++round) {
      if (round == 1) play->Roles.push_back("fuzz-added");
      if (utils::Error err = types::WritePlaybook(dir, *play)) {
        if (refused(err)) return 0;
        std::abort();
      }
      auto back = types::ReadPlaybook(dir);
      if (!back || !fuzz_support::SamePlay(*back, *play)) std::abort();
    }
  }
  return 0;
}

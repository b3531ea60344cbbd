// Any readable document, any name: adding a host (or a role) and removing
// it again gives back the file byte for byte, and every write reads back as
// the records intended. A change the splice cannot make in place may be
// refused, but is never written wrong.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "utils/filesystem.h"
#include "yaml_fuzz_support.h"

namespace {

// What is written must read back and undo exactly; a refusal is fine.
void hosts(const std::string& dir, const std::string& name, const std::string& text) {
  if (utils::WriteStringFile(dir + "/hosts.yml", text)) return;
  auto config = types::ReadHosts(dir);
  if (!config || config->Ungrouped.Hosts.count(name)) return;
  const bool hadHosts = !config->Ungrouped.Hosts.empty();
  config->Ungrouped.Hosts[name] = types::THostProps{"10.0.0.1", 22, "root", "/usr/bin/python3"};
  if (utils::Error err = types::WriteHosts(dir, *config)) return fuzz_support::CheckRefusal(err);
  auto added = types::ReadHosts(dir);
  if (!added || added->Ungrouped.Hosts != config->Ungrouped.Hosts) std::abort();
  added->Ungrouped.Hosts.erase(name);
  if (utils::Error err = types::WriteHosts(dir, *added)) return fuzz_support::CheckRefusal(err);
  auto back = utils::ReadStringFile(dir + "/hosts.yml");
  // An empty table comes back in the writer's empty form, not as it was.
  if (!back || (hadHosts && *back != text)) std::abort();
}

void roles(const std::string& dir, const std::string& name, const std::string& text) {
  if (utils::WriteStringFile(dir + "/playbook.yml", text)) return;
  auto play = types::ReadPlaybook(dir);
  if (!play) return;
  const bool hadRoles = !play->Roles.empty();
  play->Roles.push_back(name);
  if (utils::Error err = types::WritePlaybook(dir, *play)) return fuzz_support::CheckRefusal(err);
  auto added = types::ReadPlaybook(dir);
  if (!added || added->Roles != play->Roles) std::abort();
  added->Roles.pop_back();
  if (utils::Error err = types::WritePlaybook(dir, *added)) return fuzz_support::CheckRefusal(err);
  auto back = utils::ReadStringFile(dir + "/playbook.yml");
  if (!back || (hadRoles && *back != text)) std::abort();
}

}  // namespace

// The input: one byte choosing the document, the name up to a 0xFF byte,
// then the document's text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t cut = in.find('\xff');
  if (cut == std::string_view::npos) return 0;
  const std::string name(in.substr(0, cut));
  const std::string text(in.substr(cut + 1));
  if (data[0] & 1)
    roles(fuzz_support::WorkDir(), name, text);
  else
    hosts(fuzz_support::WorkDir(), name, text);
  return 0;
}

// Any readable inventory, any host and group names the commands let
// through: putting a host into groups leaves it in exactly those groups
// beside the ones it was in, with its fields, and every other host as it
// was; a new host taken out of one of them again stays in the others; a new
// host removed again gives back the inventory it was added to, byte for
// byte where each group it joined had hosts of its own. A change the splice
// cannot make in place may be refused, but is never written wrong.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "space_worker/names.h"
#include "types/ansible_inventory.h"
#include "types/host_names.h"
#include "utils/filesystem.h"
#include "yaml/decoder.h"
#include "yaml/reader.h"
#include "yaml_fuzz_support.h"

namespace {

bool known(const types::tHostsConfig& config, const std::string& g) {
  return g == "all" || g == "ungrouped" || config.Groups.count(g) > 0;
}

bool stands(const types::tHostsConfig& config, const std::string& name) {
  return config.Grouped.count(name) > 0 || config.Ungrouped.Hosts.count(name) > 0;
}

// What hosts add --group lets through: a host name that is no group, and
// groups that exist or that Ansible would take as new ones.
bool accepted(const types::tHostsConfig& config, const std::string& name,
              const std::vector<std::string>& groups) {
  if (types::CheckNewHostName(name) || config.Groups.count(name)) return false;
  for (const std::string& g : groups) {
    if (!known(config, g) && (g == name || stands(config, g) || !space_worker::IsAnsibleGroupName(g)))
      return false;
  }
  return true;
}

// Whether some hosts key of the document holds no host (null, or an empty
// collection): a host added there and removed again leaves it in the
// writer's spelling of empty, which need not be the operator's ("hosts: ~").
bool emptyHostsTable(const yaml::Node* n, int depth = 0) {
  if (n == nullptr || n->IsAlias() || depth > 200) return false;
  if (n->IsMapping()) {
    for (size_t i = 0; i < n->Pairs(); ++i) {
      const yaml::Node* v = n->Value(i)->Target();
      if (n->Key(i)->IsScalar() && n->Key(i)->Text() == "hosts" &&
          (yaml::Decoder::IsNull(v) || (!v->IsScalar() && v->Children().empty())))
        return true;
    }
  }
  for (const yaml::Node* c : n->Children()) {
    if (emptyHostsTable(c, depth + 1)) return true;
  }
  return false;
}

std::vector<std::string> hostGroups(const types::tHostsConfig& config, const std::string& name) {
  std::vector<std::string> g = types::HostGroups(config, name);
  std::sort(g.begin(), g.end());
  return g;
}

const types::THostProps* fieldsOf(const types::tHostsConfig& config, const std::string& name) {
  if (auto g = config.Grouped.find(name); g != config.Grouped.end()) return &g->second.Props;
  if (auto u = config.Ungrouped.Hosts.find(name); u != config.Ungrouped.Hosts.end()) return &u->second;
  return nullptr;
}

// The values of a host's fields, whichever of Ansible's two names holds
// each: a host whose definitions use an older name (ansible_ssh_port, say)
// keeps the value there, where it takes effect.
bool sameValues(const types::THostProps& a, const types::THostProps& b) {
  return a.Host == b.Host && a.Port == b.Port && a.User == b.User && a.Interpreter == b.Interpreter;
}

// Every host but name as it was in before.
void othersKept(const types::tHostsConfig& before, const types::tHostsConfig& after,
                const std::string& name) {
  // A key whose ranges make no host ("db-[1:0]") is no host to Ansible:
  // an edit may uncover or shadow it without changing what Ansible sees.
  auto without = [&](auto table) {
    table.erase(name);
    std::erase_if(table, [](const auto& entry) { return types::AnsibleHostNamesOf(entry.first).empty(); });
    return table;
  };
  if (without(before.Ungrouped.Hosts) != without(after.Ungrouped.Hosts) ||
      without(before.Grouped) != without(after.Grouped))
    std::abort();
}

void run(const std::string& dir, const std::string& name, const std::vector<std::string>& groups,
         const std::string& text) {
  if (utils::WriteStringFile(dir + "/hosts.yml", text)) return;
  auto config = types::ReadHosts(dir);
  if (!config || !accepted(*config, name, groups)) return;
  const bool isNew = !stands(*config, name);
  std::vector<std::string> was = hostGroups(*config, name);

  // The record as hosts add leaves it, and the change of groups on top.
  types::tHostsConfig record = *config;
  const types::THostProps props{"10.0.0.1", 22, "root", "/usr/bin/python3"};
  if (auto g = record.Grouped.find(name); g != record.Grouped.end())
    g->second.Props = props;
  else if (!isNew)
    record.Ungrouped.Hosts[name] = props;
  const types::TGroupChange join{name, isNew ? &props : nullptr, groups, {}};
  if (utils::Error err = types::WriteGroupChange(dir, record, join)) return fuzz_support::CheckRefusal(err);

  auto added = types::ReadHosts(dir);
  if (!added) std::abort();
  std::vector<std::string> want = was;
  for (const std::string& g : groups) want.push_back(g);
  std::sort(want.begin(), want.end());
  want.erase(std::unique(want.begin(), want.end()), want.end());
  const types::THostProps* got = fieldsOf(*added, name);
  if (hostGroups(*added, name) != want || got == nullptr || !sameValues(*got, props)) std::abort();
  othersKept(*config, *added, name);
  if (!isNew) return;

  // Out of the first group again: the host stays in the others, fields and all.
  if (want.size() > 1) {
    const std::string first = hostGroups(*added, name).front();
    const types::TGroupChange leave{name, nullptr, {}, {first}};
    if (utils::Error err = types::WriteGroupChange(dir, *added, leave)) {
      fuzz_support::CheckRefusal(err);
    } else {
      auto left = types::ReadHosts(dir);
      if (!left) std::abort();
      std::vector<std::string> rest = want;
      std::erase(rest, first);
      got = fieldsOf(*left, name);
      if (hostGroups(*left, name) != rest || got == nullptr || !sameValues(*got, props)) std::abort();
      othersKept(*config, *left, name);
      added = std::move(left);
    }
  }

  // Removed whole: the inventory as it was.
  added->Ungrouped.Hosts.erase(name);
  added->Grouped.erase(name);
  if (utils::Error err = types::WriteHosts(dir, *added)) return fuzz_support::CheckRefusal(err);
  auto back = types::ReadHosts(dir);
  if (!back || stands(*back, name)) std::abort();
  othersKept(*config, *back, name);
  // A group that had no hosts of its own may come back in another
  // spelling of empty ("web:" for "web: ~"), and a new one stays; so may a
  // group whose first hosts table was empty.
  auto doc = yaml::Parse(text);
  if (!doc || emptyHostsTable((*doc)->root)) return;
  // Entries of the name that a repeated key shadows were no host, but go
  // with the removal, or they would count once the later key is gone.
  if (text.find(name) != std::string::npos) return;
  std::set<std::string> holding;
  auto note = [&](const std::string& host) {
    for (std::string& g : types::HostGroups(*config, host)) holding.insert(std::move(g));
  };
  for (const auto& [host, _] : config->Ungrouped.Hosts) note(host);
  for (const auto& [host, _] : config->Grouped) note(host);
  for (const std::string& g : groups) {
    if (!holding.count(g)) return;
  }
  auto bytes = utils::ReadStringFile(dir + "/hosts.yml");
  if (!bytes || *bytes != text) std::abort();
}

}  // namespace

// The input: see ParseEditInput (its first byte unused here, kept for the
// layout the other targets share); at least one group.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto in = fuzz_support::ParseEditInput(data, size);
  if (!in || in->groups.empty()) return 0;
  // ungrouped alone is the host table's own change, which the splice target
  // covers.
  if (in->groups.size() == 1 && in->groups[0] == "ungrouped") return 0;
  run(fuzz_support::WorkDir(), in->name, in->groups, in->text);
  return 0;
}

// Any inventory Ansible reads, any edit the commands let through (a host
// added to the inventory's own table or into groups, a host removed, a host
// taken out of one group): the edit is refused, or Ansible's view of the
// file written is its view of the file read with only that host changed.
// The view is compared here by its JSON texts, independently of the judge
// the edits run: every group's children, hosts and variables, and every
// other host's groups and variables.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "space_worker/names.h"
#include "types/ansible_inventory.h"
#include "types/ansible_values.h"
#include "types/host_names.h"
#include "types/inventory_view.h"
#include "utils/filesystem.h"
#include "yaml_fuzz_support.h"

namespace {

struct Snapshot {
  std::map<std::string, std::string> groups;  // name: children, hosts, variables
  std::map<std::string, std::string> hosts;   // name: groups, variables
};

std::string json(const yaml::Node* value) {
  std::string out;
  types::AppendAnsibleJson(out, *value, 0);
  return out;
}

// Ansible's view as text, the host skip left out wherever it stands, and
// children that known does not name (groups an edit made) too.
Snapshot snapshot(const types::AnsibleInventory& inv, const std::string& skip,
                  const std::map<std::string, std::string>* known = nullptr) {
  Snapshot s;
  for (const types::AnsibleGroup& g : inv.groups) {
    std::string text = "children:";
    for (uint32_t c : g.children) {
      if (known == nullptr || known->count(inv.groups[c].name)) text += " " + inv.groups[c].name;
    }
    text += "\nhosts:";
    for (uint32_t h : g.hosts) {
      if (inv.hosts[h].name != skip) text += " " + inv.hosts[h].name;
    }
    for (const types::AnsibleVar& v : g.vars) text += "\n" + v.name + "=" + json(v.value);
    s.groups[g.name] = text;
  }
  for (const types::AnsibleHost& h : inv.hosts) {
    if (h.name == skip) continue;
    std::string text = "groups:";
    for (uint32_t g : h.groups) text += " " + inv.groups[g].name;
    std::map<std::string, std::string> vars;
    for (const types::AnsibleVar& v : types::HostVars(h)) vars[v.name] = json(v.value);
    for (const auto& [name, value] : vars) text += "\n" + name + "=" + value;
    s.hosts[h.name] = text;
  }
  return s;
}

bool stands(const types::AnsibleInventory& inv, const std::string& name) {
  const uint32_t h = types::FindAnsibleHost(inv, name);
  return h != UINT32_MAX && types::AnsibleHostStands(inv.hosts[h]);
}

// Every group as before, new ones only among those joined (and holding
// nothing but the host), every host but the one edited as before.
void othersKept(const Snapshot& before, const Snapshot& after, const std::vector<std::string>& joined) {
  if (before.hosts != after.hosts) std::abort();
  for (const auto& [name, text] : after.groups) {
    auto was = before.groups.find(name);
    if (was == before.groups.end()) {
      if (std::find(joined.begin(), joined.end(), name) == joined.end()) std::abort();
      if (text != "children:\nhosts:") std::abort();
    } else if (was->second != text) {
      std::abort();
    }
  }
  for (const auto& [name, text] : before.groups) {
    if (!after.groups.count(name)) std::abort();
  }
}

utils::Result<types::AnsibleInventory> view(const std::string& dir) {
  auto inv = types::ReadInventory(dir);
  if (!inv) return inv.error();
  return *inv->ansible;
}

void run(const std::string& dir, uint8_t op, const std::string& name, const std::vector<std::string>& groups,
         const std::string& text) {
  if (utils::WriteStringFile(dir + "/hosts.yml", text)) return;
  auto config = types::ReadHosts(dir);
  if (!config || types::AnsibleRefusal(*config)) return;
  auto before = view(dir);
  if (!before) return;
  if (types::CheckNewHostName(name) || name == "all" || name == "ungrouped" || config->Groups.count(name))
    return;
  for (const std::string& g : groups) {
    if (!config->Groups.count(g) && !space_worker::IsAnsibleGroupName(g)) return;
  }
  const types::THostProps props{"10.0.0.1", 22, "root", "/usr/bin/python3"};
  const bool inRecord = config->Grouped.count(name) || config->Ungrouped.Hosts.count(name);
  types::tHostsConfig record = *config;
  utils::Error err;
  std::vector<std::string> joined;
  bool removed = false;
  switch (op % 3) {
    case 0:  // hosts add NAME ... [--group ...]
      if (auto g = record.Grouped.find(name); g != record.Grouped.end())
        g->second.Props = props;
      else if (groups.empty() || inRecord)
        record.Ungrouped.Hosts[name] = props;
      if (groups.empty()) {
        err = types::WriteHosts(dir, record);
      } else {
        joined = groups;
        err = types::WriteGroupChange(dir, record, {name, inRecord ? nullptr : &props, groups, {}});
      }
      break;
    case 1:  // hosts remove NAME
      if (!inRecord) return;
      record.Ungrouped.Hosts.erase(name);
      record.Grouped.erase(name);
      removed = true;
      err = types::WriteHosts(dir, record);
      break;
    default:  // hosts remove NAME --group G
      if (!inRecord || groups.size() != 1) return;
      err = types::WriteGroupChange(dir, record, {name, nullptr, {}, groups});
      break;
  }
  if (err) return fuzz_support::CheckRefusal(err);
  auto after = view(dir);
  if (!after) std::abort();
  const Snapshot was = snapshot(*before, name);
  othersKept(was, snapshot(*after, name, &was.groups), joined);
  if (removed == stands(*after, name)) std::abort();
}

}  // namespace

// The input: see ParseEditInput; its first byte names the edit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (auto in = fuzz_support::ParseEditInput(data, size))
    run(fuzz_support::WorkDir(), in->op, in->name, in->groups, in->text);
  return 0;
}

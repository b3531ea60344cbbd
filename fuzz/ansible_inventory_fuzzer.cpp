// Arbitrary bytes as hosts.yml read the way Ansible builds its inventory:
// the build ends with an inventory or an error, and an inventory holds
// together: all and ungrouped first, every link known from both ends,
// every child deeper than each parent, every host in ungrouped or some
// other group (unless ungrouped stands under a group, which takes its
// hosts out of it, or a group has the host's name, which then stands under
// ungrouped in its place), and a graph for every group.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "types/ansible_inventory.h"
#include "yaml/reader.h"

namespace {

bool has(const std::vector<uint32_t>& list, uint32_t x) {
  return std::find(list.begin(), list.end(), x) != list.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto doc = yaml::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!doc) return 0;
  auto inv = types::BuildAnsibleInventory(std::move(*doc));
  if (!inv) return 0;
  if (inv->groups.size() < 2 || inv->groups[0].name != "all" || inv->groups[1].name != "ungrouped")
    std::abort();
  // Memberships as pairs, so that a large inventory (ranges make one from
  // a few bytes) is checked in linear time.
  std::set<std::pair<uint32_t, uint32_t>> inGroup, ofHost;  // (group, host)
  for (uint32_t g = 0; g < inv->groups.size(); ++g) {
    for (uint32_t h : inv->groups[g].hosts) inGroup.emplace(g, h);
  }
  for (uint32_t h = 0; h < inv->hosts.size(); ++h) {
    for (uint32_t g : inv->hosts[h].groups) ofHost.emplace(g, h);
  }
  for (uint32_t g = 0; g < inv->groups.size(); ++g) {
    const types::AnsibleGroup& group = inv->groups[g];
    if ((g == 0) != group.parents.empty()) std::abort();
    for (uint32_t c : group.children) {
      if (!has(inv->groups[c].parents, g) || inv->groups[c].depth <= group.depth) std::abort();
    }
    for (uint32_t h : group.hosts) {
      if (!ofHost.count({g, h})) std::abort();
    }
    if (types::AnsibleGraph(*inv, g).rfind("@" + group.name + ":\n", 0) != 0) std::abort();
  }
  const bool ungroupedUnderGroup = inv->groups[1].parents.size() > 1;
  for (uint32_t h = 0; h < inv->hosts.size(); ++h) {
    const types::AnsibleHost& host = inv->hosts[h];
    if (!ungroupedUnderGroup &&
        std::none_of(host.groups.begin(), host.groups.end(), [](uint32_t g) { return g > 0; })) {
      const int namesake = types::FindAnsibleGroup(*inv, host.name);
      if (namesake < 0 || !has(inv->groups[1].children, static_cast<uint32_t>(namesake))) std::abort();
    }
    for (uint32_t g : host.groups) {
      if (!inGroup.count({g, h})) std::abort();
    }
    types::HostVars(host);
  }
  return 0;
}

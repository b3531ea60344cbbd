// Arbitrary bytes as an INI inventory file: the reader ends with an
// inventory or an error, never a crash, and an inventory holds together
// (all and ungrouped first, every link known from both ends, every child
// deeper than each parent) and prints as JSON or refuses to.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "types/ansible_json.h"
#include "types/ini_inventory.h"

namespace {

bool has(const std::vector<uint32_t>& list, uint32_t x) {
  return std::find(list.begin(), list.end(), x) != list.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto inv = types::ReadIniInventory(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.ini");
  if (!inv) return 0;
  if (inv->groups.size() < 2 || inv->groups[0].name != "all" || inv->groups[1].name != "ungrouped")
    std::abort();
  for (uint32_t g = 0; g < inv->groups.size(); ++g) {
    const types::AnsibleGroup& group = inv->groups[g];
    if ((g == 0) != group.parents.empty()) std::abort();
    for (uint32_t c : group.children) {
      if (!has(inv->groups[c].parents, g) || inv->groups[c].depth <= group.depth) std::abort();
    }
    for (uint32_t h : group.hosts) {
      const auto& groups = inv->hosts[h].groups;
      if (std::find(groups.begin(), groups.end(), g) == groups.end()) std::abort();
    }
  }
  if (inv->hosts.size() <= 1000) (void)types::AnsibleInventoryJson(*inv, false);
  return 0;
}

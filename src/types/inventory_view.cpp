#include "types/inventory_view.h"

#include <algorithm>

#include "types/host_record.h"
#include "utils/path.h"
#include "yaml/decoder.h"
#include "yaml/reader.h"

namespace types {
namespace {

// The hosts that stand, in host-name order.
std::vector<uint32_t> standingHosts(const AnsibleInventory& inventory) {
  std::vector<uint32_t> out;
  out.reserve(inventory.hosts.size());
  for (uint32_t h = 0; h < inventory.hosts.size(); ++h) {
    if (AnsibleHostStands(inventory.hosts[h])) out.push_back(h);
  }
  auto less = [&](uint32_t a, uint32_t b) {
    return HostNameLess(inventory.hosts[a].name, inventory.hosts[b].name);
  };
  // Names of most inventories are in that order already (byte order agrees
  // with it for names whose numbers have the same width).
  if (!std::is_sorted(out.begin(), out.end(), less)) std::stable_sort(out.begin(), out.end(), less);
  return out;
}

}  // namespace

utils::Result<TInventory> ReadInventory(const std::string& dir) {
  auto doc = yaml::ParseFile(utils::JoinPath(dir, "hosts.yml"));
  if (!doc) return doc.error();
  if (auto err = CheckHostsTable(**doc)) return err;
  return InventoryOf(std::move(doc).value());
}

utils::Result<TInventory> InventoryOf(std::shared_ptr<const yaml::Document> document, InventorySites* sites) {
  auto ansible = BuildAnsibleInventory(std::move(document), true, 0, sites);
  if (!ansible) return ansible.error();
  TInventory out;
  for (const AnsibleGroup& g : ansible->groups) out.Groups.insert(g.name);
  out.ansible = std::make_shared<const AnsibleInventory>(std::move(ansible).value());
  return out;
}

void ForEachInventoryHost(const TInventory& inventory, const std::function<bool(std::string_view name)>& keep,
                          const std::function<void(const TInventoryHost&)>& fn) {
  const AnsibleInventory& inv = *inventory.ansible;
  for (uint32_t h : standingHosts(inv)) {
    const AnsibleHost& host = inv.hosts[h];
    if (keep && !keep(host.name)) continue;
    fn({host.name, h, inv.groups[host.first].name});
  }
}

std::vector<std::string_view> InventoryHostNames(const TInventory& inventory) {
  const AnsibleInventory& inv = *inventory.ansible;
  std::vector<std::string_view> out;
  for (uint32_t h : standingHosts(inv)) out.push_back(inv.hosts[h].name);
  return out;
}

std::vector<std::string_view> GroupMembers(const TInventory& inventory, std::string_view group, bool* found) {
  const AnsibleInventory& inv = *inventory.ansible;
  std::vector<std::string_view> out;
  const int at = FindAnsibleGroup(inv, group);
  *found = at >= 0;
  if (at < 0) return out;
  for (uint32_t h : AnsibleGroupHosts(inv, static_cast<uint32_t>(at))) out.push_back(inv.hosts[h].name);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace types

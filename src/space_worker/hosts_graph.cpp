// The group tree of the inventory, as Ansible builds it from hosts.yml.
#include <string>

#include "space_worker/space_worker.h"
#include "types/ansible_inventory.h"
#include "utils/console.h"
#include "utils/quote.h"

namespace space_worker {

utils::Error SpaceWorker::GraphHosts(const std::string& group) {
  Log.Debug("workDir: " + WorkDir);
  Log.Trace("try read hosts.yml");
  auto inventory = types::ReadAnsibleInventory(WorkDir);
  if (!inventory) return inventory.error();
  int at = 0;
  if (!group.empty()) {
    at = types::FindAnsibleGroup(*inventory, group);
    if (at < 0) return utils::Error("Группы " + utils::Quote(group) + " нет в hosts.yml");
  }
  // On standard error: standard output is the graph alone, as Ansible's.
  for (const std::string& warning : inventory->warnings) utils::WriteStderr("[warning] " + warning + "\n");
  utils::WriteStdout(types::AnsibleGraph(*inventory, static_cast<uint32_t>(at)));
  return {};
}

}  // namespace space_worker

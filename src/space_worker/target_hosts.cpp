/*
 * Turns an install target into host names by matching it against the inventory and the play's own
 * hosts, both read anew on each call, and words the refusal when some hosts lack a variables file.
 * TargetHosts returns an empty selection as success, so a caller has to decide what that means;
 * the listing makes it an error. The listing also checks the form of the target before it reads
 * the space's files.
 */
#include "space_worker/target_hosts.h"

#include "space_worker/host_limit.h"
#include "space_worker/space_worker.h"
#include "types/host_pattern.h"
#include "types/inventory_view.h"
#include "types/playbook.h"
#include "utils/console.h"
#include "utils/filesystem.h"
#include "utils/path.h"
#include "utils/quote.h"

namespace space_worker {
namespace {

// How many of the hosts without a variables file the message names.
constexpr size_t kNamedHosts = 10;

}  // namespace

utils::Result<std::vector<std::string>> TargetHosts(const std::string& workDir, const std::string& target) {
  auto inventory = types::ReadInventory(workDir);
  if (!inventory) return inventory.error();
  auto play = types::ReadPlaybook(workDir);
  if (!play) return play.error();
  const types::AnsibleInventory& inv = *inventory->ansible;
  auto selected = types::SelectPlayHosts(inv, play->Hosts, target);
  if (!selected) return selected.error();
  std::vector<std::string> out;
  out.reserve(selected->size());
  // The selection holds places in inv.hosts, not names, so it is only good for this inventory.
  for (uint32_t h : *selected) out.push_back(inv.hosts[h].name);
  return out;
}

utils::Error CheckVarsFiles(const std::string& workDir, const std::vector<std::string>& hosts) {
  std::vector<std::string> missing;
  for (const std::string& host : hosts) {
    if (!utils::PathExists(utils::JoinPath(workDir, "vars", host + ".vars.yml"))) missing.push_back(host);
  }
  if (missing.empty()) return {};
  std::string names;
  for (size_t i = 0; i < missing.size() && i < kNamedHosts; ++i) {
    if (i > 0) names += ", ";
    names += utils::Quote(missing[i]);
  }
  // With 12 hosts missing, the loop quotes ten and this adds the other 2.
  if (missing.size() > kNamedHosts) names += " и ещё " + std::to_string(missing.size() - kNamedHosts);
  // The noun is singular for counts ending in 1 but not in 11: 1 and 21 take "хоста", 11 and 25
  // take "хостов".
  return utils::Error("нет файла переменных vars/<хост>.vars.yml у " + std::to_string(missing.size()) +
                      (missing.size() % 10 == 1 && missing.size() % 100 != 11 ? " хоста" : " хостов") +
                      " цели: " + names +
                      "; плей загружает этот файл первой задачей, и ansible-playbook не запущен. "
                      "Команда \"tamrosk hosts add\" создаёт его вместе с хостом; подойдёт и пустой файл");
}

utils::Error SpaceWorker::ListTargetHosts(const std::string& target) {
  Log.Debug("workDir: " + WorkDir);
  if (auto err = CheckHostLimit(target)) return err;
  auto hosts = TargetHosts(WorkDir, target);
  if (!hosts) return hosts.error();
  if (hosts->empty())
    return utils::Error("шаблон " + utils::Quote(target) +
                        " не выбирает ни одного хоста плея: ansible-playbook с таким -l не запустился бы");
  std::string text;
  for (const std::string& host : *hosts) text += host + "\n";
  utils::WriteStdout(text);
  return {};
}

}  // namespace space_worker

// Host management: the inventory's host table, the variables file of each
// host and the default target host.
#include "types/hosts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "space_worker/names.h"
#include "space_worker/space_worker.h"
#include "types/yaml_utils.h"
#include "utils/console.h"
#include "utils/filesystem.h"
#include "utils/path.h"

namespace space_worker {
namespace {

constexpr const char* kDefaultHostFile = "default.host.txt";
constexpr const char* kInterpreter = "/usr/bin/python3";

std::string varsFileName(const std::string& name) { return name + ".vars.yml"; }

}  // namespace

utils::Error SpaceWorker::ListHosts() {
  Log.Debug("workDir: " + WorkDir);
  Log.Trace("try read hosts.yml");
  auto config = types::ReadHosts(WorkDir);
  if (!config) return config.error();
  Log.Trace("try read default.host.txt");
  auto defaultHost = utils::ReadStringFile(utils::JoinPath(WorkDir, kDefaultHostFile));
  if (!defaultHost) return defaultHost.error();

  // Listed in the order hosts.yml holds them: by name, runs of digits by
  // their value (web2 before web10).
  std::vector<const types::THosts::value_type*> hosts;
  for (const auto& entry : config->Ungrouped.Hosts) hosts.push_back(&entry);
  std::stable_sort(hosts.begin(), hosts.end(),
                   [](const auto* a, const auto* b) { return types::HostNameLess(a->first, b->first); });
  std::string text = "Хосты:\n";
  for (const auto* entry : hosts) {
    const auto& [name, props] = *entry;
    text += " - " + name + " [" + props.Host + ":" + std::to_string(props.Port) + "] (" + props.User + ")";
    if (name == *defaultHost) text += " *";
    text += "\n";
  }
  utils::WriteStdout(text);
  return {};
}

utils::Error SpaceWorker::HostsAdd(const std::string& name, const std::string& host, uint16_t port,
                                   const std::string& user) {
  if (auto err = CheckHostFileName(name)) return err;
  Log.Debug("workDir: " + WorkDir);

  // Held from the read of hosts.yml to the creation of the variables file,
  // so that concurrent runs of the tool do not lose each other's hosts.
  auto lock = utils::LockDirectory(WorkDir);
  Log.Trace("try read hosts.yml");
  auto config = types::ReadHosts(WorkDir);
  if (!config) return config.error();
  if (!lock) return lock.error();

  Log.Trace("append new host to hosts.yml");
  config->Ungrouped.Hosts[name] = types::THostProps{host, port, user, kInterpreter};
  Log.Trace("write hosts.yml");
  if (auto err = types::WriteHosts(WorkDir, *config)) return err;

  Log.Trace("create vars/" + varsFileName(name));
  const std::string varsPath = utils::JoinPath(WorkDir, "vars", varsFileName(name));
  // An existing file holds the host's variables and is kept as it is.
  if (!utils::PathExists(varsPath)) {
    if (auto err = types::WriteEmptyYaml(varsPath)) return err;
  }
  Log.Info("Новый хост добавлен");
  return {};
}

utils::Error SpaceWorker::HostRemove(const std::string& name) {
  if (auto err = CheckHostFileName(name)) return err;
  Log.Debug("workDir: " + WorkDir);

  auto lock = utils::LockDirectory(WorkDir);
  Log.Trace("try read hosts.yml");
  auto config = types::ReadHosts(WorkDir);
  if (!config) return config.error();
  if (!lock) return lock.error();

  Log.Trace("remove host from hosts.yml");
  config->Ungrouped.Hosts.erase(name);
  Log.Trace("write hosts.yml");
  if (auto err = types::WriteHosts(WorkDir, *config)) return err;

  Log.Trace("remove vars/" + varsFileName(name));
  if (auto err = utils::RemoveFile(utils::JoinPath(WorkDir, "vars", varsFileName(name)))) return err;
  Log.Info("Хост удалён");
  return {};
}

utils::Error SpaceWorker::SetDefaultHost(const std::string& name) {
  Log.Debug("workDir: " + WorkDir);
  Log.Trace("try write default.host.txt");
  if (auto err = utils::WriteStringFile(utils::JoinPath(WorkDir, kDefaultHostFile), name)) return err;
  Log.Info("Хост '" + name + "' установлен по-умолчанию");
  return {};
}

utils::Result<std::string> SpaceWorker::GetDefaultHost() {
  Log.Debug("workDir: " + WorkDir);
  Log.Trace("try read default.host.txt");
  return utils::ReadStringFile(utils::JoinPath(WorkDir, kDefaultHostFile));
}

}  // namespace space_worker

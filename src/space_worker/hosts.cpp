// Host management: the inventory's host table, the variables file of each
// host and the default target host.
#include "types/hosts.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "space_worker/host_limit.h"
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

// Reads hosts.yml, lets change alter its host table and writes it back, all
// under the directory lock, which is handed to the caller so that it stays
// held through the caller's work on the variables file: concurrent runs of
// the tool then never lose each other's hosts.
utils::Result<utils::DirLock> rewriteHosts(const utils::Logger& log, const std::string& workDir,
                                           std::string_view changeTrace,
                                           const std::function<void(types::tHostsConfig&)>& change) {
  auto lock = utils::LockDirectory(workDir);
  log.Trace("try read hosts.yml");
  auto config = types::ReadHosts(workDir);
  if (!config) return config.error();
  if (!lock) return lock.error();
  log.Trace(changeTrace);
  change(*config);
  log.Trace("write hosts.yml");
  if (auto err = types::WriteHosts(workDir, *config)) return err;
  return std::move(*lock);
}

}  // namespace

utils::Error SpaceWorker::ListHosts() {
  Log.Debug("workDir: " + WorkDir);
  Log.Trace("try read hosts.yml");
  auto config = types::ReadHosts(WorkDir);
  if (!config) return config.error();
  Log.Trace("try read default.host.txt");
  auto defaultHost = utils::ReadStringFile(utils::JoinPath(WorkDir, kDefaultHostFile));
  if (!defaultHost) return defaultHost.error();

  // Every host of every group once, by name, runs of digits by their value
  // (web2 before web10); a host outside ungrouped names its group.
  const std::vector<types::TInventoryHost> hosts = types::InventoryHosts(*config);
  std::string text = "Хосты:\n";
  // Room for the usual line at once: a text that doubles its way up to
  // the size of a large inventory touches twice the memory, and fresh
  // memory is what a large list pays for most.
  text.reserve(text.size() + 64 * hosts.size());
  for (const types::TInventoryHost& h : hosts) {
    for (std::string_view part : {std::string_view(" - "), h.Name, std::string_view(" ["),
                                  std::string_view(h.Props->Host), std::string_view(":")})
      text += part;
    text += std::to_string(h.Props->Port);
    text += "] (";
    text += h.Props->User;
    text += ")";
    if (h.Group != "ungrouped") {
      text += " @";
      text += h.Group;
    }
    if (h.Name == *defaultHost) text += " *";
    text += "\n";
  }
  utils::WriteStdout(text);
  return {};
}

utils::Error SpaceWorker::HostsAdd(const std::string& name, const std::string& host, uint16_t port,
                                   const std::string& user) {
  if (auto err = CheckNewHostName(name)) return err;
  Log.Debug("workDir: " + WorkDir);

  auto lock = rewriteHosts(Log, WorkDir, "append new host to hosts.yml", [&](types::tHostsConfig& config) {
    const types::THostProps props{host, port, user, kInterpreter};
    // A host that stands in a group already is changed where it is first
    // defined: a second definition would merge two sets of variables.
    auto grouped = config.Grouped.find(name);
    if (grouped != config.Grouped.end())
      grouped->second.Props = props;
    else
      config.Ungrouped.Hosts[name] = props;
  });
  if (!lock) return lock.error();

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

  auto lock = rewriteHosts(Log, WorkDir, "remove host from hosts.yml", [&](types::tHostsConfig& config) {
    // Every definition goes, in every group.
    config.Ungrouped.Hosts.erase(name);
    config.Grouped.erase(name);
  });
  if (!lock) return lock.error();

  Log.Trace("remove vars/" + varsFileName(name));
  if (auto err = utils::RemoveFile(utils::JoinPath(WorkDir, "vars", varsFileName(name)))) return err;
  Log.Info("Хост удалён");
  return {};
}

utils::Error SpaceWorker::SetDefaultHost(const std::string& name) {
  if (auto err = CheckHostLimit(name)) return err;  // install would read it as no limit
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

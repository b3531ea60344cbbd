// Host management: the inventory's host table, the variables file of each
// host and the default target host.
#include "types/hosts.h"

#include <algorithm>
#include <cerrno>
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
#include "utils/quote.h"

namespace space_worker {
namespace {

constexpr const char* kDefaultHostFile = "default.host.txt";
constexpr const char* kInterpreter = "/usr/bin/python3";

std::string varsFileName(const std::string& name) { return name + ".vars.yml"; }

// Reads hosts.yml, lets change alter its host table and writes it back, all
// under the directory lock, which is handed to the caller so that it stays
// held through the caller's work on the variables file: concurrent runs of
// the tool then never lose each other's hosts. A failure of change leaves
// hosts.yml as it was.
utils::Result<utils::DirLock> rewriteHosts(const utils::Logger& log, const std::string& workDir,
                                           const std::function<utils::Error(types::tHostsConfig&)>& change) {
  auto lock = utils::LockDirectory(workDir);
  log.Trace("try read hosts.yml");
  auto config = types::ReadHosts(workDir);
  if (!config) return config.error();
  if (!lock) return lock.error();
  if (auto err = change(*config)) return err;
  log.Trace("write hosts.yml");
  if (auto err = types::WriteHosts(workDir, *config)) return err;
  return std::move(*lock);
}

// A host named as a group would be no host to Ansible: the variables go to
// the group, and a host called all would be taken by every play of all.
utils::Error checkNotGroup(const types::tHostsConfig& config, const std::string& name) {
  if (name == "all" || name == "ungrouped")
    return utils::Error("Недопустимое имя хоста " + utils::Quote(name) +
                        ": так называется встроенная группа Ansible " + utils::Quote(name));
  if (config.Groups.count(name))
    return utils::Error("Недопустимое имя хоста " + utils::Quote(name) + ": в hosts.yml есть группа " +
                        utils::Quote(name) + ", и Ansible отнёс бы переменные хоста к ней");
  return {};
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

  const std::string varsPath = utils::JoinPath(WorkDir, "vars", varsFileName(name));
  auto lock = rewriteHosts(Log, WorkDir, [&](types::tHostsConfig& config) -> utils::Error {
    if (auto err = checkNotGroup(config, name)) return err;
    // The variables file comes first: when it cannot be made, hosts.yml is
    // left as it was, and an empty one left by a later failure does no harm.
    Log.Trace("create vars/" + varsFileName(name));
    // An existing file holds the host's variables and is kept as it is.
    if (!utils::PathExists(varsPath)) {
      if (auto err = types::WriteEmptyYaml(varsPath)) return err;
    }
    Log.Trace("append new host to hosts.yml");
    const types::THostProps props{host, port, user, kInterpreter};
    // A host that stands in a group already is changed where it is
    // defined: a second definition would merge two sets of variables.
    auto grouped = config.Grouped.find(name);
    if (grouped != config.Grouped.end())
      grouped->second.Props = props;
    else
      config.Ungrouped.Hosts[name] = props;
    return {};
  });
  if (!lock) return lock.error();
  Log.Info("Новый хост добавлен");
  return {};
}

utils::Error SpaceWorker::HostRemove(const std::string& name) {
  if (auto err = CheckHostFileName(name)) return err;
  Log.Debug("workDir: " + WorkDir);

  auto lock = rewriteHosts(Log, WorkDir, [&](types::tHostsConfig& config) -> utils::Error {
    if (!config.Ungrouped.Hosts.count(name) && !config.Grouped.count(name))
      return utils::Error("Хоста " + utils::Quote(name) + " нет в hosts.yml: удалять нечего");
    Log.Trace("remove host from hosts.yml");
    // Every definition goes, in every group.
    config.Ungrouped.Hosts.erase(name);
    config.Grouped.erase(name);
    return {};
  });
  if (!lock) return lock.error();

  Log.Trace("remove vars/" + varsFileName(name));
  if (auto err = utils::RemoveFile(utils::JoinPath(WorkDir, "vars", varsFileName(name)))) {
    // A host written by hand has none: the host is gone all the same.
    if (err.errnum() != ENOENT) return err;
    Log.Warn("Файла переменных vars/" + varsFileName(name) + " нет: удалять нечего");
  }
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

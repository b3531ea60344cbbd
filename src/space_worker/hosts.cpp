// Host management: the inventory's host table, the variables file of each
// host and the default target host.
#include "types/hosts.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "space_worker/host_limit.h"
#include "space_worker/names.h"
#include "space_worker/space_worker.h"
#include "types/ansible_json.h"
#include "types/connection.h"
#include "types/host_names.h"
#include "types/implicit_groups.h"
#include "types/inventory_view.h"
#include "types/var_origins.h"
#include "types/vars_dirs.h"
#include "types/yaml_utils.h"
#include "utils/console.h"
#include "utils/filesystem.h"
#include "utils/path.h"
#include "utils/quote.h"

namespace space_worker {
namespace {

constexpr const char* kDefaultHostFile = "default.host.txt";
constexpr const char* kInterpreter = "/usr/bin/python3";
constexpr size_t kListPiece = size_t{1} << 16;  // bytes of the host list written at once

std::string varsFileName(const std::string& name) { return name + ".vars.yml"; }

// Reads hosts.yml, lets change alter its host table and writes it back, all
// under the directory lock, which is handed to the caller so that it stays
// held through the caller's work on the variables file: concurrent runs of
// the tool then never lose each other's hosts. A failure of change leaves
// hosts.yml as it was.
// groups, when change sets it, is the change of a host's groups to make
// with the record's. before runs once the change is accepted, right before
// hosts.yml is written; its error leaves hosts.yml as it was.
utils::Result<utils::DirLock> rewriteHosts(
    const utils::Logger& log, const std::string& workDir,
    const std::function<utils::Error(types::tHostsConfig&, std::optional<types::TGroupChange>&)>& change,
    const types::BeforeWrite& before = {}) {
  auto lock = utils::LockDirectory(workDir);
  log.Trace("try read hosts.yml");
  auto config = types::ReadHosts(workDir);
  if (!config) return config.error();
  if (auto err = types::AnsibleRefusal(*config)) return err;
  if (!lock) return lock.error();
  std::optional<types::TGroupChange> groups;
  if (auto err = change(*config, groups)) return err;
  log.Trace("write hosts.yml");
  if (auto err = groups ? types::WriteGroupChange(workDir, *config, *groups, before)
                        : types::WriteHosts(workDir, *config, before))
    return err;
  return std::move(*lock);
}

bool knownGroup(const types::tHostsConfig& config, const std::string& group) {
  return types::IsImplicitGroup(group) || config.Groups.count(group) > 0;
}

// A group a host is to join: an existing one of any name, or a new one
// whose name Ansible takes and that no host has.
utils::Error checkJoinGroup(const types::tHostsConfig& config, const std::string& host,
                            const std::string& group) {
  if (knownGroup(config, group)) return {};
  if (group == host || config.Grouped.count(group) || config.Ungrouped.Hosts.count(group))
    return utils::Error("Недопустимое имя группы " + utils::Quote(group) +
                        ": в hosts.yml так называется хост " + utils::Quote(group) +
                        ", и Ansible не отличил бы группу от него");
  if (!IsAnsibleGroupName(group))
    return utils::Error("Недопустимое имя группы " + utils::Quote(group) +
                        ": Ansible принимает в имени группы только буквы, цифры и \"_\", и имя не может "
                        "начинаться с цифры");
  return {};
}

// A host named as a group would be no host to Ansible: the variables go to
// the group. (Ansible's own groups are refused with the name itself.)
utils::Error checkNotGroup(const types::tHostsConfig& config, const std::string& name) {
  if (config.Groups.count(name))
    return utils::Error("Недопустимое имя хоста " + utils::Quote(name) + ": в hosts.yml есть группа " +
                        utils::Quote(name) + ", и Ansible отнёс бы переменные хоста к ней");
  return {};
}

// A host that Ansible has only through a range, a port in the key or a
// text value of hosts cannot be cut out of that key in place.
utils::Error checkOwnKey(const types::tHostsConfig& config, const std::string& name) {
  if (!types::HostOnlyInPattern(config, name)) return {};
  return utils::Error("Хост " + utils::Quote(name) +
                      " задан в hosts.yml не своим ключом (диапазоном, с портом в имени или текстом вместо "
                      "таблицы hosts), и изменить его отдельно нельзя: поправьте этот ключ в hosts.yml");
}

// A whole-file vault needs a password the tool does not have: the address,
// port and user are told without what such a file may set, and it says so.
void warnVaulted(const utils::Logger& log, const types::InventoryVarsFiles& files) {
  for (const std::string& path : files.vaulted)
    log.Warn("Файл " + path +
             " зашифрован Ansible Vault, и без пароля его переменные не учтены: если он задаёт адрес, порт "
             "или пользователя, Ansible возьмёт их оттуда");
}

// Under which names host name's address, port and user go so that Ansible
// connects with them (see PlanConnectionNames), with the host in the
// groups it joins (in ungrouped when new and joining none). The question is
// asked of the inventory with the host put where the edit puts it, since
// its groups' variables decide; a file that cannot be read is left to the
// edit, which refuses it with its own message.
utils::Result<unsigned> connectionNames(const utils::Logger& log, const std::string& workDir,
                                        const types::tHostsConfig& config, const std::string& name,
                                        const std::vector<std::string>& groups) {
  // The model of the file the edit reads; a file Ansible refuses is
  // refused by the edit itself.
  const types::AnsibleInventory* read = types::AnsibleModel(config);
  if (read == nullptr) return 0U;
  // A copy with the host where the edit puts it.
  types::AnsibleInventory inv = *read;
  uint32_t h = types::FindAnsibleHost(inv, name);
  if (h == UINT32_MAX) {
    h = static_cast<uint32_t>(inv.hosts.size());
    inv.hosts.emplace_back().name = name;
    if (groups.empty()) inv.hosts[h].groups.push_back(1);  // ungrouped
  }
  for (const std::string& g : groups) {
    int at = types::FindAnsibleGroup(inv, g);
    if (at < 0) {
      // A group the edit makes stands under all.
      at = static_cast<int>(inv.groups.size());
      types::AnsibleGroup& made = inv.groups.emplace_back();
      made.name = g;
      made.parents.push_back(0);
      made.depth = 1;
    }
    auto& own = inv.hosts[h].groups;
    if (std::find(own.begin(), own.end(), static_cast<uint32_t>(at)) == own.end())
      own.push_back(static_cast<uint32_t>(at));
  }
  auto files = types::ReadInventoryVarsFiles(workDir, inv, types::VarsReach::Host, h, true);
  if (!files) return files.error();
  warnVaulted(log, *files);
  const std::vector<types::AnsibleVarSource> sources = types::AnsibleHostVarSources(inv, h, &*files);
  // host_vars/ comes last, after the host's own definitions in hosts.yml.
  auto above = std::find_if(sources.begin(), sources.end(), [](const types::AnsibleVarSource& s) {
    return s.onHost && s.file != "hosts.yml";
  });
  const auto upTo = static_cast<size_t>(above - sources.begin());
  return types::PlanConnectionNames(name, std::span(sources).first(upTo), std::span(sources).subspan(upTo));
}

}  // namespace

utils::Error SpaceWorker::ListHosts(const std::string& group) {
  Log.Debug("workDir: " + WorkDir);
  Log.Trace("try read hosts.yml");
  // Only the hosts shown have their fields read.
  auto inventory = types::ReadInventory(WorkDir);
  if (!inventory) return inventory.error();
  std::vector<std::string_view> members;
  if (!group.empty()) {
    bool found = false;
    members = types::GroupMembers(*inventory, group, &found);
    if (!found) return utils::Error("Группы " + utils::Quote(group) + " нет в hosts.yml");
  }
  // The address, port and user shown are those Ansible connects with, from
  // group_vars/ and host_vars/ too: the files Ansible's own listing reads.
  const types::AnsibleInventory& ansible = *inventory->ansible;
  auto files = types::ReadInventoryVarsFiles(WorkDir, ansible, types::VarsReach::List, 0, true);
  if (!files) return files.error();
  warnVaulted(Log, *files);
  Log.Trace("try read default.host.txt");
  auto defaultHost = utils::ReadStringFile(utils::JoinPath(WorkDir, kDefaultHostFile));
  if (!defaultHost) return defaultHost.error();

  // Every host of every group once, by name, runs of digits by their value
  // (web2 before web10); a host outside ungrouped names its group.
  std::string text = "Хосты:\n";
  text.reserve(kListPiece + 1024);
  std::function<bool(std::string_view)> keep;
  if (!group.empty())
    keep = [&](std::string_view name) { return std::binary_search(members.begin(), members.end(), name); };
  types::ConnectionReader connections(ansible, &*files);
  types::ForEachInventoryHost(*inventory, keep, [&](const types::TInventoryHost& h) {
    const types::TConnection used = connections.Of(h.Index, h.Name);
    text += " - ";
    text += h.Name;
    text += " [";
    text += used.Host;
    text += ':';
    char port[8];
    text.append(port, std::to_chars(port, port + sizeof port, used.Port).ptr);
    text += "] (";
    text += used.User;
    text += ")";
    if (h.Group != types::kUngroupedGroup) {
      text += " @";
      text += h.Group;
    }
    if (h.Name == *defaultHost) text += " *";
    text += "\n";
    // Out in pieces as it is made: the list of a large inventory never
    // stands whole in memory, nor is copied as it grows.
    if (text.size() >= kListPiece) {
      utils::WriteStdout(text);
      text.clear();
    }
  });
  utils::WriteStdout(text);
  return {};
}

utils::Error SpaceWorker::ListHostsJson(bool exported) {
  auto inventory = types::ReadAnsibleInventory(WorkDir);
  if (!inventory) return inventory.error();
  // Every file this command of Ansible reads is read before the first byte
  // goes out: a file that fails leaves no partial inventory behind.
  auto files = types::ReadInventoryVarsFiles(WorkDir, *inventory,
                                             exported ? types::VarsReach::Export : types::VarsReach::List);
  if (!files) return files.error();
  return types::WriteAnsibleInventoryJson(
      *inventory, exported, [](std::string_view piece) { utils::WriteStdout(piece); }, &*files);
}

utils::Error SpaceWorker::ShowHost(const std::string& name, bool origin) {
  auto inventory = types::ReadAnsibleInventory(WorkDir);
  if (!inventory) return inventory.error();
  const uint32_t host = types::FindAnsibleHost(*inventory, name);
  if (host == UINT32_MAX || !types::AnsibleHostStands(inventory->hosts[host]))
    return utils::Error("Хоста " + utils::Quote(name) + " нет в hosts.yml");
  auto files = types::ReadInventoryVarsFiles(WorkDir, *inventory, types::VarsReach::Host, host);
  if (!files) return files.error();
  utils::WriteStdout(origin ? types::AnsibleHostOrigins(*inventory, host, &*files)
                            : types::AnsibleHostJson(*inventory, host, &*files));
  return {};
}

utils::Error SpaceWorker::HostsAdd(const std::string& name, const std::string& host, uint16_t port,
                                   const std::string& user, const std::vector<std::string>& groups) {
  if (auto err = types::CheckNewHostName(name)) return err;
  Log.Debug("workDir: " + WorkDir);

  const std::string varsPath = utils::JoinPath(WorkDir, "vars", varsFileName(name));
  const std::string hostsPath = utils::JoinPath(WorkDir, "hosts.yml");
  bool madeVars = false, varsDone = false;
  // An existing variables file holds the host's variables and is kept.
  auto makeVars = [&]() -> utils::Error {
    Log.Trace("create vars/" + varsFileName(name));
    if (utils::PathExists(varsPath)) return {};
    if (auto err = types::WriteEmptyYaml(varsPath)) return err;
    madeVars = true;
    return {};
  };
  // Into ungrouped alone is the inventory's own table, as without groups.
  const bool inGroups = !groups.empty() && !(groups.size() == 1 && groups[0] == types::kUngroupedGroup);
  types::THostProps props;
  auto lock = rewriteHosts(
      Log, WorkDir,
      [&](types::tHostsConfig& config, std::optional<types::TGroupChange>& change) -> utils::Error {
        auto older =
            connectionNames(Log, WorkDir, config, name, inGroups ? groups : std::vector<std::string>{});
        if (!older) return older.error();
        props = types::THostProps{host, port, user, kInterpreter, *older};
        if (auto err = checkNotGroup(config, name)) return err;
        if (auto err = checkOwnKey(config, name)) return err;
        if (inGroups) {
          for (const std::string& g : groups) {
            if (auto err = checkJoinGroup(config, name, g)) return err;
          }
        }
        Log.Trace("append new host to hosts.yml");
        // A host that stands in a group already is changed where it is
        // defined: a second definition would merge two sets of variables.
        auto grouped = config.Grouped.find(name);
        const bool stands = grouped != config.Grouped.end() || config.Ungrouped.Hosts.count(name) > 0;
        if (grouped != config.Grouped.end())
          grouped->second.Props = props;
        else if (!inGroups || stands)
          config.Ungrouped.Hosts[name] = props;
        if (inGroups) change = types::TGroupChange{name, stands ? nullptr : &props, groups, {}};
        return {};
      },
      [&]() -> utils::Error {
        // Every refusal of the change comes before the variables file: a
        // refused add leaves no file behind. A write-protected hosts.yml is
        // one of them; when the file cannot be made, hosts.yml stays as
        // it was.
        if (auto err = utils::CheckReplaceable(hostsPath)) return err;
        varsDone = true;
        return makeVars();
      });
  if (!lock) {
    // A write that failed after all (a full disk): the file made for it goes.
    if (madeVars) (void)utils::RemoveFile(varsPath);
    return lock.error();
  }
  // A change that wrote nothing (the host as it was) still needs the file.
  if (!varsDone) {
    if (auto err = makeVars()) return err;
  }
  Log.Info("Новый хост добавлен");
  return {};
}

utils::Error SpaceWorker::HostRemove(const std::string& name, const std::vector<std::string>& groups) {
  if (auto err = types::CheckHostFileName(name)) return err;
  Log.Debug("workDir: " + WorkDir);

  bool last = true;  // the host's last definition goes
  auto lock = rewriteHosts(
      Log, WorkDir,
      [&](types::tHostsConfig& config, std::optional<types::TGroupChange>& change) -> utils::Error {
        if (auto err = checkOwnKey(config, name)) return err;
        if (!config.Ungrouped.Hosts.count(name) && !config.Grouped.count(name))
          return utils::Error("Хоста " + utils::Quote(name) + " нет в hosts.yml: удалять нечего");
        Log.Trace("remove host from hosts.yml");
        if (!groups.empty()) {
          std::vector<std::string> own = types::HostGroups(config, name);
          for (const std::string& g : groups) {
            if (std::find(own.begin(), own.end(), g) != own.end()) continue;
            bool found = false;
            auto members = types::GroupMembers(config, g, &found);
            if (!members) return members.error();
            if (!found) return utils::Error("Группы " + utils::Quote(g) + " нет в hosts.yml");
            if (!members->count(name))
              return utils::Error("Хоста " + utils::Quote(name) + " нет в группе " + utils::Quote(g));
            if (g == types::kUngroupedGroup)
              return utils::Error(
                  "Хост " + utils::Quote(name) +
                  " входит в группу 'ungrouped' неявно, потому что не входит ни в одну другую "
                  "группу: убирать его оттуда нечем");
            return utils::Error("Хост " + utils::Quote(name) + " входит в группу " + utils::Quote(g) +
                                " только через её подгруппы (children): уберите его из них");
          }
          for (const std::string& g : own) {
            if (std::find(groups.begin(), groups.end(), g) == groups.end()) last = false;
          }
          if (!last) {
            change = types::TGroupChange{name, nullptr, {}, groups};
            return {};
          }
        }
        // Every definition goes, in every group.
        config.Ungrouped.Hosts.erase(name);
        config.Grouped.erase(name);
        return {};
      });
  if (!lock) return lock.error();
  if (!last) {
    // The host stays in other groups, and its variables with it.
    std::string list;
    for (const std::string& g : groups) list += (list.empty() ? "" : ", ") + g;
    Log.Info("Хост удалён из групп: " + list);
    return {};
  }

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
  // The name is a limit for Ansible: a group or a pattern serves as well as
  // a host, and the message should not call it a host. Nothing is refused
  // here, so an inventory that cannot be read only leaves the kind unknown.
  bool isHost = false;
  if (auto inventory = types::ReadInventory(WorkDir)) {
    const std::vector<std::string_view> hosts = types::InventoryHostNames(*inventory);
    isHost = std::find(hosts.begin(), hosts.end(), name) != hosts.end();
  }
  if (isHost)
    Log.Info("Хост '" + name + "' установлен по-умолчанию");
  else
    Log.Info("Хост или группа '" + name + "' установлены по-умолчанию");
  return {};
}

utils::Result<std::string> SpaceWorker::GetDefaultHost() {
  Log.Debug("workDir: " + WorkDir);
  Log.Trace("try read default.host.txt");
  return utils::ReadStringFile(utils::JoinPath(WorkDir, kDefaultHostFile));
}

}  // namespace space_worker

// Bringing an operator's inventory into the space: hosts.yml gains its
// groups, hosts and variables, and each new host its variables file.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "space_worker/import_vars.h"
#include "space_worker/space_worker.h"
#include "types/inventory_dir.h"
#include "types/inventory_import.h"
#include "types/inventory_walk.h"
#include "types/yaml_utils.h"
#include "utils/console.h"
#include "utils/filesystem.h"
#include "utils/line_diff.h"
#include "utils/path.h"
#include "utils/quote.h"
#include "yaml/reader.h"

namespace space_worker {
namespace {

constexpr size_t kConflictsShown = 10;

// Every conflict stops the import; the operator sees the first ten and how
// many there are, to mend them in one go.
utils::Error conflictsError(const std::string& path, const std::vector<std::string>& conflicts) {
  std::string text = "Импорт " + path + " не сделан, ничего не записано: расхождений с пространством — " +
                     std::to_string(conflicts.size());
  for (size_t i = 0; i < conflicts.size() && i < kConflictsShown; ++i) text += "\n  - " + conflicts[i];
  if (conflicts.size() > kConflictsShown)
    text += "\n  ... и ещё " + std::to_string(conflicts.size() - kConflictsShown);
  return utils::Error(text);
}

// The directory whose group_vars/ and host_vars/ Ansible reads for the
// inventory file at path.
std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Takes back what an import made before it failed, the last first.
void takeBack(const std::vector<std::string>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) (void)std::remove(it->c_str());
}

}  // namespace

utils::Error SpaceWorker::ImportHosts(const std::string& path, bool dryRun) {
  Log.Debug("workDir: " + WorkDir);
  auto lock = utils::LockDirectory(WorkDir);
  if (!lock) return lock.error();
  // hosts.yml first: Ansible reads the source after it, into the same
  // inventory, so the source may name the groups hosts.yml makes.
  Log.Trace("try read hosts.yml");
  const std::string hostsPath = utils::JoinPath(WorkDir, std::string(types::kHostsFile));
  auto doc = yaml::ParseFile(hostsPath);
  if (!doc) return doc.error();
  if (!(*doc)->spliceable)
    return utils::Error(
        "yaml: hosts.yml не меняется на месте: файл не в UTF-8 или его строки кончаются не на LF и не на "
        "CRLF");
  auto base = types::ReadImportBase(*doc);
  if (!base) return base.error();
  Log.Trace("read " + path);
  types::SourceConflicts within;
  auto source = types::ReadInventoryPath(path, within, types::KnownGroupsOf(*base));
  if (!source) return source.error();
  auto plan = types::PlanInventoryImport(*base, *source, path);
  if (!plan) return plan.error();
  for (const std::string& warning : plan->warnings) Log.Warn(warning);
  plan->conflicts.insert(plan->conflicts.begin(), within.found.begin(), within.found.end());
  std::vector<VarsCopy> copies;
  if (plan->conflicts.empty()) {
    auto planned = PlanVarsCopies(isDirectory(path) ? path : directoryOf(path), path, WorkDir, plan->groups,
                                  plan->hosts, plan->conflicts);
    if (!planned) return planned.error();
    copies = std::move(planned).value();
  }
  if (!plan->conflicts.empty()) return conflictsError(path, plan->conflicts);
  if (!plan->changed && copies.empty()) {
    Log.Info("Всё из " + path + " уже есть в hosts.yml: ничего не изменено");
    return {};
  }
  if (dryRun) {
    if (plan->changed) utils::WriteStdout(utils::UnifiedDiff("hosts.yml", (*doc)->text, plan->text));
    for (const VarsCopy& copy : copies) Log.Info("Был бы скопирован " + copy.relative);
    return {};
  }
  if (plan->changed) {
    if (auto err = utils::CheckReplaceable(hostsPath)) return err;
  }
  std::vector<std::string> made;
  if (auto err = WriteVarsCopies(WorkDir, copies, made)) {
    takeBack(made);
    return err;
  }
  // The variables file of each new host before hosts.yml names it; an
  // existing one holds the operator's variables and is kept.
  for (const std::string& host : plan->newHosts) {
    const std::string vars = utils::JoinPath(WorkDir, "vars", host + ".vars.yml");
    Log.Trace("create vars/" + host + ".vars.yml");
    if (auto err = utils::CreateNewFile(vars, types::kYamlHeader)) {
      if (err.errnum() == EEXIST) continue;
      takeBack(made);
      return err;
    }
    made.push_back(vars);
  }
  Log.Trace("write hosts.yml");
  if (plan->changed) {
    if (auto err = utils::WriteStringFile(hostsPath, plan->text)) {
      takeBack(made);
      return err;
    }
  }
  for (const VarsCopy& copy : copies) Log.Info("Скопирован " + copy.relative);
  Log.Info("Инвентарь " + path + " добавлен в hosts.yml: новых хостов " +
           std::to_string(plan->newHosts.size()));
  return {};
}

}  // namespace space_worker

#include "cmd/utils.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "cli/text.h"
#include "cmd/name_completion.h"
#include "cmd/root.h"
#include "types/hosts.h"
#include "types/playbook.h"
#include "utils/console.h"
#include "utils/path.h"

namespace cmd {

utils::Result<std::string> ResolveWorkDir() { return utils::AbsolutePath(WorkdirFlag()); }

utils::Error CheckSpace(const std::string& workDir, SpaceFiles order) {
  const char* files[] = {"hosts.yml", "playbook.yml"};
  if (order == SpaceFiles::kPlayFirst) std::swap(files[0], files[1]);
  for (const char* name : files) {
    const std::string path = utils::JoinPath(workDir, name);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) continue;
    const int errnum = errno;
    if (errnum != ENOENT && errnum != ENOTDIR) continue;
    // The first line is what reading the file would have said.
    return utils::Error(utils::PathError("open", path, errnum).message() +
                            "\nЭто пространство? Новое создаёт `tamrosk space create ИМЯ`; команды "
                            "запускайте внутри него или с `--workdir`",
                        errnum);
  }
  return {};
}

utils::Result<space_worker::SpaceWorker> NewWorkerFromFlags(SpaceFiles order) {
  auto workDir = ResolveWorkDir();
  if (!workDir) return workDir.error();
  if (auto err = CheckSpace(*workDir, order)) return err;
  return space_worker::NewSpaceWorker(VerboseFlag(), *workDir);
}

void ExitWithProviderError(const utils::Error& err) {
  utils::WriteStdout(err.message() + "\n");
  std::exit(1);
}

cli::Completion ArgRoleCompletion(cli::Command&, const cli::Args&, std::string_view toComplete) {
  auto workDir = ResolveWorkDir();
  if (!workDir) ExitWithProviderError(workDir.error());
  auto play = types::ReadPlaybook(*workDir);
  if (!play) ExitWithProviderError(play.error());
  // The list itself becomes the answer: no copy of a thousand names.
  // Names the shell could not type back, or would write raw to the
  // terminal, are never offered.
  std::erase_if(play->Roles, [&](const std::string& role) {
    return !role.starts_with(toComplete) || !cli::CanBeTypedBack(role);
  });
  cli::Completion completion;
  completion.candidates = std::move(play->Roles);
  return completion;
}

types::TInventory ReadInventoryOrExit() {
  auto workDir = ResolveWorkDir();
  if (!workDir) ExitWithProviderError(workDir.error());
  auto config = types::ReadInventory(*workDir);
  if (!config) ExitWithProviderError(config.error());
  return std::move(config).value();
}

namespace {

// Every group Ansible has for the inventory: the two it always makes and
// those the file names.
std::vector<std::string_view> groupNames(const types::TInventory& config) {
  std::vector<std::string_view> names(config.Groups.begin(), config.Groups.end());
  for (std::string_view implicit : {"all", "ungrouped"}) {
    if (!config.Groups.count(std::string(implicit))) names.push_back(implicit);
  }
  return names;
}

// Group names in host-name order, each once.
std::vector<std::string_view> sortedGroupNames(const types::TInventory& config) {
  std::vector<std::string_view> names = groupNames(config);
  std::sort(names.begin(), names.end(), types::HostNameLess);
  return names;
}

}  // namespace

cli::Completion TargetCompletion(cli::Command&, const cli::Args&, std::string_view toComplete) {
  const types::TInventory config = ReadInventoryOrExit();
  const std::vector<std::string_view> groups = sortedGroupNames(config);
  // The hosts come in host-name order already: a merge keeps a request on
  // a large inventory from sorting it again.
  const std::vector<std::string_view> hosts = types::InventoryHostNames(config);
  std::vector<std::string_view> names;
  names.reserve(groups.size() + hosts.size());
  std::merge(groups.begin(), groups.end(), hosts.begin(), hosts.end(), std::back_inserter(names),
             types::HostNameLess);
  // A name that is a group and a host (a group localhost) is one target.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return {ContinueTypedName(SplitHostPattern(toComplete), names), cli::kDirectiveNoFileComp};
}

cli::Completion GroupNameCompletion(cli::Command&, const cli::Args&, std::string_view toComplete) {
  const types::TInventory config = ReadInventoryOrExit();
  return {ContinueTypedName(SplitNameList(toComplete), sortedGroupNames(config)), cli::kDirectiveNoFileComp};
}

}  // namespace cmd

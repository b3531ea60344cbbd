#include "cmd/utils.h"

#include <cstdlib>

#include "cli/text.h"
#include "cmd/root.h"
#include "types/playbook.h"
#include "utils/console.h"
#include "utils/path.h"

namespace cmd {

utils::Result<std::string> ResolveWorkDir() { return utils::AbsolutePath(WorkdirFlag()); }

utils::Result<space_worker::SpaceWorker> NewWorkerFromFlags() {
  auto workDir = ResolveWorkDir();
  if (!workDir) return workDir.error();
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

cli::Completion HostNameCompletion(cli::Command& cmd, const cli::Args& args, std::string_view toComplete) {
  cli::Completion completion = hostsRemoveValidateArgs(cmd, args, toComplete);
  completion.directive = cli::kDirectiveNoFileComp;
  return completion;
}

}  // namespace cmd

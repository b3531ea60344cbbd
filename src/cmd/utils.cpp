#include "cmd/utils.h"

#include <cstdlib>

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
  cli::Completion completion;
  for (const std::string& role : play->Roles) {
    if (role.starts_with(toComplete)) completion.candidates.push_back(role);
  }
  return completion;
}

}  // namespace cmd

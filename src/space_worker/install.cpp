// The playbook run: ansible-playbook with the space's inventory and playbook,
// limited to one host, with extra variables that tell the roles whether to
// do their installation work (the condition each role's tasks/main.yml reads).
#include <string>
#include <vector>

#include "space_worker/names.h"
#include "space_worker/space_worker.h"
#include "utils/console.h"
#include "utils/process.h"

namespace space_worker {
namespace {

// The arguments after argument 0. Verbosity 1 to 3 becomes -v, -vv or -vvv;
// other levels add nothing. Each role name turns on its own installation
// variable, in the order given and repeated as often as given; without
// role names qv_install turns on every role of the play. The relative file
// names resolve in the work directory, where the child runs.
std::vector<std::string> setupAnsibleArgs(uint8_t verbose, const std::string& target,
                                          const std::vector<std::string>& roles) {
  std::vector<std::string> args;
  if (verbose >= 1 && verbose <= 3) args.push_back("-" + std::string(verbose, 'v'));
  args.insert(args.end(), {"-i", "hosts.yml", "-l", target});
  if (roles.empty()) {
    args.insert(args.end(), {"--extra-vars", "qv_install=true"});
  }
  for (const std::string& role : roles) {
    args.insert(args.end(), {"--extra-vars", "qv_install_" + role + "=true"});
  }
  args.push_back("playbook.yml");
  return args;
}

// The elements joined by single blanks, unquoted: for the operator to read
// or copy, never for a shell to run.
std::string joinArgs(const std::vector<std::string>& args) {
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += ' ';
    line += args[i];
  }
  return line;
}

}  // namespace

utils::Error SpaceWorker::Install(bool generateOnly, const std::string& target,
                                  const std::vector<std::string>& roles) {
  for (const std::string& role : roles) {
    if (auto err = CheckInstallRoleName(role)) return err;
  }
  Log.Debug("workDir: " + WorkDir);
  std::string host = target;
  if (host.empty()) {
    utils::Result<std::string> defaultHost = GetDefaultHost();
    if (!defaultHost) return defaultHost.error();
    host = std::move(defaultHost.value());
  }

  utils::Command command;
  command.Path = AnsibleBin;
  command.Args.push_back(AnsibleBin);
  std::vector<std::string> args = setupAnsibleArgs(AnsibleVerbose, host, roles);
  command.Args.insert(command.Args.end(), args.begin(), args.end());
  command.Dir = WorkDir;
  command.Env = utils::EnvironWith("PWD", WorkDir);

  Log.Info("Target Host: " + host);
  if (generateOnly) {
    utils::WriteStdout(joinArgs(command.Args) + "\n");
    return {};
  }
  Log.Debug("ansible command line: [" + joinArgs(command.Args) + "]");
  return utils::RunCommand(command);
}

}  // namespace space_worker

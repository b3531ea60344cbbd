// The playbook run: ansible-playbook with the space's inventory and playbook,
// limited to one host, with extra variables that tell the roles whether to
// do their installation work (the condition each role's tasks/main.yml reads).
#include <string>
#include <vector>

#include "space_worker/host_limit.h"
#include "space_worker/names.h"
#include "space_worker/space_worker.h"
#include "space_worker/target_hosts.h"
#include "utils/console.h"
#include "utils/process.h"
#include "utils/shell_quote.h"

namespace space_worker {
namespace {

// The arguments after argument 0. Verbosity 1 to 3 becomes -v, -vv or -vvv;
// other levels add nothing. Each role name turns on its own installation
// variable, in the order given and repeated as often as given; without
// role names qv_install turns on every role of the play. A dry run and the
// changes shown ask Ansible for --check and --diff, which it reads anywhere
// before the playbook. The relative file names resolve in the work
// directory, where the child runs.
std::vector<std::string> setupAnsibleArgs(uint8_t verbose, const std::string& target,
                                          const std::vector<std::string>& roles, bool check, bool diff) {
  std::vector<std::string> args;
  if (verbose >= 1 && verbose <= 3) args.push_back("-" + std::string(verbose, 'v'));
  args.insert(args.end(), {"-i", "hosts.yml", "-l", target});
  if (roles.empty()) {
    args.insert(args.end(), {"--extra-vars", "qv_install=true"});
  }
  for (const std::string& role : roles) {
    args.insert(args.end(), {"--extra-vars", "qv_install_" + role + "=true"});
  }
  if (check) args.push_back("--check");
  if (diff) args.push_back("--diff");
  args.push_back("playbook.yml");
  return args;
}

// The elements joined by single blanks, unquoted, for the debug line.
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
  // An empty limit would run the play on every host of the inventory.
  if (auto err = CheckHostLimit(host)) return err;

  utils::Command command;
  command.Path = AnsibleBin;
  command.Args.push_back(AnsibleBin);
  std::vector<std::string> args = setupAnsibleArgs(AnsibleVerbose, host, roles, AnsibleCheck, AnsibleDiff);
  command.Args.insert(command.Args.end(), args.begin(), args.end());
  command.Dir = WorkDir;
  command.Env = utils::EnvironWith("PWD", WorkDir);

  Log.Info("Target Host: " + host);
  if (generateOnly) {
    // The line is there to be pasted into a shell: quoted so that the shell
    // passes exactly these arguments and runs nothing else.
    utils::WriteStdout(utils::ShellCommandLine(command.Args) + "\n");
    return {};
  }
  // A host without its variables file would fail the play's first task
  // after the run has begun. What the check cannot read (the inventory, the
  // play, the pattern) and a target of no host are ansible-playbook's to
  // report, in its words, as they were before the check.
  if (auto hosts = TargetHosts(WorkDir, host)) {
    if (auto err = CheckVarsFiles(WorkDir, *hosts)) return err;
  }
  Log.Debug("ansible command line: [" + joinArgs(command.Args) + "]");
  return utils::RunCommand(command);
}

}  // namespace space_worker

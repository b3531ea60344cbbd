#include <algorithm>
#include <cerrno>
#include <memory>

#include "cmd/utils.h"
#include "types/playbook.h"

namespace cmd {
namespace {

// Flag variables of `install`.
uint8_t ansibleVerbose = 0;
std::string ansibleBin;
bool generateOnly = false;
bool check = false;
bool diff = false;
std::string target;

// Every role named must be in the play, compared byte for byte; without
// role names nothing is read.
utils::Error installCheckArgsE(cli::Command&, const cli::Args& args) {
  if (args.empty()) return {};
  auto workDir = ResolveWorkDir();
  if (!workDir) return workDir.error();
  if (auto err = CheckSpace(*workDir, SpaceFiles::kPlayFirst)) return err;
  auto play = types::ReadPlaybook(*workDir);
  if (!play) return play.error();
  for (const std::string& role : args) {
    if (std::find(play->Roles.begin(), play->Roles.end(), role) == play->Roles.end()) {
      return utils::Error("роли \"" + role + "\" не существует или она не добавлена в playbook.yml");
    }
  }
  return {};
}

// Whether err says that the program to run was not there: not found along
// PATH, or no file at the path (or of the interpreter it names).
bool programMissing(const utils::Error& err) {
  return err.errnum() == ENOENT &&
         (err.message().starts_with("fork/exec ") || err.message().starts_with("exec: "));
}

utils::Error installRunE(cli::Command&, const cli::Args& args) {
  // With role names the play is what the check read first.
  auto worker = NewWorkerFromFlags(args.empty() ? SpaceFiles::kInventoryFirst : SpaceFiles::kPlayFirst);
  if (!worker) return worker.error();
  worker->AnsibleBin = ansibleBin;
  worker->AnsibleVerbose = ansibleVerbose;
  worker->AnsibleCheck = check;
  worker->AnsibleDiff = diff;
  utils::Error err = worker->Install(generateOnly, target, args);
  // A machine without Ansible is the usual first try: the system's reason
  // names the file, the second line says how to get one.
  if (programMissing(err))
    return utils::Error(err.message() + "\nУстановите ansible-core или укажите программу через --ansible-bin",
                        err.errnum());
  return err;
}

}  // namespace

std::unique_ptr<cli::Command> NewCommandInstall() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->Use = "install [role1, role2, ...]";
  cmd->Short = "применить настройки пространства к серверу";
  cmd->Args = installCheckArgsE;
  cmd->RunE = installRunE;
  cmd->ValidArgsFunction = ArgRoleCompletion;
  auto& flags = cmd->Flags();
  flags.Uint8(&ansibleVerbose, "ansible-verbose", 0, 0, "ansible verbose mode (0-3)");
  flags.String(&ansibleBin, "ansible-bin", 0, "/usr/bin/ansible-playbook", "путь к ansible-playbook");
  // The flag was defined just above, so marking it cannot fail.
  (void)flags.MarkFileNames("ansible-bin", {});
  flags.Bool(&generateOnly, "generate-only", 0, false, "только сгенерировать исполняемую команду");
  flags.String(&target, "target", 0, "", "имя целевого хоста или группы").valueCompletion = TargetCompletion;
  flags.Bool(&check, "check", 0, false, "пробный запуск без изменений на хосте (ansible-playbook --check)");
  flags.Bool(&diff, "diff", 0, false, "показать изменения (ansible-playbook --diff)");
  return cmd;
}

}  // namespace cmd

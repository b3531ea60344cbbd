// Role management: the skeleton of a new role, its entry in the play, its
// removal and the list of roles.
#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "space_worker/names.h"
#include "space_worker/space_worker.h"
#include "types/playbook.h"
#include "types/yaml_utils.h"
#include "utils/console.h"
#include "utils/filesystem.h"
#include "utils/path.h"
#include "utils/remove_tree.h"

namespace space_worker {
namespace {

// The subdirectories of a role, in the order they are made.
constexpr const char* kRoleDirs[] = {"defaults", "files", "tasks", "templates", "vars"};
// The subdirectories that get an empty main.yml.
constexpr const char* kRoleMainFiles[] = {"defaults", "vars"};

// Everything of README.MD after the title line and the empty line.
constexpr std::string_view kReadmeTail =
    "## Переменные\n"
    "\n"
    "| Name | Description | Default |\n"
    "|------|-------------|---------|";

// Writes tasks/main.yml: the role includes its install.yml only when the
// playbook run sets qv_install or qv_install_<name> (the install command
// passes one of them as an extra variable).
utils::Error generateMainTask(const std::string& name, const std::string& rolePath) {
  std::string text(types::kYamlHeader);
  text += "- include_tasks: install.yml\n";
  text += "  when: >\n";
  text += "    (qv_install is defined and qv_install)\n";
  text += "    or (qv_install_" + name + " is defined and qv_install_" + name + ")\n";
  return utils::WriteStringFile(utils::JoinPath(rolePath, "tasks", "main.yml"), text);
}

// Writes README.MD: the role's title and an empty table of its variables,
// without a final line feed.
utils::Error generateReadme(const std::string& name, const std::string& rolePath) {
  std::string text = "# " + name + "\n\n";
  text += kReadmeTail;
  return utils::WriteStringFile(utils::JoinPath(rolePath, "README.MD"), text);
}

// Reads the play, lets change alter its role list and writes it back, under
// the directory lock, so that concurrent runs of the tool do not lose each
// other's change of the play.
utils::Error rewriteRoles(const utils::Logger& log, const std::string& workDir, std::string_view changeTrace,
                          const std::function<void(std::vector<std::string>&)>& change) {
  auto lock = utils::LockDirectory(workDir);
  log.Trace("read playbook.yml");
  auto play = types::ReadPlaybook(workDir);
  if (!play) return play.error();
  if (!lock) return lock.error();
  log.Trace(changeTrace);
  change(play->Roles);
  log.Trace("write playbook.yml");
  return types::WritePlaybook(workDir, *play);
}

}  // namespace

utils::Error SpaceWorker::CreateRole(const std::string& name) {
  if (auto err = CheckNewRoleName(name)) return err;
  const std::string rolePath = utils::JoinPath(WorkDir, "roles", name);
  Log.Debug("workDir: " + WorkDir);
  Log.Debug("role name: " + name);
  Log.Debug("rolePath: " + rolePath);

  Log.Trace("try create '" + name + "' dir");
  if (auto err = utils::CreateDir(rolePath); err && err.errnum() == EEXIST) {
    Log.Warn("Папка \"" + name + "\" уже существует");
    return {};
  }
  // Any other failure to create the role directory shows up as the failure
  // to create its first subdirectory.

  for (const char* dir : kRoleDirs) {
    Log.Trace("try create " + name + "/" + dir + " dir");
    if (auto err = utils::CreateDir(utils::JoinPath(rolePath, dir))) return err;
  }
  for (const char* dir : kRoleMainFiles) {
    Log.Trace("try create " + name + "/" + dir + "/main.yml");
    if (auto err = types::WriteEmptyYaml(utils::JoinPath(rolePath, dir, "main.yml"))) return err;
  }
  Log.Trace("generate main task");
  if (auto err = generateMainTask(name, rolePath)) return err;
  Log.Trace("create install task");
  if (auto err = types::WriteEmptyYaml(utils::JoinPath(rolePath, "tasks", "install.yml"))) return err;
  Log.Trace("generate readme");
  if (auto err = generateReadme(name, rolePath)) return err;

  if (auto err = rewriteRoles(Log, WorkDir, "append role to playbook.yml",
                              [&](std::vector<std::string>& roles) { roles.push_back(name); })) {
    return err;
  }
  Log.Info("Роль " + name + " создана");
  return {};
}

utils::Error SpaceWorker::RemoveRole(const std::string& name) {
  if (auto err = CheckRoleDirName(name)) return err;
  const std::string rolesPath = utils::JoinPath(WorkDir, "roles");
  const std::string rolePath = utils::JoinPath(rolesPath, name);
  Log.Debug("workDir: " + WorkDir);
  Log.Debug("role name: " + name);
  Log.Debug("rolePath: " + rolePath);

  Log.Trace("try remove '" + name + "' dir");
  if (auto err = utils::RemoveAll(rolePath, rolesPath)) return err;

  // Only the first entry of that name goes; further ones stay.
  if (auto err =
          rewriteRoles(Log, WorkDir, "remove role from playbook.yml", [&](std::vector<std::string>& roles) {
            auto it = std::find(roles.begin(), roles.end(), name);
            if (it != roles.end()) roles.erase(it);
          })) {
    return err;
  }
  Log.Info("Роль " + name + " удалена");
  return {};
}

utils::Error SpaceWorker::ListRoles() {
  Log.Debug("workDir: " + WorkDir);
  Log.Trace("try read playbook.yml");
  auto play = types::ReadPlaybook(WorkDir);
  if (!play) return play.error();
  std::string text = "Доступные роли:\n";
  for (const std::string& role : play->Roles) text += " - " + role + "\n";
  utils::WriteStdout(text);
  return {};
}

}  // namespace space_worker

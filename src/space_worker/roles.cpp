// Role management: the skeleton of a new role, its entry in the play, its
// removal and the list of roles.
#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "space_worker/names.h"
#include "space_worker/role_skeleton.h"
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
utils::Error generateMainTask(const std::string& name, RoleSkeleton& role) {
  std::string text(types::kYamlHeader);
  text += "- include_tasks: install.yml\n";
  text += "  when: >\n";
  text += "    (qv_install is defined and qv_install)\n";
  text += "    or (qv_install_" + name + " is defined and qv_install_" + name + ")\n";
  return role.WriteFile("tasks/main.yml", text);
}

// Writes README.MD: the role's title and an empty table of its variables,
// without a final line feed.
utils::Error generateReadme(const std::string& name, RoleSkeleton& role) {
  std::string text = "# " + name + "\n\n";
  text += kReadmeTail;
  return role.WriteFile("README.MD", text);
}

// The play of a space with the space lock, which the caller holds for the
// whole role operation: another run of the tool then sees the operation
// either not begun or done, never the directory changed and the play not.
struct LockedPlay {
  utils::DirLock lock;
  types::Playbook play;
};

// Reads the play under the space lock. It is read before roles/ is looked
// at, so that a play that cannot be read or decoded leaves roles/ as it was.
utils::Result<LockedPlay> readPlayLocked(const std::string& workDir) {
  auto lock = utils::LockDirectory(workDir);
  auto play = types::ReadPlaybook(workDir);
  if (!play) return play.error();
  if (!lock) return lock.error();
  return LockedPlay{std::move(*lock), std::move(*play)};
}

// Lets change alter the role list of the play read at the start and writes
// the play back. The trace lines tell of the play's reading here, where a
// role operation has always told of it: after the work on the directory.
utils::Error rewriteRoles(const utils::Logger& log, const std::string& workDir, types::Playbook& play,
                          std::string_view changeTrace,
                          const std::function<void(std::vector<std::string>&)>& change) {
  log.Trace("read playbook.yml");
  log.Trace(changeTrace);
  change(play.Roles);
  log.Trace("write playbook.yml");
  return types::WritePlaybook(workDir, play);
}

}  // namespace

utils::Error SpaceWorker::CreateRole(const std::string& name) {
  if (auto err = CheckNewRoleName(name)) return err;
  const std::string rolesPath = utils::JoinPath(WorkDir, "roles");
  const std::string rolePath = utils::JoinPath(rolesPath, name);
  Log.Debug("workDir: " + WorkDir);
  Log.Debug("role name: " + name);
  Log.Debug("rolePath: " + rolePath);

  auto locked = readPlayLocked(WorkDir);
  if (!locked) return locked.error();
  RemoveUnfinishedRoles(Log, rolesPath);

  const std::string exists = "Папка \"" + name + "\" уже существует";
  Log.Trace("try create '" + name + "' dir");
  if (utils::PathExists(rolePath)) {
    Log.Warn(exists);
    return {};
  }
  RoleSkeleton role(rolesPath, name);
  if (auto err = role.Start()) return err;
  for (const char* dir : kRoleDirs) {
    Log.Trace("try create " + name + "/" + dir + " dir");
    if (auto err = role.MakeDir(dir)) return err;
  }
  for (const char* dir : kRoleMainFiles) {
    Log.Trace("try create " + name + "/" + dir + "/main.yml");
    if (auto err = role.WriteFile(std::string(dir) + "/main.yml", types::kYamlHeader)) return err;
  }
  Log.Trace("generate main task");
  if (auto err = generateMainTask(name, role)) return err;
  Log.Trace("create install task");
  if (auto err = role.WriteFile("tasks/install.yml", types::kYamlHeader)) return err;
  Log.Trace("generate readme");
  if (auto err = generateReadme(name, role)) return err;
  if (auto err = role.Finish()) {
    // Made meanwhile by something other than this tool: as if it had been
    // there from the start.
    if (err.errnum() != EEXIST) return err;
    Log.Warn(exists);
    return {};
  }

  if (auto err = rewriteRoles(Log, WorkDir, locked->play, "append role to playbook.yml",
                              [&](std::vector<std::string>& roles) { roles.push_back(name); })) {
    // A role the play does not list would only warn that it exists on the
    // next create: the skeleton goes again, so that the create can be
    // repeated once the play is fixed. We still hold the space lock, so
    // the directory is the one built here.
    Log.Trace("remove '" + name + "' dir: playbook.yml was not changed");
    if (auto removeErr = utils::RemoveAll(rolePath, rolesPath))
      Log.Warn("Папка \"" + name + "\" не удалена: " + removeErr.message());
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

  auto locked = readPlayLocked(WorkDir);
  if (!locked) return locked.error();
  RemoveUnfinishedRoles(Log, rolesPath);

  Log.Trace("try remove '" + name + "' dir");
  if (auto err = utils::RemoveAll(rolePath, rolesPath)) return err;

  // Only the first entry of that name goes; further ones stay.
  if (auto err = rewriteRoles(Log, WorkDir, locked->play, "remove role from playbook.yml",
                              [&](std::vector<std::string>& roles) {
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

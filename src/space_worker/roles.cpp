// Role management: the skeleton of a new role, its entry in the play, its
// removal and the list of roles.
#include <dirent.h>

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
#include "utils/json_text.h"
#include "utils/path.h"
#include "utils/quote.h"
#include "utils/remove_tree.h"

namespace space_worker {
namespace {

// The subdirectories of a role, in the order they are made.
constexpr const char* kRoleDirs[] = {"defaults", "files", "tasks", "templates", "vars"};
// The subdirectories that get an empty main.yml.
constexpr const char* kRoleMainFiles[] = {"defaults", "vars"};

// The meta files of a role, as Ansible looks for them.
constexpr const char* kRoleMetaFiles[] = {"meta/main", "meta/main.yml", "meta/main.yaml", "meta/main.json"};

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

// Whether a role entry (of a play, or of a role's dependencies) names the
// role directory roles/<name> of the space at workDir. Ansible takes a
// path as well as a name: it looks for the entry below roles/ of the
// playbook's directory first and then in that directory itself, so
// "roles/a", "./roles/a", "a/" and the absolute path all name roles/a. An
// entry that finds another directory first below roles/ names that one.
bool namesRole(const std::string& workDir, const std::string& entry, const std::string& name) {
  if (entry == name) return true;
  const std::string role = utils::JoinPath(workDir, "roles", name);
  if (entry.starts_with('/')) return utils::CleanPath(entry) == role;
  const std::string underRoles = utils::JoinPath(workDir, "roles", entry);
  if (underRoles == role) return true;
  if (utils::PathExists(underRoles)) return false;
  return utils::JoinPath(workDir, entry) == role;
}

bool anyNamesRole(const std::string& workDir, const std::vector<std::string>& entries,
                  const std::string& name) {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const std::string& entry) { return namesRole(workDir, entry, name); });
}

// Refuses the removal of name while a later play of playbook.yml or the
// dependencies of another role below roles/ still name it: removing it
// would leave Ansible a role it cannot find. A meta file that cannot be
// read refuses too, since the role cannot be shown to be unused.
utils::Error checkRoleUnused(const std::string& workDir, const std::string& name,
                             const std::string& rolesPath, const types::Playbook& play) {
  const std::string refused = "Роль " + utils::Quote(name) + " нельзя удалить: ";
  std::vector<std::string> uses;
  for (const types::OtherPlay& other : types::OtherPlays(play)) {
    if (!anyNamesRole(workDir, other.Roles, name)) continue;
    if (!other.Name.empty())
      uses.push_back("плей " + utils::Quote(other.Name) + " в playbook.yml");
    else if (!other.Hosts.empty())
      uses.push_back("плей для хостов " + utils::Quote(other.Hosts) + " в playbook.yml");
    else
      uses.push_back("плей №" + std::to_string(other.Number) + " в playbook.yml");
  }

  std::vector<std::string> roles;
  DIR* dir = ::opendir(rolesPath.c_str());
  if (dir == nullptr) {
    if (errno != ENOENT) return utils::PathError("open", rolesPath, errno);
  } else {
    while (const struct dirent* entry = ::readdir(dir)) {
      const std::string_view entryName = entry->d_name;
      if (entryName == "." || entryName == ".." || entryName == name) continue;
      roles.emplace_back(entryName);
    }
    ::closedir(dir);
  }
  std::sort(roles.begin(), roles.end());
  utils::Error unreadable;
  for (const std::string& other : roles) {
    // Ansible takes a role's meta from any of these names.
    for (const char* file : kRoleMetaFiles) {
      const std::string path = utils::JoinPath(rolesPath, other, file);
      if (!utils::PathExists(path)) continue;
      auto deps = types::ReadRoleDependencies(path);
      if (!deps) {
        if (!unreadable) {
          unreadable = utils::Error(refused + "не удалось проверить зависимости роли " + utils::Quote(other) +
                                    " в её " + file + ": " + deps.error().message());
        }
        continue;
      }
      if (anyNamesRole(workDir, *deps, name)) {
        uses.push_back("роль " + utils::Quote(other) + " (dependencies в её " + file + ")");
      }
    }
  }
  if (uses.empty()) return unreadable;
  std::string list;
  for (const std::string& use : uses) list += (list.empty() ? "" : ", ") + use;
  return utils::Error(refused + (uses.size() == 1 ? "её ещё использует " : "её ещё используют ") + list +
                      "; сначала уберите её оттуда");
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

  // Everything that can refuse the removal comes before the directory goes:
  // a role still in use elsewhere, and a play that would not take the
  // change. Then the directory goes and the checked play is written.
  Log.Trace("read playbook.yml");
  Log.Trace("look for other uses of '" + name + "'");
  if (auto err = checkRoleUnused(WorkDir, name, rolesPath, locked->play)) return err;
  Log.Trace("remove role from playbook.yml");
  types::Playbook& play = locked->play;
  // Every entry that names the role, by its name or by its path, goes.
  std::erase_if(play.Roles, [&](const std::string& entry) { return namesRole(WorkDir, entry, name); });
  auto change = types::PreparePlaybook(WorkDir, play);
  if (!change) return change.error();

  Log.Trace("try remove '" + name + "' dir");
  if (auto err = utils::RemoveAll(rolePath, rolesPath)) return err;
  Log.Trace("write playbook.yml");
  if (auto err = change->Write()) return err;
  Log.Info("Роль " + name + " удалена");
  return {};
}

utils::Error SpaceWorker::ListRoles(bool json) {
  Log.Debug("workDir: " + WorkDir);
  Log.Trace("try read playbook.yml");
  auto play = types::ReadPlaybook(WorkDir);
  if (!play) return play.error();
  if (json) {
    // For scripts: the names alone, in the play's order, on one line.
    utils::WriteStdout(utils::JsonStringArray(play->Roles) + "\n");
    return {};
  }
  std::string text = "Доступные роли:\n";
  for (const std::string& role : play->Roles) text += " - " + role + "\n";
  utils::WriteStdout(text);
  return {};
}

}  // namespace space_worker

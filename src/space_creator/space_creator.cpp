#include "space_creator/space_creator.h"

#include <cerrno>
#include <string_view>

#include "space_creator/resources.h"
#include "types/host_names.h"
#include "types/hosts.h"
#include "types/playbook.h"
#include "types/yaml_utils.h"
#include "utils/filesystem.h"
#include "utils/path.h"

namespace space_creator {
namespace {

// The interpreter Ansible is told to use on every host of a new inventory.
constexpr char kPythonInterpreter[] = "/usr/bin/python3";

// An embedded resource and the file name it is written to.
struct StaticFile {
  std::string_view name;
  std::string_view bytes;
};

// The record as "&{Name:... Host:... Port:... User:...}": field names, raw
// texts and the port in decimal.
std::string describeProps(const ServerProps& props) {
  return "&{Name:" + props.Name + " Host:" + props.Host + " Port:" + std::to_string(props.Port) +
         " User:" + props.User + "}";
}

// Writes hosts.yml of spaceDir with the one ungrouped host of props.
utils::Error generateHosts(const std::string& spaceDir, const ServerProps& props) {
  types::tHostsConfig config;
  config.Ungrouped.Hosts[props.Name] =
      types::THostProps{props.Host, props.Port, props.User, kPythonInterpreter};
  return types::WriteHosts(spaceDir, config);
}

// Writes playbook.yml of spaceDir: one play on all hosts that loads each
// host's variables file first and has no roles yet.
utils::Error generatePlaybook(const std::string& spaceDir) {
  types::Playbook play;
  play.Hosts = "all";
  play.GatherFacts = true;
  play.PreTasks.push_back(types::Task{"Include vars", "vars/{{ inventory_hostname }}.vars.yml"});
  return types::WritePlaybook(spaceDir, play);
}

}  // namespace

SpaceCreator NewSpaceCreator(utils::LogVerbose verbose, const std::string& workDir) {
  SpaceCreator creator;
  creator.Log.Verbose = verbose;
  creator.WorkDir = workDir;
  return creator;
}

utils::Error SpaceCreator::CreateSpace(const std::string& name, const ServerProps& props) {
  Log.Debug("workDir: " + WorkDir);
  Log.Debug("space name: " + name);
  Log.Debug("server props: " + describeProps(props));
  // The first server is a host like those hosts add makes, under the same
  // rules; a name they refuse creates nothing of the space.
  if (auto err = types::CheckNewHostName(props.Name)) return err;

  const std::string spaceDir = utils::JoinPath(WorkDir, name);
  Log.Trace("try create folder '" + name + "'");
  // Only an existing entry stops here. Any other failure shows up, with the
  // file system's own reason, when the first subdirectory cannot be made.
  if (auto err = utils::CreateDir(spaceDir); err && err.errnum() == EEXIST) {
    return utils::Error("Папка \"" + name + "\" уже существует\n");
  }

  for (const char* sub : {"roles", "library", "vars"}) {
    Log.Trace("try create folder '" + name + "/" + sub + "'");
    if (auto err = utils::CreateDir(utils::JoinPath(spaceDir, sub))) return err;
  }

  Log.Trace("generate hosts.yaml");
  if (auto err = generateHosts(spaceDir, props)) return err;
  Log.Trace("generate playbook.yml");
  if (auto err = generatePlaybook(spaceDir)) return err;
  Log.Trace("generate default.host.txt");
  if (auto err = utils::WriteStringFile(utils::JoinPath(spaceDir, "default.host.txt"), props.Name)) {
    return err;
  }

  const StaticFile settings[] = {{".gitignore", kGitignore}, {".editorconfig", kEditorconfig}};
  for (const auto& file : settings) {
    Log.Trace("export " + std::string(file.name));
    if (auto err = utils::SaveStaticFile(utils::JoinPath(spaceDir, file.name), file.bytes)) return err;
  }
  const StaticFile modules[] = {
      {"qv.datetime.sh", kQvDatetime}, {"qv.restore.sh", kQvRestore}, {"qv.sethostname.sh", kQvSethostname}};
  for (const auto& file : modules) {
    Log.Trace("export library/" + std::string(file.name));
    if (auto err = utils::SaveStaticFile(utils::JoinPath(spaceDir, "library", file.name), file.bytes)) {
      return err;
    }
  }

  Log.Trace("create vars/" + props.Name + ".vars.yml");
  if (auto err = types::WriteEmptyYaml(utils::JoinPath(spaceDir, "vars", props.Name + ".vars.yml"))) {
    return err;
  }

  Log.Info("Пространство \"" + name + "\" создано.");
  return {};
}

}  // namespace space_creator

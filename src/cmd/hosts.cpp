#include "types/hosts.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cli/text.h"
#include "cmd/host_address.h"
#include "cmd/utils.h"
#include "types/ansible_json.h"
#include "types/inventory_source.h"
#include "utils/console.h"

namespace cmd {
namespace {

// The --group flag of list, add and remove.
std::string groupFlag;
// The --json and --export flags of list.
bool jsonFlag = false;
bool exportFlag = false;
// The --export flag of the hidden inventory JSON command.
bool invExportFlag = false;
// The --origin flag of show.
bool originFlag = false;
// The --target flag of list.
std::string targetFlag;
// The --dry-run flag of import.
bool dryRunFlag = false;

// The groups of --group, in the order given, each once.
std::vector<std::string> flagGroups() {
  std::vector<std::string> out;
  if (groupFlag.empty()) return out;
  size_t from = 0;
  while (true) {
    const size_t comma = groupFlag.find(',', from);
    std::string g = groupFlag.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(std::move(g));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return out;
}

utils::Error hostsListRunE(cli::Command&, const cli::Args&) {
  if (exportFlag && !jsonFlag) return utils::Error("флаг --export действует только вместе с --json");
  // The JSON is the whole inventory, as Ansible prints it; a part of it
  // would be a format of its own.
  if (jsonFlag && !groupFlag.empty()) return utils::Error("флаг --group не сочетается с --json");
  // The target's hosts are bare names for scripts; the fields and the
  // groups of the other lists would change that format.
  if (!targetFlag.empty() && (jsonFlag || !groupFlag.empty()))
    return utils::Error(std::string("флаг --target не сочетается с ") + (jsonFlag ? "--json" : "--group"));
  auto worker = NewWorkerFromFlags(SpaceFiles::kInventoryFirst);
  if (!worker) return worker.error();
  if (!targetFlag.empty()) return worker->ListTargetHosts(targetFlag);
  if (jsonFlag) return worker->ListHostsJson(exportFlag);
  return worker->ListHosts(groupFlag);
}

utils::Error hostsGraphRunE(cli::Command&, const cli::Args& args) {
  auto worker = NewWorkerFromFlags(SpaceFiles::kInventoryFirst);
  if (!worker) return worker.error();
  return worker->GraphHosts(args.empty() ? std::string() : args[0]);
}

// One group, so nothing more once it is given.
cli::Completion hostsGraphValidateArgs(cli::Command& cmd, const cli::Args& args,
                                       std::string_view toComplete) {
  if (!args.empty()) return {{}, cli::kDirectiveNoFileComp};
  return GroupNameCompletion(cmd, args, toComplete);
}

utils::Error hostsShowRunE(cli::Command&, const cli::Args& args) {
  auto worker = NewWorkerFromFlags(SpaceFiles::kInventoryFirst);
  if (!worker) return worker.error();
  return worker->ShowHost(args[0], originFlag);
}

// One host, so nothing more once it is given.
cli::Completion hostsShowValidateArgs(cli::Command& cmd, const cli::Args& args, std::string_view toComplete) {
  if (!args.empty()) return {{}, cli::kDirectiveNoFileComp};
  cli::Completion completion = hostsRemoveValidateArgs(cmd, args, toComplete);
  completion.directive = cli::kDirectiveNoFileComp;
  return completion;
}

utils::Error hostsAddRunE(cli::Command&, const cli::Args& args) {
  // The port is read before anything else: a bad one touches no file.
  auto address = ParseHostAddress(args[1]);
  if (!address) return address.error();
  std::string user;
  if (args.size() == 2) {
    user = "root";
  } else if (args.size() == 3) {
    user = args[2];
  }
  auto worker = NewWorkerFromFlags(SpaceFiles::kInventoryFirst);
  if (!worker) return worker.error();
  return worker->HostsAdd(args[0], address->host, address->port, user, flagGroups());
}

utils::Error hostsRemoveRunE(cli::Command&, const cli::Args& args) {
  auto worker = NewWorkerFromFlags(SpaceFiles::kInventoryFirst);
  if (!worker) return worker.error();
  return worker->HostRemove(args[0], flagGroups());
}

utils::Error hostsDefaultRunE(cli::Command&, const cli::Args& args) {
  auto worker = NewWorkerFromFlags(SpaceFiles::kInventoryFirst);
  if (!worker) return worker.error();
  return worker->SetDefaultHost(args[0]);
}

utils::Error hostsImportRunE(cli::Command&, const cli::Args& args) {
  auto worker = NewWorkerFromFlags(SpaceFiles::kInventoryFirst);
  if (!worker) return worker.error();
  return worker->ImportHosts(args[0], dryRunFlag);
}

// Prints an inventory file as ansible-inventory -i FILE --list (--export)
// would: the
// readers held against the real program by the tests, before an import
// writes anything of what they read.
utils::Error hostsInventoryJsonRunE(cli::Command&, const cli::Args& args) {
  auto inventory = types::ReadInventoryFile(args[0]);
  if (!inventory) return inventory.error();
  for (const std::string& warning : inventory->warnings) utils::WriteStderr("[warning] " + warning + "\n");
  auto json = types::AnsibleInventoryJson(*inventory, invExportFlag);
  if (!json) return json.error();
  utils::WriteStdout(*json);
  return {};
}

std::unique_ptr<cli::Command> newCommandHostsInventoryJson() {
  auto cmd = std::make_unique<cli::Command>();
  // No longer than the visible names: the help screen pads its column of
  // names to the longest one, hidden commands included.
  cmd->Use = "__inv-json FILE";
  cmd->Short = "файл инвентаря (INI или YAML) в JSON, как ansible-inventory -i FILE --list";
  cmd->Hidden = true;
  cmd->Args = cli::ExactArgs<1>;
  cmd->RunE = hostsInventoryJsonRunE;
  cmd->Flags().Bool(&invExportFlag, "export", 0, false, "как ansible-inventory -i FILE --list --export");
  return cmd;
}

std::unique_ptr<cli::Command> newCommandHostsList() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->Use = "list";
  cmd->Aliases = {"ls"};
  cmd->Short = "список хостов";
  cmd->RunE = hostsListRunE;
  cmd->Flags().String(&groupFlag, "group", 0, "", "только хосты группы (с её подгруппами)").valueCompletion =
      GroupNameCompletion;
  cmd->Flags().Bool(&jsonFlag, "json", 0, false, "вывести инвентарь в JSON, как ansible-inventory --list");
  cmd->Flags().Bool(
      &exportFlag, "export", 0, false,
      "с --json: переменные групп при группах, у хостов только свои, как ansible-inventory --list --export");
  cmd->Flags()
      .String(&targetFlag, "target", 0, "",
              "только имена хостов, на которых запустился бы install --target с этим шаблоном")
      .valueCompletion = TargetCompletion;
  return cmd;
}

std::unique_ptr<cli::Command> newCommandHostsGraph() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->Use = "graph [group]";
  cmd->Aliases = {"tree"};
  cmd->Short = "дерево групп и хостов";
  cmd->Args = cli::MaximumNArgs<1>;
  cmd->RunE = hostsGraphRunE;
  cmd->ValidArgsFunction = hostsGraphValidateArgs;
  return cmd;
}

std::unique_ptr<cli::Command> newCommandHostsShow() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->Use = "show <name>";
  cmd->Short = "переменные хоста, как ansible-inventory --host";
  cmd->Args = cli::ExactArgs<1>;
  cmd->RunE = hostsShowRunE;
  cmd->ValidArgsFunction = hostsShowValidateArgs;
  cmd->Flags().Bool(&originFlag, "origin", 0, false,
                    "откуда каждое значение (файл:строка, группа или хост) и какие значения оно перекрывает");
  return cmd;
}

std::unique_ptr<cli::Command> newCommandHostsAdd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->Use = "add <name> <host[:port]> [user]";
  cmd->Aliases = {"new"};
  cmd->Short = "добавить новый хост";
  cmd->Args = cli::MinimumNArgs<2>;
  cmd->RunE = hostsAddRunE;
  cmd->Flags().String(&groupFlag, "group", 0, "", "добавить хост в группы (через запятую)").valueCompletion =
      GroupNameCompletion;
  return cmd;
}

std::unique_ptr<cli::Command> newCommandHostsRemove() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->Use = "remove <name>";
  cmd->Aliases = {"delete", "del", "rm"};
  cmd->Short = "удалить хост";
  cmd->Args = cli::ExactArgs<1>;
  cmd->RunE = hostsRemoveRunE;
  cmd->ValidArgsFunction = hostsRemoveValidateArgs;
  cmd->Flags()
      .String(&groupFlag, "group", 0, "", "удалить хост только из этих групп (через запятую)")
      .valueCompletion = GroupNameCompletion;
  return cmd;
}

// The inventory to import is a file or a directory: the shell completes
// their names; nothing more once it is given.
cli::Completion hostsImportValidateArgs(cli::Command&, const cli::Args& args, std::string_view) {
  if (!args.empty()) return {{}, cli::kDirectiveNoFileComp};
  return {};
}

std::unique_ptr<cli::Command> newCommandHostsImport() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->Use = "import <path>";
  cmd->Short = "добавить хосты и группы из инвентаря (INI или YAML)";
  cmd->Args = cli::ExactArgs<1>;
  cmd->RunE = hostsImportRunE;
  cmd->ValidArgsFunction = hostsImportValidateArgs;
  cmd->Flags().Bool(&dryRunFlag, "dry-run", 0, false,
                    "только показать изменение hosts.yml (unified diff), ничего не меняя");
  return cmd;
}

std::unique_ptr<cli::Command> newCommandHostsDefault() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->Use = "set-default";
  cmd->Short = "установка хоста по-умолчанию";
  cmd->Args = cli::ExactArgs<1>;
  cmd->RunE = hostsDefaultRunE;
  cmd->ValidArgsFunction = TargetCompletion;
  return cmd;
}

}  // namespace

cli::Completion hostsRemoveValidateArgs(cli::Command&, const cli::Args&, std::string_view toComplete) {
  const types::TInventory inventory = ReadInventoryOrExit();
  cli::Completion completion;
  // Every host of every group once, in the order `hosts list` shows them.
  for (std::string_view name : types::InventoryHostNames(inventory)) {
    if (name.starts_with(toComplete) && cli::CanBeTypedBack(name))
      completion.candidates.push_back(std::string(name));
  }
  return completion;
}

std::unique_ptr<cli::Command> NewCommandHosts() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->Use = "hosts";
  cmd->Short = "работа с хостами";
  cmd->RunE = cli::ShowHelp;
  cmd->AddCommand(newCommandHostsList());
  cmd->AddCommand(newCommandHostsAdd());
  cmd->AddCommand(newCommandHostsRemove());
  cmd->AddCommand(newCommandHostsDefault());
  cmd->AddCommand(newCommandHostsGraph());
  cmd->AddCommand(newCommandHostsShow());
  cmd->AddCommand(newCommandHostsImport());
  cmd->AddCommand(newCommandHostsInventoryJson());
  return cmd;
}

}  // namespace cmd

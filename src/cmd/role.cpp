/*
 * Builds the role command group, whose subcommands create, remove and list the roles of a space.
 * Their handlers follow one path: make a worker from the global flags, return the error if there
 * is none, and otherwise hand the work to one worker method whose error becomes the command's
 * result.
 */
#include <memory>

#include "cmd/utils.h"

namespace cmd {
namespace {

// The --json flag of list.
bool jsonFlag = false;

// Reads args[0] without a test of its own: ExactArgs<1> on the command guarantees it, and
// roleRemoveRunE relies on the same rule.
utils::Error roleCreateRunE(cli::Command&, const cli::Args& args) {
  auto worker = NewWorkerFromFlags(SpaceFiles::kPlayFirst);
  if (!worker) return worker.error();
  return worker->CreateRole(args[0]);
}

utils::Error roleRemoveRunE(cli::Command&, const cli::Args& args) {
  auto worker = NewWorkerFromFlags(SpaceFiles::kPlayFirst);
  if (!worker) return worker.error();
  return worker->RemoveRole(args[0]);
}

utils::Error roleListRunE(cli::Command&, const cli::Args&) {
  auto worker = NewWorkerFromFlags(SpaceFiles::kPlayFirst);
  if (!worker) return worker.error();
  return worker->ListRoles(jsonFlag);
}

std::unique_ptr<cli::Command> newCommandRoleCreate() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->Use = "create <name>";
  cmd->Aliases = {"new"};
  cmd->Short = "создать роль в пространстве";
  cmd->Args = cli::ExactArgs<1>;
  cmd->RunE = roleCreateRunE;
  return cmd;
}

std::unique_ptr<cli::Command> newCommandRoleRemove() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->Use = "remove";
  cmd->Aliases = {"delete", "rm", "del"};
  cmd->Short = "удаляет роль из пространства";
  cmd->Args = cli::ExactArgs<1>;
  cmd->RunE = roleRemoveRunE;
  cmd->ValidArgsFunction = ArgRoleCompletion;
  return cmd;
}

std::unique_ptr<cli::Command> newCommandRoleList() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->Use = "list";
  cmd->Aliases = {"ls"};
  cmd->Short = "список ролей в пространстве";
  cmd->RunE = roleListRunE;
  // The flag is bound to the address of jsonFlag, which has to outlive the command; a variable at
  // namespace scope does.
  cmd->Flags().Bool(&jsonFlag, "json", 0, false, "вывести список в формате JSON (массив имён одной строкой)");
  return cmd;
}

}  // namespace

std::unique_ptr<cli::Command> NewCommandRole() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->Use = "role";
  cmd->Short = "работа с ролями в пространстве";
  cmd->RunE = cli::ShowHelp;
  cmd->AddCommand(newCommandRoleCreate());
  cmd->AddCommand(newCommandRoleRemove());
  cmd->AddCommand(newCommandRoleList());
  return cmd;
}

}  // namespace cmd

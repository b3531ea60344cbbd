/*
 * Builds the space command group with its one subcommand, create, which makes a space and
 * describes its first server. The argument names the space; the flags give the server's name,
 * address, port and user. The handler checks the address, resolves the working directory and only
 * then calls the creator, so a failure in either step creates nothing.
 */
#include <memory>

#include "cmd/host_address.h"
#include "cmd/root.h"
#include "cmd/utils.h"
#include "space_creator/space_creator.h"

namespace cmd {
namespace {

// Flag variables of `space create`.
std::string serverName;
std::string serverHost;
uint16_t serverPort = 22;
std::string serverUser;

// spaceCreateRunE reads args[0] on the strength of this test, which refuses no argument as well as
// two.
utils::Error spaceCreateCheckArgsE(cli::Command&, const cli::Args& args) {
  if (args.size() != 1) return utils::Error("должен быть указан один аргумент");
  return {};
}

utils::Error spaceCreateRunE(cli::Command&, const cli::Args& args) {
  // The address is checked before anything else: a bad one creates nothing.
  auto host = ParseSshHost(serverHost);
  if (!host) return host.error();
  auto workDir = ResolveWorkDir();
  if (!workDir) return workDir.error();
  auto creator = space_creator::NewSpaceCreator(VerboseFlag(), *workDir);
  // Filled by position: swapping serverName and serverUser would still compile, so keep the order
  // of the fields.
  space_creator::ServerProps props{serverName, *host, serverPort, serverUser};
  return creator.CreateSpace(args[0], props);
}

std::unique_ptr<cli::Command> newCommandSpaceCreate() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->Use = "create <name>";
  cmd->Aliases = {"new"};
  cmd->Short = "создать пространство";
  cmd->Args = spaceCreateCheckArgsE;
  cmd->RunE = spaceCreateRunE;
  auto& flags = cmd->Flags();
  flags.String(&serverName, "name", 0, "default", "псевдоним сервера");
  flags.String(&serverHost, "host", 0, "127.0.0.1", "SSH адрес");
  flags.Uint16(&serverPort, "port", 0, 22, "SSH порт");
  flags.String(&serverUser, "user", 0, "root", "SSH пользователь");
  return cmd;
}

}  // namespace

std::unique_ptr<cli::Command> NewCommandSpace() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->Use = "space";
  cmd->Short = "работа с пространствами";
  cmd->RunE = cli::ShowHelp;
  cmd->AddCommand(newCommandSpaceCreate());
  return cmd;
}

}  // namespace cmd

// Pieces shared by the command groups.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cli/command.h"
#include "space_worker/space_worker.h"
#include "types/hosts.h"
#include "types/inventory_view.h"
#include "utils/error.h"

namespace cmd {

// Step 1 of every handler: the work directory named by --workdir, made
// absolute against the current directory and cleaned; "" is the current
// directory.
utils::Result<std::string> ResolveWorkDir();

// The two files that make a directory a space, named in the order a command
// reads them, so that the message of a directory that is none names the
// file the command would have failed to open.
enum class SpaceFiles { kInventoryFirst, kPlayFirst };

// Fails when the work directory lacks hosts.yml or playbook.yml: the open
// error of the first one missing, then a second line telling a newcomer
// what a space is and how a command gets into one. Commands that work on a
// space call it before anything else, so that outside one they write
// nothing and start nothing. Other reasons a file cannot be read are left
// to the command, which reports them as it reads.
utils::Error CheckSpace(const std::string& workDir, SpaceFiles order);

// Steps 1 and 2 of the handlers of existing spaces: the SpaceWorker for the
// work directory, with a logger at the --verbose level, once CheckSpace has
// found the directory to be a space.
utils::Result<space_worker::SpaceWorker> NewWorkerFromFlags(SpaceFiles order);

// Candidate provider of role names: the roles of the play of the work
// directory that begin with toComplete, in the play's order. A directory
// without a readable play ends the process: the error on standard output,
// status 1.
cli::Completion ArgRoleCompletion(cli::Command& cmd, const cli::Args& args, std::string_view toComplete);

// Candidate provider of host names for `hosts remove`: the inventory's host
// names that begin with toComplete, in host-name order. Fails like
// ArgRoleCompletion. Both providers leave out names that the shell could not
// type back.
cli::Completion hostsRemoveValidateArgs(cli::Command& cmd, const cli::Args& args,
                                        std::string_view toComplete);

// Targets wherever a host pattern is asked for (install --target, hosts
// set-default): the inventory's group names, all and ungrouped among them,
// and host names, each once, in host-name order. In a pattern being typed
// ("web,d", "web:!d") the name after the last "," or ":" is completed and
// the text before it stays in every candidate. Fails like
// hostsRemoveValidateArgs, and never offers file names, since a file name
// is never a target.
cli::Completion TargetCompletion(cli::Command& cmd, const cli::Args& args, std::string_view toComplete);

// Group names wherever groups are asked for, one or a list separated by
// ",": as TargetCompletion, without host names and operators. It serves
// positional arguments and flag values alike.
cli::Completion GroupNameCompletion(cli::Command& cmd, const cli::Args& args, std::string_view toComplete);

// Ends the process the way a candidate provider reports its failure.
[[noreturn]] void ExitWithProviderError(const utils::Error& err);

// The inventory of the work directory for a candidate provider, or the end
// of the process the way a provider fails.
types::TInventory ReadInventoryOrExit();

// Command constructors of the groups, in the order the root adds them.
std::unique_ptr<cli::Command> NewCommandSpace();
std::unique_ptr<cli::Command> NewCommandRole();
std::unique_ptr<cli::Command> NewCommandInstall();
std::unique_ptr<cli::Command> NewCommandHosts();

}  // namespace cmd

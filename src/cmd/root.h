// The tamrosk command tree: the root command with its global flags, and the
// groups space, role, install and hosts.
#pragma once

#include <memory>
#include <string>

#include "cli/command.h"
#include "utils/logger.h"

namespace cmd {

// The command tree as start-up builds it: the root with its global flags
// and the groups space, role, install and hosts. Its flags are bound to the
// process's flag variables, so build one tree per process.
std::unique_ptr<cli::Command> NewCommandRoot();

// Runs the command line; on failure prints the message on standard output
// and ends the process with status 1, otherwise returns.
void Execute(int argc, char** argv);

// The values of the global flags, as the parser left them.
utils::LogVerbose VerboseFlag();
const std::string& WorkdirFlag();

}  // namespace cmd

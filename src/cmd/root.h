// The tamrosk command tree: the root command with its global flags, and the
// groups space, role, install and hosts.
#pragma once

#include <string>

#include "utils/logger.h"

namespace cmd {

// Runs the command line; on failure prints the message on standard output
// and ends the process with status 1, otherwise returns.
void Execute(int argc, char** argv);

// The values of the global flags, as the parser left them.
utils::LogVerbose VerboseFlag();
const std::string& WorkdirFlag();

}  // namespace cmd

// What the manual page says beyond the command tree: what tamrosk is for,
// the files of a space, the exit statuses and the examples of the README.
#pragma once

#include <string>

#include "cli/man.h"

namespace cmd {

// The manual's own texts for the release of the given date ("YYYY-MM-DD").
cli::ManualText Manual(std::string date);

}  // namespace cmd

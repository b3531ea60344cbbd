// The host limit that ansible-playbook gets with -l. Ansible splits a limit
// into patterns at "," and ":" and trims white space off each; a limit left
// without any pattern ("", " ", ",", a lone line feed) is no limit at all,
// and the run would then reach every host of the inventory.
#pragma once

#include <string_view>

#include "utils/error.h"

namespace space_worker {

// Whether the limit holds at least one host pattern once split and trimmed
// the way Ansible does it.
bool HasHostPattern(std::string_view limit);

// Refuses a name that, used as the limit, would hold no pattern. The
// message names the text with escapes, so that a blank or a line feed shows.
utils::Error CheckHostLimit(std::string_view name);

}  // namespace space_worker

// The hosts a target of install selects, for the list of them and for the
// check install makes before it starts ansible-playbook.
#pragma once

#include <string>
#include <vector>

#include "utils/error.h"

namespace space_worker {

// The names of the hosts `ansible-playbook -i hosts.yml playbook.yml -l
// target` runs the space's play on, in the order they first appear in
// hosts.yml. Fails as the inventory, the play or the pattern fails to read.
utils::Result<std::vector<std::string>> TargetHosts(const std::string& workDir, const std::string& target);

// Refuses hosts that have no vars/<host>.vars.yml: the play's first task
// loads that file, and the run would fail on each such host after it has
// begun. The message names the first ten and the count, and how to mend it.
utils::Error CheckVarsFiles(const std::string& workDir, const std::vector<std::string>& hosts);

}  // namespace space_worker

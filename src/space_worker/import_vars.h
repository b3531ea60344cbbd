// The files of group_vars/ and host_vars/ that come with an imported
// inventory: which to copy into the space, which clash with the space's.
#pragma once

#include <string>
#include <vector>

#include "utils/error.h"

namespace space_worker {

// One file to copy: its path relative to the inventory's directory and to
// the space alike, and its bytes.
struct VarsCopy {
  std::string relative;
  std::string bytes;
};

// The files Ansible reads for the groups and hosts named, in group_vars/
// and host_vars/ of sourceDir, that the space lacks. A name for which the
// space has files of its own takes nothing: the same files with the same
// bytes are no conflict, anything else is (Ansible would read only the
// space's); so is a file of the same path with other bytes. The conflicts
// name sourceName.
utils::Result<std::vector<VarsCopy>> PlanVarsCopies(const std::string& sourceDir,
                                                    const std::string& sourceName, const std::string& workDir,
                                                    const std::vector<std::string>& groups,
                                                    const std::vector<std::string>& hosts,
                                                    std::vector<std::string>& conflicts);

// Writes the copies into workDir, making the directories they need; made
// gets every file and directory made, for the caller to take back on a
// later failure.
utils::Error WriteVarsCopies(const std::string& workDir, const std::vector<VarsCopy>& copies,
                             std::vector<std::string>& made);

}  // namespace space_worker

// A new role's directory, built where no run of the tool and no operator
// sees it half-made: under a temporary name inside roles/, renamed to the
// role's name once complete.
#pragma once

#include <string>
#include <string_view>

#include "utils/error.h"
#include "utils/logger.h"

namespace space_worker {

// Builds roles/<name> under a temporary name beside it and puts it in place
// with Finish. Errors name the final paths, where the operator will look
// (mkdir <space>/roles/<name>/defaults: ...). An object that goes away
// unfinished removes what it built; what a killed run leaves is removed by
// RemoveUnfinishedRoles.
class RoleSkeleton {
 public:
  RoleSkeleton(std::string rolesPath, std::string name);
  RoleSkeleton(const RoleSkeleton&) = delete;
  RoleSkeleton& operator=(const RoleSkeleton&) = delete;
  ~RoleSkeleton();

  // Creates the temporary directory, mode 0755. A failure is reported as
  // the failure to create the role's first subdirectory, defaults, which is
  // what a role directory that cannot be made has always shown as.
  utils::Error Start();
  // Creates the directory rel (relative to the role directory), mode 0755.
  // REQUIRES: Start succeeded.
  utils::Error MakeDir(std::string_view rel);
  // Writes a new file rel with text as its whole content, mode 0644.
  // REQUIRES: Start succeeded.
  utils::Error WriteFile(std::string_view rel, std::string_view text);
  // Renames the finished directory to roles/<name>. An existing entry of
  // that name, of any kind, is never replaced: that fails with errnum()
  // EEXIST, and the skeleton is removed.
  utils::Error Finish();

 private:
  std::string rolesPath_;
  std::string name_;
  std::string rolePath_;  // the final path, for messages
  std::string tempName_;  // inside roles/, empty until Start succeeds
  int rolesFd_ = -1;
  int dirFd_ = -1;
  bool finished_ = false;
};

// Removes the skeletons that runs killed while building a role left in
// rolesPath; a failure is a warning, since the operation at hand does not
// depend on it. REQUIRES: the caller holds the space lock, so that no run
// that is still building a role can lose its skeleton here.
void RemoveUnfinishedRoles(const utils::Logger& log, const std::string& rolesPath);

}  // namespace space_worker

// Removal of a directory tree that stays inside the tree it was asked to
// remove.
#pragma once

#include <string>

#include "utils/error.h"

namespace utils {

// Removes path and everything below it. path must name a direct child of
// parent once both are cleaned lexically ("roles/x" of "roles"); anything
// else, "/" included, is refused without touching the disk. Symbolic links
// inside the tree are removed as links, never followed, and path itself is
// removed as a link when it is one. A path that does not exist (or whose
// parent does not) is no failure. Failures carry the system's wording,
// "remove <path>: <reason>" or "open <path>: <reason>"; what was removed
// before a failure stays removed. A directory of the tree that is moved
// elsewhere during the removal stops it ("remove <path>: moved out of the
// tree ..."), so that the removal never continues outside the tree. The
// depth of the tree costs no stack and no descriptors, and a few dozen
// bytes of memory per level.
Error RemoveAll(const std::string& path, const std::string& parent);

}  // namespace utils

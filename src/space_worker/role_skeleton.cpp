#include "space_worker/role_skeleton.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "utils/path.h"
#include "utils/remove_tree.h"

namespace space_worker {
namespace {

// The temporary names start with a dot, so that they stay out of the way
// of directory listings, and hold a "-", which no name that role create
// takes can hold.
constexpr std::string_view kTempPrefix = ".tamrosk-new-role-";

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

RoleSkeleton::RoleSkeleton(std::string rolesPath, std::string name)
    : rolesPath_(std::move(rolesPath)),
      name_(std::move(name)),
      rolePath_(utils::JoinPath(rolesPath_, name_)) {}

RoleSkeleton::~RoleSkeleton() {
  closeFd(dirFd_);
  if (!tempName_.empty() && !finished_) {
    (void)utils::RemoveAll(utils::JoinPath(rolesPath_, tempName_), rolesPath_);
  }
  closeFd(rolesFd_);
}

utils::Error RoleSkeleton::Start() {
  const std::string firstDir = utils::JoinPath(rolePath_, "defaults");
  rolesFd_ = ::open(rolesPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rolesFd_ < 0) return utils::PathError("mkdir", firstDir, errno);
  // Runs that build roles hold the space lock, so a name taken here is
  // one a killed run left behind; the next free one will do.
  for (int attempt = 0;; ++attempt) {
    std::string temp = std::string(kTempPrefix) + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    if (::mkdirat(rolesFd_, temp.c_str(), 0755) == 0) {
      tempName_ = std::move(temp);
      break;
    }
    if (errno != EEXIST || attempt == 100) return utils::PathError("mkdir", firstDir, errno);
  }
  dirFd_ = ::openat(rolesFd_, tempName_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd_ < 0) return utils::PathError("mkdir", firstDir, errno);
  return {};
}

utils::Error RoleSkeleton::MakeDir(std::string_view rel) {
  const std::string relPath(rel);
  if (::mkdirat(dirFd_, relPath.c_str(), 0755) != 0) {
    return utils::PathError("mkdir", utils::JoinPath(rolePath_, rel), errno);
  }
  return {};
}

utils::Error RoleSkeleton::WriteFile(std::string_view rel, std::string_view text) {
  const std::string relPath(rel);
  const std::string path = utils::JoinPath(rolePath_, rel);
  int fd = ::openat(dirFd_, relPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return utils::PathError("open", path, errno);
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return utils::PathError("write", path, err);
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  // On disk before the directory takes its final name, so that a role that
  // shows under its name never holds a file cut short.
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return utils::PathError("write", path, err);
  }
  if (::close(fd) != 0) return utils::PathError("write", path, errno);
  return {};
}

utils::Error RoleSkeleton::Finish() {
  closeFd(dirFd_);
  if (::renameat2(rolesFd_, tempName_.c_str(), rolesFd_, name_.c_str(), RENAME_NOREPLACE) == 0) {
    finished_ = true;
    return {};
  }
  if (errno == EINVAL) {
    // A file system that cannot rename without replacing: look first. Only
    // a process other than this tool could slip an entry in between, since
    // runs of the tool hold the space lock.
    struct stat st;
    if (::fstatat(rolesFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      return utils::PathError("mkdir", rolePath_, EEXIST);
    }
    if (::renameat(rolesFd_, tempName_.c_str(), rolesFd_, name_.c_str()) == 0) {
      finished_ = true;
      return {};
    }
  }
  if (errno == EEXIST || errno == ENOTEMPTY || errno == ENOTDIR)
    return utils::PathError("mkdir", rolePath_, EEXIST);
  return utils::PathError("rename", rolePath_, errno);
}

void RemoveUnfinishedRoles(const utils::Logger& log, const std::string& rolesPath) {
  std::vector<std::string> leftovers;
  if (DIR* dir = ::opendir(rolesPath.c_str())) {
    while (struct dirent* entry = ::readdir(dir)) {
      if (std::string_view(entry->d_name).starts_with(kTempPrefix)) leftovers.emplace_back(entry->d_name);
    }
    ::closedir(dir);
  }
  for (const std::string& name : leftovers) {
    const std::string path = utils::JoinPath(rolesPath, name);
    log.Debug("remove unfinished role " + path);
    if (auto err = utils::RemoveAll(path, rolesPath)) {
      log.Warn("Не удалось удалить остатки прерванного создания роли: " + err.message());
    }
  }
}

}  // namespace space_worker

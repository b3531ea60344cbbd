#include "utils/remove_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "utils/path.h"

namespace utils {
namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

int openDirAt(int dirFd, const char* name) {
  int fd;
  do {
    fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The names in the directory open at dirFd, without "." and "..".
Result<std::vector<std::string>> listDir(int dirFd, const std::string& path) {
  int dupFd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  if (dupFd < 0) return PathError("open", path, errno);
  DIR* dir = ::fdopendir(dupFd);
  if (dir == nullptr) {
    int err = errno;
    ::close(dupFd);
    return PathError("open", path, err);
  }
  std::vector<std::string> names;
  errno = 0;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
    errno = 0;
  }
  int err = errno;
  ::closedir(dir);
  if (err != 0) return PathError("readdirent", path, err);
  return names;
}

// Removes the entry name of the directory open at dirFd, whose full path is
// path, with everything below it. Every step works relative to an open
// directory and refuses to follow a link, so a link that is swapped in while
// the tree is being removed is removed itself, not followed.
Error removeEntry(int dirFd, const std::string& name, const std::string& path) {
  if (::unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT) return {};
  if (errno != EISDIR && errno != EPERM) return PathError("remove", path, errno);

  Fd fd(openDirAt(dirFd, name.c_str()));
  if (fd.get() < 0) {
    if (errno == ENOENT) return {};
    if (errno == ELOOP || errno == ENOTDIR) {
      // Replaced by a link or a file meanwhile: remove that entry itself.
      if (::unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT) return {};
    }
    return PathError("open", path, errno);
  }
  auto names = listDir(fd.get(), path);
  if (!names) return names.error();
  for (const std::string& child : *names) {
    if (auto err = removeEntry(fd.get(), child, path + "/" + child)) return err;
  }
  if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return {};
  return PathError("remove", path, errno);
}

}  // namespace

Error RemoveAll(const std::string& path, const std::string& parent) {
  const std::string cleanPath = CleanPath(path);
  const std::string cleanParent = CleanPath(parent);
  const size_t slash = cleanPath.rfind('/');
  const std::string dirPart =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : cleanPath.substr(0, slash));
  const std::string base = slash == std::string::npos ? cleanPath : cleanPath.substr(slash + 1);
  if (cleanPath == "/" || base.empty() || base == "." || base == ".." || dirPart != cleanParent ||
      path.find('\0') != std::string::npos || parent.find('\0') != std::string::npos) {
    return Error("remove " + path + ": refused, the path is not a direct child of " + parent);
  }

  Fd parentFd(::open(cleanParent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parentFd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return PathError("open", cleanParent, errno);
  }
  return removeEntry(parentFd.get(), base, cleanPath);
}

}  // namespace utils

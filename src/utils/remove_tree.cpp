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

// Owns one descriptor; the removal holds at most three at a time, whatever
// the depth of the tree.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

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

// What the removal keeps of each directory between the tree's top and the
// one it works in: its identity, checked when the walk climbs back to it
// through "..", and where its listing stopped when the walk went down.
// The names along the way live in one path text, which the error messages
// need anyway.
struct Level {
  dev_t dev;
  ino_t ino;
  long resume;  // directory position to go on from; 0 lists from the start
};

// Reads the entries of the directory open at a descriptor, from a given
// position, straight from the kernel: no stream of its own and no second
// descriptor, since each listing is short-lived and the walk starts one for
// every directory it comes back to. One buffer serves the whole removal.
class Listing {
 public:
  // Starts listing the directory open at dirFd from position resume (0:
  // from the start). Returns the errno of a failure, 0 on success.
  int start(int dirFd, long resume) {
    fd_ = dirFd;
    used_ = next_ = 0;
    if (buffer_.empty()) buffer_.resize(32 * 1024);
    if (::lseek(fd_, resume, SEEK_SET) < 0) return errno;
    return 0;
  }
  // The next entry other than "." and "..", nullptr at the end or on a
  // failure (then *err is set). The name stays valid until the next call.
  const char* next(int* err) {
    for (;;) {
      if (next_ >= used_) {
        ssize_t n = ::getdents64(fd_, buffer_.data(), buffer_.size());
        if (n <= 0) {
          *err = n < 0 ? errno : 0;
          return nullptr;
        }
        used_ = static_cast<size_t>(n);
        next_ = 0;
      }
      auto* entry = reinterpret_cast<struct dirent64*>(buffer_.data() + next_);
      next_ += entry->d_reclen;
      position_ = entry->d_off;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      return name;
    }
  }
  // The position after the entry next() returned last.
  long position() const { return position_; }

 private:
  int fd_ = -1;
  std::vector<char> buffer_;
  size_t used_ = 0;
  size_t next_ = 0;
  long position_ = 0;
};

// Removes the directory tree whose top is the entry base of the directory
// open at topParent; path names that top in messages. The walk goes down
// and back up through one open directory at a time, with no recursion:
// every step is relative to an open directory and refuses to follow a
// link, and every step up through ".." must arrive at the directory the
// walk came down from, so that a directory moved away meanwhile never
// leads it outside the tree.
Error removeDirTree(int topParent, const std::string& base, std::string path) {
  Fd cur(openDirAt(topParent, base.c_str()));
  if (cur.get() < 0) {
    if (errno == ENOENT) return {};
    if (errno == ELOOP || errno == ENOTDIR) {
      // Replaced by a link or a file meanwhile: remove that entry itself.
      if (::unlinkat(topParent, base.c_str(), 0) == 0 || errno == ENOENT) return {};
    }
    return PathError("open", path, errno);
  }
  struct stat st;
  if (::fstat(cur.get(), &st) != 0) return PathError("open", path, errno);
  std::vector<Level> levels{{st.st_dev, st.st_ino, 0}};
  Listing listing;

  for (;;) {
    // List the current directory from where it stopped: files and links go
    // at once, the first directory found is the next one to go down into.
    const long resume = levels.back().resume;
    if (int err = listing.start(cur.get(), resume)) return PathError("open", path, err);
    bool wentDown = false;
    int readErr = 0;
    while (const char* name = listing.next(&readErr)) {
      if (::unlinkat(cur.get(), name, 0) == 0 || errno == ENOENT) continue;
      const std::string childPath = path + "/" + name;
      if (errno != EISDIR && errno != EPERM) return PathError("remove", childPath, errno);
      Fd child(openDirAt(cur.get(), name));
      if (child.get() < 0) {
        if (errno == ENOENT) continue;
        if ((errno == ELOOP || errno == ENOTDIR) &&
            (::unlinkat(cur.get(), name, 0) == 0 || errno == ENOENT)) {
          continue;
        }
        return PathError("open", childPath, errno);
      }
      if (::fstat(child.get(), &st) != 0) return PathError("open", childPath, errno);
      levels.back().resume = listing.position();
      levels.push_back({st.st_dev, st.st_ino, 0});
      cur.reset(child.release());
      path = childPath;
      wentDown = true;
      break;
    }
    if (wentDown) continue;
    if (readErr != 0) return PathError("readdirent", path, readErr);
    if (resume != 0) {
      // Positions need not survive the removal of the entries before them
      // on every file system: list once more from the start, so that
      // nothing is skipped.
      levels.back().resume = 0;
      continue;
    }

    // The current directory is empty: climb to its parent and remove it.
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    if (levels.size() == 1) {
      cur.reset();
      if (::unlinkat(topParent, base.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return {};
      return PathError("remove", path, errno);
    }
    levels.pop_back();
    Fd up(openDirAt(cur.get(), ".."));
    if (up.get() < 0) return PathError("open", path.substr(0, slash), errno);
    if (::fstat(up.get(), &st) != 0) return PathError("open", path.substr(0, slash), errno);
    if (st.st_dev != levels.back().dev || st.st_ino != levels.back().ino) {
      return Error("remove " + path + ": moved out of the tree while the tree was being removed");
    }
    cur.reset(up.release());
    if (::unlinkat(cur.get(), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
      return PathError("remove", path, errno);
    }
    path.resize(slash);
  }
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
  if (::unlinkat(parentFd.get(), base.c_str(), 0) == 0 || errno == ENOENT) return {};
  if (errno != EISDIR && errno != EPERM) return PathError("remove", cleanPath, errno);
  return removeDirTree(parentFd.get(), base, cleanPath);
}

}  // namespace utils

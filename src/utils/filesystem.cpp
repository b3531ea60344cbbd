#include "utils/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "utils/path.h"

namespace utils {
namespace {

// Closes a descriptor on every path out of a function.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the result, so that a failed close is seen.
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// Documents are regular files; anything else at their path is refused, in
// the form of the file system's own errors.
Error notRegularFile(const std::string& path) { return Error("open " + path + ": not a regular file"); }

// The file a write to path lands in: path itself, or the final target of a
// chain of symlinks, so that a symlinked document keeps being a symlink.
std::string resolveTarget(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = ::readlink(current.c_str(), buf.data(), buf.size() - 1);
    if (n < 0) return current;  // not a symlink (or missing): write here
    std::string link(buf.data(), static_cast<size_t>(n));
    if (!link.empty() && link.front() == '/') {
      current = link;
    } else {
      size_t slash = current.rfind('/');
      current = slash == std::string::npos ? link : current.substr(0, slash + 1) + link;
    }
  }
  return current;
}

Error writeAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return PathError("write", path, errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return Error();
}

// Temporary files of a write are named ".tamrosk-<pid>-XXXXXX": short, so
// that beside any name that fits a directory entry a temporary one fits too,
// and carrying the writer's pid, so that a later write can tell the files
// of a killed run from those of a run still writing.
constexpr char kTempPrefix[] = ".tamrosk-";
constexpr size_t kTempPrefixLen = sizeof kTempPrefix - 1;
constexpr size_t kTempSuffixLen = 6;  // what mkstemp fills in

std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The pid in a temporary file's name; 0 for any other name.
pid_t temporaryOwner(const char* name) {
  if (std::strncmp(name, kTempPrefix, kTempPrefixLen) != 0) return 0;
  const char* p = name + kTempPrefixLen;
  if (*p < '1' || *p > '9') return 0;
  long long pid = 0;
  size_t digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
    if (digits == 10) return 0;
    pid = pid * 10 + (*p - '0');
  }
  if (*p != '-' || pid > INT_MAX || std::strlen(p + 1) != kTempSuffixLen) return 0;
  for (const char* c = p + 1; *c != '\0'; ++c) {
    if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9'))) return 0;
  }
  return static_cast<pid_t>(pid);
}

// Removes the temporary files that writers which no longer run left in dir
// (a run killed between writing and renaming). Not every write holds the
// space lock, so the pid in the name decides: a file whose writer still
// runs (or may run, as another user) is left alone. A reused pid only keeps
// a stale file a while longer. One pass over the names; nothing here fails
// the write.
void removeStaleTemporaries(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const pid_t self = ::getpid();
  while (struct dirent* e = ::readdir(d)) {
    if (e->d_name[0] != '.') continue;  // the cheap test for almost every name
    pid_t owner = temporaryOwner(e->d_name);
    if (owner == 0 || owner == self) continue;
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    (void)::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

// Writes bytes to a fresh temporary file beside target and renames it over
// target. Errors name the document path the caller asked for. An existing
// target that the process may not write is refused as opening it for
// writing would be ("permission denied"), and one that is not a regular
// file is refused rather than replaced.
// The refusals of an existing target; st is its status when it exists.
Error checkTarget(const std::string& path, const std::string& target, struct stat* st, bool* existed) {
  *existed = false;
  if (::stat(target.c_str(), st) != 0) return Error();
  if (S_ISDIR(st->st_mode)) return PathError("open", path, EISDIR);
  if (!S_ISREG(st->st_mode)) return notRegularFile(path);
  // The rename needs only the directory's permission; the file's own
  // write protection is kept by asking as an open would.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return PathError("open", path, errno);
  *existed = true;
  return Error();
}

Error replaceFile(const std::string& path, std::string_view bytes) {
  const std::string target = resolveTarget(path);
  mode_t mode = 0644;
  bool existed = false;
  struct stat st = {};
  if (Error err = checkTarget(path, target, &st, &existed)) return err;
  if (existed) mode = st.st_mode & 07777;

  const std::string dir = directoryOf(target);
  removeStaleTemporaries(dir);
  std::string tmp = (dir == "/" ? "" : dir) + "/" + kTempPrefix + std::to_string(::getpid()) + "-XXXXXX";
  int raw = ::mkstemp(tmp.data());
  if (raw < 0) return PathError("open", path, errno);
  Fd fd(raw);
  auto fail = [&](Error err) {
    ::unlink(tmp.c_str());
    return err;
  };
  // mkstemp creates the file 0600; a new document gets 0644 less the umask,
  // an existing one keeps its own mode.
  if (!existed) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  if (::fchmod(fd.get(), mode) != 0) return fail(PathError("open", path, errno));
  // The replacement keeps the old file's owner where the process may set it
  // (as root); otherwise it belongs to the process, as a new file would.
  if (existed) (void)!::fchown(fd.get(), st.st_uid, st.st_gid);
  if (Error err = writeAll(fd.get(), bytes, path)) return fail(err);
  if (::fsync(fd.get()) != 0) return fail(PathError("write", path, errno));
  if (fd.close() != 0) return fail(PathError("write", path, errno));
  if (::rename(tmp.c_str(), target.c_str()) != 0) return fail(PathError("open", path, errno));
  return Error();
}

}  // namespace

Error WriteStringFile(const std::string& path, std::string_view text) { return replaceFile(path, text); }

Error SaveStaticFile(const std::string& path, std::string_view bytes) { return replaceFile(path, bytes); }

Error CheckReplaceable(const std::string& path) {
  struct stat st = {};
  bool existed = false;
  return checkTarget(path, resolveTarget(path), &st, &existed);
}

Error CreateNewFile(const std::string& path, std::string_view text) {
  int raw = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (raw < 0) return PathError("open", path, errno);
  Fd fd(raw);
  return writeAll(fd.get(), text, path);
}

Error AppendFile(const std::string& path, std::string_view text) {
  int raw = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (raw < 0) return PathError("open", path, errno);
  Fd fd(raw);
  return writeAll(fd.get(), text, path);
}

Result<size_t> ReadRegularFile(const std::string& path, const std::function<char*(size_t)>& room) {
  // Without blocking: a FIFO would otherwise wait for a writer for ever.
  int raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (raw < 0) return PathError("open", path, errno);
  Fd fd(raw);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return PathError("read", path, errno);
  if (S_ISDIR(st.st_mode)) return PathError("read", path, EISDIR);
  // A device, a FIFO or a socket has no size to stop at (/dev/zero never
  // ends): only regular files are documents.
  if (!S_ISREG(st.st_mode)) return notRegularFile(path);
  // At most the size fstat reported, read straight into place: a file that
  // grows meanwhile is read as it was, and a file that says it is empty
  // (those of /proc) reads as empty.
  const size_t size = static_cast<size_t>(st.st_size);
  char* buffer = nullptr;
  try {
    buffer = room(size);
  } catch (const std::bad_alloc&) {
    return PathError("read", path, ENOMEM);
  } catch (const std::length_error&) {
    return PathError("read", path, ENOMEM);
  }
  size_t used = 0;
  while (used < size) {
    ssize_t n = ::read(fd.get(), buffer + used, size - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return PathError("read", path, errno);
    }
    if (n == 0) break;  // shrunk meanwhile
    used += static_cast<size_t>(n);
  }
  return used;
}

Result<std::string> ReadStringFile(const std::string& path) {
  std::string content;
  auto used = ReadRegularFile(path, [&](size_t size) {
    content.resize(size);
    return content.data();
  });
  if (!used) return used.error();
  content.resize(*used);
  return content;
}

Error CreateDir(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0) return PathError("mkdir", path, errno);
  return Error();
}

Error RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return PathError("remove", path, errno);
  return Error();
}

bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

DirLock& DirLock::operator=(DirLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

DirLock::~DirLock() {
  // Closing the descriptor releases the flock.
  if (fd_ >= 0) ::close(fd_);
}

Result<DirLock> LockDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return PathError("open", dir, errno);
  DirLock lock(fd);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return PathError("flock", dir, errno);
  }
  return lock;
}

}  // namespace utils

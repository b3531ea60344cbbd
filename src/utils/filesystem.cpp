#include "utils/filesystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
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

// Writes bytes to a fresh temporary file beside target and renames it over
// target. Errors name the document path the caller asked for.
Error replaceFile(const std::string& path, std::string_view bytes) {
  const std::string target = resolveTarget(path);
  mode_t mode = 0644;
  bool existed = false;
  struct stat st = {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return PathError("open", path, EISDIR);
    existed = true;
    mode = st.st_mode & 07777;
  }

  std::string tmp = target + ".tmp-XXXXXX";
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

Error AppendFile(const std::string& path, std::string_view text) {
  int raw = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (raw < 0) return PathError("open", path, errno);
  Fd fd(raw);
  return writeAll(fd.get(), text, path);
}

Result<std::string> ReadStringFile(const std::string& path) {
  int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (raw < 0) return PathError("open", path, errno);
  Fd fd(raw);
  // Read straight into the text: a buffer on the stack as large as a read
  // would cost page faults of its own, and completion pays for each one.
  // One byte more than the size says, so that the end shows without
  // growing the text.
  struct stat st;
  const bool sized = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
  std::string content(sized ? static_cast<size_t>(st.st_size) + 1 : 4096, '\0');
  size_t used = 0;
  for (;;) {
    if (used == content.size()) content.resize(content.size() * 2);
    ssize_t n = ::read(fd.get(), content.data() + used, content.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return PathError("read", path, errno);
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  content.resize(used);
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

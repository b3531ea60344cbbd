// Whole-file helpers. Paths are texts; errors carry the system's wording:
// "<op> <path>: <reason>", e.g. "open /s/hosts.yml: no such file or directory".
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "utils/error.h"

namespace utils {

// Writes text as the whole content of path, adding nothing. The new content
// goes to a temporary file ".tamrosk-<pid>-XXXXXX" in the same directory
// that is flushed and renamed over path, so a failed write leaves the old
// file as it was; temporary files of writers that no longer run are removed
// from that directory first. An existing file keeps its mode (and its
// owner, where the process may set it); a new one gets 0644 before the
// umask. A symlinked path is written through to its target. An existing
// file the process may not write fails with "open <path>: permission
// denied", one that is not a regular file with "open <path>: not a regular
// file"; neither is replaced.
Error WriteStringFile(const std::string& path, std::string_view text);
// The same for bytes that the program carries (the scaffold resources).
Error SaveStaticFile(const std::string& path, std::string_view bytes);

// The refusals of WriteStringFile that an existing file at path meets
// before anything is written (permission denied, not a regular file), for
// work that must not begin when the write would be refused. A missing file
// passes.
Error CheckReplaceable(const std::string& path);

// Appends text to the end of path, creating the file with mode 0644 (before
// the umask) when it is missing. For logs that several runs add to.
Error AppendFile(const std::string& path, std::string_view text);

// The whole content of path, byte for byte: as many bytes as its size said
// when it was opened, at most. Only a regular file (after symlinks) is read;
// anything else fails with "open <path>: not a regular file" at once, a
// FIFO without waiting for a writer.
Result<std::string> ReadStringFile(const std::string& path);

// The same, into memory of the caller's: room(size) gives size bytes for
// the size the file has when opened (the bytes need not be initialised).
// Returns the number of bytes read, fewer when the file shrank meanwhile.
// A failure of room (std::bad_alloc) ends the read with "read <path>:
// cannot allocate memory".
Result<size_t> ReadRegularFile(const std::string& path, const std::function<char*(size_t size)>& room);

// Creates path, which must not exist ("open <path>: file exists"), with
// mode 0644 before the umask, holding text. Not synced: for many small new
// files made in one go (the variables files of imported hosts), where a
// sync each would cost more than the rest of the work.
Error CreateNewFile(const std::string& path, std::string_view text);

// Creates one directory with mode 0755 (before the umask). The parent must
// exist; an existing entry of that name fails with "mkdir <path>: file exists"
// (errnum() EEXIST).
Error CreateDir(const std::string& path);

// Removes one file; a missing file fails with "remove <path>: no such file
// or directory".
Error RemoveFile(const std::string& path);

// Whether something (of any kind) exists at path; a dangling symlink counts.
bool PathExists(const std::string& path);

// An exclusive advisory lock (flock) on a directory, held until the object
// goes away. Read-change-write of a document holds it so that concurrent
// runs of the tool do not lose each other's change.
class DirLock {
 public:
  DirLock() = default;
  explicit DirLock(int fd) : fd_(fd) {}
  DirLock(DirLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DirLock& operator=(DirLock&& other) noexcept;
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;
  ~DirLock();

 private:
  int fd_ = -1;
};

// Blocks until the lock on dir is held. Fails with "open <dir>: <reason>"
// when dir cannot be opened.
Result<DirLock> LockDirectory(const std::string& dir);

}  // namespace utils

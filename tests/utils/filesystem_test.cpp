// The whole-file helpers: exact content, modes, symlinks, failures that
// leave the old file whole, and the directory lock.
#include "utils/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>

#include "support/temp_dir.h"

namespace utils {
namespace {

using testing_support::Exists;
using testing_support::Mode;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Returns a set, so comparisons do not depend on the order readdir gives. Only "." and ".." are
// dropped; other dot names stay, which is how a temporary file left behind would show up. dir must
// name a directory that can be opened.
std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  while (struct dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.insert(n);
  }
  ::closedir(d);
  return names;
}

// Sets the umask for the life of the object.
class Umask {
 public:
  // umask returns the mask it replaces, so one call both sets the new mask and saves the old. The
  // mask belongs to the whole process; nested objects restore it innermost first.
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

// Runs fn in a child process whose files may not grow past limit bytes;
// returns the message of the error fn returned ("" for none).
std::string inChildWithFileLimit(rlim_t limit, const std::function<Error()>& fn) {
  // After the fork the child's memory is its own, so the message can come back only through this
  // pipe.
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    // The limit is set after the fork, so it binds the child alone. With SIGXFSZ ignored, a write
    // past it fails with EFBIG instead of killing the child.
    struct rlimit rl = {limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    Error err = fn();
    std::string msg = err ? err.message() : "";
    (void)!::write(fds[1], msg.data(), msg.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  // The parent closes its own write end first; otherwise the loop below would never see the end of
  // the pipe.
  std::string msg;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) msg.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The child's one regular way out is _exit(0), so another status means it ended early and msg
  // cannot be relied on. _exit also keeps the child from running on into the rest of the test.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return msg;
}

TEST(WriteStringFile, WritesExactlyTheTextWithMode0644LessUmask) {
  TempDir dir;
  Umask mask(022);
  ASSERT_FALSE(WriteStringFile(dir / "a", "no line feed"));
  EXPECT_EQ(ReadFile(dir / "a"), "no line feed");
  EXPECT_EQ(Mode(dir / "a"), 0644u);
  {
    Umask strict(077);
    // The length is given because construction from the bare literal would stop at the zero byte.
    // Mode: 0644 without the bits of 077 is 0600, while 022 above takes nothing from 0644.
    ASSERT_FALSE(SaveStaticFile(dir / "b", std::string("bin\0ary", 7)));
  }
  EXPECT_EQ(ReadFile(dir / "b"), std::string("bin\0ary", 7));
  EXPECT_EQ(Mode(dir / "b"), 0600u);
  ASSERT_FALSE(WriteStringFile(dir / "empty", ""));
  EXPECT_EQ(ReadFile(dir / "empty"), "");
  // The full listing also shows that none of the three writes left a temporary file.
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"a", "b", "empty"}));
}

TEST(WriteStringFile, ReplacingKeepsTheModeAndOwnerOfTheOldFile) {
  TempDir dir;
  // 26 bytes replaced by 3: a write over the old bytes without truncation would leave a visible
  // tail.
  WriteFile(dir / "f", "a much longer old content\n");
  ::chmod((dir / "f").c_str(), 0640);
  // Changing a file's owner to another user takes root's privilege, so the ownership half runs
  // only for root; the mode is checked for everyone.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((dir / "f").c_str(), 1234, 5678), 0);
  }
  ASSERT_FALSE(WriteStringFile(dir / "f", "new"));
  EXPECT_EQ(ReadFile(dir / "f"), "new");
  EXPECT_EQ(Mode(dir / "f"), 0640u);
  if (root) {
    struct stat st;
    ASSERT_EQ(::stat((dir / "f").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
  }
}

TEST(WriteStringFile, WritesThroughASymlinkToItsTarget) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
  WriteFile(dir / "real/hosts.yml", "old");
  // The target is relative and resolves against the directory of the link, not the current
  // directory of the test.
  ASSERT_EQ(::symlink("real/hosts.yml", (dir / "hosts.yml").c_str()), 0);
  ASSERT_FALSE(WriteStringFile(dir / "hosts.yml", "new"));
  struct stat st;
  // lstat looks at the link itself. stat would follow it and could not tell whether the link had
  // been replaced by a regular file.
  ASSERT_EQ(::lstat((dir / "hosts.yml").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(dir / "real/hosts.yml"), "new");
  EXPECT_EQ(entries(dir / "real"), (std::set<std::string>{"hosts.yml"}));
}

TEST(WriteStringFile, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir / "hosts.yml";
  WriteFile(path, "old content\n");
  // The limit of 16 lies above the 12 bytes of the old file and below the 100 to be written, so
  // the write can begin but not finish.
  std::string msg = inChildWithFileLimit(16, [&] { return WriteStringFile(path, std::string(100, 'x')); });
  EXPECT_EQ(msg, "write " + path + ": file too large");
  EXPECT_EQ(ReadFile(path), "old content\n");
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"hosts.yml"}));
}

TEST(WriteStringFile, FileSystemErrors) {
  TempDir dir;
  EXPECT_EQ(WriteStringFile(dir / "missing/hosts.yml", "x").message(),
            "open " + dir.path() + "/missing/hosts.yml: no such file or directory");
  ASSERT_EQ(::mkdir((dir / "d").c_str(), 0755), 0);
  EXPECT_EQ(WriteStringFile(dir / "d", "x").message(), "open " + dir.path() + "/d: is a directory");
}

TEST(ReadStringFile, ReturnsTheBytesUnchanged) {
  TempDir dir;
  WriteFile(dir / "default.host.txt", "web\n\n");
  auto text = ReadStringFile(dir / "default.host.txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "web\n\n");
  auto missing = ReadStringFile(dir / "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "open " + dir.path() + "/nope: no such file or directory");
  // A directory can be opened for reading and fails only when read, hence "read" in this message
  // where the missing file has "open".
  auto directory = ReadStringFile(dir.path());
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().message(), "read " + dir.path() + ": is a directory");
}

TEST(ReadStringFile, ReadsAtMostTheSizeItWasOpenedWith) {
  TempDir dir;
  // Covers an empty file, a single byte and a large text with a zero byte inside, which must not
  // end it.
  std::string large(300000, 'x');
  large[1000] = '\0';
  for (const std::string& content : {std::string(), std::string("a"), large}) {
    WriteFile(dir / "f", content);
    auto text = ReadStringFile(dir / "f");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, content);
  }
  // A file of /proc says it is empty and is not: read as it says, so that
  // nothing whose size is unknown is read without bound.
  auto text = ReadStringFile("/proc/self/environ");
  ASSERT_TRUE(text) << text.error().message();
  EXPECT_EQ(*text, "");
}

TEST(ReadStringFile, RefusesAnythingButARegularFileAtOnce) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);  // no writer: an open for reading would wait
  ASSERT_EQ(::symlink("/dev/zero", (dir / "zero").c_str()), 0);
  // The link has an ordinary name but leads to the FIFO, so what counts is the file reached, not
  // the entry named.
  ASSERT_EQ(::symlink("fifo", (dir / "to-fifo").c_str()), 0);
  for (const std::string name : {"fifo", "zero", "to-fifo"}) {
    ::alarm(5);  // a read that waits ends the test instead of hanging it
    auto text = ReadStringFile(dir / name);
    ::alarm(0);
    ASSERT_FALSE(text) << name;
    EXPECT_EQ(text.error().message(), "open " + dir / name + ": not a regular file");
  }
}

TEST(WriteStringFile, RefusesToReplaceAnythingButARegularFile) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("fifo", (dir / "link").c_str()), 0);
  for (const std::string name : {"fifo", "link"}) {
    // For the link, the message keeps the path as the caller gave it and does not name the target.
    EXPECT_EQ(WriteStringFile(dir / name, "x").message(), "open " + dir / name + ": not a regular file");
  }
  struct stat st;
  ASSERT_EQ(::stat((dir / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"fifo", "link"}));
}

TEST(WriteStringFile, TemporaryFilesOfWritersThatNoLongerRunAreRemoved) {
  TempDir dir;
  // A pid that ran and ended: a child already waited for.
  pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  // Waiting reaps the child. Until then it would remain as a zombie and its pid would still name a
  // process.
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  // A name the writes use: the prefix, the writer's pid and six characters. The kept names each
  // miss by one thing: init's living pid, five characters, a suffix, no pid, or a zero before the
  // pid.
  const std::string stale = ".tamrosk-" + std::to_string(dead) + "-a1B2c3";
  // Init always runs; the others are not names the writes use.
  const std::set<std::string> kept = {".tamrosk-1-a1B2c3", ".tamrosk-" + std::to_string(dead) + "-a1B2c",
                                      ".tamrosk-" + std::to_string(dead) + "-a1B2c3.bak", ".tamrosk-notes",
                                      ".tamrosk-0" + std::to_string(dead) + "-a1B2c3"};
  WriteFile(dir / stale, "half written");
  for (const std::string& name : kept) WriteFile(dir / name, "x");
  // The cleanup is part of an ordinary write, even one to an unrelated name in the same directory.
  ASSERT_FALSE(WriteStringFile(dir / "default.host.txt", "web"));
  std::set<std::string> want = kept;
  want.insert("default.host.txt");
  EXPECT_EQ(entries(dir.path()), want);
}

TEST(WriteStringFile, ANameOf255BytesIsWritten) {
  TempDir dir;
  // 246 + 9 = 255 bytes, the longest name common Linux file systems take. A temporary name made by
  // lengthening this one would be refused.
  const std::string name = std::string(246, 'h') + ".vars.yml";
  ASSERT_EQ(name.size(), 255u);
  Error err = WriteStringFile(dir / name, "x");
  EXPECT_FALSE(err) << err.message();
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{name});
}

TEST(CreateDir, OneLevelWithMode0755) {
  TempDir dir;
  Umask mask(022);
  ASSERT_FALSE(CreateDir(dir / "roles"));
  EXPECT_EQ(Mode(dir / "roles"), 0755u);
  Error again = CreateDir(dir / "roles");
  EXPECT_EQ(again.message(), "mkdir " + dir.path() + "/roles: file exists");
  // The error number is kept beside the text, so a caller can tell "already there" from other
  // failures without parsing the message.
  EXPECT_EQ(again.errnum(), EEXIST);
  EXPECT_EQ(CreateDir(dir / "a/b").message(), "mkdir " + dir.path() + "/a/b: no such file or directory");
}

TEST(RemoveFile, RemovesOneFile) {
  TempDir dir;
  WriteFile(dir / "v.yml", "x");
  ASSERT_FALSE(RemoveFile(dir / "v.yml"));
  EXPECT_FALSE(Exists(dir / "v.yml"));
  EXPECT_EQ(RemoveFile(dir / "v.yml").message(),
            "remove " + dir.path() + "/v.yml: no such file or directory");
}

TEST(PathExists, CountsEveryKindOfEntry) {
  TempDir dir;
  // The link leads nowhere, so a check that followed it would report nothing there.
  ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
  EXPECT_TRUE(PathExists(dir / "dangling"));
  EXPECT_TRUE(PathExists(dir.path()));
  EXPECT_FALSE(PathExists(dir / "none"));
}

TEST(LockDirectory, ExcludesOtherProcessesUntilReleased) {
  TempDir dir;
  auto lock = LockDirectory(dir.path());
  ASSERT_TRUE(lock) << lock.error().message();

  // Another process cannot take the lock while it is held...
  pid_t probe = ::fork();
  if (probe == 0) {
    ::alarm(20);
    // flock belongs to the open file description. The child opens the directory anew because the
    // inherited descriptor shares the parent's lock and would not conflict with it.
    int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ::_exit(::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 0 : 1);
  }
  int status = 0;
  ::waitpid(probe, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // ...and one that waits for it gets it once it is released.
  pid_t waiter = ::fork();
  if (waiter == 0) {
    // The child inherits the parent's locked descriptor, which would keep
    // the lock held for it too; a fault must end the child, not hang it.
    ::close_range(3, ~0U, 0);
    ::alarm(20);
    auto mine = LockDirectory(dir.path());
    ::_exit(mine && ::creat((dir / "got-it").c_str(), 0644) >= 0 ? 0 : 1);
  }
  ::usleep(100 * 1000);
  // The waiter creates got-it only after it has the lock, so the file's absence after the pause
  // shows that it has not been let through.
  EXPECT_FALSE(Exists(dir / "got-it"));
  { DirLock released = std::move(*lock); }
  ::waitpid(waiter, &status, 0);
  // The block above moved the lock into a local object whose destruction released it; without that
  // the waiter would block until its alarm killed it.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(Exists(dir / "got-it"));

  auto missing = LockDirectory(dir / "none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "open " + dir.path() + "/none: no such file or directory");
}

}  // namespace
}  // namespace utils

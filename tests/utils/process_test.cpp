/*
 * Runs real scripts and system programs through RunCommand and compares the exact error text, as
 * well as what the child wrote to files. Signal names, the environment builder and the PATH search
 * are tested separately first. The current directory, the environment and the standard streams
 * belong to the whole test process, so scoped guards change them and put them back at the end of
 * the scope. Output files are read only after the redirected streams are restored.
 */
#include "utils/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// chmod sets the mode after the write, so the umask has no say in it. A failed ASSERT leaves only
// this helper; the calling test goes on.
void writeScript(const std::string& path, const std::string& body, mode_t mode = 0755) {
  WriteFile(path, body);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Changes the test's current directory for one scope.
class CwdGuard {
 public:
  // The old directory is saved as an absolute path, so the way back does not depend on where the
  // process stands by then. If it cannot be read, "/" takes its place.
  explicit CwdGuard(const std::string& dir) {
    char buf[4096];
    old_ = ::getcwd(buf, sizeof buf) ? buf : "/";
    if (::chdir(dir.c_str()) != 0) ADD_FAILURE() << "chdir " << dir;
  }
  ~CwdGuard() { (void)!::chdir(old_.c_str()); }

 private:
  std::string old_;
};

// Sets (or, with nullopt, unsets) one environment variable for one scope.
class EnvGuard {
 public:
  // The old value is copied before setenv, which may invalidate the pointer getenv returned.
  EnvGuard(const char* key, std::optional<std::string> value) : key_(key) {
    if (const char* old = std::getenv(key)) old_ = old;
    if (value) {
      ::setenv(key, value->c_str(), 1);
    } else {
      ::unsetenv(key);
    }
  }
  // An empty old_ means the variable did not exist, which differs from an empty value, so it is
  // unset again and not set to "".
  ~EnvGuard() {
    if (old_) {
      ::setenv(key_, old_->c_str(), 1);
    } else {
      ::unsetenv(key_);
    }
  }

 private:
  // Only the pointer is kept, so the key must outlive the guard; string literals do.
  const char* key_;
  std::optional<std::string> old_;
};

// Points one of the test's own standard streams at a file for one scope, so
// that what a child inherits can be read back.
class FdRedirect {
 public:
  // dup keeps the original stream open under another number, so the destructor can put it back.
  // After dup2 the stream refers to the file by itself and the extra descriptor can be closed.
  // dup2 also leaves the copy without close-on-exec, so a child keeps it.
  FdRedirect(int fd, const std::string& path, int flags) : fd_(fd), saved_(::dup(fd)) {
    int file = ::open(path.c_str(), flags, 0644);
    if (file < 0) ADD_FAILURE() << "open " << path;
    ::dup2(file, fd);
    ::close(file);
  }
  ~FdRedirect() {
    ::dup2(saved_, fd_);
    ::close(saved_);
  }

 private:
  int fd_;
  int saved_;
};

// args is the whole vector, argument 0 included; left empty, it becomes just the path. PWD is set
// to the same directory as Dir. The environment is captured here, so an EnvGuard must be in place
// before the call.
utils::Command commandFor(const std::string& path, const std::string& dir,
                          std::vector<std::string> args = {}) {
  utils::Command c;
  c.Path = path;
  c.Args = args.empty() ? std::vector<std::string>{path} : std::move(args);
  c.Dir = dir;
  c.Env = utils::EnvironWith("PWD", dir);
  return c;
}

// Yields "" for success, so a command that unexpectedly succeeds shows up as a mismatch.
std::string errorOf(const utils::Command& c) { return utils::RunCommand(c).message(); }

TEST(SignalNameTest, NamesFromTheTable) {
  // The last two numbers have no name in the table and fall back to "signal N".
  const std::pair<int, const char*> cases[] = {
      {SIGHUP, "hangup"},
      {SIGINT, "interrupt"},
      {SIGQUIT, "quit"},
      {SIGILL, "illegal instruction"},
      {SIGTRAP, "trace/breakpoint trap"},
      {SIGABRT, "aborted"},
      {SIGBUS, "bus error"},
      {SIGFPE, "floating point exception"},
      {SIGKILL, "killed"},
      {SIGUSR1, "user defined signal 1"},
      {SIGSEGV, "segmentation fault"},
      {SIGUSR2, "user defined signal 2"},
      {SIGPIPE, "broken pipe"},
      {SIGALRM, "alarm clock"},
      {SIGTERM, "terminated"},
      {SIGSYS, "bad system call"},
      {0, "signal 0"},
      {40, "signal 40"},
  };
  for (const auto& [sig, name] : cases) EXPECT_EQ(utils::SignalName(sig), name) << sig;
}

TEST(EnvironWithTest, ReplacesEveryInheritedEntryOfTheKey) {
  EnvGuard pwd("PWD", "/somewhere/else");
  EnvGuard similar("PWDX", "kept");
  std::vector<std::string> env = utils::EnvironWith("PWD", "/work/dir");
  int pwdCount = 0;
  bool similarKept = false;
  for (const auto& e : env) {
    // rfind with position 0 can match only at the start, which makes it a prefix test. The "="
    // keeps PWDX from being counted.
    if (e.rfind("PWD=", 0) == 0) ++pwdCount;
    if (e == "PWDX=kept") similarKept = true;
  }
  EXPECT_EQ(pwdCount, 1);
  // One entry in all and the new one last: the inherited value was removed, not merely followed by
  // a second.
  EXPECT_EQ(env.back(), "PWD=/work/dir");
  EXPECT_TRUE(similarKept);
}

// A directory tree for the PATH search: abs/ and abs2/ hold the executable
// "tool", noexec/ holds a "tool" without execute bits, isdir/ a directory
// named "tool", and the directory itself (the test's current directory
// during the search) holds an executable "tool" as well.
class LookPathTest : public ::testing::Test {
 protected:
  // mkdir makes one level at a time, so "isdir" must come before "isdir/tool".
  void SetUp() override {
    for (const char* d : {"abs", "abs2", "noexec", "isdir", "isdir/tool", "rel"}) {
      ASSERT_EQ(::mkdir((tmp_ / d).c_str(), 0755), 0);
    }
    writeScript(tmp_ / "abs/tool", "#!/bin/sh\n");
    writeScript(tmp_ / "abs2/tool", "#!/bin/sh\n");
    writeScript(tmp_ / "rel/tool", "#!/bin/sh\n");
    writeScript(tmp_ / "noexec/tool", "#!/bin/sh\n", 0644);
    writeScript(tmp_ / "tool", "#!/bin/sh\n");
  }
  TempDir tmp_;
};

TEST_F(LookPathTest, SearchOrderAndRefusals) {
  // Relative and empty entries resolve against the current directory, so it must be the tree's
  // root, where "tool", "rel" and "noexec" lie.
  CwdGuard cwd(tmp_.path());
  const std::string abs = tmp_ / "abs", abs2 = tmp_ / "abs2";
  const std::string notFound = "exec: \"tool\": executable file not found in $PATH";
  const std::string relative = "exec: \"tool\": cannot run executable found relative to current directory";
  struct Case {
    std::string pathList;
    std::string found;  // empty: an error is expected
    std::string error;
  };
  // A candidate that is missing, not executable or a directory is skipped. One found through a
  // relative entry ends the search with an error: ":" + abs starts with an empty entry, which
  // finds ./tool and is refused although abs holds a good one. "missing:" + abs finds nothing in
  // its relative entry and goes on. In abs + "::." the match in abs comes before the relative
  // entries are reached.
  const Case cases[] = {
      {abs, abs + "/tool", ""},
      {abs + "/", abs + "/tool", ""},
      {abs2 + ":" + abs, abs2 + "/tool", ""},
      {tmp_ / "noexec" + ":" + abs, abs + "/tool", ""},
      {tmp_ / "isdir" + ":" + abs, abs + "/tool", ""},
      {abs + "::.", abs + "/tool", ""},
      {tmp_ / "missing", "", notFound},
      {tmp_ / "noexec", "", notFound},
      {tmp_ / "isdir", "", notFound},
      // The empty list has no entries at all, not even the current directory.
      {"", "", notFound},
      {":" + abs, "", relative},
      // An absolute entry with ".." in it is still absolute.
      {abs2 + "/..:" + abs, abs2 + "/../tool", ""},
      {"." + std::string(":") + abs, "", relative},
      {"rel:" + abs, "", relative},
      {abs + "/../rel", abs + "/../rel/tool", ""},
      {"missing:" + abs, abs + "/tool", ""},
  };
  for (const Case& c : cases) {
    utils::Result<std::string> got = utils::LookPath("tool", c.pathList);
    if (c.found.empty()) {
      // ASSERT, not EXPECT: the next line reads the error, which exists only if the search failed.
      ASSERT_FALSE(got) << c.pathList;
      EXPECT_EQ(got.error().message(), c.error) << c.pathList;
    } else {
      ASSERT_TRUE(got) << c.pathList << ": " << got.error().message();
      EXPECT_EQ(*got, c.found) << c.pathList;
    }
  }
}

class RunCommandTest : public ::testing::Test {
 protected:
  std::string script(const std::string& name, const std::string& body, mode_t mode = 0755) {
    std::string path = tmp_ / name;
    writeScript(path, body, mode);
    return path;
  }
  TempDir tmp_;
};

TEST_F(RunCommandTest, ExitStatusesAndStartFailures) {
  struct Case {
    std::string name;
    std::string body;  // empty: no file is written
    mode_t mode;
    std::string error;
  };
  const std::string d = tmp_.path();
  // Exit codes come from a program that ran; "fork/exec" marks one that never started. "garbage"
  // has no #! line, and no shell is tried in its place. For "badinterp" the missing file is the
  // interpreter, though the message names the script.
  const Case cases[] = {
      {"ok", "#!/bin/sh\nexit 0\n", 0755, ""},
      {"one", "#!/bin/sh\nexit 1\n", 0755, "exit status 1"},
      {"two", "#!/bin/sh\nexit 2\n", 0755, "exit status 2"},
      {"max", "#!/bin/sh\nexit 255\n", 0755, "exit status 255"},
      // A child that itself ends with 127 is not mistaken for a start failure.
      {"own127", "#!/bin/sh\nexit 127\n", 0755, "exit status 127"},
      {"missing", "", 0, "fork/exec " + d + "/missing: no such file or directory"},
      {"noexec", "#!/bin/sh\nexit 0\n", 0644, "fork/exec " + d + "/noexec: permission denied"},
      {"garbage", "this is no program\n", 0755, "fork/exec " + d + "/garbage: exec format error"},
      {"badinterp", "#!/nonexistent/interpreter\n", 0755,
       "fork/exec " + d + "/badinterp: no such file or directory"},
  };
  for (const Case& c : cases) {
    std::string path = tmp_ / c.name;
    if (!c.body.empty()) writeScript(path, c.body, c.mode);
    utils::Error err = utils::RunCommand(commandFor(path, d));
    // Checked apart from the text, so that an error with an empty message cannot pass for success.
    EXPECT_EQ(bool(err), !c.error.empty()) << c.name;
    EXPECT_EQ(err.message(), c.error) << c.name;
  }
}

TEST_F(RunCommandTest, EmptyPathIsNoCommand) {
  EXPECT_EQ(errorOf(commandFor("", tmp_.path(), {""})), "exec: no command");
}

TEST_F(RunCommandTest, MissingWorkingDirectoryFailsWithChdir) {
  // The script itself would run and exit 0, so the error can come only from the directory.
  std::string fake = script("fake", "#!/bin/sh\nexit 0\n");
  std::string gone = tmp_ / "gone";
  EXPECT_EQ(errorOf(commandFor(fake, gone)), "chdir " + gone + ": no such file or directory");
  std::string file = tmp_ / "plain";
  WriteFile(file, "");
  EXPECT_EQ(errorOf(commandFor(fake, file)), "chdir " + file + ": not a directory");
}

TEST_F(RunCommandTest, SignalEnds) {
  struct Case {
    const char* signal;
    const char* error;
  };
  const Case cases[] = {
      {"TERM", "signal: terminated"},
      {"KILL", "signal: killed"},
      {"INT", "signal: interrupt"},
      {"HUP", "signal: hangup"},
  };
  for (const Case& c : cases) {
    // $$ is the shell's own pid, so the script signals itself. The lines after kill matter only if
    // the signal does not end it: it would then exit 0 and the case would fail.
    std::string body = "#!/bin/sh\nkill -" + std::string(c.signal) + " $$\nsleep 5\nexit 0\n";
    std::string path = script(std::string("sig") + c.signal, body);
    EXPECT_EQ(errorOf(commandFor(path, tmp_.path())), c.error) << c.signal;
  }
}

// Whether the kernel writes a core file here depends on the machine, so the
// expectation is learned from a plain child that aborts the same way.
TEST_F(RunCommandTest, CoreDumpIsNamed) {
  // QUIT by default ends a process with a core dump. Raising the limit may be refused, so that
  // complaint is discarded.
  std::string path = script("abort", "#!/bin/sh\nulimit -c unlimited 2>/dev/null\nkill -QUIT $$\nsleep 5\n");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The plain child runs in the directory the command will use, since whether a core file can be
    // written may depend on it.
    if (::chdir(tmp_.path().c_str()) != 0) ::_exit(1);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    ::execv(path.c_str(), argv);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::string expected = WCOREDUMP(status) ? "signal: quit (core dumped)" : "signal: quit";
  EXPECT_EQ(errorOf(commandFor(path, tmp_.path())), expected);
}

TEST_F(RunCommandTest, BareNameIsSearchedInPath) {
  ASSERT_EQ(::mkdir((tmp_ / "bin").c_str(), 0755), 0);
  writeScript(tmp_ / "bin/fake", "#!/bin/sh\nexit 3\n");
  {
    // The guard covers both the search, which reads this process's PATH, and the environment built
    // for the child. Status 3 proves that this script was the one run.
    EnvGuard path("PATH", tmp_ / "bin");
    EXPECT_EQ(errorOf(commandFor("fake", tmp_.path())), "exit status 3");
    EXPECT_EQ(errorOf(commandFor("absent", tmp_.path())),
              "exec: \"absent\": executable file not found in $PATH");
  }
  {
    // The search happens in this process, against its own directory.
    CwdGuard cwd(tmp_.path());
    EnvGuard path("PATH", "bin");
    EXPECT_EQ(errorOf(commandFor("fake", tmp_.path())),
              "exec: \"fake\": cannot run executable found relative to current directory");
  }
  // An unset PATH and an empty one act alike. The current directory holds "fake" here, so a search
  // that fell back to it would give exit status 3.
  for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>("")}) {
    CwdGuard cwd(tmp_ / "bin");
    EnvGuard path("PATH", value);
    EXPECT_EQ(errorOf(commandFor("fake", tmp_.path())), "exec: \"fake\": executable file not found in $PATH");
  }
}

TEST_F(RunCommandTest, RelativePathResolvesAgainstTheWorkingDirectory) {
  ASSERT_EQ(::mkdir((tmp_ / "work").c_str(), 0755), 0);
  writeScript(tmp_ / "work/fake", "#!/bin/sh\nexit 4\n");
  // With "/" as the test's own directory, "./fake" can be found only by resolving it in the
  // command's Dir.
  CwdGuard cwd("/");
  EXPECT_EQ(errorOf(commandFor("./fake", tmp_ / "work")), "exit status 4");
  // A name with a slash is not looked up in PATH, and the message keeps it as given instead of
  // joining it to Dir.
  EXPECT_EQ(errorOf(commandFor("sub/fake", tmp_ / "work")), "fork/exec sub/fake: no such file or directory");
}

// The child gets the argument vector as given (blanks, empty arguments and
// line feeds kept inside their argument), the working directory, and this
// process's own standard streams.
TEST_F(RunCommandTest, ArgumentsDirectoryAndStreams) {
  ASSERT_EQ(::mkdir((tmp_ / "work").c_str(), 0755), 0);
  std::string work = tmp_ / "work";
  // args.txt and dir.txt are relative, so they land in the child's working directory. The external
  // pwd with -P asks for the physical path and does not trust PWD. One line is read from stdin and
  // echoed to both output streams.
  std::string fake = script("fake",
                            "#!/bin/bash\n"
                            "printf '%s\\n' \"$@\" > args.txt\n"
                            "/bin/pwd -P > dir.txt\n"
                            "read -r line\n"
                            "printf 'out:%s\\n' \"$line\"\n"
                            "printf 'err:%s\\n' \"$line\" >&2\n");
  WriteFile(tmp_ / "in.txt", "hello there\nsecond\n");
  // Declared outside the block so that it is checked after the real streams are back and a failure
  // message reaches the terminal.
  utils::Error err;
  {
    FdRedirect in(STDIN_FILENO, tmp_ / "in.txt", O_RDONLY);
    FdRedirect out(STDOUT_FILENO, tmp_ / "out.txt", O_WRONLY | O_CREAT | O_TRUNC);
    FdRedirect errOut(STDERR_FILENO, tmp_ / "err.txt", O_WRONLY | O_CREAT | O_TRUNC);
    err = utils::RunCommand(commandFor(fake, work, {fake, "-l", "a b", "", "x\ny"}));
  }
  ASSERT_FALSE(err) << err.message();
  // One line per argument: "-l", "a b", a blank line for the empty one, then "x" and "y" from the
  // single argument with a line feed. Argument 0 is not part of "$@".
  EXPECT_EQ(ReadFile(work + "/args.txt"), "-l\na b\n\nx\ny\n");
  EXPECT_EQ(ReadFile(work + "/dir.txt"), work + "\n");
  EXPECT_EQ(ReadFile(tmp_ / "out.txt"), "out:hello there\n");
  EXPECT_EQ(ReadFile(tmp_ / "err.txt"), "err:hello there\n");
}

// The environment reaches the child as given: read by env itself, since a
// shell would repair a wrong PWD on its own.
TEST_F(RunCommandTest, EnvironmentWithPwdReplaced) {
  EnvGuard pwd("PWD", "/not/the/work/dir");
  // The value holds "=" and a blank, so an entry split at the wrong place would show.
  EnvGuard marker("TAMROSK_TEST_MARKER", "a=b c");
  {
    FdRedirect out(STDOUT_FILENO, tmp_ / "env.txt", O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_FALSE(utils::RunCommand(commandFor("/usr/bin/env", tmp_.path(), {"env"})));
  }
  std::string env = ReadFile(tmp_ / "env.txt");
  // The line feeds on both sides tie the match to a whole entry, so a longer name ending in the
  // same text would not count.
  EXPECT_NE(env.find("\nTAMROSK_TEST_MARKER=a=b c\n"), std::string::npos) << env;
  EXPECT_NE(env.find("\nPWD=" + tmp_.path() + "\n"), std::string::npos) << env;
  EXPECT_EQ(env.find("/not/the/work/dir"), std::string::npos) << env;
}

// Argument 0 is the caller's choice, not the path that was executed.
TEST_F(RunCommandTest, ArgumentZeroIsPassedUnchanged) {
  // With -c and no operands after the script, sh sets $0 to its argument 0, which makes the value
  // visible. printf %s adds no line feed, so the file holds exactly that text.
  utils::Command c = commandFor("/bin/sh", tmp_.path(), {"my zero", "-c", "printf %s \"$0\" > argv0.txt"});
  ASSERT_FALSE(utils::RunCommand(c));
  EXPECT_EQ(ReadFile(tmp_ / "argv0.txt"), "my zero");
}

}  // namespace

#include "utils/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "utils/path.h"

extern char** environ;

namespace utils {
namespace {

// Names of the signals a child may end with, indexed by number.
constexpr const char* kSignalNames[] = {
    nullptr,
    "hangup",
    "interrupt",
    "quit",
    "illegal instruction",
    "trace/breakpoint trap",
    "aborted",
    "bus error",
    "floating point exception",
    "killed",
    "user defined signal 1",
    "segmentation fault",
    "user defined signal 2",
    "broken pipe",
    "alarm clock",
    "terminated",
    "stack fault",
    "child exited",
    "continued",
    "stopped (signal)",
    "stopped",
    "stopped (tty input)",
    "stopped (tty output)",
    "urgent I/O condition",
    "CPU time limit exceeded",
    "file size limit exceeded",
    "virtual timer expired",
    "profiling timer expired",
    "window changed",
    "I/O possible",
    "power failure",
    "bad system call",
};

// What the child reports through the pipe when it cannot start.
enum class StartStage : int { kChdir = 1, kExec = 2 };
struct StartFailure {
  StartStage stage;
  int errnum;
};

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

std::string quotedName(std::string_view name) {
  std::string out = "exec: \"";
  out.append(name);
  out += '"';
  return out;
}

// Pointers into owned strings, ended by a null pointer, as execve wants them.
std::vector<char*> cStrings(std::vector<std::string>& items) {
  std::vector<char*> out;
  out.reserve(items.size() + 1);
  for (auto& s : items) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Writes the whole report; the child has nothing to do if that fails.
void reportFailure(int fd, StartStage stage, int errnum) {
  StartFailure failure{stage, errnum};
  const char* p = reinterpret_cast<const char*>(&failure);
  size_t left = sizeof failure;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

// Reads a failure report; false when the pipe closed without one, which
// means execve succeeded.
bool readFailure(int fd, StartFailure& failure) {
  char* p = reinterpret_cast<char*>(&failure);
  size_t got = 0;
  while (got < sizeof failure) {
    ssize_t n = ::read(fd, p + got, sizeof failure - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Waits for pid, retrying when a signal interrupts the wait. A wait that
// fails otherwise is an error: the child's end is then unknown, never a
// success.
Result<int> waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Error("wait: " + ErrnoText(errno), errno);
  }
  return status;
}

Error endError(int status) {
  if (WIFEXITED(status)) {
    int code = WEXITSTATUS(status);
    if (code == 0) return Error();
    return Error("exit status " + std::to_string(code));
  }
  if (WIFSIGNALED(status)) {
    std::string msg = "signal: " + SignalName(WTERMSIG(status));
    if (WCOREDUMP(status)) msg += " (core dumped)";
    return Error(std::move(msg));
  }
  return Error("unexpected wait status " + std::to_string(status));
}

}  // namespace

std::string SignalName(int signal) {
  constexpr int count = static_cast<int>(sizeof kSignalNames / sizeof kSignalNames[0]);
  if (signal > 0 && signal < count) return kSignalNames[signal];
  return "signal " + std::to_string(signal);
}

std::vector<std::string> EnvironWith(std::string_view key, std::string_view value) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    if (entry.size() > key.size() && entry.substr(0, key.size()) == key && entry[key.size()] == '=') {
      continue;
    }
    env.emplace_back(entry);
  }
  std::string own(key);
  own += '=';
  own.append(value);
  env.push_back(std::move(own));
  return env;
}

Result<std::string> LookPath(std::string_view name, std::string_view pathList) {
  if (!pathList.empty()) {
    size_t start = 0;
    while (true) {
      size_t end = pathList.find(':', start);
      std::string_view entry = pathList.substr(start, end == std::string_view::npos ? end : end - start);
      // Joined as written, not cleaned: ".." after a symbolic link must
      // keep meaning what the file system makes of it.
      std::string candidate(entry.empty() ? std::string_view(".") : entry);
      if (candidate.back() != '/') candidate += '/';
      candidate.append(name);
      if (isExecutableFile(candidate)) {
        if (entry.empty() || entry.front() != '/') {
          return Error(quotedName(name) + ": cannot run executable found relative to current directory");
        }
        return candidate;
      }
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  return Error(quotedName(name) + ": executable file not found in $PATH", ENOENT);
}

Error RunCommand(const Command& command) {
  if (command.Path.empty()) return Error("exec: no command");
  std::string path = command.Path;
  if (path.find('/') == std::string::npos) {
    const char* pathEnv = std::getenv("PATH");
    Result<std::string> found = LookPath(path, pathEnv != nullptr ? pathEnv : "");
    if (!found) return found.error();
    path = std::move(found.value());
  }

  // Everything the child touches is prepared before the fork, so that the
  // child only calls chdir, execve, write and _exit.
  std::vector<std::string> args = command.Args;
  std::vector<std::string> env = command.Env;
  std::vector<char*> argv = cStrings(args);
  std::vector<char*> envp = cStrings(env);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return PathError("fork/exec", path, errno);

  pid_t pid = ::fork();
  if (pid < 0) {
    int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    return PathError("fork/exec", path, err);
  }
  if (pid == 0) {
    ::close(report[0]);
    if (!command.Dir.empty() && ::chdir(command.Dir.c_str()) != 0) {
      reportFailure(report[1], StartStage::kChdir, errno);
      ::_exit(127);
    }
    ::execve(path.c_str(), argv.data(), envp.data());
    reportFailure(report[1], StartStage::kExec, errno);
    ::_exit(127);
  }

  ::close(report[1]);
  StartFailure failure{};
  bool failed = readFailure(report[0], failure);
  ::close(report[0]);
  Result<int> status = waitFor(pid);
  if (failed) {
    if (failure.stage == StartStage::kChdir) return PathError("chdir", command.Dir, failure.errnum);
    return PathError("fork/exec", path, failure.errnum);
  }
  if (!status) return status.error();
  return endError(*status);
}

}  // namespace utils

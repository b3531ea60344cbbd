// Starting one child process and waiting for its end. The child shares this
// process's standard streams; nothing is copied in between. Every way a run
// can fail (not found, not startable, a bad working directory, an unsuccessful
// end) comes back as one error value with a fixed wording.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "utils/error.h"

namespace utils {

// What to run. Path is the executable as the caller was given it: a value
// without "/" is looked up along PATH (LookPath), a value with "/" is used
// unchanged and, when relative, resolves against Dir because the child
// changes into Dir first. Args is the whole argument vector, argument 0
// included. Env is the child's whole environment ("KEY=value" entries).
struct Command {
  std::string Path;
  std::vector<std::string> Args;
  std::string Dir;  // empty: the child stays in this process's directory
  std::vector<std::string> Env;
};

// This process's environment with key set to value: every inherited entry
// of key is dropped and "key=value" is appended.
std::vector<std::string> EnvironWith(std::string_view key, std::string_view value);

// Finds the executable name along pathList (the value of PATH): its entries,
// separated by ":", are tried in order, an empty entry meaning the current
// directory; the first candidate that exists, is no directory and may be
// executed by the effective user wins. A winner reached through a relative
// entry is refused. The empty pathList has no entries.
// Fails with `exec: "<name>": executable file not found in $PATH` or
// `exec: "<name>": cannot run executable found relative to current directory`;
// the first, like a start that finds no file, has errnum() ENOENT.
// REQUIRES: name contains no "/".
Result<std::string> LookPath(std::string_view name, std::string_view pathList);

// Starts command (looking Path up along this process's PATH when it has no
// "/") and waits until the child ends. Success only for exit status 0.
// Errors: "exec: no command" (empty Path), the LookPath errors,
// "chdir <dir>: <reason>", "fork/exec <path>: <reason>", "exit status <n>",
// "signal: <name>" with " (core dumped)" when a core file was written.
// A start failure inside the child reaches this process through a
// close-on-exec pipe, never as an exit status.
Error RunCommand(const Command& command);

// The lower-case name of a signal ("terminated", "killed"); "signal <n>"
// for a number without a name.
std::string SignalName(int signal);

}  // namespace utils

// Runs the built program as a child process and captures what it printed.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, or 128 + signal
};

struct RunOptions {
  std::string cwd;                         // empty: the test's own
  std::map<std::string, std::string> env;  // added to or replacing the test's environment
  std::vector<std::string> unsetEnv;       // removed from the environment
  std::string stdinText;                   // fed to standard input
};

// Options that only set the working directory.
inline RunOptions InDir(const std::string& cwd) {
  RunOptions options;
  options.cwd = cwd;
  return options;
}

// Runs the tamrosk binary with args (without the program name).
RunResult RunTamrosk(const std::vector<std::string>& args, const RunOptions& options = {});

// Runs any program with argv (argv[0] is the path).
RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

// The path of the built program.
std::string TamroskPath();

}  // namespace testing_support

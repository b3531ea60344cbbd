// Runs an operation with standard output sent to a file, for tests of code
// that prints through the process's own standard output.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include "utils/error.h"

namespace testing_support {

// What an operation returned and printed.
struct Outcome {
  utils::Error err;
  std::string out;
};

// Nothing of the test framework runs meanwhile, so its own output is safe.
inline Outcome CaptureStdout(const std::function<utils::Error()>& op) {
  std::fflush(stdout);
  std::FILE* file = std::tmpfile();
  if (file == nullptr) throw std::runtime_error("tmpfile failed");
  int saved = ::dup(STDOUT_FILENO);
  ::dup2(::fileno(file), STDOUT_FILENO);
  Outcome outcome{op(), ""};
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::rewind(file);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) outcome.out.append(buf, n);
  std::fclose(file);
  return outcome;
}

}  // namespace testing_support

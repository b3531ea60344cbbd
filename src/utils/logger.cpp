/*
 * Each message becomes one string that goes to WriteStdout in a single call. Warn skips the
 * verbosity check; the other methods compare Verbose first.
 */
#include "utils/logger.h"

#include <string>

#include "utils/console.h"

namespace utils {
namespace {

void printLine(std::string_view prefix, std::string_view text) {
  std::string line;
  // The extra byte holds the line feed, so the appends need no reallocation.
  line.reserve(prefix.size() + text.size() + 1);
  line.append(prefix).append(text).push_back('\n');
  WriteStdout(line);
}

}  // namespace

void Logger::Warn(std::string_view text) const { printLine("[warning] ", text); }

void Logger::Info(std::string_view text) const {
  if (Verbose >= 1) printLine("[info] ", text);
}

void Logger::Debug(std::string_view text) const {
  if (Verbose >= 2) printLine("[debug] ", text);
}

void Logger::Trace(std::string_view text) const {
  if (Verbose >= 3) printLine("[trace] ", text);
}

}  // namespace utils

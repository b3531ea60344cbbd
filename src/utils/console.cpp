/*
 * Repeats write until the whole text is taken, since one call may accept only part; an interrupted
 * call is retried, any other error drops the rest.
 */
#include "utils/console.h"

#include <unistd.h>

#include <cerrno>

namespace utils {
namespace {

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void WriteStdout(std::string_view text) { writeAll(STDOUT_FILENO, text); }
void WriteStderr(std::string_view text) { writeAll(STDERR_FILENO, text); }

}  // namespace utils

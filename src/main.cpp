#include <unistd.h>

#include <cstring>
#include <new>

#include "cli/command.h"
#include "cmd/root.h"

int main(int argc, char** argv) {
  try {
    cmd::Execute(argc, argv);
  } catch (const std::bad_alloc&) {
    // Out of memory outside a command's run, where the front end's error
    // path did not catch it: the same two messages, written without
    // allocating anything more.
    const size_t len = std::strlen(cli::kOutOfMemory);
    (void)!::write(STDERR_FILENO, "Error: ", 7);
    (void)!::write(STDERR_FILENO, cli::kOutOfMemory, len);
    (void)!::write(STDERR_FILENO, "\n", 1);
    (void)!::write(STDOUT_FILENO, cli::kOutOfMemory, len);
    (void)!::write(STDOUT_FILENO, "\n", 1);
    return 1;
  }
  return 0;
}

// Writes tamrosk's manual page to standard output: the build runs it to
// make share/man/man1/tamrosk.1 from the same command tree the program runs.
//   tamrosk_man <version> <date>
// The version and date are those of the newest release in CHANGELOG.md; a
// version other than the program's own fails, so that the manual, the
// changelog and the program cannot name different releases.
#include <string>

#include "cli/man.h"
#include "cmd/manual.h"
#include "cmd/root.h"
#include "utils/console.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    utils::WriteStderr("usage: tamrosk_man <version> <date>\n");
    return 2;
  }
  auto root = cmd::NewCommandRoot();
  if (root->Version != argv[1]) {
    utils::WriteStderr("tamrosk_man: the newest release in CHANGELOG.md is " + std::string(argv[1]) +
                       ", the program reports version " + root->Version + "\n");
    return 1;
  }
  utils::WriteStdout(cli::ManPage(*root, cmd::Manual(argv[2])));
  return 0;
}

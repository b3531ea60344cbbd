// The manual page of a command tree, in roff with the man(7) macros. It is
// derived from the same declarations as parsing, help screens and
// completion, so a command or flag added to the tree is in the manual too.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace cli {

// A tagged paragraph: a file name, an exit status.
struct ManEntry {
  std::string tag;
  std::string text;
};

// What only a manual says, supplied by the program: the tree cannot know
// what the program is for, which files it works on or how it ends.
struct ManualText {
  std::string date;                      // the release the page describes, "YYYY-MM-DD"
  std::vector<std::string> description;  // paragraphs of DESCRIPTION
  std::vector<ManEntry> files;
  std::vector<ManEntry> exitStatus;
  std::vector<std::string> examples;  // command lines, shown as typed
  std::vector<std::string> seeAlso;   // "name(section)"
};

// The page in section 1 for root and every command below it that help
// screens list: NAME (from the root's short description), SYNOPSIS (the
// usage lines of the leaf commands), DESCRIPTION, COMMANDS (one subsection
// per command, headed by its command path, with its description, usage,
// aliases, subcommands and flags), GLOBAL FLAGS, FILES, EXIT STATUS,
// EXAMPLES and SEE ALSO. Texts are escaped for roff and kept in short input
// lines; the page is UTF-8 and says so in its first line. Adds the default
// commands and the automatic flags to the tree, as a run would.
std::string ManPage(Command& root, const ManualText& text);

}  // namespace cli

// Parsing the words of a command line against the flags a command sees.
#pragma once

#include <string>
#include <vector>

#include "cli/flag.h"
#include "utils/error.h"

namespace cli {

struct ParsedLine {
  std::vector<std::string> positional;  // the words that are not flags, in order
  bool terminated = false;              // a "--" ended the flags
};

// Parses words against flags, looked up in the given order (the command's
// own before the inherited ones). Sets the flags' variables and their
// changed marks as it goes; on the first error returns it, leaving the
// flags parsed so far set.
utils::Result<ParsedLine> ParseFlags(const std::vector<Flag*>& flags, const std::vector<std::string>& words);

// The flag of that name or one-letter form among flags, or nullptr.
Flag* FindByName(const std::vector<Flag*>& flags, std::string_view name);
Flag* FindByLetter(const std::vector<Flag*>& flags, char letter);

}  // namespace cli

// "Did you mean this?" for a mistyped command name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

class Command;

// The edit distance (insert, delete or replace one byte costs 1) between a
// and b, or limit + 1 when it exceeds limit.
size_t EditDistance(std::string_view a, std::string_view b, size_t limit);

// The visible subcommands of cmd, in registration order, whose lower-cased
// name is within edit distance 2 of the lower-cased typed word or begins
// with it.
std::vector<std::string> SuggestionsFor(Command& cmd, std::string_view typed);

// "\n\nDid you mean this?\n" and a "\t<name>\n" line per suggestion, or
// nothing when there is none.
std::string SuggestionText(Command& cmd, std::string_view typed);

}  // namespace cli

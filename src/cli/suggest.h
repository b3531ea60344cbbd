// "Did you mean this?" for a mistyped command name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

class Command;

// The edit distance between a and b counted in characters (inserting,
// deleting or replacing one UTF-8 character costs 1; a byte that is not
// UTF-8 counts as a character of its own), or limit + 1 when it exceeds
// limit.
size_t EditDistance(std::string_view a, std::string_view b, size_t limit);

// The text with Latin and Cyrillic capitals made small.
std::string LowerCase(std::string_view text);

// The text as the same keys would have typed it with the Latin layout
// instead of the Russian ЙЦУКЕН one: each Cyrillic letter becomes the
// Latin letter of its key ("кщду" is "role"), everything else stays.
std::string FromRussianLayout(std::string_view text);

// The visible subcommands of cmd that the typed word names: first those
// that the word, read through FromRussianLayout, names, then the others; in
// registration order within each group. A command is named when its
// lower-cased name is within edit distance 2 of the lower-cased word or
// begins with it.
std::vector<std::string> SuggestionsFor(Command& cmd, std::string_view typed);

// "\n\nDid you mean this?\n" and a "\t<name>\n" line per suggestion, or
// nothing when there is none.
std::string SuggestionText(Command& cmd, std::string_view typed);

}  // namespace cli

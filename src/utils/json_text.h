// Texts in JSON as Python's json module writes them, for output that
// scripts read with the same tools they read Ansible's with.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace utils {

// text as a JSON string, quotes included, as json.dumps(text,
// ensure_ascii=False) writes it: '"' and '\' escaped, \b \f \n \r \t by
// their short escapes, other control characters below 0x20 as \u00XX;
// everything else, non-ASCII text included, as it is.
std::string JsonString(std::string_view text);
// The same, appended to out.
void AppendJsonString(std::string& out, std::string_view text);

// texts as a JSON array on one line with Python's default separators:
// ["a", "b"], or [] for none.
std::string JsonStringArray(std::span<const std::string> texts);

}  // namespace utils

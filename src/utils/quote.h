// Quoting of texts for messages, in the forms the tool's messages are fixed in.
#pragma once

#include <string>
#include <string_view>

namespace utils {

// The text between double quotes; a double quote and a backslash get a
// backslash, control and other unprintable characters and bytes that are not
// UTF-8 become escapes (\n, \t, \x1b, \u00a0, \U0001f680 ...).
std::string Quote(std::string_view text);

// A single character in single quotes, escaped like Quote: 'x', '\''.
std::string QuoteChar(char c);

// The text between backquotes when it holds no backquote and no control or
// unprintable character; Quote(text) otherwise.
std::string BackquoteOrQuote(std::string_view text);

// Decodes one UTF-8 sequence at the front of text. Returns its code point and
// sets *len to the bytes it used; an invalid sequence gives -1 and *len 1.
int DecodeRune(std::string_view text, size_t* len);

// White space as Python's str.strip and str.split see it, and so Ansible
// when it trims or splits what it is given: the ASCII white space, the
// separators U+001C to U+001F, and the Unicode spaces and line breaks.
bool IsPythonSpace(int rune);

// Whether text holds such white space anywhere (a byte that is not UTF-8 is
// none).
bool HasPythonSpace(std::string_view text);

// Whether text is UTF-8 throughout.
bool IsUtf8(std::string_view text);

// Whether a code point is shown as it is by Quote.
bool IsPrintRune(int rune);

}  // namespace utils

// Small text helpers of the framework's messages and screens.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// A flag letter in single quotes. A letter is one UTF-8 character ('x',
// '\'', '\x00', 'é' for the two bytes of é); a byte that starts no valid
// UTF-8 sequence is a letter of its own, read as the code point of its value
// ('é' for the lone byte 0xe9).
std::string QuoteLetter(std::string_view letter);

// The length in bytes of the first letter of text: the whole UTF-8 sequence
// when one starts there, else 1 (0 for the empty text).
size_t LetterLength(std::string_view text);

// The last letter of text, by the same rule.
std::string_view LastLetter(std::string_view text);

// Words as a list for "Unknown help topic": "[", each word between
// backquotes (or in double quotes with escapes when it holds a backquote, a
// control character of C0, DEL or C1, or bytes that are not UTF-8),
// separated by spaces, "]".
std::string TopicList(const std::vector<std::string>& words);

// Words joined by single spaces between "[" and "]", nothing quoted.
std::string PlainList(const std::vector<std::string>& words);

// The text without white space (Unicode's, not only ASCII) at its end, or at
// both ends.
std::string_view TrimRightSpace(std::string_view text);
std::string_view TrimSpace(std::string_view text);

// Whether a bare candidate name reaches the shell as it is and can be typed
// back: it holds no control character (C0 with the tab and the line feed,
// DEL, C1), which the answer would cut or the shell would write to the
// terminal, and no white space at either end, which the answer trims.
bool CanBeTypedBack(std::string_view name);

// The number of code points; a byte that is not valid UTF-8 counts as one.
size_t CodePointCount(std::string_view text);

// The text padded with spaces on the right to width code points.
std::string PadRight(std::string_view text, size_t width);

}  // namespace cli

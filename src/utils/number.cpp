/*
 * Converts text to unsigned integers and booleans and returns bad input as an error value.
 * ParseUnsigned picks the base from the leading characters, checks the syntax of all that follows,
 * and only then computes the value. Both parsers build their errors with numberError, which shows
 * the whole input through Quote.
 */
#include "utils/number.h"

#include <string>

#include "utils/quote.h"

namespace utils {
namespace {

Error numberError(std::string_view fn, std::string_view text, std::string_view reason) {
  std::string msg(fn);
  msg += ": parsing ";
  msg += Quote(text);
  msg += ": ";
  msg.append(reason);
  return Error(std::move(msg));
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Above the largest base, 16, so the caller's one comparison with the base also rejects
  // characters that are no digits.
  return 99;
}

}  // namespace

Result<uint64_t> ParseUnsigned(std::string_view text, int bitSize) {
  const std::string_view fn = "ParseUint";
  int base = 10;
  size_t prefix = 0;
  // "0x" alone has two characters and takes the octal branch below, where 'x' fails as a digit;
  // "0" alone stays decimal.
  if (text.size() > 2 && text[0] == '0') {
    switch (text[1]) {
      case 'x': case 'X': base = 16, prefix = 2; break;
      case 'o': case 'O': base = 8, prefix = 2; break;
      case 'b': case 'B': base = 2, prefix = 2; break;
      default: base = 8, prefix = 1;
    }
  } else if (text.size() == 2 && text[0] == '0') {
    base = 8, prefix = 1;
  }
  const bool prefixed = prefix > 0;  // an underscore may follow a prefix
  std::string_view s = text.substr(prefix);
  if (s.empty()) return numberError(fn, text, "invalid syntax");
  // Syntax first: digits below the base, underscores only between digits
  // or right after a prefix.
  bool lastUnderscore = false;
  bool sawDigit = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '_') {
      bool afterPrefix = i == 0 && prefixed;
      if (lastUnderscore || (!sawDigit && !afterPrefix)) return numberError(fn, text, "invalid syntax");
      lastUnderscore = true;
      continue;
    }
    if (digitValue(c) >= base) return numberError(fn, text, "invalid syntax");
    lastUnderscore = false;
    sawDigit = true;
  }
  if (lastUnderscore) return numberError(fn, text, "invalid syntax");
  // Shifting a 64-bit value by 64 is undefined, so the full width is handled apart. For 8 bits
  // this gives 256 - 1 = 255.
  const uint64_t max = bitSize >= 64 ? UINT64_MAX : (uint64_t{1} << bitSize) - 1;
  uint64_t value = 0;
  for (char c : s) {
    if (c == '_') continue;
    auto d = static_cast<uint64_t>(digitValue(c));
    // Tested before multiplying, so value cannot wrap. With max 255, "256" reaches value 25 and d
    // 6: (255 - 6) / 10 is 24, so it fails; for "255" the limit is 25 and it passes.
    if (value > (max - d) / static_cast<uint64_t>(base)) return numberError(fn, text, "value out of range");
    value = value * static_cast<uint64_t>(base) + d;
  }
  return value;
}

Result<bool> ParseBool(std::string_view text) {
  if (text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" || text == "True") {
    return true;
  }
  if (text == "0" || text == "f" || text == "F" || text == "FALSE" || text == "false" || text == "False") {
    return false;
  }
  return numberError("ParseBool", text, "invalid syntax");
}

}  // namespace utils

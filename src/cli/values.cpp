#include "cli/values.h"

#include <string>

#include "utils/quote.h"

namespace cli {
namespace {

utils::Error uintError(std::string_view text, std::string_view reason) {
  return utils::Error("ParseUint: parsing " + utils::Quote(text) + ": " + std::string(reason));
}

char lower(char c) { return static_cast<char>(c | 0x20); }

// Underscores may only separate digits, where a base prefix counts as a
// digit: "0x_1f" and "1_000" pass, "_1", "1__0" and "1_" do not.
bool underscoresWellPlaced(std::string_view s) {
  char saw = '^';  // ^ start, 0 digit or prefix, _ underscore, ! anything else
  size_t i = 0;
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' && (lower(s[1]) == 'b' || lower(s[1]) == 'o' || lower(s[1]) == 'x')) {
    i = 2;
    saw = '0';
    hex = lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && lower(c) >= 'a' && lower(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    if (saw == '_') return false;
    saw = '!';
  }
  return saw != '_';
}

}  // namespace

utils::Result<uint64_t> ParseUnsigned(std::string_view text, uint64_t max) {
  if (text.empty()) return uintError(text, "invalid syntax");
  std::string_view digits = text;
  unsigned base = 10;
  if (digits[0] == '0') {
    char second = digits.size() >= 3 ? lower(digits[1]) : '\0';
    if (second == 'b') {
      base = 2, digits.remove_prefix(2);
    } else if (second == 'o') {
      base = 8, digits.remove_prefix(2);
    } else if (second == 'x') {
      base = 16, digits.remove_prefix(2);
    } else {
      base = 8, digits.remove_prefix(1);
    }
  }
  // The value is judged digit by digit: a malformed digit is a syntax error,
  // and the first digit that takes the value beyond max is a range error.
  uint64_t n = 0;
  bool underscores = false;
  for (char c : digits) {
    unsigned d;
    if (c == '_') {
      underscores = true;
      continue;
    } else if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (lower(c) >= 'a' && lower(c) <= 'z') {
      d = static_cast<unsigned>(lower(c) - 'a') + 10;
    } else {
      return uintError(text, "invalid syntax");
    }
    if (d >= base) return uintError(text, "invalid syntax");
    n = n * base + d;  // cannot wrap: n <= max < 2^32 before this step
    if (n > max) return uintError(text, "value out of range");
  }
  if (underscores && !underscoresWellPlaced(text)) return uintError(text, "invalid syntax");
  return n;
}

utils::Result<bool> ParseBool(std::string_view text) {
  if (text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" || text == "True") {
    return true;
  }
  if (text == "0" || text == "f" || text == "F" || text == "FALSE" || text == "false" || text == "False") {
    return false;
  }
  return utils::Error("ParseBool: parsing " + utils::Quote(text) + ": invalid syntax");
}

}  // namespace cli

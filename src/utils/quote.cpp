/*
 * Decodes UTF-8 and builds quoted text from the result. DecodeRune is the base: the escaping, the
 * white space search and the UTF-8 check step through their input by the length it reports. That
 * length is at least 1 even on failure, so these loops always advance. IsPrintRune then decides
 * which characters stay as they are.
 */
#include "utils/quote.h"

#include <cstdio>

namespace utils {

int DecodeRune(std::string_view s, size_t* len) {
  *len = 1;
  // Empty input also reports length 1, so callers test for the end of the text before decoding or
  // advancing.
  if (s.empty()) return -1;
  auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return b0;
  int need;
  int rune;
  int min;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. The bytes C2
  // A0 give 2, then (2 << 6) | 0x20 = 0xA0.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, rune = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, rune = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, rune = b0 & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  if (s.size() < static_cast<size_t>(need) + 1) return -1;
  for (int i = 1; i <= need; ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return -1;
    rune = (rune << 6) | (b & 0x3F);
  }
  // min catches overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates and values above
  // 0x10FFFF are no valid UTF-8 either.
  if (rune < min || rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) return -1;
  *len = static_cast<size_t>(need) + 1;
  return rune;
}

bool IsPrintRune(int r) {
  if (r < 0x20 || (r >= 0x7F && r <= 0xA0)) return false;
  if (r == 0xAD || r == 0x1680 || (r >= 0x2000 && r <= 0x200F)) return false;
  if (r >= 0x2028 && r <= 0x202F) return false;
  if (r >= 0x205F && r <= 0x206F) return false;
  if (r == 0x3000 || r == 0xFEFF || r == 0xFFFE || r == 0xFFFF) return false;
  if (r >= 0xD800 && r <= 0xDFFF) return false;
  if (r >= 0xE000 && r <= 0xF8FF) return false;  // private use
  return r <= 0x10FFFF;
}

namespace {

void appendEscaped(std::string& out, std::string_view s, char quote) {
  size_t i = 0;
  while (i < s.size()) {
    size_t len;
    int r = DecodeRune(s.substr(i), &len);
    char buf[16];
    if (r < 0) {
      // Only the one bad byte is escaped, and decoding resumes at the next. The cast keeps a
      // negative char from being widened to a long run of f digits.
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(s[i]));
      out += buf;
    } else if (r == quote || r == '\\') {
      out += '\\';
      out += static_cast<char>(r);
    } else if (IsPrintRune(r)) {
      out.append(s.substr(i, len));
    } else {
      switch (r) {
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\v':
          out += "\\v";
          break;
        default:
          if (r < 0x20 || r == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02x", r);
          } else if (r < 0x10000) {
            std::snprintf(buf, sizeof buf, "\\u%04x", r);
          } else {
            std::snprintf(buf, sizeof buf, "\\U%08x", r);
          }
          out += buf;
      }
    }
    i += len;
  }
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out = "\"";
  appendEscaped(out, text, '"');
  out += '"';
  return out;
}

std::string QuoteChar(char c) {
  std::string out = "'";
  appendEscaped(out, std::string_view(&c, 1), '\'');
  out += '\'';
  return out;
}

std::string BackquoteOrQuote(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    size_t len;
    int r = DecodeRune(text.substr(i), &len);
    // A tab may stay raw between backquotes although IsPrintRune rejects it; a line feed sends the
    // whole text to Quote.
    if (r < 0 || r == '`' || (r != '\t' && !IsPrintRune(r))) return Quote(text);
    i += len;
  }
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('`');
  out.append(text);
  out.push_back('`');
  return out;
}

bool IsPythonSpace(int rune) {
  return (rune >= 0x09 && rune <= 0x0d) || (rune >= 0x1c && rune <= 0x20) || rune == 0x85 || rune == 0xa0 ||
         rune == 0x1680 || (rune >= 0x2000 && rune <= 0x200a) || rune == 0x2028 || rune == 0x2029 ||
         rune == 0x202f || rune == 0x205f || rune == 0x3000;
}

bool HasPythonSpace(std::string_view text) {
  while (!text.empty()) {
    size_t len = 1;
    // A failed decode gives -1, which lies in none of the ranges, so a bad byte is skipped and the
    // search goes on.
    if (IsPythonSpace(DecodeRune(text, &len))) return true;
    text.remove_prefix(len);
  }
  return false;
}

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    size_t len = 1;
    if (DecodeRune(text, &len) < 0) return false;
    text.remove_prefix(len);
  }
  // Reached for the empty text as well, which counts as UTF-8.
  return true;
}

}  // namespace utils

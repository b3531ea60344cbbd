#include "cli/text.h"

#include "utils/quote.h"

namespace cli {
namespace {

void appendUtf8(std::string& out, int rune) {
  if (rune < 0x80) {
    out += static_cast<char>(rune);
  } else if (rune < 0x800) {
    out += static_cast<char>(0xC0 | (rune >> 6));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (rune >> 12));
    out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  }
}

// White space as Unicode defines it.
bool isSpaceRune(int r) {
  switch (r) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

// Whether a word may stand between backquotes as it is: no backquote and
// no control character (C0 with the tab, DEL, C1), which would reach the
// terminal raw. Other unprintable characters such as U+FEFF are no control
// characters and stay.
bool backquotable(std::string_view word) {
  size_t i = 0;
  while (i < word.size()) {
    size_t len;
    int r = utils::DecodeRune(word.substr(i), &len);
    if (r < 0 || r == '`' || r < 0x20 || (r >= 0x7F && r <= 0x9F)) return false;
    i += len;
  }
  return true;
}

constexpr std::string_view kAsciiSpace = "\t\n\v\f\r ";

// Whether text, once its ASCII white space is cut off, starts and ends
// with an ASCII byte: then no other space can stand at either end, and the
// cut is the whole answer. Completion trims every candidate; most are ASCII.
bool asciiEnds(std::string_view text) {
  return static_cast<unsigned char>(text.front()) < 0x80 && static_cast<unsigned char>(text.back()) < 0x80;
}

std::string_view trimUnicodeSpace(std::string_view text) {
  size_t begin = text.size();
  size_t end = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t len;
    int r = utils::DecodeRune(text.substr(i), &len);
    if (!isSpaceRune(r)) {
      if (begin == text.size()) begin = i;
      end = i + len;
    }
    i += len;
  }
  if (begin >= end) return text.substr(0, 0);
  return text.substr(begin, end - begin);
}

}  // namespace

std::string QuoteLetter(std::string_view letter) {
  if (letter.size() > 1) {
    std::string quoted = utils::Quote(letter);
    return "'" + quoted.substr(1, quoted.size() - 2) + "'";
  }
  if (letter.empty()) return "''";
  auto byte = static_cast<unsigned char>(letter[0]);
  if (byte < 0x80) return utils::QuoteChar(letter[0]);
  std::string out = "'";
  if (utils::IsPrintRune(byte)) {
    appendUtf8(out, byte);
  } else {
    static const char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  out += '\'';
  return out;
}

size_t LetterLength(std::string_view text) {
  if (text.empty()) return 0;
  size_t len;
  utils::DecodeRune(text, &len);
  return len;
}

std::string_view LastLetter(std::string_view text) {
  // A UTF-8 sequence is at most four bytes long; the last letter is the
  // shortest tail that decodes whole, else the last byte.
  for (size_t back = 2; back <= 4 && back <= text.size(); ++back) {
    std::string_view tail = text.substr(text.size() - back);
    if (LetterLength(tail) == back) return tail;
  }
  return text.substr(text.empty() ? 0 : text.size() - 1);
}

std::string TopicList(const std::vector<std::string>& words) {
  std::string out = "[";
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    out += backquotable(words[i]) ? "`" + words[i] + "`" : utils::Quote(words[i]);
  }
  out += ']';
  return out;
}

std::string PlainList(const std::vector<std::string>& words) {
  std::string out = "[";
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    out += words[i];
  }
  out += ']';
  return out;
}

std::string_view TrimSpace(std::string_view text) {
  const size_t first = text.find_first_not_of(kAsciiSpace);
  if (first == std::string_view::npos) return text.substr(0, 0);
  const std::string_view cut = text.substr(first, text.find_last_not_of(kAsciiSpace) - first + 1);
  if (asciiEnds(cut)) return cut;
  return trimUnicodeSpace(text);
}

std::string_view TrimRightSpace(std::string_view text) {
  size_t end = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t len;
    int r = utils::DecodeRune(text.substr(i), &len);
    if (!isSpaceRune(r)) end = i + len;
    i += len;
  }
  return text.substr(0, end);
}

bool CanBeTypedBack(std::string_view name) {
  size_t i = 0;
  while (i < name.size()) {
    size_t len;
    int r = utils::DecodeRune(name.substr(i), &len);
    if (r >= 0 && (r < 0x20 || (r >= 0x7F && r <= 0x9F))) return false;
    i += len;
  }
  return TrimSpace(name).size() == name.size();
}

size_t CodePointCount(std::string_view text) {
  size_t count = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t len;
    utils::DecodeRune(text.substr(i), &len);
    i += len;
    ++count;
  }
  return count;
}

std::string PadRight(std::string_view text, size_t width) {
  std::string out(text);
  size_t count = CodePointCount(text);
  if (count < width) out.append(width - count, ' ');
  return out;
}

}  // namespace cli

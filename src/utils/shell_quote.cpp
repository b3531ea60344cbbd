#include "utils/shell_quote.h"

#include <algorithm>
#include <array>

namespace utils {
namespace {

bool isBareByte(unsigned char c) {
  if (c >= 0x80) return true;  // never special to the shells; Cyrillic stays readable
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-_./:@%+,").find(static_cast<char>(c)) != std::string_view::npos;
}

// Words that sh, bash or zsh read as syntax when they stand first, unless
// quoted. Those made of other characters than letters ("!", "{", "[[")
// are quoted anyway.
bool isReservedWord(std::string_view word) {
  static constexpr std::array<std::string_view, 28> kWords = {
      "case",     "coproc", "declare", "do",      "done",    "elif",      "else",
      "end",      "esac",   "export",  "fi",      "float",   "for",       "foreach",
      "function", "if",     "in",      "integer", "local",   "nocorrect", "readonly",
      "repeat",   "select", "then",    "time",    "typeset", "until",     "while",
  };
  return std::find(kWords.begin(), kWords.end(), word) != kWords.end();
}

bool standsBare(std::string_view element, bool first) {
  if (element.empty() || element.front() == '=') return false;
  if (first && isReservedWord(element)) return false;
  return std::all_of(element.begin(), element.end(), [first](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return isBareByte(c) || (c == '=' && !first);
  });
}

}  // namespace

std::string ShellWord(std::string_view element, bool first) {
  if (standsBare(element, first)) return std::string(element);
  std::string out = "'";
  for (char c : element) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string ShellCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (size_t i = 0; i < argv.size(); ++i) {
    if (i > 0) line += ' ';
    line += ShellWord(argv[i], i == 0);
  }
  return line;
}

}  // namespace utils

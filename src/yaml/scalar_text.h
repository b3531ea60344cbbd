// Character and calendar tests shared by the scalar readers of both YAML versions
// (resolve.cpp, resolve11.cpp).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace yaml {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (text == w) return true;
  }
  return false;
}

// text with its "_" digit separators taken out.
inline std::string WithoutUnderscores(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '_') out += c;
  }
  return out;
}

inline bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace yaml

#include "cli/suggest.h"

#include <algorithm>

#include "cli/command.h"
#include "utils/quote.h"

namespace cli {
namespace {

// A byte that starts no UTF-8 sequence stands for itself, above every code
// point, so that it never equals a character.
constexpr int kLoneByte = 0x110000;

std::vector<int> runesOf(std::string_view text) {
  std::vector<int> out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t len;
    int r = utils::DecodeRune(text.substr(i), &len);
    out.push_back(r >= 0 ? r : kLoneByte + static_cast<unsigned char>(text[i]));
    i += len;
  }
  return out;
}

void appendRune(std::string& out, int r) {
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < kLoneByte) {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(r - kLoneByte);
  }
}

int lowerRune(int r) {
  if (r >= 'A' && r <= 'Z') return r + ('a' - 'A');
  if (r >= 0x0410 && r <= 0x042F) return r + 0x20;  // А..Я
  if (r >= 0x0400 && r <= 0x040F) return r + 0x50;  // Ѐ..Џ, Ё among them
  // The historic and national letters come in pairs, the capital first.
  bool evenPairs =
      (r >= 0x0460 && r <= 0x0481) || (r >= 0x048A && r <= 0x04BF) || (r >= 0x04D0 && r <= 0x052F);
  if (evenPairs && r % 2 == 0) return r + 1;
  if (r >= 0x04C1 && r <= 0x04CE && r % 2 == 1) return r + 1;
  if (r == 0x04C0) return 0x04CF;
  return r;
}

// The Latin letter on the key of each small Cyrillic letter of the Russian
// ЙЦУКЕН layout, for а..я; ё sits on the key of the backquote.
constexpr std::string_view kLatinKeys = "f,dult;pbqrkvyjghcnea[wxio]sm'.z";

int latinKey(int r) {
  int lower = lowerRune(r);
  int latin;
  if (lower >= 0x0430 && lower <= 0x044F) {
    latin = kLatinKeys[static_cast<size_t>(lower - 0x0430)];
  } else if (lower == 0x0451) {
    latin = '`';
  } else {
    return r;
  }
  bool capital = lower != r && latin >= 'a' && latin <= 'z';
  return capital ? latin - ('a' - 'A') : latin;
}

std::string mapRunes(std::string_view text, int (*map)(int)) {
  std::string out;
  out.reserve(text.size());
  for (int r : runesOf(text)) appendRune(out, map(r));
  return out;
}

// Whether the lower-cased word names the command's lower-cased name.
bool names(std::string_view wordLower, std::string_view nameLower) {
  return EditDistance(wordLower, nameLower, 2) <= 2 || nameLower.starts_with(wordLower);
}

}  // namespace

size_t EditDistance(std::string_view aText, std::string_view bText, size_t limit) {
  std::vector<int> a = runesOf(aText);
  std::vector<int> b = runesOf(bText);
  // Lengths further apart than the limit cannot come within it; checking
  // first keeps long typed words cheap.
  size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (gap > limit) return limit + 1;
  std::vector<size_t> prev(b.size() + 1);
  std::vector<size_t> cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t replace = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, replace});
    }
    std::swap(prev, cur);
  }
  return std::min(prev[b.size()], limit + 1);
}

std::string LowerCase(std::string_view text) { return mapRunes(text, lowerRune); }

std::string FromRussianLayout(std::string_view text) { return mapRunes(text, latinKey); }

std::vector<std::string> SuggestionsFor(Command& cmd, std::string_view typed) {
  const std::string typedLower = LowerCase(typed);
  const std::string keyedLower = LowerCase(FromRussianLayout(typed));
  std::vector<std::string> byLayout;
  std::vector<std::string> byText;
  for (const auto& child : cmd.Commands()) {
    if (!child->IsAvailable()) continue;
    const std::string nameLower = LowerCase(child->Name());
    // A word without Cyrillic letters reads the same through the layout.
    if (keyedLower != typedLower && names(keyedLower, nameLower)) {
      byLayout.emplace_back(child->Name());
    } else if (names(typedLower, nameLower)) {
      byText.emplace_back(child->Name());
    }
  }
  byLayout.insert(byLayout.end(), byText.begin(), byText.end());
  return byLayout;
}

std::string SuggestionText(Command& cmd, std::string_view typed) {
  std::vector<std::string> names = SuggestionsFor(cmd, typed);
  if (names.empty()) return "";
  std::string out = "\n\nDid you mean this?\n";
  for (const std::string& name : names) out += "\t" + name + "\n";
  return out;
}

}  // namespace cli

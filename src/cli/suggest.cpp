#include "cli/suggest.h"

#include <algorithm>

#include "cli/command.h"
#include "cli/text.h"

namespace cli {
namespace {

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

size_t EditDistance(std::string_view a, std::string_view b, size_t limit) {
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

std::vector<std::string> SuggestionsFor(Command& cmd, std::string_view typed) {
  std::string typedLower = lowerAscii(typed);
  std::vector<std::string> out;
  for (const auto& child : cmd.Commands()) {
    if (!child->IsAvailable()) continue;
    std::string nameLower = lowerAscii(child->Name());
    if (EditDistance(typedLower, nameLower, 2) <= 2 || nameLower.starts_with(typedLower)) {
      out.emplace_back(child->Name());
    }
  }
  return out;
}

std::string SuggestionText(Command& cmd, std::string_view typed) {
  std::vector<std::string> names = SuggestionsFor(cmd, typed);
  if (names.empty()) return "";
  std::string out = "\n\nDid you mean this?\n";
  for (const std::string& name : names) out += "\t" + name + "\n";
  return out;
}

}  // namespace cli

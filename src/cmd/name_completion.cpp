#include "cmd/name_completion.h"

#include <algorithm>

#include "cli/text.h"
#include "utils/ip_address.h"

namespace cmd {
namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether text, with two or more ":", is an IPv6 address or could still
// become one as the operator types on: groups of at most four hex digits,
// at most one "::", an IPv4 address only as the last group.
bool beginsAsIpv6(std::string_view text) {
  if (std::count(text.begin(), text.end(), ':') < 2) return false;
  if (utils::IsIpv6Address(text)) return true;
  if (text.find(":::") != std::string_view::npos) return false;
  size_t gap = text.find("::");
  if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos) return false;
  size_t groups = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(':', start);
    const bool last = end == std::string_view::npos;
    std::string_view group = text.substr(start, last ? std::string_view::npos : end - start);
    if (group.find('.') != std::string_view::npos) {
      // The dotted tail of an address such as ::ffff:10.0.0.1.
      if (!last || std::count(group.begin(), group.end(), '.') > 3) return false;
      size_t run = 0;
      for (char c : group) {
        if (c == '.') {
          if (run == 0) return false;
          run = 0;
        } else if (c < '0' || c > '9' || ++run > 3) {
          return false;
        }
      }
      groups += 2;
    } else {
      if (group.size() > 4 || !std::all_of(group.begin(), group.end(), isHexDigit)) return false;
      if (!group.empty()) ++groups;
    }
    if (last) break;
    start = end + 1;
  }
  return groups <= 8;
}

// A part of a pattern without its operator.
std::string_view withoutOperator(std::string_view part) {
  if (!part.empty() && (part[0] == '!' || part[0] == '&')) part.remove_prefix(1);
  return part;
}

// The names of a part of a pattern split at ":", without operators.
void addColonParts(std::string_view part, std::vector<std::string_view>* named) {
  size_t from = 0;
  while (true) {
    const size_t end = part.find(':', from);
    std::string_view name =
        withoutOperator(part.substr(from, end == std::string_view::npos ? end : end - from));
    if (!name.empty()) named->push_back(name);
    if (end == std::string_view::npos) return;
    from = end + 1;
  }
}

// The names a part between commas gives: in a host pattern an IPv6
// address is one name and other parts are split at ":".
void addNamed(std::string_view part, bool operators, std::vector<std::string_view>* named) {
  if (!operators) {
    if (!part.empty()) named->push_back(part);
  } else if (beginsAsIpv6(withoutOperator(part))) {
    named->push_back(withoutOperator(part));
  } else {
    addColonParts(part, named);
  }
}

// Splits word at its commas and, in a host pattern, at the colons of the
// last part; the name being typed keeps no operator, kept does.
TypedName split(std::string_view word, bool operators) {
  TypedName typed;
  size_t from = 0;
  for (size_t comma = word.find(','); comma != std::string_view::npos; comma = word.find(',', from)) {
    addNamed(word.substr(from, comma - from), operators, &typed.named);
    from = comma + 1;
  }
  std::string_view last = word.substr(from);
  if (operators && !beginsAsIpv6(withoutOperator(last))) {
    const size_t colon = last.rfind(':');
    if (colon != std::string_view::npos) {
      addColonParts(last.substr(0, colon), &typed.named);
      from += colon + 1;
      last = word.substr(from);
    }
  }
  if (operators && last != withoutOperator(last)) ++from;
  typed.kept = word.substr(0, from);
  typed.begun = word.substr(from);
  return typed;
}

}  // namespace

TypedName SplitHostPattern(std::string_view word) { return split(word, true); }

TypedName SplitNameList(std::string_view word) { return split(word, false); }

std::vector<std::string> ContinueTypedName(const TypedName& typed,
                                           const std::vector<std::string_view>& names) {
  std::vector<std::string> out;
  for (std::string_view name : names) {
    if (!name.starts_with(typed.begun) || !cli::CanBeTypedBack(name)) continue;
    if (std::find(typed.named.begin(), typed.named.end(), name) != typed.named.end()) continue;
    std::string candidate;
    candidate.reserve(typed.kept.size() + name.size());
    candidate.append(typed.kept).append(name);
    out.push_back(std::move(candidate));
  }
  return out;
}

}  // namespace cmd

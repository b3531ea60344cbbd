#include "types/host_pattern.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "utils/quote.h"

namespace types {
namespace {

// The text without Python's white space at either end.
std::string_view strip(std::string_view text) {
  size_t len = 0;
  while (!text.empty() && utils::IsPythonSpace(utils::DecodeRune(text, &len))) text.remove_prefix(len);
  // Trailing white space: find the end of the last rune that is none.
  size_t end = 0, i = 0;
  while (i < text.size()) {
    const int r = utils::DecodeRune(text.substr(i), &len);
    i += len;
    if (!utils::IsPythonSpace(r)) end = i;
  }
  return text.substr(0, end);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Ansible keeps a pattern whole when it reads as one address, so that the
// colons of "db1:22" or "fe80::1" split nothing: a host name with a port,
// a bare IPv6 address (compressed, or eight groups), or a bracketed one
// with an optional port.
bool isOneAddress(std::string_view text) {
  // A bracketed part (a range, or a subscript at the end) counts as a
  // group of digits.
  auto ipv6 = [](std::string_view t) {
    if (t.empty()) return false;
    size_t colons = 0;
    for (size_t i = 0; i < t.size(); ++i) {
      const char c = t[i];
      if (c == '[') {
        const size_t close = t.find(']', i);
        if (close == std::string_view::npos) return false;
        i = close;
      } else if (c == ':') {
        ++colons;
      } else if (!isHex(c) && c != '.') {
        return false;
      }
    }
    return t.find("::") != std::string_view::npos ? colons >= 2 : colons == 7;
  };
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos || !ipv6(text.substr(1, close - 1))) return false;
    std::string_view rest = text.substr(close + 1);
    if (rest.empty()) return true;
    if (rest.front() != ':' || rest.size() == 1) return false;
    for (char c : rest.substr(1)) {
      if (!isDigit(c)) return false;
    }
    return true;
  }
  if (ipv6(text)) return true;
  const size_t colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos || colon + 1 == text.size()) return false;
  for (char c : text.substr(0, colon)) {
    const bool name =
        isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' || c == '.';
    if (!name) return false;
  }
  for (char c : text.substr(colon + 1)) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// The terms of a pattern without commas: runs of characters other than white
// space, ":", "[" and "]", and whole bracketed parts; the rest separates.
void splitAtColons(std::string_view text, std::vector<std::string>& out) {
  std::string term;
  size_t i = 0;
  while (i < text.size()) {
    size_t len = 0;
    const int r = utils::DecodeRune(text.substr(i), &len);
    if (r == '[') {
      const size_t close = text.find(']', i + 1);
      if (close != std::string_view::npos) {
        term.append(text.substr(i, close + 1 - i));
        i = close + 1;
        continue;
      }
    }
    if (r == ':' || r == '[' || r == ']' || utils::IsPythonSpace(r)) {
      if (!term.empty()) out.push_back(std::move(term));
      term.clear();
    } else {
      term.append(text.substr(i, len));
    }
    i += len;
  }
  if (!term.empty()) out.push_back(std::move(term));
}

// A subscript as Ansible reads one at the end of a term: [i], [-i], [a:b],
// [a:] (to the end) and the older [a-b]. An end of 0 reads as none, so
// [a:0] is the single host a, as Ansible has it.
struct Subscript {
  long start = 0;
  std::optional<long> end;  // none: the single host at start; -1: to the end
};

bool allDigits(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// Splits "expr[sub]" into expr and its subscript; a term that ends in no
// subscript (or a regular expression, which Ansible never subscripts) is
// all expression.
std::optional<Subscript> splitSubscript(std::string& expr) {
  if (expr.empty() || expr.front() == '~' || expr.back() != ']') return std::nullopt;
  const size_t open = expr.rfind('[');
  if (open == std::string::npos || open == 0) return std::nullopt;
  const std::string_view inside = std::string_view(expr).substr(open + 1, expr.size() - open - 2);
  // Numbers too long for a long are out of any range; Ansible fails on
  // them as on any index past the end.
  auto number = [](std::string_view t) {
    return t.size() > 15 ? (t.front() == '-' ? -(1L << 50) : (1L << 50)) : std::stol(std::string(t));
  };
  Subscript sub;
  const std::string_view unsignedPart = !inside.empty() && inside.front() == '-' ? inside.substr(1) : inside;
  if (allDigits(unsignedPart)) {
    sub.start = number(inside);
  } else {
    const size_t sep = inside.find_first_of(":-");
    if (sep == std::string_view::npos || !allDigits(inside.substr(0, sep))) return std::nullopt;
    const std::string_view endText = inside.substr(sep + 1);
    if (!endText.empty() && !allDigits(endText)) return std::nullopt;
    sub.start = number(inside.substr(0, sep));
    const long end = endText.empty() ? -1 : number(endText);
    if (end != 0) sub.end = end;
  }
  expr.resize(open);
  return sub;
}

// The hosts of a group in the order Ansible walks it: its own, then its
// children's, level by level (a descendant reached twice counts once). For
// all too: a host of a group under another group comes after the hosts of
// the groups directly under all, wherever it stands in the file.
std::vector<uint32_t> groupHosts(const AnsibleInventory& inv, uint32_t group) {
  std::vector<uint32_t> out;
  std::vector<bool> seenGroup(inv.groups.size()), seenHost(inv.hosts.size());
  std::vector<uint32_t> level{group};
  seenGroup[group] = true;
  while (!level.empty()) {
    std::vector<uint32_t> next;
    for (uint32_t g : level) {
      for (uint32_t h : inv.groups[g].hosts) {
        if (!seenHost[h]) {
          seenHost[h] = true;
          out.push_back(h);
        }
      }
      for (uint32_t c : inv.groups[g].children) {
        if (!seenGroup[c]) {
          seenGroup[c] = true;
          next.push_back(c);
        }
      }
    }
    level = std::move(next);
  }
  return out;
}

// The text as code points, as Python sees a name: "?" in a glob and "." in
// a regular expression stand for one character, not one byte. A byte that
// is no UTF-8 stands for itself, in the range Python gives such bytes.
std::wstring codePoints(std::string_view text) {
  std::wstring out;
  size_t i = 0, len = 0;
  while (i < text.size()) {
    const int r = utils::DecodeRune(text.substr(i), &len);
    out.push_back(static_cast<wchar_t>(r >= 0 ? r : 0xDC00 + static_cast<unsigned char>(text[i])));
    i += len;
  }
  return out;
}

// What one name matcher (glob or regular expression) makes of a term.
using Matcher = std::function<bool(std::string_view)>;

utils::Result<Matcher> matcherOf(const std::string& expr) {
  if (expr.front() != '~') return Matcher([expr](std::string_view name) { return GlobMatch(expr, name); });
  // std::regex reports a pattern it cannot compile by throwing; the
  // failure becomes a value here, at the one place that compiles one.
  try {
    auto re = std::make_shared<const std::wregex>(codePoints(expr.substr(1)), std::regex::ECMAScript);
    return Matcher([re](std::string_view name) {
      const std::wstring text = codePoints(name);
      return std::regex_search(text.begin(), text.end(), *re, std::regex_constants::match_continuous);
    });
  } catch (const std::regex_error&) {
    return utils::Error("неверное регулярное выражение в шаблоне хостов: " + utils::Quote(expr));
  }
}

// The hosts one term (without its "&" or "!") matches, in Ansible's order:
// the hosts of each matching group, then the matching hosts themselves;
// repeats kept, since a subscript counts them.
utils::Result<std::vector<uint32_t>> matchTerm(const AnsibleInventory& inv, std::string_view term) {
  std::string expr(term);
  const std::optional<Subscript> sub = splitSubscript(expr);
  if (expr.empty()) return std::vector<uint32_t>{};
  auto matcher = matcherOf(expr);
  if (!matcher) return matcher.error();
  std::vector<uint32_t> hosts;
  bool groupMatched = false;
  for (uint32_t g = 0; g < inv.groups.size(); ++g) {
    if (!(*matcher)(inv.groups[g].name)) continue;
    groupMatched = true;
    for (uint32_t h : groupHosts(inv, g)) hosts.push_back(h);
  }
  // Host names are tried when no group matched, and always for a pattern
  // that looks like a glob, a regular expression or an address.
  if (!groupMatched || expr.front() == '~' || expr.find_first_of(".?*[") != std::string::npos) {
    for (uint32_t h = 0; h < inv.hosts.size(); ++h) {
      if (AnsibleHostStands(inv.hosts[h]) && (*matcher)(inv.hosts[h].name)) hosts.push_back(h);
    }
  }
  if (!sub || hosts.empty()) return hosts;
  const long size = static_cast<long>(hosts.size());
  if (!sub->end) {
    const long at = sub->start < 0 ? size + sub->start : sub->start;
    if (at < 0 || at >= size)
      return utils::Error("в шаблоне хостов " + utils::Quote(term) +
                          " индекс за пределами списка хостов (их " + std::to_string(size) + ")");
    return std::vector<uint32_t>{hosts[at]};
  }
  const long end = *sub->end == -1 ? size : std::min(size, *sub->end + 1);
  if (sub->start >= end) return std::vector<uint32_t>{};
  return std::vector<uint32_t>(hosts.begin() + sub->start, hosts.begin() + end);
}

}  // namespace

std::vector<std::string> SplitHostPattern(std::string_view pattern) {
  std::vector<std::string> out;
  // With a comma, only commas split: "web:!db,db" is the term "web:!db"
  // (which names nothing) and db.
  if (pattern.find(',') != std::string_view::npos) {
    size_t from = 0;
    while (true) {
      const size_t comma = pattern.find(',', from);
      const std::string_view part = strip(
          pattern.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
      if (!part.empty()) out.emplace_back(part);
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    return out;
  }
  const std::string_view text = strip(pattern);
  if (text.empty()) return out;
  if (text.find(':') != std::string_view::npos && isOneAddress(text)) {
    out.emplace_back(text);
    return out;
  }
  splitAtColons(text, out);
  return out;
}

utils::Result<std::vector<bool>> SelectHosts(const AnsibleInventory& inventory, std::string_view pattern) {
  std::vector<std::string> unions, intersections, exclusions;
  for (std::string& term : SplitHostPattern(pattern)) {
    if (term.front() == '@')
      return utils::Error("шаблон хостов из файла (" + utils::Quote(term) + ") не поддерживается");
    if (term.front() == '&') {
      intersections.push_back(std::move(term));
    } else if (term.front() == '!') {
      exclusions.push_back(std::move(term));
    } else {
      unions.push_back(std::move(term));
    }
  }
  if (unions.empty()) unions.emplace_back("all");

  std::vector<bool> selected(inventory.hosts.size());
  for (const std::string& term : unions) {
    // A host's own name is that host, whatever group shares the name.
    const uint32_t host = FindAnsibleHost(inventory, term);
    if (host != UINT32_MAX && AnsibleHostStands(inventory.hosts[host])) {
      selected[host] = true;
      continue;
    }
    auto hosts = matchTerm(inventory, term);
    if (!hosts) return hosts.error();
    for (uint32_t h : *hosts) selected[h] = true;
  }
  for (const auto* terms : {&intersections, &exclusions}) {
    const bool keep = terms == &intersections;
    for (const std::string& term : *terms) {
      auto hosts = matchTerm(inventory, std::string_view(term).substr(1));
      if (!hosts) return hosts.error();
      std::vector<bool> in(inventory.hosts.size());
      for (uint32_t h : *hosts) in[h] = true;
      for (size_t h = 0; h < selected.size(); ++h) {
        if (in[h] != keep) selected[h] = false;
      }
    }
  }
  return selected;
}

utils::Result<std::vector<uint32_t>> SelectPlayHosts(const AnsibleInventory& inventory, std::string_view play,
                                                     std::string_view limit) {
  // A play without hosts runs nowhere (Ansible refuses it); an empty
  // pattern would otherwise read as all.
  if (SplitHostPattern(play).empty()) return std::vector<uint32_t>{};
  auto inPlay = SelectHosts(inventory, play);
  if (!inPlay) return inPlay.error();
  auto inLimit = SelectHosts(inventory, limit);
  if (!inLimit) return inLimit.error();
  std::vector<uint32_t> out;
  for (uint32_t h = 0; h < inventory.hosts.size(); ++h) {
    if ((*inPlay)[h] && (*inLimit)[h] && AnsibleHostStands(inventory.hosts[h])) out.push_back(h);
  }
  return out;
}

bool GlobMatch(std::string_view glob, std::string_view name) {
  const std::wstring g = codePoints(glob), n = codePoints(name);
  // Matches one bracket set at g[gi] against c; sets *next past it, or
  // returns nullopt when the "[" opens no set (it is then a plain "[").
  auto matchSet = [&](size_t gi, wchar_t c, size_t* next) -> std::optional<bool> {
    size_t j = gi + 1;
    const bool negate = j < g.size() && g[j] == '!';
    if (negate) ++j;
    const size_t first = j;
    if (j < g.size() && g[j] == ']') ++j;
    while (j < g.size() && g[j] != ']') ++j;
    if (j >= g.size()) return std::nullopt;
    bool in = false;
    for (size_t k = first; k < j; ++k) {
      if (k + 2 < j && g[k + 1] == '-') {
        in = in || (g[k] <= c && c <= g[k + 2]);
        k += 2;
      } else {
        in = in || g[k] == c;
      }
    }
    *next = j + 1;
    return in != negate;
  };
  // Backtracking over the last "*" only: enough for globs, linear in most.
  size_t gi = 0, ni = 0, starG = SIZE_MAX, starN = 0;
  while (ni < n.size()) {
    if (gi < g.size() && g[gi] == '*') {
      starG = gi++;
      starN = ni;
      continue;
    }
    if (gi < g.size()) {
      size_t next = gi + 1;
      std::optional<bool> ok;
      if (g[gi] == '[') ok = matchSet(gi, n[ni], &next);
      if (!ok) ok = g[gi] == '?' || g[gi] == n[ni];
      if (*ok) {
        gi = next;
        ++ni;
        continue;
      }
    }
    if (starG == SIZE_MAX) return false;
    gi = starG + 1;
    ni = ++starN;
  }
  while (gi < g.size() && g[gi] == '*') ++gi;
  return gi == g.size();
}

}  // namespace types

// Lines found once in each text anchor the difference (the patience
// method: the longest run of such lines in the same order stays), and what
// lies between anchors is compared by Myers' O(ND) difference, in its
// linear-space form: the middle snake of each part found from both ends,
// and the parts before and after it compared the same way. The anchors
// keep a large file with many added lines (an import) from costing the
// product of its length and the number of changes.
#include "utils/line_diff.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace utils {
namespace {

using Lines = std::vector<std::string_view>;

Lines splitLines(std::string_view text) {
  Lines lines;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    const size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return lines;
}

enum class Op : uint8_t { Same, Removed, Added };

struct Edit {
  Op op;
  std::string_view line;
};

class Differ {
 public:
  Differ(const Lines& a, const Lines& b) : a_(a), b_(b) {}

  // The edits in order; of a run of changes, the removed lines first, as
  // diff prints them.
  std::vector<Edit> Run() {
    anchored(0, a_.size(), 0, b_.size());
    for (size_t i = 0; i < out_.size();) {
      size_t j = i;
      while (j < out_.size() && out_[j].op != Op::Same) ++j;
      std::stable_partition(out_.begin() + static_cast<long>(i), out_.begin() + static_cast<long>(j),
                            [](const Edit& e) { return e.op == Op::Removed; });
      i = j == i ? i + 1 : j;
    }
    return std::move(out_);
  }

 private:
  struct Snake {
    size_t x0, y0, x1, y1;
  };

  // The middle snake of a_[aLo, aHi) against b_[bLo, bHi), in coordinates
  // relative to the part; both parts non-empty.
  Snake middle(size_t aLo, size_t aHi, size_t bLo, size_t bHi) {
    const auto n = static_cast<long>(aHi - aLo), m = static_cast<long>(bHi - bLo);
    const long delta = n - m, max = (n + m + 1) / 2 + 1;
    const bool odd = (delta & 1) != 0;
    std::vector<long> vf(2 * static_cast<size_t>(max) + 3, 0), vb(vf.size(), 0);
    auto at = [&](std::vector<long>& v, long k) -> long& { return v[static_cast<size_t>(k + max + 1)]; };
    for (long d = 0; d <= max; ++d) {
      for (long k = -d; k <= d; k += 2) {
        long x = (k == -d || (k != d && at(vf, k - 1) < at(vf, k + 1))) ? at(vf, k + 1) : at(vf, k - 1) + 1;
        long y = x - k;
        const long x0 = x, y0 = y;
        while (x < n && y < m && a_[aLo + x] == b_[bLo + y]) ++x, ++y;
        at(vf, k) = x;
        const long kr = delta - k;
        if (odd && kr >= -(d - 1) && kr <= d - 1 && x + at(vb, kr) >= n)
          return {static_cast<size_t>(x0), static_cast<size_t>(y0), static_cast<size_t>(x),
                  static_cast<size_t>(y)};
      }
      for (long k = -d; k <= d; k += 2) {
        long x = (k == -d || (k != d && at(vb, k - 1) < at(vb, k + 1))) ? at(vb, k + 1) : at(vb, k - 1) + 1;
        long y = x - k;
        const long x0 = x, y0 = y;
        while (x < n && y < m && a_[aHi - 1 - x] == b_[bHi - 1 - y]) ++x, ++y;
        at(vb, k) = x;
        const long kf = delta - k;
        if (!odd && kf >= -d && kf <= d && x + at(vf, kf) >= n)
          return {static_cast<size_t>(n - x), static_cast<size_t>(m - y), static_cast<size_t>(n - x0),
                  static_cast<size_t>(m - y0)};
      }
    }
    return {0, 0, 0, 0};  // not reached: the paths meet by d = max
  }

  // The lines found once in a_[aLo, aHi) and once in b_[bLo, bHi), as
  // pairs of places, the longest run of them in the same order in both.
  std::vector<std::pair<size_t, size_t>> anchors(size_t aLo, size_t aHi, size_t bLo, size_t bHi) {
    struct Seen {
      uint32_t inA = 0, inB = 0;
      size_t a = 0, b = 0;
    };
    std::unordered_map<std::string_view, Seen> seen;
    seen.reserve(aHi - aLo + bHi - bLo);
    for (size_t i = aLo; i < aHi; ++i) {
      Seen& s = seen[a_[i]];
      ++s.inA;
      s.a = i;
    }
    for (size_t j = bLo; j < bHi; ++j) {
      auto it = seen.find(b_[j]);
      if (it == seen.end()) continue;
      ++it->second.inB;
      it->second.b = j;
    }
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t i = aLo; i < aHi; ++i) {
      const Seen& s = seen[a_[i]];
      if (s.inA == 1 && s.inB == 1) pairs.emplace_back(i, s.b);
    }
    // The longest run increasing in b, by patience sorting.
    std::vector<size_t> tops, back(pairs.size());
    for (size_t k = 0; k < pairs.size(); ++k) {
      auto at = std::lower_bound(tops.begin(), tops.end(), pairs[k].second,
                                 [&](size_t t, size_t b) { return pairs[t].second < b; });
      back[k] = at == tops.begin() ? SIZE_MAX : *(at - 1);
      if (at == tops.end())
        tops.push_back(k);
      else
        *at = k;
    }
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t k = tops.empty() ? SIZE_MAX : tops.back(); k != SIZE_MAX; k = back[k])
      out.push_back(pairs[k]);
    std::reverse(out.begin(), out.end());
    return out;
  }

  void anchored(size_t aLo, size_t aHi, size_t bLo, size_t bHi) {
    size_t pre = 0;
    while (aLo + pre < aHi && bLo + pre < bHi && a_[aLo + pre] == b_[bLo + pre]) ++pre;
    same(aLo, aLo + pre);
    aLo += pre;
    bLo += pre;
    size_t post = 0;
    while (aHi - post > aLo && bHi - post > bLo && a_[aHi - 1 - post] == b_[bHi - 1 - post]) ++post;
    const std::vector<std::pair<size_t, size_t>> found = aLo == aHi - post || bLo == bHi - post
                                                             ? std::vector<std::pair<size_t, size_t>>{}
                                                             : anchors(aLo, aHi - post, bLo, bHi - post);
    if (found.empty()) {
      compare(aLo, aHi - post, bLo, bHi - post);
    } else {
      size_t a = aLo, b = bLo;
      for (const auto& [i, j] : found) {
        anchored(a, i, b, j);
        same(i, i + 1);
        a = i + 1;
        b = j + 1;
      }
      anchored(a, aHi - post, b, bHi - post);
    }
    same(aHi - post, aHi);
  }

  void same(size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) out_.push_back({Op::Same, a_[i]});
  }

  void compare(size_t aLo, size_t aHi, size_t bLo, size_t bHi) {
    size_t pre = 0;
    while (aLo + pre < aHi && bLo + pre < bHi && a_[aLo + pre] == b_[bLo + pre]) ++pre;
    same(aLo, aLo + pre);
    aLo += pre;
    bLo += pre;
    size_t post = 0;
    while (aHi - post > aLo && bHi - post > bLo && a_[aHi - 1 - post] == b_[bHi - 1 - post]) ++post;
    const size_t aEnd = aHi - post;
    const size_t bEnd = bHi - post;
    if (aLo == aEnd || bLo == bEnd) {
      for (size_t i = aLo; i < aEnd; ++i) out_.push_back({Op::Removed, a_[i]});
      for (size_t j = bLo; j < bEnd; ++j) out_.push_back({Op::Added, b_[j]});
    } else {
      const Snake s = middle(aLo, aEnd, bLo, bEnd);
      const bool whole = s.x0 == 0 && s.y0 == 0 && s.x1 == aEnd - aLo && s.y1 == bEnd - bLo;
      if (whole || (s.x0 == s.x1 && s.y0 == s.y1 &&
                    ((s.x0 == 0 && s.y0 == 0) || (s.x0 == aEnd - aLo && s.y0 == bEnd - bLo)))) {
        // No split that makes the parts smaller: one block replaces the other.
        for (size_t i = aLo; i < aEnd; ++i) out_.push_back({Op::Removed, a_[i]});
        for (size_t j = bLo; j < bEnd; ++j) out_.push_back({Op::Added, b_[j]});
      } else {
        compare(aLo, aLo + s.x0, bLo, bLo + s.y0);
        same(aLo + s.x0, aLo + s.x1);
        compare(aLo + s.x1, aEnd, bLo + s.y1, bEnd);
      }
    }
    same(aEnd, aHi);
  }

  const Lines& a_;
  const Lines& b_;
  std::vector<Edit> out_;
};

std::string range(size_t start, size_t count) {
  if (count == 1) return std::to_string(start);
  return std::to_string(count == 0 ? start - 1 : start) + "," + std::to_string(count);
}

void line(std::string& out, char mark, std::string_view text) {
  out += mark;
  out += text;
  if (text.empty() || text.back() != '\n') out += "\n\\ No newline at end of file\n";
}

}  // namespace

std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after) {
  if (before == after) return {};
  const Lines a = splitLines(before), b = splitLines(after);
  const std::vector<Edit> edits = Differ(a, b).Run();
  constexpr size_t kContext = 3;
  std::string out = "--- a/" + std::string(name) + "\n+++ b/" + std::string(name) + "\n";
  size_t i = 0, aLine = 1, bLine = 1;
  while (i < edits.size()) {
    if (edits[i].op == Op::Same) {
      ++i, ++aLine, ++bLine;
      continue;
    }
    // A hunk: back up over the context, then run on while the changes stand
    // closer than twice the context.
    const size_t start = i - std::min(kContext, i);
    size_t end = i;
    for (size_t sameRun = 0; end < edits.size(); ++end) {
      if (edits[end].op == Op::Same) {
        if (++sameRun > 2 * kContext) break;
      } else {
        sameRun = 0;
      }
    }
    // end stands past the hunk's last change and its context.
    size_t last = end;
    while (last > i && edits[last - 1].op == Op::Same) --last;
    end = std::min(edits.size(), last + kContext);
    const size_t lead = i - start;
    size_t aCount = 0, bCount = 0;
    for (size_t k = start; k < end; ++k) {
      if (edits[k].op != Op::Added) ++aCount;
      if (edits[k].op != Op::Removed) ++bCount;
    }
    out += "@@ -" + range(aLine - lead, aCount) + " +" + range(bLine - lead, bCount) + " @@\n";
    for (size_t k = start; k < end; ++k) {
      line(out, edits[k].op == Op::Same ? ' ' : edits[k].op == Op::Removed ? '-' : '+', edits[k].line);
      if (k >= i) {
        if (edits[k].op != Op::Added) ++aLine;
        if (edits[k].op != Op::Removed) ++bLine;
      }
    }
    i = end;
  }
  return out;
}

}  // namespace utils

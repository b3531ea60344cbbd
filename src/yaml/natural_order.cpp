#include "yaml/natural_order.h"

#include <vector>

#include "utils/quote.h"
#include "yaml/unicode_letters.h"

namespace yaml {
namespace {

// Code points of text; undecodable bytes map above the Unicode range so
// that they still order consistently.
std::vector<int> runes(std::string_view text) {
  std::vector<int> out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t len = 1;
    int r = utils::DecodeRune(text.substr(i), &len);
    if (r < 0) r = 0x110000 + static_cast<unsigned char>(text[i]);
    out.push_back(r);
    i += len;
  }
  return out;
}

bool isDigit(int r) { return r >= '0' && r <= '9'; }

// The digits of a run starting at from, with an optional leading 1, as a
// number in text form without leading zeros.
std::string number(const std::vector<int>& r, size_t from, bool prefixOne, size_t* runLength) {
  std::string digits = prefixOne ? "1" : "";
  size_t i = from;
  while (i < r.size() && isDigit(r[i])) digits += static_cast<char>(r[i++]);
  *runLength = i - from;
  size_t nz = digits.find_first_not_of('0');
  return nz == std::string::npos ? "" : digits.substr(nz);
}

// -1, 0 or 1 for numbers as texts without leading zeros.
int compareNumbers(const std::string& x, const std::string& y) {
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  int c = x.compare(y);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
  if (a == b) return false;
  const std::vector<int> ra = runes(a), rb = runes(b);
  size_t i = 0;
  while (i < ra.size() && i < rb.size() && ra[i] == rb[i]) ++i;
  if (i == ra.size() || i == rb.size()) return ra.size() < rb.size();
  const int ca = ra[i], cb = rb[i];
  const bool la = IsLetter(ca), lb = IsLetter(cb);
  if (la && lb) return ca < cb;
  if (la != lb) {
    const bool afterDigit = i > 0 && isDigit(ra[i - 1]);
    return afterDigit ? la : lb;
  }
  bool prefixOne = false;
  if (ca == '0' || cb == '0') {
    for (size_t k = i; k-- > 0 && isDigit(ra[k]);) {
      if (ra[k] != '0') {
        prefixOne = true;
        break;
      }
    }
  }
  size_t lenA = 0, lenB = 0;
  int c = compareNumbers(number(ra, i, prefixOne, &lenA), number(rb, i, prefixOne, &lenB));
  if (c != 0) return c < 0;
  if (lenA != lenB) return lenA < lenB;
  return ca < cb;
}

}  // namespace yaml

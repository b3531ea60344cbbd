#include "yaml/natural_order.h"

#include "utils/quote.h"
#include "yaml/unicode_letters.h"

namespace yaml {
namespace {

// The character at text[i]: its code point and byte length. A byte that is
// not UTF-8 maps above the Unicode range, so that it still orders
// consistently.
int runeAt(std::string_view text, size_t i, size_t* len) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) {
    *len = 1;
    return c;
  }
  int r = utils::DecodeRune(text.substr(i), len);
  return r < 0 ? 0x110000 + c : r;
}

bool isDigit(int r) { return r >= '0' && r <= '9'; }

// The run of decimal digits of text from i, as a number without leading
// zeros (optionally with a 1 put in front); *runLength gets its length.
std::string_view runNumber(std::string_view text, size_t i, bool prefixOne, std::string* buf,
                           size_t* runLength) {
  size_t end = i;
  while (end < text.size() && isDigit(static_cast<unsigned char>(text[end]))) ++end;
  *runLength = end - i;
  std::string_view run = text.substr(i, end - i);
  if (prefixOne) {
    buf->clear();
    buf->push_back('1');
    buf->append(run);
    return *buf;
  }
  size_t nz = run.find_first_not_of('0');
  return nz == std::string_view::npos ? std::string_view() : run.substr(nz);
}

int compareNumbers(std::string_view x, std::string_view y) {
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  int c = x.compare(y);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
  // Walk the common characters; both texts hold the same bytes up to i.
  size_t i = 0;
  int before = -1;  // the character just before position i
  int ca = 0, cb = 0;
  // Most names are ASCII and share a long prefix: that part byte by byte.
  for (; i < a.size() && i < b.size() && a[i] == b[i] && static_cast<unsigned char>(a[i]) < 0x80; ++i)
    before = static_cast<unsigned char>(a[i]);
  for (;;) {
    if (i == a.size() || i == b.size()) return a.size() - i < b.size() - i;
    size_t la = 1, lb = 1;
    ca = runeAt(a, i, &la);
    cb = runeAt(b, i, &lb);
    if (ca != cb || la != lb) break;
    before = ca;
    i += la;
  }
  const bool letterA = IsLetter(ca), letterB = IsLetter(cb);
  if (letterA && letterB) return ca < cb;
  if (letterA != letterB) return isDigit(before) ? letterA : letterB;
  bool prefixOne = false;
  if (ca == '0' || cb == '0') {
    for (size_t k = i; k-- > 0 && isDigit(static_cast<unsigned char>(a[k]));) {
      if (a[k] != '0') {
        prefixOne = true;
        break;
      }
    }
  }
  std::string bufA, bufB;
  size_t lenA = 0, lenB = 0;
  int c = compareNumbers(runNumber(a, i, prefixOne, &bufA, &lenA), runNumber(b, i, prefixOne, &bufB, &lenB));
  if (c != 0) return c < 0;
  if (lenA != lenB) return lenA < lenB;
  return ca < cb;
}

}  // namespace yaml

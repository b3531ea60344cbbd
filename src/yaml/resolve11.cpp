/*
 * Reads plain scalars by YAML 1.1 rules, in two separate steps. Resolve11 and ResolvePlain11 only
 * match the form of a text and name its type; the Construct functions then turn a text into a
 * value or a normal spelling, and return nothing when it has none. The two steps accept different
 * sets of texts, so a resolved type does not promise that construction succeeds. Integers are
 * built in Natural, which has no upper limit, and come back as decimal text. Timestamps go through
 * splitTimestamp in both steps, but only ConstructTimestamp11 checks the ranges of their fields.
 */
#include "yaml/resolve11.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "yaml/scalar_text.h"

namespace yaml {
namespace {

bool isHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Changes ASCII letters only and does not depend on the locale; bytes of other characters pass
// through unchanged.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Whether every character of t from i on is one of the digits accepted or
// "_", and there is at least one.
template <typename Pred>
bool restIs(std::string_view t, size_t i, Pred digit) {
  if (i >= t.size()) return false;
  for (; i < t.size(); ++i) {
    // Underscores count toward the one character needed, so "0x_" resolves as an integer although
    // ConstructInt11 finds no digits in it and returns nothing.
    if (t[i] != '_' && !digit(t[i])) return false;
  }
  return true;
}

// (:[0-5]?[0-9])+ from t[*i], at least once.
bool sexagesimalTail(std::string_view t, size_t* i) {
  int groups = 0;
  while (*i < t.size() && t[*i] == ':') {
    ++*i;
    // In "1:60" the 6 cannot open a two-digit group, so the next branch takes it alone and the
    // function returns true with *i on the "0". Callers must therefore check what follows the tail
    // themselves.
    if (*i + 1 < t.size() && t[*i] >= '0' && t[*i] <= '5' && IsDigit(t[*i + 1])) {
      *i += 2;
    } else if (*i < t.size() && IsDigit(t[*i])) {
      ++*i;
    } else {
      return false;
    }
    ++groups;
  }
  return groups > 0;
}

// [0-9][0-9_]* from t[*i] (first must be a digit, from first when given).
bool digitRun(std::string_view t, size_t* i, bool nonZeroFirst = false) {
  if (*i >= t.size() || !IsDigit(t[*i]) || (nonZeroFirst && t[*i] == '0')) return false;
  ++*i;
  while (*i < t.size() && (IsDigit(t[*i]) || t[*i] == '_')) ++*i;
  return true;
}

size_t signLength(std::string_view t) { return !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0; }

// The prefixes are tested before the leading zero, which would otherwise claim them as octal. Only
// lower-case "0b" and "0x" count, and "0o17" and "08" are no integers here. A number that starts
// with 1 to 9 may go on in base 60, as in "1:30".
bool isInt11(std::string_view t) {
  size_t i = signLength(t);
  std::string_view r = t.substr(i);
  if (r.empty()) return false;
  if (r.starts_with("0b")) return restIs(r, 2, [](char c) { return c == '0' || c == '1'; });
  if (r.starts_with("0x")) return restIs(r, 2, isHex);
  if (r == "0") return true;
  if (r[0] == '0') return restIs(r, 1, [](char c) { return c >= '0' && c <= '7'; });
  size_t j = 0;
  if (!digitRun(r, &j, true)) return false;
  if (j == r.size()) return true;
  return sexagesimalTail(r, &j) && j == r.size();
}

// ([eE][-+][0-9]+)? from t[*i].
bool optionalExponent(std::string_view t, size_t* i) {
  // No exponent is fine and leaves *i alone, but one that has begun must be complete, sign
  // included: "1.5e+3" passes, "1.5e3" does not.
  if (*i >= t.size() || (t[*i] != 'e' && t[*i] != 'E')) return true;
  ++*i;
  if (*i >= t.size() || (t[*i] != '+' && t[*i] != '-')) return false;
  ++*i;
  if (*i >= t.size() || !IsDigit(t[*i])) return false;
  while (*i < t.size() && IsDigit(t[*i])) ++*i;
  return true;
}

// \.[0-9_]* from t[*i].
bool fraction(std::string_view t, size_t* i) {
  // The dot is required while digits after it are not, so "1." is a float but "1e+3" is not.
  if (*i >= t.size() || t[*i] != '.') return false;
  ++*i;
  while (*i < t.size() && (IsDigit(t[*i]) || t[*i] == '_')) ++*i;
  return true;
}

bool isFloat11(std::string_view t) {
  if (IsOneOf(t, {".nan", ".NaN", ".NAN"})) return true;
  size_t s = signLength(t);
  if (IsOneOf(t.substr(s), {".inf", ".Inf", ".INF"})) return true;
  // Only an unsigned text may start with the dot: ".5" is a float, but "-.5" goes on to digitRun
  // below, which wants a digit first and refuses it.
  if (s == 0 && t.size() > 1 && t[0] == '.') {
    // A digit, more digits or "_", an optional exponent; no sign before.
    size_t i = 1;
    return digitRun(t, &i) && optionalExponent(t, &i) && i == t.size();
  }
  size_t i = s;
  if (!digitRun(t, &i)) return false;
  // Base 60 needs the fraction to be a float: "1:30.5" matches here, while "1:30" is left to
  // isInt11.
  if (i < t.size() && t[i] == ':') return sexagesimalTail(t, &i) && fraction(t, &i) && i == t.size();
  return fraction(t, &i) && optionalExponent(t, &i) && i == t.size();
}

// Reads exactly n (or, when n2 > n, n to n2) digits at t[*i].
int fixedDigits(std::string_view t, size_t* i, size_t n, size_t n2 = 0) {
  if (n2 < n) n2 = n;
  size_t start = *i;
  int v = 0;
  while (*i < t.size() && *i - start < n2 && IsDigit(t[*i])) v = v * 10 + (t[(*i)++] - '0');
  // A failed read still moves *i past the digits it saw, so callers stop at -1.
  return *i - start >= n ? v : -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The fields as written, before any check of their ranges. The zone fields mean something only
// with hasZone, and zoneHour and zoneMinute stay 0 when utc is set.
struct Timestamp {
  int year = 0, month = 0, day = 0;
  bool hasTime = false;
  int hour = 0, minute = 0, second = 0;
  // Kept as digits because its length is not limited; it is empty without a fraction and also
  // after a bare dot.
  std::string fraction;
  bool hasZone = false;
  bool utc = false;
  char zoneSign = '+';
  int zoneHour = 0, zoneMinute = 0;
};

// The YAML 1.1 timestamp forms, taken apart; no check of the values.
std::optional<Timestamp> splitTimestamp(std::string_view t) {
  Timestamp ts;
  size_t i = 0;
  ts.year = fixedDigits(t, &i, 4);
  if (ts.year < 0 || i >= t.size() || t[i++] != '-') return std::nullopt;
  size_t monthStart = i;
  ts.month = fixedDigits(t, &i, 1, 2);
  // Kept for the date-only case: "2024-1-2" alone is no timestamp, but "2024-1-2 10:00:00" is one.
  size_t monthLength = i - monthStart;
  if (ts.month < 0 || i >= t.size() || t[i++] != '-') return std::nullopt;
  size_t dayStart = i;
  ts.day = fixedDigits(t, &i, 1, 2);
  if (ts.day < 0) return std::nullopt;
  if (i == t.size()) {
    // A date alone has two digits for month and day.
    if (monthLength != 2 || i - dayStart != 2) return std::nullopt;
    return ts;
  }
  if (t[i] == 'T' || t[i] == 't') {
    ++i;
  } else if (isBlank(t[i])) {
    while (i < t.size() && isBlank(t[i])) ++i;
  } else {
    return std::nullopt;
  }
  ts.hasTime = true;
  ts.hour = fixedDigits(t, &i, 1, 2);
  if (ts.hour < 0 || i >= t.size() || t[i++] != ':') return std::nullopt;
  ts.minute = fixedDigits(t, &i, 2);
  if (ts.minute < 0 || i >= t.size() || t[i++] != ':') return std::nullopt;
  ts.second = fixedDigits(t, &i, 2);
  if (ts.second < 0) return std::nullopt;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ts.fraction += t[i++];
  }
  while (i < t.size() && isBlank(t[i])) ++i;
  if (i == t.size()) {
    // Blanks after the time belong to no zone: the form has none there.
    return t.back() == ' ' || t.back() == '\t' ? std::nullopt : std::optional<Timestamp>(ts);
  }
  ts.hasZone = true;
  if (t[i] == 'Z') {
    ts.utc = true;
    return i + 1 == t.size() ? std::optional<Timestamp>(ts) : std::nullopt;
  }
  if (t[i] != '+' && t[i] != '-') return std::nullopt;
  ts.zoneSign = t[i++];
  ts.zoneHour = fixedDigits(t, &i, 1, 2);
  if (ts.zoneHour < 0) return std::nullopt;
  // Zone minutes need the colon: in "+0530" the hour takes "05" and the "30" left over fails the
  // test for the end.
  if (i < t.size() && t[i] == ':') {
    ++i;
    ts.zoneMinute = fixedDigits(t, &i, 2);
    if (ts.zoneMinute < 0) return std::nullopt;
  }
  return i == t.size() ? std::optional<Timestamp>(ts) : std::nullopt;
}

void appendPadded(std::string& out, int value, int width) {
  std::string digits = std::to_string(value);
  // Values wider than width are written whole, never cut. The value must not be negative, or the
  // zeros would land before its minus sign.
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

// A natural number of any size, in base 10^9 limbs, least significant first.
class Natural {
 public:
  // Makes the number this * factor + add, carrying from limb to limb. With the single limb
  // 999999999, times 10 plus 5 gives 9999999995: the limb becomes 999999995 and the carry 9 a new
  // limb. A limb below 10^9 times a 32-bit factor plus the carry fits 64 bits. Zero times anything
  // plus 0 adds no limb, so leading zeros cost nothing.
  void MultiplyAdd(uint32_t factor, uint32_t add) {
    uint64_t carry = add;
    for (uint32_t& limb : limbs_) {
      uint64_t v = uint64_t{limb} * factor + carry;
      limb = static_cast<uint32_t>(v % kBase);
      carry = v / kBase;
    }
    while (carry) {
      limbs_.push_back(static_cast<uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }
  void Add(const Natural& other) {
    uint64_t carry = 0;
    // Goes past the other number's last limb as long as a carry is left, adding limbs here when
    // they run out.
    for (size_t i = 0; i < other.limbs_.size() || carry; ++i) {
      if (i == limbs_.size()) limbs_.push_back(0);
      uint64_t v = uint64_t{limbs_[i]} + carry + (i < other.limbs_.size() ? other.limbs_[i] : 0);
      limbs_[i] = static_cast<uint32_t>(v % kBase);
      carry = v / kBase;
    }
  }
  bool IsZero() const {
    for (uint32_t limb : limbs_) {
      if (limb) return false;
    }
    return true;
  }
  std::string Decimal() const {
    size_t top = limbs_.size();
    while (top > 0 && limbs_[top - 1] == 0) --top;
    // Zero may have no limbs at all, as in a new Natural.
    if (top == 0) return "0";
    std::string out = std::to_string(limbs_[top - 1]);
    // Limbs below the top one need their leading zeros: the limbs 5 and 1 mean 1000000005, not 15.
    for (size_t i = top - 1; i-- > 0;) appendPadded(out, static_cast<int>(limbs_[i]), 9);
    return out;
  }

 private:
  // A power of ten, so that each limb is nine decimal digits and Decimal needs no division.
  static constexpr uint64_t kBase = 1000000000;
  std::vector<uint32_t> limbs_;
};

int digitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Larger than the bases used here, so parseNatural refuses the character.
  return 99;
}

std::optional<Natural> parseNatural(std::string_view digits, uint32_t base) {
  if (digits.empty()) return std::nullopt;
  Natural n;
  for (char c : digits) {
    int d = digitValue(c);
    if (d >= static_cast<int>(base)) return std::nullopt;
    n.MultiplyAdd(base, static_cast<uint32_t>(d));
  }
  return n;
}

// A decimal number as Python's float() reads it (no sign: the caller took
// it off), or nothing.
std::optional<double> parseDecimal(std::string_view v) {
  if (v.empty() || v[0] == '+') return std::nullopt;
  double value = 0;
  auto result = std::from_chars(v.data(), v.data() + v.size(), value);
  // The whole text must be used up, so "1.5x" is refused. For a number beyond double's range
  // from_chars still sets ptr to its end, which is why this test can come before the one for the
  // range.
  if (result.ptr != v.data() + v.size()) return std::nullopt;
  if (result.ec == std::errc::result_out_of_range) return std::strtod(std::string(v).c_str(), nullptr);
  if (result.ec != std::errc()) return std::nullopt;
  return value;
}

}  // namespace

Type ResolvePlain11(std::string_view t) {
  // Most texts start with a letter that begins no special word: text.
  if (!t.empty()) {
    const char c = t[0];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      // The first letters of yes, no, true, false, null, on and off in both cases. A new word in
      // the lists below needs its first letter here too, or it is never reached.
      if (std::string_view("yYnNtTfFoO").find(c) == std::string_view::npos) return Type::Str;
    } else if (!IsDigit(c) && c != '+' && c != '-' && c != '.' && c != '~' && c != '<' && c != '=') {
      return Type::Str;
    }
  }
  // No word starts with a digit: numbers, addresses and dates go on.
  if (t.empty() || !IsDigit(t[0])) {
    if (IsOneOf(t, {"", "~", "null", "Null", "NULL"})) return Type::Null;
    if (IsOneOf(t, {"yes", "Yes", "YES", "no", "No", "NO", "true", "True", "TRUE", "false", "False", "FALSE",
                    "on", "On", "ON", "off", "Off", "OFF"}))
      return Type::Bool;
    if (t == "<<") return Type::Merge;
    // The value tag has no Type of its own; Other keeps it from passing as text.
    if (t == "=") return Type::Other;
  }
  // An empty text has returned Null above, so t[0] exists.
  const char c = t[0];
  if (!IsDigit(c) && c != '+' && c != '-' && c != '.') return Type::Str;
  if (isInt11(t)) return Type::Int;
  if (isFloat11(t)) return Type::Float;
  if (IsDigit(c) && splitTimestamp(t)) return Type::Timestamp;
  return Type::Str;
}

Type Resolve11(const Node& node) {
  const Node& n = *node.Target();
  std::string_view tag = n.Tag();
  // Here Resolve11 parts from Resolve: a plain scalar tagged "!" still resolves by its text, so "!
  // 12" is Int here and Str there.
  if (tag == "!" && n.IsScalar() && n.style == Style::Plain) return ResolvePlain11(n.Text());
  if (tag.empty() || tag == "!") {
    if (n.IsSequence()) return Type::Seq;
    if (n.IsMapping()) return Type::Map;
    if (n.style != Style::Plain) return Type::Str;
    return ResolvePlain11(n.Text());
  }
  return Resolve(n);
}

// Ignores case altogether, so it takes "yEs", which ResolvePlain11 calls text. The single letters
// "y" and "n" give nothing.
std::optional<bool> ConstructBool11(std::string_view text) {
  std::string l = lower(text);
  if (IsOneOf(l, {"yes", "true", "on"})) return true;
  if (IsOneOf(l, {"no", "false", "off"})) return false;
  return std::nullopt;
}

// Returns the exact value as decimal text, whatever its size, without "+", underscores, base
// prefix or leading zeros: "0x1F" gives "31" and "-0b11" gives "-3".
std::optional<std::string> ConstructInt11(std::string_view text) {
  // A port, a count: decimal digits without a leading zero are their own
  // spelling.
  if (!text.empty() && text[0] >= '1' && text[0] <= '9' &&
      std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c); }))
    return std::string(text);
  std::string v = WithoutUnderscores(text);
  bool negative = false;
  std::string_view r = v;
  if (!r.empty() && (r[0] == '+' || r[0] == '-')) {
    negative = r[0] == '-';
    r.remove_prefix(1);
  }
  std::optional<Natural> n;
  if (r == "0") {
    n = Natural();
  } else if (r.starts_with("0b")) {
    n = parseNatural(r.substr(2), 2);
  } else if (r.starts_with("0x")) {
    n = parseNatural(r.substr(2), 16);
  } else if (!r.empty() && r[0] == '0') {
    // An octal text may also spell its base as 0o.
    std::string_view digits = r.size() > 2 && (r[1] == 'o' || r[1] == 'O') ? r.substr(2) : r;
    n = parseNatural(digits, 8);
  } else if (r.find(':') != std::string_view::npos) {
    Natural total;
    size_t from = 0;
    while (true) {
      size_t colon = r.find(':', from);
      std::string_view part =
          r.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from);
      std::optional<Natural> p = parseNatural(part, 10);
      if (!p) return std::nullopt;
      // Each further part shifts the sum by 60: "1:30" goes from 1 to 1 * 60 + 30 = 90. Parts
      // above 59 are accepted, and an empty one, as in "1::2", gives nothing.
      total.MultiplyAdd(60, 0);
      total.Add(*p);
      if (colon == std::string_view::npos) break;
      from = colon + 1;
    }
    n = total;
  } else {
    n = parseNatural(r, 10);
  }
  if (!n) return std::nullopt;
  std::string digits = n->Decimal();
  // Zero loses its minus sign, so "-0" and "0" come out the same.
  return negative && digits != "0" ? "-" + digits : digits;
}

// Takes more than isFloat11 matches: "12" and "1e3" give values as well. The sign is kept apart
// and applied to the result, so in base 60 it covers the whole sum and "-0" gives a negative zero.
std::optional<double> ConstructFloat11(std::string_view text) {
  std::string v = lower(WithoutUnderscores(text));
  double sign = 1;
  std::string_view r = v;
  if (!r.empty() && (r[0] == '+' || r[0] == '-')) {
    if (r[0] == '-') sign = -1;
    r.remove_prefix(1);
  }
  if (r == ".inf") return sign * HUGE_VAL;
  if (r == ".nan") return std::nan("");
  if (r.find(':') == std::string_view::npos) {
    std::optional<double> d = parseDecimal(r);
    if (!d) return std::nullopt;
    return sign * *d;
  }
  // Base 60, summed from the last part up, as the constructor does.
  std::vector<double> parts;
  size_t from = 0;
  while (true) {
    size_t colon = r.find(':', from);
    std::optional<double> d =
        parseDecimal(r.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from));
    if (!d) return std::nullopt;
    parts.push_back(*d);
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }
  double value = 0, base = 1;
  // For "1:30.5" this adds 30.5 * 1 and then 1 * 60, which makes 90.5. The loop condition compares
  // before it decrements, so the unsigned index ends the loop at 0.
  for (size_t i = parts.size(); i-- > 0;) {
    value += parts[i] * base;
    base *= 60;
  }
  return sign * value;
}

// Writes one normal form: "2024-1-2 3:04:05.5 -5:30" becomes "2024-01-02T03:04:05.500000-05:30".
// The time stays local to its zone and is not converted to UTC. Dates that do not exist and times
// out of range give nothing.
std::optional<std::string> ConstructTimestamp11(std::string_view text) {
  std::optional<Timestamp> ts = splitTimestamp(text);
  if (!ts) return std::nullopt;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (ts->year < 1 || ts->month < 1 || ts->month > 12 || ts->day < 1) return std::nullopt;
  if (ts->day > kDays[ts->month - 1] + (ts->month == 2 && IsLeapYear(ts->year) ? 1 : 0)) return std::nullopt;
  std::string out;
  appendPadded(out, ts->year, 4);
  out += '-';
  appendPadded(out, ts->month, 2);
  out += '-';
  appendPadded(out, ts->day, 2);
  if (!ts->hasTime) return out;
  if (ts->hour > 23 || ts->minute > 59 || ts->second > 59) return std::nullopt;
  out += 'T';
  appendPadded(out, ts->hour, 2);
  out += ':';
  appendPadded(out, ts->minute, 2);
  out += ':';
  appendPadded(out, ts->second, 2);
  // Cut to microseconds without rounding, then filled up with zeros: "1234567" becomes "123456"
  // and "5" becomes "500000". A fraction that comes to zero is left out.
  std::string micro = ts->fraction.substr(0, 6);
  micro.append(6 - micro.size(), '0');
  if (micro != "000000") out += "." + micro;
  if (!ts->hasZone) return out;
  // Joining hours and minutes evens out odd zones: "+1:75" is 135 minutes and is written "+02:15".
  // Offsets of a full day or more are refused.
  int minutes = ts->utc ? 0 : ts->zoneHour * 60 + ts->zoneMinute;
  if (minutes >= 24 * 60) return std::nullopt;
  // A zero offset takes "+", so "Z", "-0:00" and "+0" are all written "+00:00".
  out += ts->zoneSign == '-' && minutes != 0 ? '-' : '+';
  appendPadded(out, minutes / 60, 2);
  out += ':';
  appendPadded(out, minutes % 60, 2);
  return out;
}

// Writes the fewest digits that read back as the same double, with ".0" added to whole numbers in
// the plain notation. to_chars supplies the digits in scientific form, and the code below places
// the decimal point itself.
std::string FloatRepr(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  // to_chars writes no terminating null, so the length comes from result.ptr.
  std::string_view sci(buf, result.ptr - buf);
  std::string out;
  if (sci[0] == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  const int point = exponent + 1;  // digits before the decimal point
  const int n = static_cast<int>(digits.size());
  // For 1234.5 the digits are "12345" and point is 4. 0.0001 has point -3 and stays plain, while
  // 0.00001 has -4 and becomes "1e-05". At the upper end 1e15 has point 16 and is written out with
  // ".0", and 1e16 becomes "1e+16".
  if (point > -4 && point <= 16) {
    if (point <= 0) {
      out += "0." + std::string(-point, '0') + digits;
    } else if (point >= n) {
      out += digits + std::string(point - n, '0') + ".0";
    } else {
      out += digits.substr(0, point) + "." + digits.substr(point);
    }
    return out;
  }
  out += digits[0];
  if (n > 1) out += "." + digits.substr(1);
  out += exponent < 0 ? "e-" : "e+";
  int magnitude = exponent < 0 ? -exponent : exponent;
  // At least two digits, as in "1e-05"; a three-digit exponent such as in "1e+100" stays whole.
  appendPadded(out, magnitude, 2);
  return out;
}

}  // namespace yaml

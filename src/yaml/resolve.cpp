/*
 * Turns scalar text into a type or a value by the reader's own rules. Resolve and ShortTag take a
 * node, follow an alias to its target and let an explicit tag win; untagged plain text goes to
 * ResolvePlain, which tries the special words, then numbers, then timestamps, and falls back to
 * text. ResolvePlain asks the number and boolean parsers themselves, so a type and its value come
 * from the same code. LooksLikeNonText joins these rules with those of ResolvePlain11 to tell
 * whether plain text would be taken for something else.
 */
#include "yaml/resolve.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "yaml/resolve11.h"
#include "yaml/scalar_text.h"

namespace yaml {
namespace {

bool isNullWord(std::string_view t) { return IsOneOf(t, {"", "~", "null", "Null", "NULL"}); }

std::optional<double> specialFloat(std::string_view t) {
  std::string_view body = t;
  bool minus = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    minus = body[0] == '-';
    body.remove_prefix(1);
  }
  if (IsOneOf(body, {".inf", ".Inf", ".INF"})) return minus ? -HUGE_VAL : HUGE_VAL;
  // The sizes differ once a sign was taken off, so "-.inf" is a number here but "-.nan" is not.
  if (body.size() == t.size() && IsOneOf(t, {".nan", ".NaN", ".NAN"})) return std::nan("");
  return std::nullopt;
}

// "^[-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?$", by hand.
bool isDecimalFloat(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t intDigits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++intDigits;
  size_t fracDigits = 0;
  bool dot = false;
  if (i < t.size() && t[i] == '.') {
    dot = true;
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++fracDigits;
  }
  // Digits are needed on one side of the dot at least: "5." and ".5" pass, "." and "+" do not.
  if (intDigits == 0 && !(dot && fracDigits > 0)) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == t.size();
}

// Reads 1..max digits at t[*i]; returns -1 when there are none.
int digits(std::string_view t, size_t* i, size_t min, size_t max) {
  // Fewer than min digits give -1, but *i has then already moved past those read, so callers give
  // up instead of trying another form. The callers ask for at most four digits, which keeps v far
  // from overflow.
  size_t start = *i;
  int v = 0;
  while (*i < t.size() && *i - start < max && IsDigit(t[*i])) v = v * 10 + (t[(*i)++] - '0');
  return *i - start >= min ? v : -1;
}

// hh:mm:ss with an optional fraction, from t[*i].
bool timeOfDay(std::string_view t, size_t* i) {
  if (digits(t, i, 1, 2) < 0) return false;
  // The length is tested before t[(*i)++] reads and steps over the colon; the order within the
  // condition matters.
  if (*i >= t.size() || t[(*i)++] != ':' || digits(t, i, 2, 2) < 0) return false;
  if (*i >= t.size() || t[(*i)++] != ':' || digits(t, i, 2, 2) < 0) return false;
  if (*i < t.size() && t[*i] == '.') {
    ++*i;
    while (*i < t.size() && IsDigit(t[*i])) ++*i;
  }
  return true;
}

// Accepts a date alone, a date with "T", time and zone, or a date with one space and a time
// without a zone. Month and day may have one digit, and the day must exist in its month; the hour,
// minute and second are only checked for their digit counts.
bool isTimestamp(std::string_view t) {
  size_t i = 0;
  int year = digits(t, &i, 4, 4);
  if (year < 0 || i >= t.size() || t[i++] != '-') return false;
  int month = digits(t, &i, 1, 2);
  if (month < 1 || month > 12 || i >= t.size() || t[i++] != '-') return false;
  int day = digits(t, &i, 1, 2);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month was checked above, so the index stays within kDays. For 2024-02-29 this gives 28 + 1
  // = 29, for 2023-02-29 it gives 28 and the text is refused.
  int maxDay = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  if (day < 1 || day > maxDay) return false;
  if (i == t.size()) return true;
  if (t[i] == 'T' || t[i] == 't') {
    ++i;
    if (!timeOfDay(t, &i)) return false;
    if (i < t.size() && t[i] == 'Z') return i + 1 == t.size();
    // After "T" a zone is required: "2024-01-02T10:00:00" is no timestamp here, with "Z" or "+2"
    // added it is.
    if (i >= t.size() || (t[i] != '+' && t[i] != '-')) return false;
    ++i;
    if (digits(t, &i, 1, 2) < 0) return false;
    if (i < t.size() && t[i] == ':') {
      ++i;
      if (digits(t, &i, 2, 2) < 0) return false;
    }
    return i == t.size();
  }
  if (t[i] == ' ') {
    ++i;
    return timeOfDay(t, &i) && i == t.size();
  }
  return false;
}

// "^[-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+(?:\.[0-9_]*)?$", by hand: a regular
// expression engine that recurses per character would overflow the stack
// on long texts.
bool isSexagesimal(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (i >= t.size() || !IsDigit(t[i])) return false;
  while (i < t.size() && (IsDigit(t[i]) || t[i] == '_')) ++i;
  int groups = 0;
  while (i < t.size() && t[i] == ':') {
    ++i;
    // With two digits the first may be 5 at most, so "1:60" fails at once. In "1:234" the group
    // takes "23", and the "4" left over fails the test for the end of the text.
    if (i + 1 < t.size() && IsDigit(t[i]) && IsDigit(t[i + 1])) {
      if (t[i] > '5') return false;
      i += 2;
    } else if (i < t.size() && IsDigit(t[i])) {
      ++i;
    } else {
      return false;
    }
    ++groups;
  }
  if (groups == 0) return false;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && (IsDigit(t[i]) || t[i] == '_')) ++i;
  }
  return i == t.size();
}

bool startsNumber(std::string_view t) { return !t.empty() && (IsDigit(t[0]) || t[0] == '+' || t[0] == '-'); }

}  // namespace

std::optional<Integer> ParseInteger(std::string_view text) {
  std::string copy;
  if (text.find('_') != std::string_view::npos) copy = WithoutUnderscores(text);
  // A text of nothing but underscores leaves copy empty, so t stays the original text and the
  // digit loop refuses its "_".
  std::string_view t = copy.empty() ? text : std::string_view(copy);
  Integer out;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) out.negative = t[i++] == '-';
  if (i >= t.size()) return std::nullopt;
  unsigned base = 10;
  bool prefix = false;  // 0x, 0o or 0b, which digits must follow
  // A lone "0" skips this block and is read as decimal. "010" goes to base 8 and gives 8, while
  // "08" is refused below because 8 is no octal digit.
  if (t[i] == '0' && i + 1 < t.size()) {
    char p = t[i + 1];
    if (p == 'x' || p == 'X')
      base = 16, i += 2, prefix = true;
    else if (p == 'o' || p == 'O')
      base = 8, i += 2, prefix = true;
    else if (p == 'b' || p == 'B')
      base = 2, i += 2, prefix = true;
    else
      base = 8, i += 1;  // leading zero: octal
  }
  if (prefix && i >= t.size()) return std::nullopt;
  for (; i < t.size(); ++i) {
    char c = t[i];
    unsigned d;
    if (IsDigit(c))
      d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else
      return std::nullopt;
    if (d >= base) return std::nullopt;
    // Tested before multiplying, since the product would wrap unnoticed. In base 10 a magnitude of
    // 1844674407370955161 may still take the digit 5, but 6 sets overflow. The loop goes on so
    // that a bad character later still gives nothing; once overflow is set, magnitude is
    // meaningless.
    if (out.magnitude > (UINT64_MAX - d) / base) out.overflow = true;
    out.magnitude = out.magnitude * base + d;
  }
  return out;
}

std::optional<double> ParseFloat(std::string_view text) {
  if (auto special = specialFloat(text)) return special;
  std::string t = WithoutUnderscores(text);
  // Past this test t holds at least one digit, so t[0] exists and from_chars meets a number it can
  // read.
  if (!isDecimalFloat(t)) return std::nullopt;
  // from_chars reads no sign "+" and ignores the locale.
  const char* first = t.data() + (t[0] == '+' ? 1 : 0);
  double value = 0;
  auto result = std::from_chars(first, t.data() + t.size(), value);
  // Beyond double's range: strtod gives the infinity or zero it comes to.
  if (result.ec == std::errc::result_out_of_range) return std::strtod(std::string(t).c_str(), nullptr);
  return value;
}

std::optional<bool> ParseBool(std::string_view t) {
  if (IsOneOf(t, {"true", "True", "TRUE"})) return true;
  if (IsOneOf(t, {"false", "False", "FALSE"})) return false;
  return std::nullopt;
}

std::optional<bool> ParseBool11(std::string_view t) {
  if (IsOneOf(t, {"y", "Y", "yes", "Yes", "YES", "on", "On", "ON"})) return true;
  if (IsOneOf(t, {"n", "N", "no", "No", "NO", "off", "Off", "OFF"})) return false;
  return std::nullopt;
}

// Integers are tried before floats because "12" fits both. "09" fails as octal and so becomes a
// Float, and an integer too big for 64 bits is still an Int, because ParseInteger returns a value
// with overflow set.
Type ResolvePlain(std::string_view t) {
  // Most texts start with a letter that begins no special word: text.
  if (!t.empty()) {
    char c = t[0];
    bool special = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == '~' || c == '<' ||
                   c == 'n' || c == 'N' || c == 't' || c == 'T' || c == 'f' || c == 'F';
    if (!special) return Type::Str;
  }
  if (isNullWord(t)) return Type::Null;
  // This asks whether there is a value, not which one, so "false" counts as Bool too.
  if (ParseBool(t)) return Type::Bool;
  if (t == "<<") return Type::Merge;
  if (t.empty()) return Type::Str;
  char c = t[0];
  if (startsNumber(t) || c == '.') {
    if (startsNumber(t) && ParseInteger(t)) return Type::Int;
    if (ParseFloat(t)) return Type::Float;
  }
  if (IsDigit(c) && isTimestamp(t)) return Type::Timestamp;
  return Type::Str;
}

bool IsNullScalar(const Node& node) {
  const Node& n = *node.Target();
  if (!n.IsScalar()) return false;
  std::string_view tag = n.Tag();
  // An explicit tag decides alone, whatever the text or style: a quoted scalar tagged as null is
  // null, and an empty plain one tagged "!" is not.
  if (!tag.empty())
    return tag.substr(0, kTagPrefix.size()) == kTagPrefix && tag.substr(kTagPrefix.size()) == "null";
  return n.style == Style::Plain && isNullWord(n.Text());
}

Type Resolve(const Node& node) {
  const Node& n = *node.Target();
  std::string_view tag = n.Tag();
  if (!tag.empty() && tag != "!") {
    if (tag.substr(0, kTagPrefix.size()) != kTagPrefix) return Type::Other;
    std::string_view s = tag.substr(kTagPrefix.size());
    if (s == "str") return Type::Str;
    if (s == "int") return Type::Int;
    if (s == "float") return Type::Float;
    if (s == "bool") return Type::Bool;
    if (s == "null") return Type::Null;
    if (s == "timestamp") return Type::Timestamp;
    if (s == "binary") return Type::Binary;
    if (s == "merge") return Type::Merge;
    if (s == "seq") return Type::Seq;
    if (s == "map") return Type::Map;
    return Type::Other;
  }
  if (n.IsSequence()) return Type::Seq;
  if (n.IsMapping()) return Type::Map;
  // The tag "!" makes a scalar text even when it is plain, so "! 12" is Str.
  if (!tag.empty() || n.style != Style::Plain) return Type::Str;
  return ResolvePlain(n.Text());
}

std::string ShortTag(const Node& node) {
  const Node& n = *node.Target();
  std::string_view tag = n.Tag();
  if (!tag.empty() && tag != "!") {
    if (tag.substr(0, kTagPrefix.size()) == kTagPrefix)
      return "!!" + std::string(tag.substr(kTagPrefix.size()));
    return std::string(tag);
  }
  // Only nodes without a tag or with "!" get here, and for those Resolve never gives Other, so the
  // default case stands for Str.
  switch (Resolve(n)) {
    case Type::Null:
      return "!!null";
    case Type::Bool:
      return "!!bool";
    case Type::Int:
      return "!!int";
    case Type::Float:
      return "!!float";
    case Type::Timestamp:
      return "!!timestamp";
    case Type::Binary:
      return "!!binary";
    case Type::Merge:
      return "!!merge";
    case Type::Seq:
      return "!!seq";
    case Type::Map:
      return "!!map";
    default:
      return "!!str";
  }
}

bool LooksLikeNonText(std::string_view t) {
  // Ansible reads hosts.yml by YAML 1.1, whose reading of a plain text is
  // asked whole: besides its numbers, dates and booleans it has the merge
  // key "<<" and the value tag "=", both of which make Ansible refuse the
  // file wherever they stand as values. This reader's own YAML 1.2 reading
  // is asked whole as well, since edits are read back by it; the checks
  // below add the 1.1 words some other readers take (y, n).
  if (ResolvePlain11(t) != Type::Str || ResolvePlain(t) != Type::Str) return true;
  // ParseBool11 adds "y" and "n", which both resolvers above take as text.
  if (isNullWord(t) || ParseBool(t) || ParseBool11(t) || specialFloat(t)) return true;
  if (startsNumber(t)) {
    std::string plain = WithoutUnderscores(t);
    if (ParseInteger(plain) || isDecimalFloat(plain)) return true;
  }
  if (!t.empty() && t[0] == '.' && isDecimalFloat(t)) return true;
  if (isTimestamp(t)) return true;
  // Catches base 60 forms that both resolvers leave as text, such as "01:30": its leading zero
  // rules out the 1.1 integer, and without a dot it is no 1.1 float.
  return isSexagesimal(t);
}

}  // namespace yaml

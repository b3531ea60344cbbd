/*
 * Picks the written form of a scalar and builds its text. analyse reads a text once into Facts,
 * the three ...Allowed predicates judge from those facts which forms can hold it, and FormatAuto
 * takes the first form that fits, with double quotes as the last resort because they can escape
 * any character. FormatScalar starts from the style the node was read in and turns to another form
 * only where that style cannot hold the text. The functions share no state, so each result depends
 * on the arguments alone.
 */
#include "yaml/style.h"

#include "utils/quote.h"
#include "yaml/decoder.h"
#include "yaml/resolve.h"

namespace yaml {
namespace {

constexpr int kNel = 0x85, kLineSep = 0x2028, kParaSep = 0x2029;

// Code points above U+FFFD count as not printable, so U+1F600 rules out the plain, single-quoted
// and literal forms and is written as \U0001F600. Tab and CR are outside the ranges too; the line
// feed is inside, and Facts tracks it apart.
bool isPrintable(int r) {
  return r == '\n' || (r >= 0x20 && r <= 0x7E) || (r >= 0xA0 && r <= 0xD7FF) ||
         (r >= 0xE000 && r <= 0xFFFD && r != 0xFEFF);
}

// What a text holds, learnt in one pass over its characters.
struct Facts {
  // Once this is false the other facts cover only the text before the bad byte, so every predicate
  // has to test it as well.
  bool validUtf8 = true;
  bool lineFeed = false;
  bool tab = false;
  bool nonPrintable = false;  // the tab included
  bool otherBreak = false;    // CR, U+0085, U+2028, U+2029
  bool unicodeBreak = false;  // U+2028, U+2029: printable, yet breaks lines for YAML 1.1
  bool spaceNextToBreak = false;
  bool spaceBeforeBreak = false;
};

Facts analyse(std::string_view v) {
  Facts f;
  // A value no character has, so the first character is never taken as following a space or a line
  // feed.
  int prev = -2;
  for (size_t i = 0; i < v.size();) {
    size_t len = 1;
    int r = utils::DecodeRune(v.substr(i), &len);
    if (r < 0) {
      f.validUtf8 = false;
      return f;
    }
    if (r == '\n') f.lineFeed = true;
    if (r == '\t') f.tab = true;
    if (!isPrintable(r)) f.nonPrintable = true;
    if (r == '\r' || r == kNel || r == kLineSep || r == kParaSep) f.otherBreak = true;
    if (r == kLineSep || r == kParaSep) f.unicodeBreak = true;
    // A space before a line feed sets both facts, one after it ("a\n b") only spaceNextToBreak: a
    // literal block can hold an inner line that starts with a space.
    if (r == '\n' && prev == ' ') f.spaceBeforeBreak = f.spaceNextToBreak = true;
    if (r == ' ' && prev == '\n') f.spaceNextToBreak = true;
    prev = r;
    i += len;
  }
  return f;
}

bool startsWith(std::string_view v, std::string_view p) { return v.substr(0, p.size()) == p; }

// Judges syntax only: "true" passes, and callers that need it to read as text must ask
// LooksLikeNonText first. Commas and brackets after the first character pass too, so the answer
// holds for block context, not inside a flow collection.
bool plainAllowed(std::string_view v, const Facts& f) {
  if (v.empty()) return false;
  if (!f.validUtf8 || f.lineFeed || f.tab || f.otherBreak || f.nonPrintable) return false;
  if (v.front() == ' ' || v.back() == ' ') return false;
  if (std::string_view("!\"#%&'*,>@[]`{}|").find(v.front()) != std::string_view::npos) return false;
  // These three are indicators only when alone or before a blank: "-x" may be plain, "-" and "- x"
  // may not.
  if (v.front() == '?' || v.front() == ':' || v.front() == '-') {
    if (v.size() == 1 || v[1] == ' ' || v[1] == '\t') return false;
  }
  // Could be read as a document marker at the start of a line. The test is wider than that,
  // refusing "---a" too, which costs only a pair of quotes.
  if (startsWith(v, "---") || startsWith(v, "...")) return false;
  if (v.back() == ':') return false;
  // ": " would start a value and " #" a comment; "a:b" and "a#b" stay plain.
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    if (v[i] == ':' && (v[i + 1] == ' ' || v[i + 1] == '\t')) return false;
    if ((v[i] == ' ' || v[i] == '\t') && v[i + 1] == '#') return false;
  }
  return true;
}

// Single quotes have no escapes, so each character must be able to stand for itself.
bool singleAllowed(const Facts& f) {
  // One line only: a single-quoted text over several lines would fold.
  return f.validUtf8 && !f.lineFeed && !f.tab && !f.nonPrintable && !f.spaceNextToBreak && !f.unicodeBreak;
}

// A text of line feeds alone has no line of content, and a literal block
// would read back without its last line feed: such texts are double-quoted.
bool literalAllowed(std::string_view v, const Facts& f) {
  // The search for a character other than a line feed also fails for an empty text, which keeps
  // v.back() from being reached there.
  return f.validUtf8 && v.find_first_not_of('\n') != std::string_view::npos && v.back() != ' ' &&
         !f.spaceBeforeBreak && !f.nonPrintable && !f.unicodeBreak;
}

}  // namespace

std::string SingleQuoted(std::string_view v) {
  std::string out = "'";
  for (char c : v) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

namespace {

// Needs a text that is not empty. The lines go at column, which must be two deeper than the owning
// key or indicator, since the indentation digit below is fixed at 2.
std::string literalBlock(std::string_view v, int column) {
  std::string out = "|";
  // A reader takes the indentation from the first line with content, so leading spaces of the text
  // would be counted into it; the digit states the indentation instead.
  if (v.front() == ' ' || v.front() == '\n') out += '2';
  // The header tells the reader which final line feeds belong to the text: "a" gives "|-" (none),
  // "a\n" gives "|" (one), "a\n\n" gives "|+" (all).
  if (v.back() != '\n') {
    out += '-';
  } else if (v.size() >= 2 && v[v.size() - 2] == '\n') {
    out += '+';
  }
  out += '\n';
  const std::string indent(static_cast<size_t>(column), ' ');
  bool lineStart = true;
  for (char c : v) {
    if (c == '\n') {
      out += '\n';
      lineStart = true;
      continue;
    }
    // Only lines with content are indented, so blank lines carry no trailing spaces.
    if (lineStart) out += indent;
    lineStart = false;
    out += c;
  }
  // Ends the block's last line, as ScalarText promises; the "-" in the header keeps this line feed
  // out of the value.
  if (v.back() != '\n') out += '\n';
  return out;
}

void hex(std::string* out, char kind, unsigned value, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  *out += '\\';
  *out += kind;
  // Highest digit first: 0x7F with two digits shifts by 4 for 7, then by 0 for F.
  for (int i = digits - 1; i >= 0; --i) *out += kHex[(value >> (4 * i)) & 15];
}

ScalarText binary(std::string_view bytes, int column) {
  std::string encoded = EncodeBase64(bytes);
  if (encoded.size() < 70) return {"!!binary " + encoded, false};
  std::string lines;
  // An encoding of 152 characters becomes lines of 70, 70 and 12. Each ends with one line feed, so
  // literalBlock writes a bare "|".
  for (size_t i = 0; i < encoded.size(); i += 70) {
    lines.append(encoded, i, 70);
    lines += '\n';
  }
  return {"!!binary " + literalBlock(lines, column), true};
}

}  // namespace

bool PlainAllowed(std::string_view value) { return plainAllowed(value, analyse(value)); }

// Must agree with the path to plain in FormatAuto: the writer copies a text out directly when this
// says yes.
bool AutoIsPlain(std::string_view value) {
  Facts f = analyse(value);
  return f.validUtf8 && !f.lineFeed && !LooksLikeNonText(value) && plainAllowed(value, f);
}

bool SingleQuotesAllowed(std::string_view value) { return singleAllowed(analyse(value)); }

std::string DoubleQuoted(std::string_view v) {
  std::string out = "\"";
  for (size_t i = 0; i < v.size();) {
    size_t len = 1;
    int r = utils::DecodeRune(v.substr(i), &len);
    if (r < 0) r = static_cast<unsigned char>(v[i]);  // never for UTF-8 input
    switch (r) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case 0:
        out += "\\0";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\v':
        out += "\\v";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case 0x1B:
        out += "\\e";
        break;
      case kNel:
        out += "\\N";
        break;
      case kLineSep:
        out += "\\L";
        break;
      case kParaSep:
        out += "\\P";
        break;
      default:
        if (isPrintable(r)) {
          // Copies the source bytes, so printable letters of any script stay readable.
          out.append(v, i, len);
        } else if (r <= 0xFF) {
          hex(&out, 'x', static_cast<unsigned>(r), 2);
        } else if (r <= 0xFFFF) {
          hex(&out, 'u', static_cast<unsigned>(r), 4);
        } else {
          hex(&out, 'U', static_cast<unsigned>(r), 8);
        }
    }
    i += len;
  }
  out += '"';
  return out;
}

// The order matters: broken UTF-8 goes first because its facts are partial, and LooksLikeNonText
// comes before plainAllowed, which would let "true" through. "a: b" ends up in single quotes, a
// text with a tab in double quotes.
ScalarText FormatAuto(std::string_view v, int column) {
  Facts f = analyse(v);
  if (!f.validUtf8) return binary(v, column);
  if (f.lineFeed) {
    if (literalAllowed(v, f)) return {literalBlock(v, column), true};
    return {DoubleQuoted(v), false};
  }
  if (LooksLikeNonText(v)) return {DoubleQuoted(v), false};
  if (plainAllowed(v, f)) return {std::string(v), false};
  if (singleAllowed(f)) return {SingleQuoted(v), false};
  return {DoubleQuoted(v), false};
}

ScalarText FormatKey(const Node& node, int column) {
  // A "<<" read as plain keeps its style and so remains a merge key.
  if (node.style == Style::Auto && node.Text() == "<<") return {DoubleQuoted(node.Text()), false};
  return FormatScalar(node, column);
}

ScalarText FormatScalar(const Node& node, int column) {
  std::string_view v = node.Text();
  switch (node.style) {
    case Style::Auto:
      return FormatAuto(v, column);
    case Style::Plain: {
      // A plain null (empty) stays empty; other plain texts stay plain so
      // that they keep meaning what they meant (yes stays a YAML 1.1 boolean).
      if (v.empty()) return {"", false};
      Facts f = analyse(v);
      if (plainAllowed(v, f)) return {std::string(v), false};
      break;
    }
    case Style::SingleQuoted:
      if (singleAllowed(analyse(v))) return {SingleQuoted(v), false};
      return {DoubleQuoted(v), false};
    case Style::DoubleQuoted:
      return {DoubleQuoted(v), false};
    case Style::Literal:
    // A folded scalar comes back as a literal block, which holds the same text without having to
    // fold it again.
    case Style::Folded: {
      Facts f = analyse(v);
      if (literalAllowed(v, f)) return {literalBlock(v, column), true};
      return {DoubleQuoted(v), false};
    }
  }
  // A plain text the writer cannot write plain: a quoted form of the same
  // text, which reads as text just as the plain one did.
  ScalarText out = FormatAuto(v, column);
  return out;
}

}  // namespace yaml

// A reader of Python's literal expressions, the subset a safe evaluation
// of one line accepts: numbers (with a sign, and a real plus an imaginary
// part), texts and bytes with their prefixes, escapes and adjacent
// concatenation, True, False, None, tuples, lists, dictionaries and sets,
// parentheses, trailing commas and a trailing comment. Anything else (a
// name, a call, an operator) is no literal, and Ansible keeps the text.
#include "types/python_literal.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "yaml/resolve11.h"

namespace types {
namespace {

struct Value {
  enum Type : uint8_t { None, Bool, Int, Float, Complex, Str, Bytes, List, Tuple, Dict, Set, Ellipsis };
  Type type = None;
  std::string text;  // Int: YAML 1.1 spelling; Float: digits for strtod; Str/Bytes: the value
  bool negative = false;
  std::vector<Value> items;  // Dict: key, value, key, value...
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isIdent(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  // The whole text as one expression; false where it is none.
  bool Whole(Value& out) {
    if (s_.find('\0') != std::string_view::npos) return false;
    if (!tuple(out, true)) return false;
    space();
    return at_ == s_.size();
  }

  // Why a literal read whole is still refused: what it holds that the
  // tool would not read as Ansible does. Empty for most.
  const std::string& Refusal() const { return refusal_; }

 private:
  // Blanks, and a comment, which runs to the end of the one line.
  void space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\f')) ++at_;
    if (at_ < s_.size() && s_[at_] == '#') at_ = s_.size();
  }
  bool eat(char c) {
    space();
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool peek(char c) {
    space();
    return at_ < s_.size() && s_[at_] == c;
  }

  // Expressions separated by commas: a tuple when there is a comma (bare
  // at the top, or in parentheses), else the one expression.
  bool tuple(Value& out, bool top) {
    Value first;
    if (!sum(first)) return false;
    if (!peek(',')) {
      out = std::move(first);
      return true;
    }
    out = Value{};
    out.type = Value::Tuple;
    out.items.push_back(std::move(first));
    while (eat(',')) {
      space();
      if (at_ == s_.size() || (!top && peek(')'))) break;
      Value v;
      if (!sum(v)) return false;
      out.items.push_back(std::move(v));
    }
    return true;
  }

  // A real number plus or minus an imaginary one is the one operation a
  // literal may hold; any other is no literal.
  bool sum(Value& out) {
    const size_t start = at_;
    if (!unary(out)) return false;
    space();
    if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) {
      const bool plainNumber = (out.type == Value::Int || out.type == Value::Float) && signedNumber(start);
      ++at_;
      Value right;
      if (!primary(right)) return false;
      if (!plainNumber || right.type != Value::Complex || !rightIsConstant_) return false;
      out = Value{};
      out.type = Value::Complex;
    }
    return true;
  }

  // Whether the text from start is a number constant, with at most one sign.
  bool signedNumber(size_t start) const {
    size_t i = start;
    while (i < s_.size() && (s_[i] == ' ' || s_[i] == '\t')) ++i;
    if (i < s_.size() && (s_[i] == '+' || s_[i] == '-')) ++i;
    while (i < s_.size() && (s_[i] == ' ' || s_[i] == '\t')) ++i;
    return i < s_.size() && (isDigit(s_[i]) || s_[i] == '.');
  }

  // A sign applies to a number constant only (True counts as the number 1).
  bool unary(Value& out) {
    space();
    if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) {
      const bool minus = s_[at_] == '-';
      ++at_;
      space();
      if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) return false;
      if (!primary(out) || !rightIsConstant_) return false;
      if (out.type != Value::Int && out.type != Value::Float && out.type != Value::Complex) return false;
      if (minus) out.negative = !out.negative;
      return true;
    }
    return primary(out);
  }

  // Python's tokenizer refuses brackets nested deeper than this, and the
  // bound keeps this reader's recursion small.
  static constexpr int kMaxDepth = 200;

  bool primary(Value& out) {
    space();
    rightIsConstant_ = false;
    if (at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '(' || c == '[' || c == '{') {
      if (depth_ == kMaxDepth) return false;
      ++depth_;
      const bool ok = bracketed(out, c);
      --depth_;
      return ok;
    }
    return atom(out, c);
  }

  bool bracketed(Value& out, char c) {
    if (c == '(') {
      ++at_;
      if (eat(')')) {
        out = Value{};
        out.type = Value::Tuple;
        return true;
      }
      if (!tuple(out, false) || !eat(')')) return false;
      rightIsConstant_ = out.type != Value::Tuple && constantLast_;
      return true;
    }
    if (c == '[') {
      ++at_;
      out = Value{};
      out.type = Value::List;
      return items(out, ']');
    }
    return braces(out);
  }

  bool atom(Value& out, char c) {
    if (isDigit(c) || (c == '.' && at_ + 1 < s_.size() && isDigit(s_[at_ + 1]))) {
      rightIsConstant_ = constantLast_ = true;
      return number(out);
    }
    if (c == '.' && s_.substr(at_, 3) == "...") {
      at_ += 3;
      out = Value{};
      out.type = Value::Ellipsis;
      return true;
    }
    if (c == '"' || c == '\'' || isIdent(c)) return wordOrString(out);
    return false;
  }

  bool items(Value& out, char close) {
    while (!eat(close)) {
      Value v;
      if (!sum(v)) return false;
      out.items.push_back(std::move(v));
      if (!eat(',')) return eat(close);
    }
    return true;
  }

  bool braces(Value& out) {
    ++at_;
    out = Value{};
    out.type = Value::Dict;
    if (eat('}')) return true;
    Value first;
    if (!sum(first)) return false;
    if (!eat(':')) {
      out.type = Value::Set;
      out.items.push_back(std::move(first));
      if (!eat(',')) return eat('}');
      return items(out, '}');
    }
    Value v;
    if (!sum(v)) return false;
    out.items.push_back(std::move(first));
    out.items.push_back(std::move(v));
    while (eat(',')) {
      if (eat('}')) return true;
      Value k, w;
      if (!sum(k) || !eat(':') || !sum(w)) return false;
      out.items.push_back(std::move(k));
      out.items.push_back(std::move(w));
    }
    return eat('}');
  }

  // Digits with single underscores between them, at least one.
  bool digits(std::string& out, int base) {
    auto ok = [&](char ch) { return base == 16 ? hexValue(ch) >= 0 : isDigit(ch) && ch - '0' < base; };
    if (at_ >= s_.size() || !ok(s_[at_])) return false;
    out += s_[at_++];
    while (at_ < s_.size()) {
      if (s_[at_] == '_' && at_ + 1 < s_.size() && ok(s_[at_ + 1])) {
        ++at_;
      } else if (!ok(s_[at_])) {
        break;
      }
      out += s_[at_++];
    }
    return true;
  }

  bool number(Value& out) {
    out = Value{};
    if (s_[at_] == '0' && at_ + 1 < s_.size() &&
        std::string_view("xXoObB").find(s_[at_ + 1]) != std::string_view::npos) {
      const char kind = static_cast<char>(s_[at_ + 1] | 0x20);
      at_ += 2;
      if (at_ < s_.size() && s_[at_] == '_') ++at_;
      std::string d;
      if (!digits(d, kind == 'x' ? 16 : kind == 'o' ? 8 : 2)) return false;
      if (at_ < s_.size() && isIdent(s_[at_])) return false;
      out.type = Value::Int;
      out.text = (kind == 'x' ? "0x" : kind == 'o' ? "0" : "0b") + d;
      return true;
    }
    std::string whole, fraction, exponent;
    bool isFloat = false;
    if (s_[at_] != '.') digits(whole, 10);
    if (at_ < s_.size() && s_[at_] == '.') {
      ++at_;
      isFloat = true;
      if (at_ < s_.size() && isDigit(s_[at_])) digits(fraction, 10);
    }
    if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
      size_t save = at_++;
      std::string sign;
      if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) sign = s_[at_++];
      if (digits(exponent, 10)) {
        exponent = sign + exponent;
        isFloat = true;
      } else {
        at_ = save;
        return false;
      }
    }
    if (at_ < s_.size() && (s_[at_] == 'j' || s_[at_] == 'J')) {
      ++at_;
      if (at_ < s_.size() && isIdent(s_[at_])) return false;
      out.type = Value::Complex;
      return true;
    }
    if (at_ < s_.size() && isIdent(s_[at_])) return false;
    if (isFloat) {
      out.type = Value::Float;
      out.text = (whole.empty() ? "0" : whole) + "." + fraction + (exponent.empty() ? "" : "e" + exponent);
      return true;
    }
    // A decimal integer does not start with 0 unless it is all zeros.
    if (whole.size() > 1 && whole[0] == '0' && whole.find_first_not_of('0') != std::string::npos)
      return false;
    out.type = Value::Int;
    out.text = whole.find_first_not_of('0') == std::string::npos ? "0" : whole;
    return true;
  }

  bool wordOrString(Value& out) {
    size_t end = at_;
    while (end < s_.size() && isIdent(s_[end])) ++end;
    const std::string_view word = s_.substr(at_, end - at_);
    if (end < s_.size() && (s_[end] == '"' || s_[end] == '\'') && word.size() <= 2) {
      std::string prefix;
      for (char ch : word) prefix += static_cast<char>(ch | 0x20);
      if (prefix.empty() || prefix == "r" || prefix == "u" || prefix == "b" || prefix == "br" ||
          prefix == "rb") {
        at_ = end;
        return strings(out, prefix);
      }
      return false;  // an f-string (or no prefix at all) is no literal
    }
    at_ = end;
    out = Value{};
    rightIsConstant_ = constantLast_ = true;
    if (word == "None") return true;
    if (word == "True" || word == "False") {
      out.type = Value::Bool;
      out.text = word == "True" ? "true" : "false";
      return true;
    }
    return false;
  }

  // One string and those written right after it, joined.
  bool strings(Value& out, std::string prefix) {
    out = Value{};
    bool first = true;
    for (;;) {
      const bool bytes = prefix.find('b') != std::string::npos;
      if (first) {
        out.type = bytes ? Value::Bytes : Value::Str;
      } else if ((out.type == Value::Bytes) != bytes) {
        return false;
      }
      if (!oneString(out.text, prefix.find('r') != std::string::npos, bytes)) return false;
      first = false;
      space();
      size_t end = at_;
      while (end < s_.size() && isIdent(s_[end])) ++end;
      if (end >= s_.size() || (s_[end] != '"' && s_[end] != '\'') || end - at_ > 2) break;
      prefix.clear();
      for (char ch : s_.substr(at_, end - at_)) prefix += static_cast<char>(ch | 0x20);
      if (!prefix.empty() && prefix != "r" && prefix != "u" && prefix != "b" && prefix != "br" &&
          prefix != "rb")
        return false;
      at_ = end;
    }
    rightIsConstant_ = constantLast_ = true;
    return true;
  }

  bool oneString(std::string& out, bool raw, bool bytes) {
    const char q = s_[at_];
    const bool triple = s_.substr(at_, 3) == std::string(3, q);
    at_ += triple ? 3 : 1;
    for (;;) {
      if (at_ >= s_.size()) return false;
      const char c = s_[at_];
      if (c == q && (!triple || s_.substr(at_, 3) == std::string(3, q))) {
        at_ += triple ? 3 : 1;
        return true;
      }
      if (bytes && static_cast<unsigned char>(c) >= 0x80) return false;
      if (c != '\\') {
        out += c;
        ++at_;
        continue;
      }
      if (at_ + 1 >= s_.size()) return false;
      const char e = s_[at_ + 1];
      if (raw) {
        out += c;
        out += e;
        at_ += 2;
        continue;
      }
      at_ += 2;
      if (!escape(out, e, bytes)) return false;
    }
  }

  bool escape(std::string& out, char e, bool bytes) {
    switch (e) {
      case '\\':
        out += '\\';
        return true;
      case '\'':
        out += '\'';
        return true;
      case '"':
        out += '"';
        return true;
      case 'a':
        out += '\a';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'v':
        out += '\v';
        return true;
      default:
        break;
    }
    if (e >= '0' && e <= '7') {
      uint32_t v = static_cast<uint32_t>(e - '0');
      for (int i = 0; i < 2 && at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '7'; ++i)
        v = v * 8 + static_cast<uint32_t>(s_[at_++] - '0');
      if (bytes) {
        out += static_cast<char>(v & 0xFF);
      } else {
        appendUtf8(out, v);
      }
      return true;
    }
    const int width = e == 'x' ? 2 : (e == 'u' && !bytes) ? 4 : (e == 'U' && !bytes) ? 8 : 0;
    if (width == 0) {
      // A character by its Unicode name: the names are not known here, and
      // a value read wrong is worse than one refused.
      if (e == 'N' && !bytes) {
        const size_t close = s_.find('}', at_);
        if (at_ >= s_.size() || s_[at_] != '{' || close == std::string_view::npos) return false;
        at_ = close + 1;
        refusal_ = "символ по имени \\N{...}";
        return true;
      }
      // An unknown escape keeps its backslash.
      out += '\\';
      out += e;
      return true;
    }
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) {
      if (at_ >= s_.size() || hexValue(s_[at_]) < 0) return false;
      v = v * 16 + static_cast<uint32_t>(hexValue(s_[at_++]));
    }
    if (v > 0x10FFFF) return false;
    // A lone surrogate is no character of UTF-8: Ansible prints it as "?".
    if (!bytes && v >= 0xD800 && v <= 0xDFFF) refusal_ = "половинка суррогатной пары";
    if (bytes) {
      out += static_cast<char>(v);
    } else {
      appendUtf8(out, v);
    }
    return true;
  }

  std::string_view s_;
  size_t at_ = 0;
  std::string refusal_;
  bool rightIsConstant_ = false;  // the primary just read is one constant
  bool constantLast_ = false;
  int depth_ = 0;
};

// The JSON printer reads floats by YAML 1.1's rules, which want a dot.
std::string floatText(const Value& v) {
  std::string digits = v.text;
  double d = std::strtod(digits.c_str(), nullptr);
  if (v.negative) d = -d;
  if (std::isinf(d)) return d < 0 ? "-.inf" : ".inf";
  std::string repr = yaml::FloatRepr(d);
  if (repr.find('.') == std::string::npos) {
    const size_t e = repr.find('e');
    repr.insert(e == std::string::npos ? repr.size() : e, ".0");
  }
  return repr;
}

utils::Result<yaml::Node*> toNode(const Value& v, yaml::Document& doc) {
  switch (v.type) {
    case Value::None:
      return doc.NewScalar("null", yaml::Style::Plain);
    case Value::Bool:
      return doc.NewScalar(v.text, yaml::Style::Plain);
    case Value::Int: {
      const bool zero = v.text.find_first_not_of("0xob") == std::string::npos;
      return doc.NewScalar((v.negative && !zero ? "-" : "") + v.text, yaml::Style::Plain);
    }
    case Value::Float:
      return doc.NewScalar(floatText(v), yaml::Style::Plain);
    case Value::Str:
    case Value::Bytes:
      return doc.NewScalar(v.text, yaml::Style::DoubleQuoted);
    case Value::List:
    case Value::Tuple:
    case Value::Dict: {
      yaml::Node* n = doc.NewNode(v.type == Value::Dict ? yaml::Kind::Mapping : yaml::Kind::Sequence);
      std::vector<yaml::Node*> children;
      for (size_t i = 0; i < v.items.size(); ++i) {
        const Value& item = v.items[i];
        if (v.type == Value::Dict && i % 2 == 0 &&
            (item.type == Value::List || item.type == Value::Tuple || item.type == Value::Dict))
          return utils::Error("ключ словаря не может быть списком или словарём");
        auto child = toNode(item, doc);
        if (!child) return child;
        children.push_back(*child);
      }
      doc.SetChildren(n, children);
      return n;
    }
    case Value::Set:
      return utils::Error("множество");
    case Value::Complex:
      return utils::Error("комплексное число");
    case Value::Ellipsis:
      return utils::Error("многоточие");
  }
  return utils::Error("значение");
}

}  // namespace

utils::Result<yaml::Node*> IniValue(std::string_view text, yaml::Document& doc) {
  std::string_view s = text;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  Value v;
  Parser parser(s);
  if (!parser.Whole(v)) return doc.NewScalar(text, yaml::Style::DoubleQuoted);
  if (!parser.Refusal().empty())
    return utils::Error("значение " + std::string(text) + " не прочесть так, как его прочтёт Ansible (" +
                        parser.Refusal() + ")");
  auto node = toNode(v, doc);
  if (!node)
    return utils::Error("значение " + std::string(text) + " Ansible прочтёт, но не сможет вывести (" +
                        node.error().message() + ")");
  return node;
}

}  // namespace types

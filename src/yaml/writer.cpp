#include "yaml/writer.h"

#include <unordered_map>
#include <unordered_set>

#include "yaml/style.h"

namespace yaml {
namespace {

// Keys longer than this (with their anchor and tag) are written as explicit
// keys: a simple key must fit what readers scan ahead for.
constexpr size_t kMaxSimpleKey = 128;

// A tag as the reader gave it, %-escapes already decoded, back in a form
// that reads as the same tag: bytes outside the characters a tag may hold
// are escaped again, "!" too where it would end a handle, and the flow
// indicators outside "!<...>", where they would end the tag.
void appendTagText(std::string& out, std::string_view text, bool verbatim) {
  static constexpr std::string_view kAlways = "-_;/?:@&=+$.~*'()";
  static constexpr std::string_view kVerbatimToo = ",[]!#";
  static const char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (alnum || kAlways.find(c) != std::string_view::npos ||
        (verbatim && kVerbatimToo.find(c) != std::string_view::npos)) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
}

class Emitter {
 public:
  explicit Emitter(std::string prefix) : out_(std::move(prefix)) {}

  utils::Result<std::string> Run(const Node* root) {
    if (root == nullptr) return std::move(out_);
    node(root, 0, Place::Root);
    if (tooDeep_)
      return utils::Error("yaml: document nested deeper than " + std::to_string(kMaxEmitDepth) +
                          " levels cannot be written");
    return std::move(out_);
  }

 private:
  // Where a node is written: at the root, after "key:", or compact after
  // "- ", "? " or ": " whose indicator stands at the given column.
  enum class Place { Root, Value, Compact };

  void indent(int column) { out_.append(static_cast<size_t>(column), ' '); }

  // The node to write in place of n: n itself, or the target of an alias
  // that has not been written yet. Sets *alias to the name to refer to when
  // the node was written already.
  const Node* resolve(const Node* n, std::string* alias) {
    const Node* target = n->Target();
    if (names_.empty()) return target;
    auto it = names_.find(target);
    if (it == names_.end()) return target;
    *alias = it->second;
    return nullptr;
  }

  // "&name !tag " for the node, registering its anchor name.
  std::string props(const Node* n) {
    std::string p;
    if (!n->Anchor().empty()) {
      std::string name(n->Anchor());
      if (used_.count(name)) {
        std::string base = name + "_";
        for (int k = 2;; ++k) {
          name = base + std::to_string(k);
          if (!used_.count(name)) break;
        }
      }
      used_.insert(name);
      names_[n] = name;
      p += '&';
      p += name;
      p += ' ';
    }
    std::string_view tag = n->Tag();
    if (!tag.empty()) {
      if (tag == "!") {
        p += '!';
      } else if (tag.substr(0, kTagPrefix.size()) == kTagPrefix) {
        p += "!!";
        appendTagText(p, tag.substr(kTagPrefix.size()), false);
      } else if (tag.front() == '!') {
        p += '!';
        appendTagText(p, tag.substr(1), false);
      } else {
        p += "!<";
        appendTagText(p, tag, true);
        p += '>';
      }
      p += ' ';
    }
    return p;
  }

  // Whether FormatScalar gives the scalar's own text, plain.
  static bool writtenAsIs(const Node& n) {
    if (n.Text().empty()) return false;
    if (n.style == Style::Plain) return PlainAllowed(n.Text());
    return n.style == Style::Auto && AutoIsPlain(n.Text());
  }

  static bool isEmptyCollection(const Node* n) { return !n->IsScalar() && n->Children().empty(); }

  // Writes n; the line is already written up to the indicator (":" after a
  // key, "- ", "? " or ": " for Compact) and n's own line content follows.
  void node(const Node* original, int column, Place place) {
    // Bounds the recursion: the text is dropped anyway once too deep.
    if (tooDeep_ || depth_ >= kMaxEmitDepth) {
      tooDeep_ = true;
      return;
    }
    ++depth_;
    nodeAt(original, column, place);
    --depth_;
  }

  void nodeAt(const Node* original, int column, Place place) {
    std::string alias;
    const Node* n = resolve(original, &alias);
    const char* sep = place == Place::Value ? " " : "";
    if (n == nullptr) {
      out_ += sep;
      out_ += '*';
      out_ += alias;
      out_ += '\n';
      return;
    }
    std::string p = props(n);
    // Content of a block scalar or a nested collection stands two columns
    // in from the owning key or indicator (at the root: the root's column).
    const int inner = place == Place::Root ? 0 : column + 2;
    if (n->IsScalar()) {
      if (writtenAsIs(*n)) {
        // The common case, without building the text apart.
        out_ += sep;
        out_ += p;
        out_ += n->Text();
        out_ += '\n';
        return;
      }
      ScalarText s = FormatScalar(*n, place == Place::Root ? 2 : column + 2);
      if (p.empty() && s.text.empty()) {
        // A plain null: nothing after the indicator, and no trailing space.
        if (place == Place::Compact) out_.pop_back();
        out_ += '\n';
        return;
      }
      out_ += sep;
      out_ += p;
      out_ += s.text;
      if (!s.block) out_ += '\n';
      return;
    }
    if (isEmptyCollection(n)) {
      out_ += sep;
      out_ += p;
      out_ += n->IsSequence() ? "[]\n" : "{}\n";
      return;
    }
    if (!p.empty()) {
      // Properties go on the indicator's line; the collection starts below.
      p.pop_back();
      out_ += sep;
      out_ += p;
      out_ += '\n';
      if (n->IsSequence())
        items(n, inner, false);
      else
        pairs(n, inner, false);
      return;
    }
    if (place == Place::Compact) {
      if (n->IsSequence())
        items(n, inner, true);
      else
        pairs(n, inner, true);
      return;
    }
    if (place == Place::Value) out_ += '\n';
    if (n->IsSequence())
      items(n, inner, false);
    else
      pairs(n, inner, false);
  }

  // Items at dash column; the first on the current line when compact.
  void items(const Node* seq, int column, bool compact) {
    for (size_t i = 0; i < seq->Children().size(); ++i) {
      if (i > 0 || !compact) indent(column);
      out_ += "- ";
      node(seq->Children()[i], column, Place::Compact);
    }
  }

  void pairs(const Node* map, int column, bool compact) {
    for (size_t i = 0; i < map->Pairs(); ++i) {
      if (i > 0 || !compact) indent(column);
      key(map->Key(i), map->Value(i), column);
    }
  }

  void key(const Node* k, const Node* value, int column) {
    std::string alias;
    const Node* n = resolve(k, &alias);
    if (n == nullptr) {
      // An alias key needs a space before the colon, which could be part
      // of its name.
      out_ += '*';
      out_ += alias;
      out_ += " :";
      node(value, column, Place::Value);
      return;
    }
    if (n->IsScalar()) {
      std::string p = props(n);
      ScalarText s = FormatKey(*n, column + 2);
      // A plain null key stays empty, in the explicit form: written as "~"
      // it would clash with a "~" key beside it, which reads as the same
      // key text twice.
      const bool emptyKey = s.text.empty() && p.empty();
      if (!emptyKey && !s.block && p.size() + n->Text().size() <= kMaxSimpleKey) {
        out_ += p;
        out_ += s.text;
        out_ += ':';
        node(value, column, Place::Value);
        return;
      }
      out_ += emptyKey ? "?" : "? ";
      out_ += p;
      out_ += s.text;
      if (!s.block) out_ += '\n';
    } else {
      out_ += "? ";
      node(n, column, Place::Compact);
    }
    indent(column);
    out_ += ": ";
    node(value, column, Place::Compact);
  }

  std::string out_;
  int depth_ = 0;
  bool tooDeep_ = false;
  std::unordered_map<const Node*, std::string> names_;
  std::unordered_set<std::string> used_;
};

}  // namespace

utils::Result<std::string> Emit(const Node* root, std::string prefix) {
  return Emitter(std::move(prefix)).Run(root);
}

}  // namespace yaml

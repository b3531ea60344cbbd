#include "yaml/reader.h"

#include <yaml.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "utils/filesystem.h"
#include "utils/quote.h"

namespace yaml {
namespace {

// Owns a libyaml parser and the event it last produced.
class Parser {
 public:
  explicit Parser(std::string_view text) {
    yaml_parser_initialize(&parser_);
    // An empty text may have no bytes at all; libyaml wants an address.
    const char* bytes = text.empty() ? "" : text.data();
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(bytes), text.size());
  }
  ~Parser() {
    if (hasEvent_) yaml_event_delete(&event_);
    yaml_parser_delete(&parser_);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // The next event, or null after a syntax problem (then Problem() tells).
  const yaml_event_t* Next() {
    if (hasEvent_) yaml_event_delete(&event_);
    hasEvent_ = yaml_parser_parse(&parser_, &event_) != 0;
    return hasEvent_ ? &event_ : nullptr;
  }

  // libyaml's problem in the form the user sees. The problem mark is where
  // the offending token was found, which is the line the user has to fix.
  utils::Error Problem() const {
    const char* problem = parser_.problem ? parser_.problem : "unknown problem";
    switch (parser_.error) {
      case YAML_MEMORY_ERROR:
        return utils::Error("yaml: out of memory");
      case YAML_SCANNER_ERROR:
      case YAML_PARSER_ERROR:
        return utils::Error("yaml: line " + std::to_string(parser_.problem_mark.line + 1) + ": " + problem);
      default:
        // The reader's problems (bad encoding, control characters) have an
        // offset but no line.
        return utils::Error(std::string("yaml: ") + problem);
    }
  }

 private:
  yaml_parser_t parser_;
  yaml_event_t event_;
  bool hasEvent_ = false;
};

std::string_view text(const yaml_char_t* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

Style styleOf(yaml_scalar_style_t style) {
  switch (style) {
    case YAML_SINGLE_QUOTED_SCALAR_STYLE:
      return Style::SingleQuoted;
    case YAML_DOUBLE_QUOTED_SCALAR_STYLE:
      return Style::DoubleQuoted;
    case YAML_LITERAL_SCALAR_STYLE:
      return Style::Literal;
    case YAML_FOLDED_SCALAR_STYLE:
      return Style::Folded;
    default:
      return Style::Plain;
  }
}

// Whether every byte is below 0x80, eight bytes at a time: most files are
// ASCII, and the whole document before the rest is looked at.
bool isAscii(std::string_view text) {
  size_t i = 0;
  uint64_t high = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    high |= word;
  }
  for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
  return (high & 0x8080808080808080ULL) == 0;
}

// The text from the character at index on (libyaml counts characters, not
// bytes), or empty when only blanks follow. Input with a byte-order mark
// (UTF-16, say) keeps nothing: its indexes do not map onto its bytes.
std::string textAfter(std::string_view input, size_t index) {
  if (input.size() >= 2 &&
      ((input[0] == '\xff' && input[1] == '\xfe') || (input[0] == '\xfe' && input[1] == '\xff'))) {
    return "";
  }
  if (input.size() >= 3 && input.substr(0, 3) == "\xef\xbb\xbf") return "";
  size_t byte = 0;
  if (index <= input.size() && isAscii(input.substr(0, index))) {
    byte = index;  // one byte per character
  } else {
    for (size_t chars = 0; byte < input.size() && chars < index; ++chars) {
      ++byte;
      while (byte < input.size() && (static_cast<unsigned char>(input[byte]) & 0xC0) == 0x80) ++byte;
    }
  }
  std::string_view rest = input.substr(byte);
  if (rest.find_first_not_of(" \t\r\n") == std::string_view::npos) return "";
  // libyaml decodes ahead of what it parses: characters it refuses there
  // would fail the next read of a file that kept them closer to the first
  // document. Such text is no YAML anyone can read; it is not kept.
  for (size_t i = 0; i < rest.size();) {
    size_t len = 1;
    int r = utils::DecodeRune(rest.substr(i), &len);
    bool allowed = r == '\t' || r == '\n' || r == '\r' || (r >= 0x20 && r <= 0x7E) || r == 0x85 ||
                   (r >= 0xA0 && r <= 0xD7FF) || (r >= 0xE000 && r <= 0xFFFD) ||
                   (r >= 0x10000 && r <= 0x10FFFF);
    if (!allowed) return "";
    i += len;
  }
  return std::string(rest);
}

// Whether every line break of text is a LF or a CRLF. libyaml also breaks
// lines at a lone CR, U+0085, U+2028 and U+2029; a splice that counts lines
// by LF would misplace what it writes in such a text.
bool onlyLineFeedBreaks(std::string_view text) {
  // In ASCII only a CR can break a line otherwise, and a search for one
  // byte is fast.
  if (isAscii(text)) {
    for (size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', cr + 1)) {
      if (cr + 1 == text.size() || text[cr + 1] != '\n') return false;
    }
    return true;
  }
  // A plain loop over the bytes: the text is the whole file, and a search
  // for any of several bytes looks each one up in the set.
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c != '\r' && c != 0xc2 && c != 0xe2) continue;
    const std::string_view rest = text.substr(i);
    if (rest[0] == '\r' && (rest.size() < 2 || rest[1] != '\n')) return false;
    if (rest.substr(0, 2) == "\xc2\x85" || rest.substr(0, 3) == "\xe2\x80\xa8" ||
        rest.substr(0, 3) == "\xe2\x80\xa9")
      return false;
  }
  return true;
}

uint32_t lineOf(const yaml_event_t& e) {
  return static_cast<uint32_t>(std::min<size_t>(e.start_mark.line + 1, Node::kMaxLine));
}

// Turns libyaml's marks, which count characters (a CRLF as two), into byte
// offsets of the UTF-8 text. Marks come nearly in order, so a cursor that
// walks forward (and back when it must) costs O(n) over a whole parse; an
// ASCII text maps one to one.
class ByteOffsets {
 public:
  explicit ByteOffsets(std::string_view text) : text_(text) {
    if (text.substr(0, 3) == "\xef\xbb\xbf") base_ = 3;  // libyaml counts after the mark
    ascii_ = isAscii(text);
    byte_ = base_;
  }

  size_t operator()(size_t index) {
    if (ascii_) return std::min(base_ + index, text_.size());
    while (index_ < index && byte_ < text_.size()) {
      ++byte_;
      while (byte_ < text_.size() && (static_cast<unsigned char>(text_[byte_]) & 0xC0) == 0x80) ++byte_;
      ++index_;
    }
    while (index_ > index) {
      --byte_;
      while (byte_ > base_ && (static_cast<unsigned char>(text_[byte_]) & 0xC0) == 0x80) --byte_;
      --index_;
    }
    return byte_;
  }

 private:
  std::string_view text_;
  size_t base_ = 0;
  bool ascii_ = false;
  size_t index_ = 0;
  size_t byte_ = 0;
};

// Whether a block scalar keeps its final line breaks ("|+", ">+"): then
// they are content, and the scalar ends where libyaml says, at the start of
// the line after them.
bool keepsBreaks(std::string_view text, size_t start) {
  size_t i = start;
  // Past the anchor and tag to the indicator.
  while (i < text.size() && text[i] != '|' && text[i] != '>' && text[i] != '\n') ++i;
  for (++i; i < text.size() && (text[i] == '+' || text[i] == '-' || (text[i] >= '1' && text[i] <= '9'));
       ++i) {
    if (text[i] == '+') return true;
  }
  return false;
}

// Builds the tree from the events of one document.
class Builder {
 public:
  explicit Builder(Document& doc) : doc_(doc), offsets_(doc.text) {}

  // Adds one node event; returns an error for an unknown alias or a tree
  // nested too deep.
  utils::Error Add(const yaml_event_t& e) {
    switch (e.type) {
      case YAML_SCALAR_EVENT: {
        Node* n =
            doc_.NewNode(Kind::Scalar, doc_.NewProps(text(e.data.scalar.tag), text(e.data.scalar.anchor)));
        n->line = lineOf(e);
        n->style = styleOf(e.data.scalar.style);
        n->start = offsets_(e.start_mark.index);
        n->end = offsets_(e.end_mark.index);
        setText(n,
                std::string_view(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length));
        if ((n->style == Style::Literal || n->style == Style::Folded) && !keepsBreaks(doc_.text, n->start)) {
          // libyaml ends a block scalar after its trailing blank lines;
          // its content ends with its last line that holds anything.
          std::string_view t = doc_.text;
          while (n->end > n->start && (t[n->end - 1] == ' ' || t[n->end - 1] == '\t' ||
                                       t[n->end - 1] == '\n' || t[n->end - 1] == '\r'))
            --n->end;
        }
        attach(n);
        registerAnchor(n);
        return utils::Error();
      }
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT: {
        if (open_.size() >= static_cast<size_t>(kMaxDepth)) {
          return utils::Error("yaml: line " + std::to_string(lineOf(e)) + ": nesting deeper than " +
                              std::to_string(kMaxDepth) + " levels");
        }
        const bool seq = e.type == YAML_SEQUENCE_START_EVENT;
        const Props* props =
            seq ? doc_.NewProps(text(e.data.sequence_start.tag), text(e.data.sequence_start.anchor))
                : doc_.NewProps(text(e.data.mapping_start.tag), text(e.data.mapping_start.anchor));
        Node* n = doc_.NewNode(seq ? Kind::Sequence : Kind::Mapping, props);
        n->line = lineOf(e);
        n->start = offsets_(e.start_mark.index);
        n->flow = seq ? e.data.sequence_start.style == YAML_FLOW_SEQUENCE_STYLE
                      : e.data.mapping_start.style == YAML_FLOW_MAPPING_STYLE;
        attach(n);
        open_.push_back({n, pending_.size()});
        return utils::Error();
      }
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT: {
        auto [n, first] = open_.back();
        open_.pop_back();
        if (n->IsMapping()) placeAbsentValues(first);
        // The children wait on one stack while their collection is open,
        // and move into one array of the document when it closes.
        doc_.SetChildren(n, std::span<Node* const>(pending_.data() + first, pending_.size() - first));
        pending_.resize(first);
        // A block collection's end event stands on the token after it,
        // past comments and blank lines: it ends with its last child.
        if (n->flow)
          n->end = offsets_(e.end_mark.index);
        else
          n->end = n->Children().empty() ? n->start : n->Children().back()->end;
        registerAnchor(n);
        return utils::Error();
      }
      case YAML_ALIAS_EVENT: {
        std::string_view name = text(e.data.alias.anchor);
        auto it = anchors_.find(name);
        if (it == anchors_.end()) {
          return utils::Error("yaml: line " + std::to_string(lineOf(e)) + ": unknown anchor '" +
                              std::string(name) + "' referenced");
        }
        Node* n = doc_.NewNode(Kind::Alias);
        n->line = lineOf(e);
        n->start = offsets_(e.start_mark.index);
        n->end = offsets_(e.end_mark.index);
        doc_.SetChildren(n, {it->second});
        attach(n);
        return utils::Error();
      }
      default:
        return utils::Error();
    }
  }

 private:
  // A scalar's text is a view of the file where the file holds it as is,
  // which is where it ends (plain) or ends before its closing quote; any
  // other text (escaped, folded, a block) is copied.
  void setText(Node* n, std::string_view value) {
    const std::string_view t = doc_.text;
    const size_t quote = n->style == Style::SingleQuoted || n->style == Style::DoubleQuoted ? 1 : 0;
    if (n->end <= t.size() && n->end >= n->start + value.size() + 2 * quote) {
      const std::string_view there = t.substr(n->end - quote - value.size(), value.size());
      if (there == value) {
        doc_.ShareText(n, there);
        return;
      }
    }
    doc_.SetText(n, value);
  }
  // A key without a value indicator ("? key" alone, "{a, b}") has a null
  // value that libyaml places at the next token, which may stand lines
  // further on, past the key's entry. It has no text of its own: it is
  // placed right after its key, so that the entry ends where it does.
  void placeAbsentValues(size_t first) {
    const std::string_view t = doc_.text;
    for (size_t i = first; i + 1 < pending_.size(); i += 2) {
      const Node* key = pending_[i];
      Node* value = pending_[i + 1];
      if (!value->IsScalar() || value->start != value->end || value->Properties() != nullptr ||
          value->start <= key->end || value->start > t.size())
        continue;
      // The colon, if any, follows the key past blanks and comments.
      size_t j = key->end;
      while (j < value->start) {
        if (t[j] == ' ' || t[j] == '\t' || t[j] == '\n' || t[j] == '\r') {
          ++j;
        } else if (t[j] == '#') {
          while (j < value->start && t[j] != '\n') ++j;
        } else {
          break;
        }
      }
      if (j < value->start && t[j] == ':') continue;
      value->start = value->end = key->end;
      value->line = key->line;
    }
  }
  void attach(Node* n) {
    if (open_.empty()) {
      doc_.root = n;
    } else {
      pending_.push_back(n);
    }
  }
  // An anchor names its node from the node's end on; a later anchor of the
  // same name takes over the name, as YAML wants.
  void registerAnchor(Node* n) {
    if (const Props* props = n->Properties(); props && !props->anchor.empty()) anchors_[props->anchor] = n;
  }

  Document& doc_;
  ByteOffsets offsets_;
  struct Open {
    Node* node;
    size_t first;  // where its children start in pending_
  };
  std::vector<Open> open_;
  std::vector<Node*> pending_;
  std::unordered_map<std::string_view, Node*> anchors_;  // names live in the nodes' props
};

}  // namespace

utils::Result<std::shared_ptr<Document>> Parse(std::string_view input) {
  return ParseText(std::string(input));
}

namespace {

// Parses the text the document holds already.
utils::Result<std::shared_ptr<Document>> parseDocument(std::shared_ptr<Document> doc) {
  const std::string_view input = doc->text;
  // Byte ranges are kept in 32 bits: a node in a million-line inventory
  // costs less, and no inventory or playbook comes near 4 GiB.
  if (input.size() >= UINT32_MAX) return utils::Error("yaml: document larger than 4 GiB");
  // UTF-16 (a byte-order mark of two bytes) reads, but its marks do not
  // map onto bytes that could be spliced.
  doc->spliceable = !(input.size() >= 2 && ((input[0] == '\xff' && input[1] == '\xfe') ||
                                            (input[0] == '\xfe' && input[1] == '\xff'))) &&
                    onlyLineFeedBreaks(input);
  Parser parser(input);
  Builder builder(*doc);
  bool inDocument = false;
  for (;;) {
    const yaml_event_t* e = parser.Next();
    if (e == nullptr) return parser.Problem();
    switch (e->type) {
      case YAML_STREAM_END_EVENT:
        return doc;
      case YAML_DOCUMENT_START_EVENT:
        inDocument = true;
        break;
      case YAML_DOCUMENT_END_EVENT:
        // Only the first document counts; the rest of the stream is not
        // read, only kept.
        doc->trailing = textAfter(input, e->end_mark.index);
        return doc;
      default:
        if (inDocument) {
          if (utils::Error err = builder.Add(*e)) return err;
        }
        break;
    }
  }
}

}  // namespace

utils::Result<std::shared_ptr<Document>> ParseText(std::string owned) {
  auto doc = std::make_shared<Document>();
  doc->TakeText(std::move(owned));
  return parseDocument(std::move(doc));
}

utils::Result<std::shared_ptr<Document>> ParseView(std::string_view text) {
  auto doc = std::make_shared<Document>();
  doc->text = text;
  return parseDocument(std::move(doc));
}

utils::Result<std::shared_ptr<Document>> ParseFile(const std::string& path) {
  auto doc = std::make_shared<Document>();
  char* room = nullptr;
  auto size = utils::ReadRegularFile(path, [&](size_t bytes) { return room = doc->NewText(bytes); });
  if (!size) return size.error();
  doc->text = std::string_view(room, *size);
  return parseDocument(std::move(doc));
}

}  // namespace yaml

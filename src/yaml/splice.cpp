#include "yaml/splice.h"

#include <algorithm>
#include <unordered_map>

#include "utils/quote.h"
#include "yaml/decoder.h"
#include "yaml/style.h"
#include "yaml/writer.h"

namespace yaml {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A scalar for a flow context: the writer's form where it fits on one line
// and holds no flow indicator; quotes otherwise.
std::string flowScalar(const Node& n) {
  if (n.style == Style::Plain) return std::string(n.Text());  // numbers and booleans the caller made
  const std::string_view v = n.Text();
  if (!utils::IsUtf8(v)) return "!!binary " + EncodeBase64(v);
  ScalarText t = FormatAuto(v, 0);
  if (!t.block) {
    const char first = t.text.empty() ? '\0' : t.text.front();
    if (first == '"' || first == '\'' || t.text.find_first_of(",[]{}") == std::string::npos) return t.text;
  }
  return SingleQuotesAllowed(v) ? SingleQuoted(v) : DoubleQuoted(v);
}

constexpr size_t kMaxFlowSimpleKey = 128;

void emitFlow(const Node* node, std::string& out) {
  switch (node->kind) {
    case Kind::Scalar:
      out += flowScalar(*node);
      return;
    case Kind::Alias:
      out += '*';
      out += node->Text();
      return;
    case Kind::Sequence:
      out += '[';
      for (size_t i = 0; i < node->Children().size(); ++i) {
        if (i) out += ", ";
        emitFlow(node->Children()[i], out);
      }
      out += ']';
      return;
    case Kind::Mapping:
      out += '{';
      for (size_t i = 0; i < node->Pairs(); ++i) {
        if (i) out += ", ";
        std::string key;
        emitFlow(node->Key(i), key);
        // A long key is written explicitly, as the block writer does.
        if (key.size() > kMaxFlowSimpleKey) out += "? ";
        out += key;
        out += key.size() > kMaxFlowSimpleKey ? " : " : ": ";
        emitFlow(node->Value(i), out);
      }
      out += '}';
      return;
  }
}

// A copy of n whose texts that end with a line break are double-quoted: a
// literal block at the very end of a file without a final line break would
// lose that break.
const Node* quoteFinalBreaks(Document& scratch, const Node* n) {
  if (n->IsScalar()) {
    if (n->style != Style::Auto || n->Text().empty() || n->Text().back() != '\n') return n;
    return scratch.NewScalar(n->Text(), Style::DoubleQuoted);
  }
  if (n->IsAlias()) return n;
  Node* copy = scratch.Copy(*n);
  std::vector<Node*> children;
  children.reserve(n->Children().size());
  for (Node* child : n->Children()) children.push_back(const_cast<Node*>(quoteFinalBreaks(scratch, child)));
  scratch.SetChildren(copy, children);
  return copy;
}

bool isBlockCollection(const Node* n) { return !n->flow && (n->IsMapping() || n->IsSequence()); }

bool isEmptyCollection(const Node* n) { return (n->IsMapping() || n->IsSequence()) && n->Children().empty(); }

}  // namespace

std::string EmitFlow(const Node* node) {
  std::string out;
  emitFlow(node, out);
  return out;
}

Splicer::Splicer(const Document& doc, std::string_view fileName)
    : text_(doc.text), root_(doc.root), fileName_(fileName) {
  // The file's own line end, by majority: new lines must not mix styles.
  size_t crlf = 0, lf = 0;
  for (size_t i = text_.find('\n'); i != std::string_view::npos; i = text_.find('\n', i + 1)) {
    if (i > 0 && text_[i - 1] == '\r')
      ++crlf;
    else
      ++lf;
  }
  eol_ = crlf > lf ? "\r\n" : "\n";
}

size_t Splicer::lineStart(size_t pos) const {
  size_t nl = pos == 0 ? std::string_view::npos : text_.rfind('\n', pos - 1);
  if (nl != std::string_view::npos) return nl + 1;
  // A byte-order mark is no part of the first line's indentation.
  return text_.substr(0, 3) == "\xef\xbb\xbf" && pos >= 3 ? 3 : 0;
}

size_t Splicer::lineEnd(size_t pos) const {
  if (pos > 0 && pos <= text_.size() && text_[pos - 1] == '\n') return pos;
  size_t nl = text_.find('\n', pos);
  return nl == std::string_view::npos ? text_.size() : nl + 1;
}

// Past the comment lines that follow from on and stand deeper than column:
// they annotate the entry above them.
size_t Splicer::ownedEnd(size_t from, size_t col) const {
  size_t pos = from;
  while (pos < text_.size()) {
    size_t i = pos;
    while (i < text_.size() && isBlank(text_[i])) ++i;
    if (i >= text_.size() || text_[i] != '#' || i - pos <= col) break;
    pos = lineEnd(i + 1);
  }
  return pos;
}

size_t Splicer::entries(const Node* c) const { return c->IsMapping() ? c->Pairs() : c->Children().size(); }

const Node* Splicer::entryKey(const Node* c, size_t i) const { return c->IsMapping() ? c->Key(i) : nullptr; }

const Node* Splicer::entryValue(const Node* c, size_t i) const {
  return c->IsMapping() ? c->Value(i) : c->Children()[i];
}

utils::Result<size_t> Splicer::dashOf(const Node* item) const {
  size_t i = item->start;
  while (i > 0 && isSpace(text_[i - 1])) --i;
  if (i == 0 || text_[i - 1] != '-')
    return utils::Error("yaml: line " + std::to_string(item->line) +
                        ": cannot find the dash of this list item");
  return i - 1;
}

utils::Result<size_t> Splicer::colonOf(const Node* map, size_t i) const {
  size_t pos = map->Key(i)->end;
  while (pos < text_.size()) {
    if (isSpace(text_[pos])) {
      ++pos;
    } else if (text_[pos] == '#' && pos > 0 && isSpace(text_[pos - 1])) {
      pos = lineEnd(pos + 1);
    } else {
      break;
    }
  }
  if (pos >= text_.size() || text_[pos] != ':')
    return utils::Error("yaml: line " + std::to_string(map->Key(i)->line) +
                        ": cannot find the colon of this key");
  return pos;
}

Splicer::Entry Splicer::entry(const Node* c, size_t i) const {
  const Node* key = entryKey(c, i);
  const Node* value = entryValue(c, i);
  Entry e{};
  if (c->IsMapping()) {
    e.first = key->start;
    // An explicit key: the entry begins at its "?".
    size_t j = e.first;
    while (j > 0 && isBlank(text_[j - 1])) --j;
    if (j > 0 && text_[j - 1] == '?') e.first = j - 1;
  } else {
    auto dash = c->flow ? utils::Result<size_t>(value->start) : dashOf(value);
    e.first = dash ? *dash : value->start;
  }
  const size_t contentEnd = std::max(value->end, key ? key->end : 0);
  if (c->flow) {
    e.start = e.first;
    e.end = contentEnd;
    e.ownLine = false;
    return e;
  }
  const size_t ls = lineStart(e.first);
  e.ownLine = std::all_of(text_.begin() + static_cast<std::ptrdiff_t>(ls),
                          text_.begin() + static_cast<std::ptrdiff_t>(e.first), isBlank);
  e.start = e.ownLine ? ls : e.first;
  e.end = ownedEnd(lineEnd(contentEnd), column(e.first));
  return e;
}

void Splicer::add(size_t offset, size_t length, std::string text) {
  splices_.push_back(Splice{offset, length, std::move(text)});
}

std::string Splicer::indented(std::string_view text, size_t col) const {
  std::string out;
  out.reserve(text.size() + 16);
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // Empty lines stay empty: inside a literal block they are content.
    if (!line.empty()) {
      out.append(col, ' ');
      out += line;
    }
    out += eol_;
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  }
  return out;
}

void Splicer::insertLines(size_t pos, std::string lines) {
  if (pos == text_.size() && !text_.empty() && text_.back() != '\n') {
    // A file without a final line break keeps ending without one.
    lines.resize(lines.size() - eol_.size());
    add(pos, 0, eol_ + lines);
    return;
  }
  add(pos, 0, std::move(lines));
}

// Entries are found by their keys' places; a key that is itself a
// collection ("? [a, b]") has no place a splice can count on.
utils::Error Splicer::plainKeys(const Node* c) const {
  if (!c->IsMapping()) return utils::Error();
  for (size_t i = 0; i < c->Pairs(); ++i) {
    const Node* k = c->Key(i);
    if (!k->IsScalar() && !k->IsAlias())
      return utils::Error("yaml: line " + std::to_string(k->line) +
                          ": a mapping with a key that is a collection is not changed in place");
  }
  return utils::Error();
}

// A change inside a collection that an alias refers to would show at the
// alias's place too: such a collection is the operator's to split first.
utils::Error Splicer::shared(const Node* c) const {
  if (!aliasedFound_) {
    aliasedFound_ = true;
    std::vector<const Node*> stack;
    std::unordered_map<const Node*, size_t> known;  // target -> its place in aliased_
    if (root_ != nullptr) stack.push_back(root_);
    while (!stack.empty()) {
      const Node* n = stack.back();
      stack.pop_back();
      if (n->IsAlias()) {
        const Node* target = n->Target();
        if (target->IsScalar()) continue;
        auto [at, fresh] = known.try_emplace(target, aliased_.size());
        if (fresh)
          aliased_.emplace_back(target, n);
        else if (n->start < aliased_[at->second].second->start)
          aliased_[at->second].second = n;
        continue;
      }
      for (const Node* child : n->Children()) stack.push_back(child);
    }
  }
  for (const auto& [target, alias] : aliased_) {
    // Ranges nest as the nodes do: c lies in target's range only when it
    // is target or a node below it.
    if (target->start < target->end && target->start <= c->start && c->end <= target->end) {
      const std::string anchor(target->Anchor());
      return utils::Error("Изменение " + fileName_ +
                          " не сделано: " + (target->IsSequence() ? "список" : "таблица") + " в строке " +
                          std::to_string(target->line) + " с якорем &" + anchor +
                          " используется ещё и в строке " + std::to_string(alias->line) + " (*" + anchor +
                          "), и правка изменила бы оба места сразу");
    }
  }
  return utils::Error();
}

// Whether a comment follows pos on its line, after at least one blank.
bool Splicer::commentFollows(size_t pos) const {
  size_t j = pos;
  while (j < text_.size() && isBlank(text_[j])) ++j;
  return j > pos && j < text_.size() && text_[j] == '#';
}

// Whether a comment stands in the block collection under the key of pair
// outside its entries: on the key's line, or on lines of its own among or
// after the entries. Emptying the collection must keep the key then, or the
// comment would go with it.
bool Splicer::commentStays(const Node* map, size_t pair, size_t colon) const {
  if (commentFollows(colon + 1)) return true;
  const Node* c = map->Value(pair);
  size_t pos = lineEnd(colon + 1);
  for (size_t j = 0, n = entries(c); j < n; ++j) {
    const Entry e = entry(c, j);
    if (e.start > pos && text_.substr(pos, e.start - pos).find('#') != std::string_view::npos) return true;
    pos = std::max(pos, e.end);
  }
  const size_t end = entry(map, pair).end;
  return end > pos && text_.substr(pos, end - pos).find('#') != std::string_view::npos;
}

// Deletes the lines of every entry of a block collection; comment lines at
// the entries' column stay.
void Splicer::removeEntries(const Node* c) {
  const size_t n = entries(c);
  std::vector<std::pair<size_t, size_t>> spans;
  for (size_t j = 0; j < n; ++j) {
    const Entry e = entry(c, j);
    if (!spans.empty() && spans.back().second == e.start)
      spans.back().second = e.end;
    else
      spans.emplace_back(e.start, e.end);
  }
  for (auto [start, end] : spans) {
    // The last lines of a file without a final line break: the break
    // before them goes, so that the file still ends without one.
    if (end == text_.size() && !text_.empty() && text_.back() != '\n' && start > 0)
      start -= (start >= 2 && text_[start - 2] == '\r') ? 2 : 1;
    add(start, end - start, "");
  }
}

// One new entry of a flow collection: key: value, or the item.
std::string Splicer::flowEntry(const Node* key, const Node* value) {
  if (key == nullptr) return EmitFlow(value);
  const std::string k = EmitFlow(key);
  if (k.size() > kMaxFlowSimpleKey) return "? " + k + " : " + EmitFlow(value);
  return k + ": " + EmitFlow(value);
}

// The writer's block lines of one new entry (key: value, or - value) at
// column 0.
utils::Result<std::string> Splicer::blockEntry(const Node* key, const Node* value) const {
  Document scratch;
  Node* wrapper = scratch.NewNode(key ? Kind::Mapping : Kind::Sequence);
  if (key) scratch.AddChild(wrapper, const_cast<Node*>(key));
  scratch.AddChild(wrapper, const_cast<Node*>(value));
  if (!text_.empty() && text_.back() != '\n') wrapper = const_cast<Node*>(quoteFinalBreaks(scratch, wrapper));
  return Emit(wrapper);
}

// An empty flow collection that stands for a node of its own (the root, or
// an item of a block list): the writer's block lines in place of its
// brackets, the first on their line (whose comment stays after it), the
// rest below at its column.
utils::Error Splicer::fillEmpty(const Node* c, const Node* key, const Node* value) {
  const size_t ls = lineStart(c->start);
  // Only blanks and dashes of block lists before it: a block node may
  // begin there.
  bool compact = true;
  for (size_t j = ls; compact && j < c->start; ++j)
    compact = isBlank(text_[j]) || (text_[j] == '-' && j + 1 < c->start && isBlank(text_[j + 1]));
  if (c->flow && c->Properties() == nullptr && !compact && c != root_ && c->end >= c->start + 2) {
    // After a key: the entry goes inside the brackets, so that taking it
    // out again gives back the brackets as they were.
    add(c->start + 1, c->end - 1 - (c->start + 1), flowEntry(key, value));
    changes_.push_back({Change::Insert, c, 0, key, value});
    return utils::Error();
  }
  if (!c->flow || c->Properties() != nullptr || (!compact && c != root_))
    return utils::Error("yaml: cannot insert into an empty collection in place");
  auto written = blockEntry(key, value);
  if (!written) return written.error();
  if (compact) {
    const size_t col = column(c->start);
    std::string lines = indented(*written, col);
    const size_t firstEnd = lines.find(eol_);
    add(c->start, c->end - c->start, lines.substr(col, firstEnd - col));
    std::string rest = lines.substr(firstEnd + eol_.size());
    if (!rest.empty()) insertLines(lineEnd(c->end), std::move(rest));
  } else {
    // The root after "--- ": the lines follow at column 0.
    size_t from = c->start;
    while (from > ls && isBlank(text_[from - 1])) --from;
    add(from, c->end - from, "");
    insertLines(lineEnd(c->end), indented(*written, 0));
  }
  changes_.push_back({Change::Insert, c, 0, key, value});
  return utils::Error();
}

utils::Error Splicer::insert(const Node* c, size_t at, const Node* key, const Node* value) {
  if (utils::Error err = plainKeys(c)) return err;
  if (utils::Error err = shared(c)) return err;
  const size_t n = entries(c);
  if (n == 0) return fillEmpty(c, key, value);
  at = std::min(at, n);
  if (c->flow) {
    const std::string entryText = flowEntry(key, value);
    std::string sep = ", ";
    if (n == 1) {
      // One entry: a collection laid out over lines gets the next entry on
      // a line of its own, at the first one's column.
      const size_t first = entry(c, 0).first;
      if (text_.substr(c->start, first - c->start).find('\n') != std::string_view::npos)
        sep = "," + eol_ + std::string(column(first), ' ');
    } else {
      const size_t j = std::min(at > 0 ? at - 1 : 0, n - 2);
      const Entry a = entry(c, j), b = entry(c, j + 1);
      std::string_view between = text_.substr(a.end, b.first - a.end);
      if (between.find('#') != std::string_view::npos || between.find(',') == std::string_view::npos) {
        sep = between.find('\n') != std::string_view::npos ? "," + eol_ + std::string(column(b.first), ' ')
                                                           : ", ";
      } else {
        sep = std::string(between);
      }
    }
    if (at == n) {
      const size_t end = entry(c, n - 1).end;
      // An empty last value ("{a: }") stands where the next token does,
      // past the blanks after its colon: those blanks stay before the
      // comma, so that the value read again ends where it did and the
      // entry can be taken out as it came in.
      if (end > 0 && isSpace(text_[end - 1])) sep.erase(0, sep.find(','));
      add(end, 0, sep + entryText);
    } else {
      add(entry(c, at).first, 0, entryText + sep);
    }
    changes_.push_back({Change::Insert, c, at, key, value});
    return utils::Error();
  }
  // Block: the writer's lines at the column of the entries.
  auto written = blockEntry(key, value);
  if (!written) return written.error();
  const Entry first = entry(c, 0);
  std::string lines = indented(*written, column(first.first));
  if (at == 0 && !first.ownLine) at = 1;  // nothing goes before a compact first entry
  if (at == 0) {
    add(first.start, 0, std::move(lines));
  } else {
    insertLines(entry(c, at - 1).end, std::move(lines));
  }
  changes_.push_back({Change::Insert, c, at, key, value});
  return utils::Error();
}

utils::Error Splicer::InsertPair(const Node* map, size_t at, const Node* key, const Node* value) {
  return insert(map, at, key, value);
}

utils::Error Splicer::InsertItem(const Node* seq, size_t at, const Node* item) {
  return insert(seq, at, nullptr, item);
}

utils::Error Splicer::remove(const Node* c, size_t i) {
  if (utils::Error err = plainKeys(c)) return err;
  if (utils::Error err = shared(c)) return err;
  const size_t n = entries(c);
  if (i >= n) return utils::Error();
  if (n == 1 && !c->flow)
    return utils::Error("yaml: the only entry of a block collection goes with EmptyValue");
  changes_.push_back({Change::Remove, c, i, nullptr, nullptr});
  if (c->flow) {
    if (n == 1) {
      add(c->start + 1, c->end - 1 - (c->start + 1), "");
    } else if (i + 1 < n) {
      const size_t from = entry(c, i).first;
      add(from, entry(c, i + 1).first - from, "");
    } else {
      const size_t from = entry(c, i - 1).end;
      size_t to = entry(c, i).end;
      // An empty last value stands where the closing bracket does, past
      // every blank before it, though only the one after its colon is the
      // entry's ("b: "): the others were there before the entry came.
      const Node* value = entryValue(c, i);
      if (c->IsMapping() && value->IsScalar() && value->start == value->end &&
          value->Properties() == nullptr) {
        if (auto colon = colonOf(c, i); colon && *colon + 1 < value->start)
          to = *colon + 1 + (isBlank(text_[*colon + 1]) ? 1 : 0);
      }
      add(from, to - from, "");
    }
    return utils::Error();
  }
  const Entry e = entry(c, i);
  if (!e.ownLine) {
    // A compact first entry ("- a: 1"): the next entry moves up onto its line.
    const size_t next = entry(c, i + 1).first;
    add(e.first, next - e.first, "");
    return utils::Error();
  }
  size_t start = e.start, end = e.end;
  if (end == text_.size() && !text_.empty() && text_.back() != '\n' && start > 0) {
    // The last line of a file without a final line break: the break before
    // it goes, so that the file still ends without one.
    start -= (start >= 2 && text_[start - 2] == '\r') ? 2 : 1;
  } else if (start > 0) {
    // Blank lines above and below: keep those above only.
    auto blankLine = [&](size_t from) {
      size_t to = lineEnd(from + 1);
      return to > from && std::all_of(text_.begin() + static_cast<std::ptrdiff_t>(from),
                                      text_.begin() + static_cast<std::ptrdiff_t>(to), isSpace);
    };
    if (blankLine(lineStart(start - 1))) {
      while (end < text_.size() && blankLine(end)) end = lineEnd(end + 1);
    }
  }
  add(start, end - start, "");
  return utils::Error();
}

utils::Error Splicer::RemovePair(const Node* map, size_t i) { return remove(map, i); }
utils::Error Splicer::RemoveItem(const Node* seq, size_t i) { return remove(seq, i); }

utils::Error Splicer::EmptyValue(const Node* map, size_t i) {
  if (utils::Error err = plainKeys(map)) return err;
  if (utils::Error err = shared(map)) return err;
  const Node* old = map->Value(i);
  if (old->IsAlias() || !isBlockCollection(old)) {
    Document scratch;
    utils::Error err =
        setValue(map, i, scratch.NewNode(old->Target()->IsSequence() ? Kind::Sequence : Kind::Mapping));
    if (!err) changes_.push_back({Change::Emptied, map, i, nullptr, nullptr});
    return err;
  }
  auto colon = colonOf(map, i);
  if (!colon) return colon.error();
  changes_.push_back({Change::Emptied, map, i, nullptr, nullptr});
  add(*colon + 1, 0, old->IsSequence() ? " []" : " {}");
  removeEntries(old);
  return utils::Error();
}

utils::Error Splicer::EmptyCollection(std::span<const Place> chain, bool keepKey, bool nullOuter) {
  if (chain.empty()) return utils::Error("yaml: nothing to empty");
  const Place inner = chain.back();
  const Node* value = inner.map->Value(inner.pair);
  if (value->IsAlias() || !isBlockCollection(value)) return EmptyValue(inner.map, inner.pair);
  if (utils::Error err = shared(value)) return err;
  for (size_t level = chain.size(); level-- > 0;) {
    const Place p = chain[level];
    if (utils::Error err = plainKeys(p.map)) return err;
    const Node* v = p.map->Value(p.pair);
    if (!p.map->flow && isBlockCollection(v)) {
      auto colon = colonOf(p.map, p.pair);
      if (!colon) return colon.error();
      if (commentStays(p.map, p.pair, *colon)) {
        removeEntries(v);
        changes_.push_back({Change::Nulled, p.map, p.pair, nullptr, nullptr});
        return utils::Error();
      }
    }
    if (keepKey) break;
    if (p.map->Pairs() > 1 && !(nullOuter && level == 0)) return RemovePair(p.map, p.pair);
    if (nullOuter && level == 0 && !p.map->flow && isBlockCollection(v)) {
      removeEntries(v);
      changes_.push_back({Change::Nulled, p.map, p.pair, nullptr, nullptr});
      return utils::Error();
    }
  }
  return EmptyValue(inner.map, inner.pair);
}

utils::Error Splicer::SetRoot(const Node* value) {
  if (root_ != nullptr && !Decoder::IsNull(root_))
    return utils::Error("yaml: the document has content; its root is not replaced in place");
  const bool token = root_ != nullptr && root_->end > root_->start;
  // The end of the first document: its end marker, or the start of the
  // next document.
  size_t at = text_.size();
  bool started = false;
  auto marker = [&](size_t ls, std::string_view m) {
    return text_.compare(ls, 3, m) == 0 && (ls + 3 == text_.size() || isSpace(text_[ls + 3]));
  };
  for (size_t ls = text_.substr(0, 3) == "\xef\xbb\xbf" ? 3 : 0; ls < text_.size(); ls = lineEnd(ls + 1)) {
    if (marker(ls, "...")) {
      at = ls;
      break;
    }
    if (marker(ls, "---")) {
      if (started || (token && root_->end <= ls)) {
        at = ls;
        break;
      }
      started = true;
    }
  }
  Document scratch;
  const Node* toWrite = value;
  if (!text_.empty() && text_.back() != '\n') toWrite = quoteFinalBreaks(scratch, value);
  auto written = Emit(toWrite);
  if (!written) return written.error();
  if (token) {
    // "~" or "null" makes way for the content.
    size_t from = root_->start;
    while (from > lineStart(from) && isBlank(text_[from - 1])) --from;
    add(from, root_->end - from, "");
  }
  std::string lines = indented(*written, 0);
  if (at == text_.size())
    insertLines(at, std::move(lines));
  else
    add(at, 0, std::move(lines));
  newRoot_ = value;
  return utils::Error();
}

utils::Error Splicer::SetValue(const Node* map, size_t i, const Node* value) {
  utils::Error err = setValue(map, i, value);
  if (!err) changes_.push_back({Change::Set, map, i, nullptr, value});
  return err;
}

utils::Error Splicer::setValue(const Node* map, size_t i, const Node* value) {
  if (utils::Error err = plainKeys(map)) return err;
  if (utils::Error err = shared(map)) return err;
  const Node* old = map->Value(i);
  const bool inline_ = value->IsScalar() || value->IsAlias() || isEmptyCollection(value);
  if (map->flow) {
    std::string t = EmitFlow(value);
    if (old->start == old->end) {
      // An empty value: the colon may be missing ("{a, b}").
      size_t j = old->start;
      while (j > 0 && isSpace(text_[j - 1])) --j;
      const bool colon = j > 0 && text_[j - 1] == ':';
      add(old->start, 0, (colon ? (old->start == j ? " " : "") : ": ") + t);
    } else {
      add(old->start, old->end - old->start, t);
    }
    return utils::Error();
  }
  auto colon = colonOf(map, i);
  if (!colon) return colon.error();
  const Entry e = entry(map, i);
  const size_t keyColumn = column(e.first);
  if (isBlockCollection(old) && !old->IsAlias()) {
    if (inline_)
      return utils::Error("yaml: line " + std::to_string(old->line) +
                          ": cannot replace a block collection in place");
    auto written = Emit(value);
    if (!written) return written.error();
    const Entry first = entry(old, 0), last = entry(old, entries(old) - 1);
    std::string lines = indented(*written, column(first.first));
    if (last.end == text_.size() && !text_.empty() && text_.back() != '\n')
      lines.resize(lines.size() - eol_.size());
    add(first.start, last.end - first.start, std::move(lines));
    return utils::Error();
  }
  // The old value stands on the key's line (a scalar, an alias, a flow
  // collection, or a block scalar's header).
  const bool tight = old->start == *colon + 1;  // "key:value" is no YAML, but "key:" + empty is
  if (inline_) {
    std::string t;
    if (value->IsScalar()) {
      ScalarText st = FormatScalar(*value, static_cast<int>(keyColumn) + 2);
      t = std::move(st.text);
      if (st.block) {
        // A block form must end its line: only when nothing but blanks
        // follows the old value there; double quotes otherwise.
        const size_t le = lineEnd(old->end);
        const bool rest = std::all_of(text_.begin() + static_cast<std::ptrdiff_t>(old->end),
                                      text_.begin() + static_cast<std::ptrdiff_t>(le), isSpace);
        if (rest) {
          std::string block = indented(t, 0);
          if (le == text_.size() && text_.back() != '\n') block.resize(block.size() - eol_.size());
          add(old->start, le - old->start, (tight ? " " : "") + block);
          return utils::Error();
        }
        t = DoubleQuoted(value->Text());
      }
    } else {
      t = EmitFlow(value);
    }
    // A kept block scalar ends at the start of the line after it.
    if (old->end > old->start && text_[old->end - 1] == '\n') t += eol_;
    add(old->start, old->end - old->start, (tight ? " " : "") + t);
    return utils::Error();
  }
  // An empty flow collection the operator commented keeps its form: the
  // entries go inside its brackets, so that it comes back as it was.
  if (old->flow && isEmptyCollection(old) && old->Properties() == nullptr && old->end >= 2 &&
      commentFollows(old->end)) {
    const std::string t = EmitFlow(value);
    const size_t close = old->end - 1;
    const size_t open = text_.rfind(old->IsSequence() ? '[' : '{', close - 1);
    if (open == std::string_view::npos || open < old->start)
      return utils::Error("yaml: line " + std::to_string(old->line) +
                          ": cannot find the brackets of this value");
    add(open + 1, close - open - 1, t.substr(1, t.size() - 2));
    return utils::Error();
  }
  // A collection with entries in place of a null or an empty one: in block
  // style on the lines below the key, the null and the blank before it gone.
  Document scratch;
  if (!text_.empty() && text_.back() != '\n') value = quoteFinalBreaks(scratch, value);
  auto written = Emit(value);
  if (!written) return written.error();
  size_t from = old->start;
  while (from > *colon + 1 && isBlank(text_[from - 1])) --from;
  if (old->end > from) add(from, old->end - from, "");
  insertLines(lineEnd(old->end), indented(*written, keyColumn + 2));
  return utils::Error();
}

std::string Splicer::Apply() const {
  std::vector<const Splice*> order;
  order.reserve(splices_.size());
  for (const Splice& s : splices_) order.push_back(&s);
  std::stable_sort(order.begin(), order.end(),
                   [](const Splice* a, const Splice* b) { return a->offset < b->offset; });
  std::string out;
  size_t added = 0;
  for (const Splice* s : order) added += s->text.size();
  out.reserve(text_.size() + added);
  size_t pos = 0;
  for (const Splice* s : order) {
    const size_t offset = std::max(s->offset, pos);
    const size_t end = std::max(s->offset + s->length, offset);
    out.append(text_.substr(pos, offset - pos));
    out += s->text;
    pos = end;
  }
  out.append(text_.substr(pos));
  return out;
}

const Node* Splicer::Expected(Document& scratch, const Node* root) const {
  if (newRoot_ != nullptr) return newRoot_;
  byCollection_.clear();
  for (const Change& c : changes_) byCollection_[c.collection].push_back(&c);
  return root == nullptr ? nullptr : expected(scratch, root);
}

// The node with its changes and those of the nodes below it; the node
// itself where nothing below it changed. Aliases are not followed: the
// nodes they stand for are changed where they stand.
const Node* Splicer::expected(Document& scratch, const Node* node) const {
  if (node->IsScalar() || node->IsAlias()) return node;
  const std::span<Node* const> children = node->Children();
  std::vector<Node*> kids;  // filled once something below changes
  for (size_t i = 0; i < children.size(); ++i) {
    const Node* now = expected(scratch, children[i]);
    if (now == children[i] && kids.empty()) continue;
    if (kids.empty()) kids.assign(children.begin(), children.end());
    kids[i] = const_cast<Node*>(now);
  }
  static const std::vector<const Change*> kNone;
  auto found = byCollection_.find(node);
  const std::vector<const Change*>& mine = found == byCollection_.end() ? kNone : found->second;
  if (mine.empty() && kids.empty()) return node;
  if (kids.empty()) kids.assign(children.begin(), children.end());
  if (!mine.empty()) {
    const size_t width = node->IsMapping() ? 2 : 1;
    const size_t n = kids.size() / width;
    // By index, each index's changes in the order made.
    std::vector<const Change*> ordered = mine;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Change* a, const Change* b) { return a->index < b->index; });
    std::vector<Node*> out;
    out.reserve(kids.size() + 2 * mine.size());
    size_t next = 0;
    for (size_t i = 0; i <= n; ++i) {
      const size_t from = next;
      while (next < ordered.size() && ordered[next]->index == i) ++next;
      const std::span<const Change* const> here(ordered.data() + from, next - from);
      for (const Change* c : here) {
        if (c->op != Change::Insert) continue;
        if (width == 2) out.push_back(const_cast<Node*>(c->key));
        out.push_back(const_cast<Node*>(c->value));
      }
      if (i == n) break;
      bool removed = false;
      Node* value = kids[i * width + width - 1];
      for (const Change* c : here) {
        if (c->op == Change::Remove) removed = true;
        if (c->op == Change::Set) value = const_cast<Node*>(c->value);
        if (c->op == Change::Emptied)
          value = scratch.NewNode(value->Target()->IsSequence() ? Kind::Sequence : Kind::Mapping);
        if (c->op == Change::Nulled) value = scratch.NewScalar("", Style::Plain);
      }
      if (removed) continue;
      if (width == 2) out.push_back(kids[i * 2]);
      out.push_back(value);
    }
    kids = std::move(out);
  }
  Node* copy = scratch.Copy(*node);
  scratch.SetChildren(copy, kids);
  return copy;
}

}  // namespace yaml

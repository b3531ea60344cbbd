// Changing a document read by splicing its text: every byte that a change
// does not name stays as it was (comments, blank lines, quoting, layout,
// line ends). New content is written by the writer, in block or flow style
// as its place asks, and takes the indentation of the entries around it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "utils/error.h"
#include "yaml/node.h"

namespace yaml {

// Collects the splices of one change of a document and applies them in one
// pass. Nodes given as places are nodes of the document read (not
// aliases); nodes given as new content belong to any document and carry
// no anchors. Each call fails ("yaml: ...") where the text around the place
// is not laid out as the change needs; nothing is recorded then. A change
// of a collection that an alias of the document refers to (the collection
// itself or one around it) is refused: it would change the places of the
// aliases too. fileName names the document in that refusal.
class Splicer {
 public:
  explicit Splicer(const Document& doc, std::string_view fileName = "документа");

  // A pair of a mapping: where a collection stands as a value.
  struct Place {
    const Node* map;
    size_t pair;
  };

  // Inserts key: value as a pair of map before its pair at (at ==
  // map->Pairs() appends after the last pair). An empty map is filled
  // where it stands for a whole node of its own: the document's root, or
  // an item of a block list ("- {}"), where the writer's block lines take
  // the place of its "{}"; or after a key, where the entry goes inside its
  // brackets in flow style.
  utils::Error InsertPair(const Node* map, size_t at, const Node* key, const Node* value);
  // Inserts item into seq before its item at (at == size appends); an
  // empty seq as an empty map above.
  utils::Error InsertItem(const Node* seq, size_t at, const Node* item);

  // Removes pair i of map, or item i of seq, with its same-line comment and
  // the comment lines below it that stand deeper than it. Removing the only
  // entry of a block collection is EmptyValue's work.
  utils::Error RemovePair(const Node* map, size_t i);
  utils::Error RemoveItem(const Node* seq, size_t i);

  // Gives pair i of map the value value: a scalar replaces the old value in
  // place; a collection replaces a null, an empty collection or a block
  // collection, written in block style under the key (flow style inside a
  // flow collection, and inside the brackets of an empty flow collection
  // that a comment follows: the operator's "[]  # none yet" comes back as
  // it was when its entries go again).
  utils::Error SetValue(const Node* map, size_t i, const Node* value);

  // Writes pair i's block collection as the empty "{}" or "[]" after its
  // key, removing every entry of it (comments at the entries' column stay).
  utils::Error EmptyValue(const Node* map, size_t i);

  // Takes every entry out of the collection that is the value of the last
  // place of chain; each place's map is the value of the place before it.
  // What stays is what the operator wrote: a flow collection stays as its
  // empty brackets; a block collection that holds a comment outside its
  // entries, on its key line or on lines of its own (at this level or,
  // where this level's map holds nothing else, at a level above), goes back
  // to its key line and those comments, a null value. Otherwise the emptied key goes, with the levels above
  // that hold nothing else (keys the tool added for the entry); keepKey, or a chain emptied up to the root,
  // keeps the innermost key with "{}" or
  // "[]" instead.
  // nullOuter keeps the outermost key of chain where it would go with
  // the rest: its value becomes null (a group that held only the hosts
  // the tool put into it goes back to its bare key).
  utils::Error EmptyCollection(std::span<const Place> chain, bool keepKey, bool nullOuter = false);

  // Gives a document without content (none, or a null root) the root
  // value, in block style: every byte of the file stays (comments, "---"),
  // the null's own token apart, and the new lines go at the end of the
  // first document, before its end marker ("...") where it has one.
  utils::Error SetRoot(const Node* value);

  bool Empty() const { return splices_.empty(); }
  // The text with every splice applied.
  std::string Apply() const;

  // The tree the text with every splice applied must read as: root (the
  // read document's) with the same changes made to its nodes. Changed
  // collections are copies in scratch; the rest are the nodes themselves,
  // and the new content given, which must still live.
  const Node* Expected(Document& scratch, const Node* root) const;

 private:
  // A change as the tree sees it, in the indexes of the collection read.
  struct Change {
    enum Op { Insert, Remove, Set, Emptied, Nulled } op;
    const Node* collection;
    size_t index;
    const Node* key;    // Insert into a mapping
    const Node* value;  // Insert, Set
  };
  struct Splice {
    size_t offset;
    size_t length;
    std::string text;
  };
  // Where an entry of a collection stands: first is its key's (or dash's)
  // first byte, [start, end) what it owns.
  struct Entry {
    size_t first;
    size_t start;
    size_t end;
    bool ownLine;
  };

  Entry entry(const Node* collection, size_t i) const;
  const Node* entryKey(const Node* collection, size_t i) const;
  const Node* entryValue(const Node* collection, size_t i) const;
  size_t entries(const Node* collection) const;
  utils::Result<size_t> dashOf(const Node* item) const;
  utils::Error plainKeys(const Node* collection) const;
  utils::Result<size_t> colonOf(const Node* map, size_t i) const;

  static std::string flowEntry(const Node* key, const Node* value);
  utils::Result<std::string> blockEntry(const Node* key, const Node* value) const;
  utils::Error insert(const Node* collection, size_t at, const Node* key, const Node* value);
  utils::Error fillEmpty(const Node* collection, const Node* key, const Node* value);
  utils::Error shared(const Node* collection) const;
  bool commentFollows(size_t pos) const;
  bool commentStays(const Node* map, size_t pair, size_t colon) const;
  void removeEntries(const Node* collection);
  utils::Error remove(const Node* collection, size_t i);
  utils::Error setValue(const Node* map, size_t i, const Node* value);
  const Node* expected(Document& scratch, const Node* node) const;
  // The changes by collection, for expected: made once per Expected, so
  // that many changes of a large document cost no more than one pass.
  mutable std::unordered_map<const Node*, std::vector<const Change*>> byCollection_;
  void insertLines(size_t pos, std::string lines);
  void add(size_t offset, size_t length, std::string text);

  size_t lineStart(size_t pos) const;
  size_t lineEnd(size_t pos) const;
  size_t column(size_t pos) const { return pos - lineStart(pos); }
  size_t ownedEnd(size_t from, size_t column) const;
  // A text written at column 0 by the writer, moved to column and given
  // the file's line ends.
  std::string indented(std::string_view text, size_t column) const;

  std::string_view text_;
  const Node* root_;
  std::string fileName_;
  std::string eol_;
  const Node* newRoot_ = nullptr;
  // The collections aliases refer to, each with its first alias; found at
  // the first change.
  mutable std::vector<std::pair<const Node*, const Node*>> aliased_;
  mutable bool aliasedFound_ = false;
  std::vector<Splice> splices_;
  std::vector<Change> changes_;
};

// The text of a node in flow style, on one line: {k: v, ...}, [a, ...],
// scalars in the writer's style where a flow context allows it.
std::string EmitFlow(const Node* node);

}  // namespace yaml

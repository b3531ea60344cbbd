// Changing a document read by splicing its text: every byte that a change
// does not name stays as it was (comments, blank lines, quoting, layout,
// line ends). New content is written by the writer, in block or flow style
// as its place asks, and takes the indentation of the entries around it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "utils/error.h"
#include "yaml/node.h"

namespace yaml {

// Collects the splices of one change of a document and applies them in one
// pass. Nodes given as places are nodes of the document read (not
// aliases); nodes given as new content belong to any document and carry
// no anchors. Each call fails ("yaml: ...") where the text around the place
// is not laid out as the change needs; nothing is recorded then.
class Splicer {
 public:
  explicit Splicer(const Document& doc);

  // Inserts key: value as a pair of map before its pair at (at ==
  // map->Pairs() appends after the last pair). map has at least one pair.
  utils::Error InsertPair(const Node* map, size_t at, const Node* key, const Node* value);
  // Inserts item into seq before its item at (at == size appends). seq has
  // at least one item.
  utils::Error InsertItem(const Node* seq, size_t at, const Node* item);

  // Removes pair i of map, or item i of seq, with its same-line comment and
  // the comment lines below it that stand deeper than it. Removing the only
  // entry of a block collection is EmptyValue's work.
  utils::Error RemovePair(const Node* map, size_t i);
  utils::Error RemoveItem(const Node* seq, size_t i);

  // Gives pair i of map the value value: a scalar replaces the old value in
  // place; a collection replaces a null, an empty collection or a block
  // collection, written in block style under the key (flow style inside a
  // flow collection).
  utils::Error SetValue(const Node* map, size_t i, const Node* value);

  // Writes pair i's block collection as the empty "{}" or "[]" after its
  // key, removing every entry of it (comments at the entries' column stay).
  utils::Error EmptyValue(const Node* map, size_t i);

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
    enum Op { Insert, Remove, Set, Emptied } op;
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

  utils::Error insert(const Node* collection, size_t at, const Node* key, const Node* value);
  utils::Error remove(const Node* collection, size_t i);
  utils::Error setValue(const Node* map, size_t i, const Node* value);
  const Node* expected(Document& scratch, const Node* node) const;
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
  std::string eol_;
  std::vector<Splice> splices_;
  std::vector<Change> changes_;
};

// The text of a node in flow style, on one line: {k: v, ...}, [a, ...],
// scalars in the writer's style where a flow context allows it.
std::string EmitFlow(const Node* node);

}  // namespace yaml

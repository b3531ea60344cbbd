// Mapping nodes onto records by key name. The Decoder walks the parts of a
// tree that a record asks for, takes scalars as texts, small integers and
// booleans, and collects every type problem in the order met, so that one
// message names them all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utils/error.h"
#include "yaml/node.h"

namespace yaml {

class Decoder {
 public:
  // budget bounds the nodes visited, so that aliases expanding into
  // exponentially many nodes end the decoding; see BudgetFor.
  explicit Decoder(size_t budget) : budget_(budget) {}

  // A budget generous for any honest document of that many nodes.
  static size_t BudgetFor(const Document& doc) { return 100000 + 16 * doc.size(); }

  // Whether decoding was given up (the budget spent, merges nested too deep).
  bool Aborted() const { return !fatal_.empty(); }

  // The node an alias stands for, charged to the budget; null once aborted.
  const Node* Visit(const Node* node);

  // Whether node is a null scalar (empty, ~, null, Null, NULL or !!null).
  static bool IsNull(const Node* node);

  // Whether key is a merge key: a plain "<<", or any scalar tagged !!merge
  // ("!!merge x"); a quoted "<<" is text.
  static bool IsMergeKey(const Node* key);

  // Records "cannot unmarshal <tag> [`value`] into <type>" for node.
  void TypeError(const Node* node, std::string_view type);

  // Checks that node (already visited) is a mapping / sequence; records a
  // type problem otherwise.
  bool ExpectMapping(const Node* node, std::string_view type);
  bool ExpectSequence(const Node* node, std::string_view type);

  // Calls fn for each key and value of a mapping, after reporting repeated
  // keys, once per key with the value that wins under "<<": a key of the
  // mapping itself wins over the same key merged in, and of several merge
  // sources the earlier one wins, with its whole value (lists and tables
  // are not combined). Pairs come in the order of the text, merged ones at
  // their merge key. Keys and values are not visited.
  void ForEachPair(const Node* map, const std::function<void(const Node* key, const Node* value)>& fn);

  // Calls fn for each element of a sequence (visited), passing over nulls.
  void ForEachItem(const Node* seq, const std::function<void(const Node* item)>& fn);

  // Field decoders: a null leaves *out unchanged; a problem is recorded and
  // leaves *out unchanged. The node need not be visited yet.
  void Text(const Node* node, std::string* out, std::string_view type = "string");
  void Uint16(const Node* node, uint16_t* out);
  void Bool(const Node* node, bool* out);

  // The text a key gives (decoded for !!binary); false for a key that is
  // not a scalar, with a type problem recorded.
  bool KeyText(const Node* key, std::string* out);

  // Empty when nothing went wrong; otherwise "yaml: unmarshal errors:" with
  // every problem, or the reason decoding was given up.
  utils::Error Finish() const;

 private:
  void problem(const Node* node, std::string text);
  struct Taken;
  void checkRepeatedKeys(const Node* map);
  void mergeInto(const Node* value, const std::function<void(const Node*, const Node*)>& fn, int depth,
                 Taken* taken);
  void pairs(const Node* map, const std::function<void(const Node*, const Node*)>& fn, int depth,
             Taken* taken);

  size_t budget_;
  std::vector<std::string> problems_;
  std::string fatal_;
};

// Decodes standard base64 (RFC 4648 alphabet, padding optional, line breaks
// and spaces ignored); false for anything else.
bool DecodeBase64(std::string_view text, std::string* out);

// Standard base64 with padding.
std::string EncodeBase64(std::string_view bytes);

}  // namespace yaml

// Reading values as Ansible reads an inventory: YAML 1.1 scalars (yes/no,
// 0755, 1:30, timestamps ...), merge keys, aliases expanded, !vault and
// !unsafe, and their JSON text as ansible-inventory prints it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/error.h"
#include "yaml/node.h"

namespace types {

// A key-value pair of a mapping as Ansible sees the mapping: aliases
// followed, merge keys (<<) applied, of a key repeated only the last.
struct AnsiblePair {
  const yaml::Node* key;
  const yaml::Node* value;
};

// The pairs of mapping (of an alias: of its target) in the order Ansible's
// dictionary keeps them: the merged mappings' pairs first (those of a list
// of mappings from its last to its first), then the mapping's own; a key
// that comes again (1, 1.0 and true are one key) keeps its first place and
// takes its last value. A node that is no mapping has no pairs.
std::vector<AnsiblePair> AnsiblePairs(const yaml::Node& mapping);

// A pair of AnsiblePairs with where it stands in the document, for the
// edits that splice it: the mapping that holds it (a merged one where a
// merge key brought it) and its index there.
struct AnsibleSitePair {
  const yaml::Node* key;    // as AnsiblePairs has it
  const yaml::Node* value;  // as written there: an alias where one stands
  const yaml::Node* owner;
  uint32_t index;
  bool merged;  // brought in by a merge key
  // An equal key later overrides it: Ansible drops the pair whole. Such a
  // pair is no pair of AnsiblePairs; it stands at its own place.
  bool shadowed;
};

// The pairs of mapping as AnsiblePairs has them, each with its site, and
// the shadowed pairs among them.
std::vector<AnsibleSitePair> AnsibleSitePairs(const yaml::Node& mapping);

// The pairs of mapping in the order AnsiblePairs reads them, appended to
// out, with every pair of a repeated key kept: of equal keys, the last one
// holds the value Ansible keeps. For readers after a few names, who need
// no dictionary made.
void AnsibleRawPairs(const yaml::Node& mapping, std::vector<AnsiblePair>& out);

// For each of keys (the keys of one mapping, in order), whether an equal
// key by the rule of AnsiblePairs comes later: Ansible drops the pair it
// begins. A null entry stands for a key that is left out (a merge key,
// say): equal to none.
std::vector<bool> AnsibleRepeatedKeys(std::span<const yaml::Node* const> keys);

// The text Ansible makes of a scalar used as a name (a host, a group, a
// variable): its YAML 1.1 value turned into text, as the JSON output spells
// the key (a plain yes is "true", 0x10 is "16", ~ is "null").
std::string AnsibleName(const yaml::Node& scalar);

// The same text without a copy where it is the scalar's own (a text, as
// nearly every name is): a view of the document then, else of scratch,
// which holds the text made.
std::string_view AnsibleNameView(const yaml::Node& scalar, std::string& scratch);

// Whether Ansible reads the scalar as text. Host and group names must be:
// Ansible refuses a file that names a host or group yes, 1 or ~.
bool IsAnsibleText(const yaml::Node& scalar);

// The first value under root (aliases counted where their anchor stands)
// that Ansible's YAML reader refuses or that ansible-inventory cannot print:
// a tag it does not know, a text its tag cannot take (!!int x), a date that
// does not exist, a merge key with no mapping to merge, a mapping or a date
// as a key. The message is "yaml: line N: ..." like the reader's own.
utils::Error CheckAnsibleValues(const yaml::Node& root);

// A group's priority as Ansible turns ansible_group_priority into an
// integer, of any size as Python's are, in decimal digits; nothing where it
// cannot (Ansible then refuses the inventory).
std::optional<std::string> AnsibleGroupPriority(const yaml::Node& value);

struct AnsibleJsonOptions {
  // Keys sorted as ansible-inventory sorts them. Where one mapping's keys
  // cannot be ordered (text beside a number, null beside anything),
  // ansible-inventory prints its whole output unsorted instead; this
  // renderer then sets *unsortable, keeps that mapping's own order, and
  // leaves it to the caller to render everything again unsorted.
  bool sortKeys = true;
  bool* unsortable = nullptr;
};

// Whether the keys of every mapping in node's value, as AppendAnsibleJson
// prints it, sort (see AnsibleJsonOptions).
bool AnsibleKeysSort(const yaml::Node& node);

// What a mapping key is to Python's sort: text, a number (booleans
// included), or null. Texts and numbers do not sort together, and null
// sorts with nothing.
enum class AnsibleKeyKind : uint8_t { Text, Number, Null };
AnsibleKeyKind KeyKindOf(const yaml::Node& key);

// Whether key a comes before key b in Python's order of numbers, for keys
// of the Number kind: integers (booleans as 0 and 1) exactly, whatever
// their size, floats by value.
bool AnsibleNumberKeyLess(const yaml::Node& a, const yaml::Node& b);

// One spelling for equal number keys (1, 1.0 and true are one key of a
// Python dictionary), for keys of the Number kind.
std::string AnsibleNumberKeyId(const yaml::Node& key);

// Whether integer a is less than integer b, both written as decimal digits
// with a leading "-" when negative and no leading zeros, of any size.
bool DecimalLess(std::string_view a, std::string_view b);

// Appends the JSON text of node's value, as ansible-inventory prints it
// (keys sorted, four spaces per level, Python's separators and float
// spelling), nested indent levels deep.
void AppendAnsibleJson(std::string& out, const yaml::Node& node, int indent);
void AppendAnsibleJson(std::string& out, const yaml::Node& node, int indent,
                       const AnsibleJsonOptions& options);

// Appends the line break and indentation of a JSON line indent levels deep.
void AppendJsonIndent(std::string& out, int indent);

}  // namespace types

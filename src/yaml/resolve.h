// What a scalar means: the type a plain scalar resolves to, numbers in YAML
// notation, and the short tag names that messages show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "yaml/node.h"

namespace yaml {

enum class Type : uint8_t { Null, Bool, Int, Float, Timestamp, Str, Binary, Merge, Seq, Map, Other };

// The type of a node (of an alias: of its target). An explicit tag decides;
// a quoted or block scalar is text; a plain scalar resolves by its text.
Type Resolve(const Node& node);

// Whether node (of an alias: its target) is a null scalar. Cheaper than
// Resolve(node) == Type::Null.
bool IsNullScalar(const Node& node);

// The type a plain, untagged scalar of this text resolves to.
Type ResolvePlain(std::string_view text);

// The tag of a node as messages show it: !!str, !!int, ..., !!seq, !!map, or
// an explicit tag outside the YAML namespace as written.
std::string ShortTag(const Node& node);

// An integer in YAML notation (decimal, 0x, 0o, 0b, leading 0 for octal,
// underscores ignored, optional sign), or nothing when text is not one.
struct Integer {
  bool negative = false;
  uint64_t magnitude = 0;
  bool overflow = false;  // more than 64 bits of magnitude
};
std::optional<Integer> ParseInteger(std::string_view text);

// A decimal floating-point number (underscores ignored), or nothing.
// Infinity and NaN spellings give the matching values.
std::optional<double> ParseFloat(std::string_view text);

// The value of true/false spellings that resolve to booleans.
std::optional<bool> ParseBool(std::string_view text);

// The older YAML 1.1 boolean words (y, yes, on, n, no, off in three cases).
std::optional<bool> ParseBool11(std::string_view text);

// Whether text, written plain, would read as something other than text under
// this reader or under the older YAML 1.1 rules that Ansible follows.
bool LooksLikeNonText(std::string_view text);

}  // namespace yaml

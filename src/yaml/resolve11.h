// Scalars as a YAML 1.1 reader constructs them: the older, wider rules
// (yes/on/off booleans, 0755 octal, 1:30 base 60, 1_000, timestamps) that
// Ansible still reads its files by, beside this reader's own YAML 1.2 rules
// in resolve.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "yaml/node.h"
#include "yaml/resolve.h"

namespace yaml {

// The type a plain, untagged scalar of this text resolves to under YAML 1.1:
// Null, Bool, Int, Float, Timestamp, Merge ("<<"), Other for the value
// indicator "=" (which no reader constructs), else Str.
Type ResolvePlain11(std::string_view text);

// The type of a node (of an alias: of its target) under YAML 1.1. An
// explicit tag in the YAML namespace decides; the non-specific "!" on a
// plain scalar resolves it by its text; any other explicit tag is Other.
Type Resolve11(const Node& node);

// Booleans as a YAML 1.1 constructor reads them: the words yes, no, true,
// false, on, off in any case (a plain scalar only resolves to a boolean in
// three of those cases, see ResolvePlain11).
std::optional<bool> ConstructBool11(std::string_view text);

// The decimal digits (with a leading "-" when negative, "0" for zero) of an
// integer text as YAML 1.1 constructs it: underscores dropped, a sign,
// 0b binary, 0x hexadecimal, a leading 0 octal, a:b:c base 60, else
// decimal. Any size. Nothing when the text is no such integer.
std::optional<std::string> ConstructInt11(std::string_view text);

// A floating-point text as YAML 1.1 constructs it: underscores dropped,
// case ignored, a sign, .inf and .nan, a:b.c base 60, else a decimal
// number. Nothing when the text is none of these.
std::optional<double> ConstructFloat11(std::string_view text);

// A timestamp text (a date, or a date and time with an optional fraction
// and zone) in ISO form: "2001-12-14", "2001-12-14T21:59:43.100000-05:00".
// The fraction keeps six digits, a zero one is left out, "Z" is "+00:00".
// Nothing when the text is no timestamp or names no real date and time.
std::optional<std::string> ConstructTimestamp11(std::string_view text);

// The shortest text that reads back as value, spelled as Python prints a
// float: "1.0", "1e-05", "1e+16", "1.2345678901234568e+16"; "inf", "-inf"
// and "nan" for the values that have no digits.
std::string FloatRepr(double value);

}  // namespace yaml

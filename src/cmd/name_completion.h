// Completing one name inside a word that may already hold several: a host
// pattern such as "web,db" or "web:!db", or a list of groups "web,db".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cmd {

// The word under the cursor taken apart: the text that stays in front of
// every candidate, the beginning of the name being typed, and the names
// the earlier parts of the word already give.
struct TypedName {
  std::string_view kept;
  std::string_view begun;
  std::vector<std::string_view> named;
};

// A host pattern as Ansible reads a limit: parts separated by "," or ":",
// each optionally led by "!" (all but) or "&" (and also). Completion goes
// on after the last separator and keeps the operator of the last part. A
// last part (after the last ",") that is, or begins as, an IPv6 address
// with two or more ":" is one name: its colons separate nothing.
TypedName SplitHostPattern(std::string_view word);

// A list of names separated by ",", without operators.
TypedName SplitNameList(std::string_view word);

// The candidates for typed: kept followed by each of names that begins
// with typed.begun, is not among typed.named and could be typed back on a
// shell line, in the order of names.
std::vector<std::string> ContinueTypedName(const TypedName& typed,
                                           const std::vector<std::string_view>& names);

}  // namespace cmd

// The difference of two texts line by line, as `diff -u` prints it, for
// showing a change of a file before it is made.
#pragma once

#include <string>
#include <string_view>

namespace utils {

// The unified diff from before to after, both the content of the file
// name, with three lines of context: "--- a/name", "+++ b/name", then the
// hunks. Empty when the texts are equal. A last line without a line break
// is marked as diff marks it. The shortest edit is found in space linear in
// the lines, so that large files can be compared.
std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after);

}  // namespace utils

// Lexical path handling. Paths are texts; nothing here touches the disk
// except AbsolutePath, which asks for the current directory.
#pragma once

#include <string>
#include <string_view>

#include "utils/error.h"

namespace utils {

// The shortest equivalent path by lexical processing only: no "." or ".."
// components (".." at the root stays at the root), no doubled or trailing
// separator. The empty path cleans to ".".
std::string CleanPath(std::string_view path);

// Joins the non-empty elements with "/" and cleans the result; an absolute
// right-hand element does not replace the left-hand side. All elements
// empty give the empty text.
std::string JoinPath(std::string_view a, std::string_view b);
std::string JoinPath(std::string_view a, std::string_view b, std::string_view c);

// The absolute, cleaned form of path; a relative path (the empty one
// included) is taken against the process's current directory. Fails with
// the system's error when the current directory cannot be determined.
Result<std::string> AbsolutePath(std::string_view path);

// The system's reason for errno in lower case, as file-system messages show
// it ("no such file or directory").
std::string ErrnoText(int errnum);

// "<op> <path>: <reason>" for a failed file-system call.
Error PathError(std::string_view op, std::string_view path, int errnum);

}  // namespace utils

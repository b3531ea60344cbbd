// Unbuffered writes to the process's standard streams. Everything the tool
// prints goes through here in whole pieces, so its lines never interleave
// wrongly with the output of a child process sharing the same streams.
#pragma once

#include <string_view>

namespace utils {

// Writes all of text to standard output; a failed write is ignored.
void WriteStdout(std::string_view text);
// Writes all of text to standard error; a failed write is ignored.
void WriteStderr(std::string_view text);

}  // namespace utils

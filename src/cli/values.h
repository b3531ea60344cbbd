// The accepted spellings of flag values. Failures carry only the reason,
// which always quotes the value and ends in "invalid syntax" or
// "value out of range".
#pragma once

#include <cstdint>
#include <string_view>

#include "utils/error.h"

namespace cli {

// An unsigned number no larger than max: decimal digits, or digits after
// "0x"/"0X" (base 16), "0o"/"0O" or a bare leading "0" (base 8), "0b"/"0B"
// (base 2). Single underscores may stand between digits and after a prefix.
// No sign is accepted. REQUIRES: max < 2^32.
utils::Result<uint64_t> ParseUnsigned(std::string_view text, uint64_t max);

// "1", "t", "T", "TRUE", "true", "True" and their false counterparts
// "0", "f", "F", "FALSE", "false", "False".
utils::Result<bool> ParseBool(std::string_view text);

}  // namespace cli

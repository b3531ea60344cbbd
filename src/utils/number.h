// Reading of unsigned integers and booleans as the command line accepts them.
#pragma once

#include <cstdint>
#include <string_view>

#include "utils/error.h"

namespace utils {

// Reads text as an unsigned integer of the given bit size (8, 16, 32, 64).
// The base follows from a prefix: "0x"/"0X" 16, "0o"/"0O" 8, "0b"/"0B" 2, any
// other leading "0" 8, else 10; a prefix counts only when something follows
// it. Single underscores may separate digits, or the prefix from the first
// digit. No sign. Errors read 'ParseUint: parsing "<text>": invalid syntax'
// or '...: value out of range'.
Result<uint64_t> ParseUnsigned(std::string_view text, int bitSize);

// "1", "t", "T", "TRUE", "true", "True" and their false counterparts;
// anything else fails with 'ParseBool: parsing "<text>": invalid syntax'.
Result<bool> ParseBool(std::string_view text);

}  // namespace utils

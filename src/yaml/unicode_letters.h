// Unicode letter classification, for ordering texts the way people read them.
#pragma once

namespace yaml {

// Whether a code point is a letter of any script (general category L*).
// Negative values (undecodable bytes) are not letters.
bool IsLetter(int rune);

}  // namespace yaml

// Unicode letter and number classification, for ordering texts the way
// people read them and for the names Ansible takes.
#pragma once

namespace yaml {

// Whether a code point is a letter of any script (general category L*).
// Negative values (undecodable bytes) are not letters.
bool IsLetter(int rune);

// Whether a code point is a number of any script (general category N*:
// decimal digits, letter numbers such as Roman numerals, and other numbers
// such as superscripts and fractions).
bool IsNumber(int rune);

// Whether a code point is a decimal digit of any script (category Nd).
bool IsDecimalDigit(int rune);

}  // namespace yaml

// The order in which people expect names to be listed: runs of digits by
// their value, letters by code point.
#pragma once

#include <string_view>

namespace yaml {

// Compares two texts character by character (by Unicode code point; a byte
// that is not UTF-8 counts as a character above every code point) and lets
// the first position where they differ decide:
// 1. a text that is the beginning of the other comes first;
// 2. two letters: the lower code point first;
// 3. one letter: after a decimal digit the letter comes first, otherwise
//    (also at the first position) the non-letter does;
// 4. no letter: the runs of decimal digits starting here are compared as
//    numbers (both prefixed with 1 when one differing character is 0 and
//    the digits just before hold a non-zero digit); equal numbers: the
//    shorter run first; equal length: the lower code point first.
// So web2 < web10, x1.9 < x1.10, web1 < web01, db-1 < dba, h1a < h1-.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace yaml

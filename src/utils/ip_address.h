// Recognising IPv6 addresses in the texts the operator gives for hosts.
#pragma once

#include <string>
#include <string_view>

namespace utils {

// Whether the whole text is an IPv6 address in its textual form: eight
// groups of hex digits, one "::" standing for a run of zero groups, an IPv4
// address as the last 32 bits. No brackets, no zone ("%eth0"), no prefix
// length ("/64").
bool IsIpv6Address(std::string_view text);

// The address in the shortest form the system writes (lower case, the
// longest run of zero groups as "::"); the text itself when it is no IPv6
// address.
std::string CanonicalIpv6(std::string_view text);

}  // namespace utils

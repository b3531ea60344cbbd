// The host[:port] argument of `hosts add`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "utils/error.h"

namespace cmd {

struct HostAddress {
  std::string host;
  uint16_t port = 22;
};

// When the first ":" stands after the first character, the address splits at
// every ":": host before the first, port text between the first and the
// second, the rest ignored. Otherwise (no ":", or a leading one) the whole
// address is the host. IPv6 addresses go in brackets: "[addr]" and
// "[addr]:port" give addr without the brackets. The port text is read like
// the --port flag; a bad one fails.
utils::Result<HostAddress> ParseHostAddress(std::string_view address);

}  // namespace cmd

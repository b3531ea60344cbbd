// The address arguments of `hosts add` and `space create --host`.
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

// The host[:port] argument of `hosts add`, in exactly one of these forms:
// HOST, HOST:PORT, [IPV6], [IPV6]:PORT and a bare IPV6 (two or more ":",
// no brackets). HOST is not empty and holds no ":", "[", "]", "/", "," or
// white space; IPV6 must be an IPv6 address and is given back without its
// brackets; the port is 22 when none is given. PORT is read like the --port
// flag and must be 1 to 65535. Anything else fails with a message that
// quotes the address.
utils::Result<HostAddress> ParseHostAddress(std::string_view address);

// The --host flag of `space create`: HOST, [IPV6] or a bare IPV6 as above,
// the brackets taken off; a port is refused (it has a flag of its own).
utils::Result<std::string> ParseSshHost(std::string_view address);

}  // namespace cmd

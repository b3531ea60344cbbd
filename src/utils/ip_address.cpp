#include "utils/ip_address.h"

#include <arpa/inet.h>

namespace utils {

bool IsIpv6Address(std::string_view text) {
  // inet_pton reads a C string: a NUL inside would end the text early.
  if (text.find('\0') != std::string_view::npos) return false;
  unsigned char bytes[16];
  return ::inet_pton(AF_INET6, std::string(text).c_str(), bytes) == 1;
}

std::string CanonicalIpv6(std::string_view text) {
  if (!IsIpv6Address(text)) return std::string(text);
  unsigned char bytes[16];
  ::inet_pton(AF_INET6, std::string(text).c_str(), bytes);
  char out[INET6_ADDRSTRLEN];
  if (::inet_ntop(AF_INET6, bytes, out, sizeof out) == nullptr) return std::string(text);
  return out;
}

}  // namespace utils

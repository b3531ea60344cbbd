#include "cmd/host_address.h"

#include <algorithm>

#include "cli/values.h"
#include "utils/ip_address.h"
#include "utils/quote.h"

namespace cmd {
namespace {

std::string prefix(std::string_view address) {
  return "Недопустимый адрес хоста " + utils::Quote(address) + ": ";
}

utils::Error badForm(std::string_view address) {
  return utils::Error(prefix(address) +
                      "ожидается ХОСТ, ХОСТ:ПОРТ, IPv6-адрес, [IPv6-адрес] или [IPv6-адрес]:ПОРТ");
}

utils::Error badSshForm(std::string_view address) {
  return utils::Error(prefix(address) +
                      "ожидается ХОСТ, IPv6-адрес или [IPv6-адрес], порт задаётся флагом --port");
}

// A host name or IPv4 address standing on its own or before ":PORT". The
// characters refused would make the address mean something else to ssh or
// to the reader of the inventory; ":" never reaches here.
utils::Error checkHost(std::string_view address, std::string_view host) {
  if (host.empty()) return utils::Error(prefix(address) + "перед портом не указан хост");
  if (host.find_first_of("[]/,") != std::string_view::npos || utils::HasPythonSpace(host)) {
    return utils::Error(prefix(address) +
                        "хост не может содержать \"[\", \"]\", \"/\", \",\" и пробельные символы");
  }
  return {};
}

// Port text as the --port flag reads it; port 0 is no port ssh can reach,
// and is refused in the same words as a number above 65535.
utils::Result<uint16_t> parsePort(std::string_view text) {
  auto port = cli::ParseUnsigned(text, 65535);
  if (!port) return port.error();
  if (*port == 0) return utils::Error("ParseUint: parsing " + utils::Quote(text) + ": value out of range");
  return static_cast<uint16_t>(*port);
}

// The address split into host and the text after it ("" or ":PORT"); the
// brackets of "[IPV6]" are taken off. Fails on every text that is none of
// the forms, with badFormError.
struct Split {
  std::string_view host;
  std::string_view rest;  // "" or ":" followed by the port text
};

utils::Result<Split> split(std::string_view address, utils::Error (*badFormError)(std::string_view)) {
  if (address.empty()) return utils::Error("Адрес хоста не может быть пустым");
  if (address.front() == '[') {
    size_t close = address.find(']');
    if (close == std::string_view::npos) return badFormError(address);
    std::string_view inside = address.substr(1, close - 1);
    std::string_view rest = address.substr(close + 1);
    if (!utils::IsIpv6Address(inside)) {
      return utils::Error(prefix(address) + "в квадратных скобках должен стоять IPv6-адрес");
    }
    if (!rest.empty() && (rest.front() != ':' || rest.find(':', 1) != std::string_view::npos)) {
      return badFormError(address);
    }
    return Split{inside, rest};
  }
  const auto colons = std::count(address.begin(), address.end(), ':');
  if (colons >= 2) {
    if (!utils::IsIpv6Address(address)) return badFormError(address);
    return Split{address, ""};
  }
  size_t colon = address.find(':');
  std::string_view host = address.substr(0, colon);
  if (auto err = checkHost(address, host)) return err;
  return Split{host, colon == std::string_view::npos ? std::string_view() : address.substr(colon)};
}

}  // namespace

utils::Result<HostAddress> ParseHostAddress(std::string_view address) {
  auto parts = split(address, badForm);
  if (!parts) return parts.error();
  if (parts->rest.empty()) return HostAddress{std::string(parts->host), 22};
  auto port = parsePort(parts->rest.substr(1));
  if (!port) return port.error();
  return HostAddress{std::string(parts->host), *port};
}

utils::Result<std::string> ParseSshHost(std::string_view address) {
  auto parts = split(address, badSshForm);
  if (!parts) return parts.error();
  if (!parts->rest.empty()) return badSshForm(address);
  return std::string(parts->host);
}

}  // namespace cmd

#include "cmd/host_address.h"

#include "cli/values.h"

namespace cmd {
namespace {

utils::Result<HostAddress> withPort(std::string_view host, std::string_view portText) {
  auto port = cli::ParseUnsigned(portText, 65535);
  if (!port) return port.error();
  return HostAddress{std::string(host), static_cast<uint16_t>(*port)};
}

}  // namespace

utils::Result<HostAddress> ParseHostAddress(std::string_view address) {
  // "[addr]" or "[addr]:port": the colons inside the brackets belong to the
  // address, which would otherwise be cut at its first colon.
  if (address.starts_with('[')) {
    size_t close = address.find(']');
    if (close != std::string_view::npos && close > 1 &&
        address.substr(1, close - 1).find('[') == std::string_view::npos) {
      std::string_view host = address.substr(1, close - 1);
      std::string_view rest = address.substr(close + 1);
      if (rest.empty()) return HostAddress{std::string(host), 22};
      if (rest.starts_with(':')) return withPort(host, rest.substr(1));
    }
  }
  size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return HostAddress{std::string(address), 22};
  std::string_view portText = address.substr(colon + 1);
  portText = portText.substr(0, portText.find(':'));
  return withPort(address.substr(0, colon), portText);
}

}  // namespace cmd

/*
 * Parses a typed server address, a host with an optional ":port", and formats one back as
 * host:port.
 */
#include <client/server_address.h>

#include <charconv>

namespace client {

namespace {

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n";
  const std::size_t begin = text.find_first_not_of(blanks);
  if (begin == std::string_view::npos) return {};
  // For example, " a \n" becomes "a", and text made only of blanks becomes empty.
  return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

std::optional<std::int32_t> port_of(std::string_view digits) {
  std::int32_t port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // Leftover characters such as a second colon fail, as do a sign and an empty string; for example
  // "12:3" is refused.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

}  // namespace

std::optional<ServerAddress> parse_server_address(std::string_view text) {
  text = trimmed(text);
  ServerAddress address;
  const std::size_t colon = text.find(':');
  std::string_view host = text.substr(0, colon);
  // Without a colon, the port keeps the value that ServerAddress starts with.
  if (colon != std::string_view::npos) {
    const std::optional<std::int32_t> port = port_of(text.substr(colon + 1));
    if (!port) return std::nullopt;
    address.port = *port;
  }
  // For example, "" and "my host:80" are refused, and so is ":80", which has an empty host.
  if (host.empty() || host.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
  address.host = std::string(host);
  return address;
}

std::string address_text(const ServerAddress& address) {
  return address.host + ":" + std::to_string(address.port);
}

}  // namespace client

#pragma once
// A match server's address as a player types it: a host name or dotted IPv4 address, and a port.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace client {

// The port every match server starts on.
inline constexpr std::int32_t usual_server_port = 19730;

struct ServerAddress {
  std::string host;
  std::int32_t port = usual_server_port;
  bool operator==(const ServerAddress&) const = default;
};

// "host" or "host:port", blanks around it ignored; the usual port when none is given. Nothing
// when the host is empty or holds a blank or a colon, or the port is not a number from 1 to 65535.
std::optional<ServerAddress> parse_server_address(std::string_view text);

// "host:port", as parse_server_address reads it back.
std::string address_text(const ServerAddress& address);

}  // namespace client

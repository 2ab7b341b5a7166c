#pragma once
// Where the servers' shared Redis listens, as the operator writes it: redis://HOST[:PORT].
#include <optional>
#include <string>
#include <string_view>

namespace server {

struct RedisAddress {
  static constexpr int default_port = 6379;
  std::string host;
  int port = default_port;

  std::string text() const;  // redis://HOST:PORT again
};

// Nothing when the text is not of that form: another scheme, no host, a port that is not a
// number from 1 to 65535, or anything after the port. A host with ':' in it (IPv6) is written in
// brackets.
std::optional<RedisAddress> parse_redis_address(std::string_view text);

}  // namespace server

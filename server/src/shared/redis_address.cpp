#include <server/shared/redis_address.h>

#include <algorithm>
#include <charconv>

namespace server {

namespace {
constexpr std::string_view scheme = "redis://";
}  // namespace

std::string RedisAddress::text() const {
  const bool bracketed = host.find(':') != std::string::npos;
  return std::string(scheme) + (bracketed ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<RedisAddress> parse_redis_address(std::string_view text) {
  if (!text.starts_with(scheme)) return std::nullopt;
  text.remove_prefix(scheme.size());
  RedisAddress address;
  std::string_view rest;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    address.host = text.substr(1, close - 1);
    rest = text.substr(close + 1);
  } else {
    const std::size_t colon = text.find(':');
    address.host = text.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
  }
  const auto odd = [](char c) { return c == '/' || c == '@' || c == '?' || c == '#' || c <= ' '; };
  if (address.host.empty() || std::any_of(address.host.begin(), address.host.end(), odd))
    return std::nullopt;
  // With no port given, the address keeps the port RedisAddress starts with.
  if (rest.empty()) return address;
  if (!rest.starts_with(':') || rest.size() == 1) return std::nullopt;
  rest.remove_prefix(1);
  int port = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), port);
  // The port must be digits only and lie between 1 and 65535, so ":0", ":6379x" and a lone ":" are
  // all refused.
  if (error != std::errc() || end != rest.data() + rest.size() || port < 1 || port > 65535)
    return std::nullopt;
  address.port = port;
  return address;
}

}  // namespace server

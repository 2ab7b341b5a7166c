/*
 * Feeds parse_redis_address a table of texts; valid ones must give the expected host and port,
 * invalid ones no value. Each valid result is turned back into text with text() and parsed again,
 * and must give the same host.
 */
#include <server/shared/redis_address.h>

#include <gtest/gtest.h>

namespace {

// host and port are checked only when valid is true.
struct Case {
  const char* text;
  bool valid;
  const char* host;
  int port;
};

class RedisAddressText : public ::testing::TestWithParam<Case> {};

TEST_P(RedisAddressText, IsReadOrRefused) {
  const Case c = GetParam();
  const auto address = server::parse_redis_address(c.text);
  ASSERT_EQ(address.has_value(), c.valid) << c.text;
  if (!c.valid) return;
  EXPECT_EQ(address->host, c.host);
  EXPECT_EQ(address->port, c.port);
  // Only the host is compared on the round trip.
  EXPECT_EQ(server::parse_redis_address(address->text())->host, c.host);
}

// With no port the address takes 6379; port 0, port 65536, a path, user info, an unclosed bracket,
// another scheme or no scheme are all refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, RedisAddressText,
    ::testing::Values(Case{"redis://10.0.0.7:6380", true, "10.0.0.7", 6380},
                      Case{"redis://cache.example.org", true, "cache.example.org", 6379},
                      Case{"redis://[::1]:7000", true, "::1", 7000},
                      Case{"redis://h:65535", true, "h", 65535}, Case{"redis://", false, "", 0},
                      Case{"redis://:6379", false, "", 0}, Case{"http://h:6379", false, "", 0},
                      Case{"h:6379", false, "", 0}, Case{"redis://h:0", false, "", 0},
                      Case{"redis://h:65536", false, "", 0}, Case{"redis://h:63x", false, "", 0},
                      Case{"redis://h:", false, "", 0}, Case{"redis://h:6379/0", false, "", 0},
                      Case{"redis://user@h:6379", false, "", 0},
                      Case{"redis://[::1", false, "", 0}));

}  // namespace

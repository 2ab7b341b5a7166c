// A connection over its read budget waits its turn: TCP holds the sender back, the bytes come
// later in order, and other connections are served meanwhile.
#include "server_fixture.h"

namespace protocol_tcp_test {
namespace {

using test_support::run_for;
using test_support::wait_until;

constexpr std::size_t rate = 64 * 1024;  // bytes per second
constexpr std::size_t burst = 64 * 1024;
constexpr std::size_t max_delivery = 64 * 1024;

class TcpServerReadBudget : public ServerFixture {
 protected:
  protocol::ReadBudget read_budget() const override { return {rate, burst}; }
};

TEST_F(TcpServerReadBudget, APeerOverItsBudgetIsReadLaterWithNothingLost) {
  RawSocket flooder = connect_peer();
  RawSocket quiet = connect_peer();
  const std::string flood_id = id_of(flooder);
  std::string flood(256 * 1024, '\0');
  for (std::size_t i = 0; i < flood.size(); ++i) flood[i] = static_cast<char>('a' + i % 23);
  ASSERT_EQ(flooder.send_available(flood), flood.size()) << "loopback must buffer the flood";

  run_for(500ms);
  const std::size_t early = received_from(flood_id).size();
  EXPECT_GE(early, burst);
  // Burst, half a second at the rate, and the one delivery that may overdraw the bucket.
  EXPECT_LE(early, burst + rate / 2 + max_delivery + 16 * 1024);

  ASSERT_TRUE(quiet.send_all("NC:q:OK"));
  EXPECT_TRUE(wait_until([&] { return received_from(id_of(quiet)) == "NC:q:OK"; }, 1s))
      << "a quiet peer is served while the flooder waits";
  ASSERT_TRUE(wait_until([&] { return received_from(flood_id).size() == flood.size(); }, 10s));
  EXPECT_EQ(received_from(flood_id), flood);
}

TEST_F(TcpServerReadBudget, APausedPeerThatLeavesIsReportedGone) {
  RawSocket flooder = connect_peer();
  const std::string flood_id = id_of(flooder);
  ASSERT_GT(flooder.send_available(std::string(192 * 1024, 'x')), burst + max_delivery);
  ASSERT_TRUE(wait_until([&] { return received_from(flood_id).size() >= burst; }));
  flooder.reset();
  EXPECT_TRUE(wait_until([&] { return count("left", flood_id) == 1; }, 5s));
  EXPECT_EQ(server->connection_count(), 0);
}

}  // namespace
}  // namespace protocol_tcp_test

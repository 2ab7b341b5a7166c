// The built match_server on a real network path under siege from host b: crowds of connections
// that never say a word, and a rival who has the move and says nothing. Honest players are still
// paired, and nobody is held for ever.
#include <test_support/match_server_process.h>
#include <test_support/network_path.h>
#include <test_support/raw_socket.h>
#include <test_support/server_messages.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using test_support::MatchServerProcess;
using test_support::NetworkPath;
using test_support::RawSocket;
using test_support::server_port;
using Host = NetworkPath::Host;
using Clock = std::chrono::steady_clock;

using test_support::server_messages::rival_left;
using test_support::server_messages::st_black;
using test_support::server_messages::st_white;

std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// A player on `host`: from host b it comes from the attacker's address, from the server's own
// host a it comes from 127.0.0.1.
RawSocket connect_from(const NetworkPath& path, Host host) {
  const auto inside = path.enter(host);
  RawSocket peer;
  EXPECT_TRUE(
      peer.connect(host == Host::a ? "127.0.0.1" : NetworkPath::address(Host::a), server_port));
  return peer;
}

// `count` connections from host b that never send a byte; those the server lets go stay closed.
std::vector<RawSocket> silent_crowd(const NetworkPath& path, int count) {
  const auto inside = path.enter(Host::b);
  std::vector<RawSocket> crowd(static_cast<std::size_t>(count));
  for (RawSocket& s : crowd) EXPECT_TRUE(s.connect(NetworkPath::address(Host::a), server_port));
  return crowd;
}

// Two players get ready one after the other; the time from the second's ready message until
// both know their colours, or nothing when that takes more than 5 s.
std::optional<std::chrono::milliseconds> time_to_pair(RawSocket& white, RawSocket& black) {
  if (!white.send_all("NC:w:OK") || white.read_some(100ms) != "") return std::nullopt;
  const Clock::time_point ready = Clock::now();
  if (!black.send_all("NC:b:OK")) return std::nullopt;
  if (white.read_exactly(st_white.size(), 5s) != st_white) return std::nullopt;
  if (black.read_exactly(st_black.size(), 5s) != st_black) return std::nullopt;
  return since(ready);
}

// Room for the test's own sockets beside the crowd.
void allow_descriptors(rlim_t wanted) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = std::min(std::max(limit.rlim_cur, wanted), limit.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

class ServerSiege : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!path.made()) GTEST_SKIP() << "no real network path here: " << path.why_not();
  }
  test_support::ServerOptions options() const {
    return test_support::in_network_namespace(path.namespace_name(Host::a));
  }
  NetworkPath path;
};

// 240 silent connections against a server that may hold 256 descriptors: the honest pair, from
// the very address of the crowd (a LAN behind one NAT), is paired at once.
TEST_F(ServerSiege, SilentCrowdOnA256DescriptorServerLeavesRoomForAPairFromItsOwnAddress) {
  test_support::ServerOptions settings = options();
  settings.open_files = rlimit{256, 256};
  MatchServerProcess server(settings);
  ASSERT_TRUE(server.listening()) << server.output();
  std::vector<RawSocket> crowd = silent_crowd(path, 240);
  RawSocket white = connect_from(path, Host::b), black = connect_from(path, Host::b);
  const std::optional<std::chrono::milliseconds> paired = time_to_pair(white, black);
  ASSERT_TRUE(paired) << "the honest pair was not paired within 5 s";
  std::cout << "paired " << paired->count() << " ms after the second was ready\n";
  EXPECT_LT(*paired, 1s);
}

// A player who connected before a crowd from one address came, and is still choosing a
// nickname, keeps its place on a server short of descriptors: the crowd makes room from itself.
TEST_F(ServerSiege, APlayerStillChoosingANicknameKeepsItsPlaceWhileACrowdTakesTheDescriptors) {
  test_support::ServerOptions settings = options();
  settings.open_files = rlimit{256, 256};
  MatchServerProcess server(settings);
  ASSERT_TRUE(server.listening()) << server.output();
  RawSocket white = connect_from(path, Host::a);
  std::this_thread::sleep_for(200ms);
  std::vector<RawSocket> crowd = silent_crowd(path, 500);
  RawSocket black = connect_from(path, Host::a);
  const std::optional<std::chrono::milliseconds> paired = time_to_pair(white, black);
  ASSERT_TRUE(paired) << "the player who came first was let go for the crowd";
  std::cout << "paired " << paired->count() << " ms after the second was ready\n";
  EXPECT_LT(*paired, 1s);
}

// How many of the crowd the server still holds: the rest it has closed.
int still_held(std::vector<RawSocket>& crowd) {
  int held = 0;
  for (RawSocket& s : crowd) held += s.is_open() && !s.wait_closed(0ms);
  return held;
}

// 2,000 silent connections from one address against the defaults, on a server with the 1,024
// descriptors many machines give a process: the address holds no more than its 256, and players
// from another address are paired at once, those who came before the crowd and after it alike.
TEST_F(ServerSiege, TwoThousandSilentConnectionsFromOneAddressLeaveOtherAddressesServed) {
  allow_descriptors(4096);
  test_support::ServerOptions settings = options();
  settings.open_files = rlimit{1024, 1024};
  MatchServerProcess server(settings);
  ASSERT_TRUE(server.listening()) << server.output();
  RawSocket early_white = connect_from(path, Host::a), early_black = connect_from(path, Host::a);
  std::vector<RawSocket> crowd = silent_crowd(path, 2000);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(still_held(crowd), 256);
  RawSocket white = connect_from(path, Host::a), black = connect_from(path, Host::a);
  for (auto [w, b] : {std::pair{&white, &black}, std::pair{&early_white, &early_black}}) {
    const std::optional<std::chrono::milliseconds> paired = time_to_pair(*w, *b);
    ASSERT_TRUE(paired) << "a pair from another address was not paired within 5 s";
    std::cout << "paired " << paired->count() << " ms after the second was ready\n";
    EXPECT_LT(*paired, 1s);
  }
}

// With the move limit set to 3 s: players who move within it play on however long the game
// lasts; the one who then has the move and says nothing loses its connection, and its rival is
// told it left, within the limit and 2 s.
TEST_F(ServerSiege, SilentRivalWithTheMoveLosesItsConnectionWithinTheLimit) {
  constexpr auto limit = 3s;
  test_support::ServerOptions settings = options();
  settings.arguments = {"--move-limit", "3"};
  MatchServerProcess server(settings);
  ASSERT_TRUE(server.listening()) << server.output();
  RawSocket white = connect_from(path, Host::b), black = connect_from(path, Host::a);
  ASSERT_TRUE(time_to_pair(white, black));

  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(white.send_all("XQ:400:400"));
  ASSERT_EQ(black.read_exactly(12), "DSXQ:400:400");
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(black.send_all("XQ:450:400"));
  ASSERT_EQ(white.read_exactly(12), "DSXQ:450:400");
  const Clock::time_point white_to_move = Clock::now();

  ASSERT_EQ(black.read_exactly(rival_left.size(), limit + 5s), rival_left);
  const std::chrono::milliseconds told = since(white_to_move);
  std::cout << "the rival was told " << told.count() << " ms after the silent one had the move\n";
  EXPECT_GE(told, limit - 100ms);
  EXPECT_LE(told, limit + 2s);
  EXPECT_TRUE(white.wait_closed(1s)) << "the silent player's connection is ended";
  EXPECT_TRUE(black.send_all("NC:b:OK")) << "the rival plays on";
}

// Behind one address with --per-address 4, a pair that got ready keeps playing while a crowd of
// silent connections from the same address comes: the crowd takes turns in the two places left.
TEST_F(ServerSiege, PlayersWhoGotReadyAreNeverLetGoToMakeRoom) {
  test_support::ServerOptions settings = options();
  settings.arguments = {"--per-address", "4"};
  MatchServerProcess server(settings);
  ASSERT_TRUE(server.listening()) << server.output();
  RawSocket white = connect_from(path, Host::b), black = connect_from(path, Host::b);
  ASSERT_TRUE(time_to_pair(white, black));
  std::vector<RawSocket> crowd = silent_crowd(path, 10);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(still_held(crowd), 2);
  ASSERT_TRUE(white.send_all("XQ:400:400"));
  EXPECT_EQ(black.read_exactly(12), "DSXQ:400:400");
}

}  // namespace

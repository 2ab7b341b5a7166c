// The built match_server, with its built-in liveness values, on a real network path: players on
// host b vanish (their link is cut, no FIN or reset), the players left on the server's own host a
// are told within the limits a player can live with, and play goes on.
#include <protocol/messages.h>
#include <test_support/files.h>
#include <test_support/match_server_process.h>
#include <test_support/network_path.h>
#include <test_support/raw_socket.h>
#include <test_support/server_messages.h>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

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
const std::string two_online =
    "\xB5\xB1\xC7\xB0\xD4\xDA\xCF\xDF\xC8\xCB\xCA\xFD\xA3\xBA"
    "2 \xC8\xCB";  // 当前在线人数：2 人

// What a player must not wait longer for: told of a ghost it was paired with, and of a rival
// that vanished with nothing in flight.
constexpr auto ghost_pairing_limit = 60s;
constexpr auto vanished_rival_limit = 150s;

std::chrono::seconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start);
}

RawSocket connect_from(const NetworkPath& path, Host host) {
  const auto inside = path.enter(host);
  RawSocket peer;
  EXPECT_TRUE(
      peer.connect(host == Host::a ? "127.0.0.1" : NetworkPath::address(Host::a), server_port));
  return peer;
}

TEST(VanishingPlayers, ThoseLeftAreToldInTimeAndCanPlayAgain) {
  NetworkPath path;
  if (!path.made()) GTEST_SKIP() << "no real network path here: " << path.why_not();
  MatchServerProcess server(test_support::in_network_namespace(path.namespace_name(Host::a)));
  ASSERT_TRUE(server.listening());

  // A game on white's turn with nothing in flight: white is on host b, black on the server's host.
  RawSocket white = connect_from(path, Host::b), black = connect_from(path, Host::a);
  ASSERT_TRUE(white.send_all("NC:w:OK"));
  ASSERT_EQ(white.read_some(200ms), "");
  ASSERT_TRUE(black.send_all("NC:k:OK"));
  ASSERT_EQ(white.read_exactly(st_white.size()), st_white);
  ASSERT_EQ(black.read_exactly(st_black.size()), st_black);
  ASSERT_TRUE(white.send_all("XQ:400:400"));
  ASSERT_EQ(black.read_exactly(12), "DSXQ:400:400");
  ASSERT_TRUE(black.send_all("XQ:450:400"));
  ASSERT_EQ(white.read_exactly(12), "DSXQ:450:400");
  // A player on host b waits to be paired.
  RawSocket ghost = connect_from(path, Host::b);
  ASSERT_TRUE(ghost.send_all("NC:g:OK"));
  ASSERT_EQ(ghost.read_some(200ms), "");

  ASSERT_TRUE(path.cut(Host::b));
  const Clock::time_point cut = Clock::now();
  std::this_thread::sleep_for(2s);
  // A newcomer is paired with the ghost at once: it cannot know yet.
  RawSocket newcomer = connect_from(path, Host::a);
  ASSERT_TRUE(newcomer.send_all("NC:n:OK"));
  ASSERT_EQ(newcomer.read_exactly(st_black.size()), st_black);
  const Clock::time_point paired = Clock::now();

  EXPECT_EQ(newcomer.read_exactly(rival_left.size(), ghost_pairing_limit), rival_left);
  std::cout << "told of the ghost " << since(paired).count() << " s after the pairing\n";
  EXPECT_LT(since(paired), ghost_pairing_limit);
  EXPECT_EQ(black.read_exactly(rival_left.size(), vanished_rival_limit - since(cut)), rival_left);
  std::cout << "told of the vanished rival " << since(cut).count() << " s after the cut\n";
  EXPECT_LT(since(cut), vanished_rival_limit);
  // Both rows went: the count the server logged last is of the two left.
  EXPECT_TRUE(test_support::wait_for([&] {
    const std::string log = test_support::read_file(server.log_path());
    return log.rfind(two_online) != std::string::npos &&
           log.rfind(two_online) > log.rfind(NetworkPath::address(Host::b));
  }));

  // The newcomer readies again and is paired with the next player.
  RawSocket next = connect_from(path, Host::a);
  ASSERT_TRUE(newcomer.send_all("NC:n:OK"));
  ASSERT_EQ(newcomer.read_some(200ms), "");
  ASSERT_TRUE(next.send_all("NC:m:OK"));
  EXPECT_EQ(newcomer.read_exactly(st_white.size()), st_white);
  EXPECT_EQ(next.read_exactly(st_black.size()), st_black);
}

}  // namespace

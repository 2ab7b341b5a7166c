// Two players of the protocol extension on a real network path (two network namespaces joined
// by a veth link), the built match_server with its built-in liveness values: a cut that TCP
// rides out changes nothing, and after a cut long enough for the server to give the connection
// up the player is back in its game, moves and turn right, soon after the link returns.
#include <protocol/extension.h>
#include <protocol/gbk_literals.h>
#include <protocol/messages.h>
#include <test_support/match_server_process.h>
#include <test_support/network_path.h>
#include <test_support/raw_socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <optional>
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
namespace ext = protocol::extension;

constexpr auto back_in_game_limit = 5s;  // from the link's return
constexpr auto server_gives_up_limit = 120s;

RawSocket connect_from(const NetworkPath& path, Host host) {
  const auto inside = path.enter(host);
  RawSocket peer;
  EXPECT_TRUE(
      peer.connect(host == Host::a ? "127.0.0.1" : NetworkPath::address(Host::a), server_port));
  return peer;
}

// Reads until `stream` holds `wanted` or the time is up; what came stays in `stream`.
bool read_until(RawSocket& socket, std::string& stream, const std::string& wanted,
                std::chrono::milliseconds within) {
  const auto end = Clock::now() + within;
  while (stream.find(wanted) == std::string::npos && Clock::now() < end) {
    stream += socket.read_some(100ms);
  }
  return stream.find(wanted) != std::string::npos;
}

std::optional<ext::Start> start_in(const std::string& stream) {
  for (const std::string& message :
       protocol::cut_delivery(stream, protocol::Receiver::client, protocol::Dialect::extended)) {
    if (auto start = ext::start_of(protocol::fields_of(message))) return start;
  }
  return std::nullopt;
}

std::optional<ext::Resumed> resumed_in(const std::string& stream) {
  for (const std::string& message :
       protocol::cut_delivery(stream, protocol::Receiver::client, protocol::Dialect::extended)) {
    if (auto seat = ext::resumed_of(protocol::fields_of(message))) return seat;
  }
  return std::nullopt;
}

std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

TEST(SeatResume, ShortCutChangesNothingAndALongOneEndsBackInTheGame) {
  NetworkPath path;
  if (!path.made()) GTEST_SKIP() << "no real network path here: " << path.why_not();
  MatchServerProcess server(test_support::in_network_namespace(path.namespace_name(Host::a)));
  ASSERT_TRUE(server.listening());

  // White on host b, black on the server's host, both of the extension.
  RawSocket white = connect_from(path, Host::b), black = connect_from(path, Host::a);
  std::string to_white, to_black;
  ASSERT_TRUE(white.send_all(ext::make_ready("w")));
  ASSERT_EQ(white.read_some(200ms), "");
  ASSERT_TRUE(black.send_all(ext::make_ready("k")));
  ASSERT_TRUE(read_until(white, to_white, "DSNC:", 5s));
  ASSERT_TRUE(read_until(black, to_black, "DSNC:", 5s));
  const std::optional<ext::Start> start = start_in(to_white);
  ASSERT_TRUE(start) << to_white;
  const std::string game = std::to_string(start->game);

  ASSERT_TRUE(white.send_all("XQ:400:400"));
  ASSERT_TRUE(read_until(black, to_black, "DSXQ:400:400", 5s));
  ASSERT_TRUE(black.send_all("XQ:450:400"));
  ASSERT_TRUE(read_until(white, to_white, "DSXQ:450:400", 5s));

  // A short cut: TCP retransmits once the link is back, and nobody hears of it.
  ASSERT_TRUE(path.cut(Host::b));
  ASSERT_TRUE(white.send_all("XQ:500:400"));
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(path.mend(Host::b));
  EXPECT_TRUE(read_until(black, to_black, "DSXQ:500:400", 10s)) << "the move was lost";
  EXPECT_EQ(to_black.find("DSDX"), std::string::npos) << "a short cut was told as a drop";

  // A long cut: black moves into it, the server gives white's connection up and holds the seat.
  ASSERT_TRUE(path.cut(Host::b));
  const Clock::time_point cut = Clock::now();
  ASSERT_TRUE(black.send_all("XQ:450:450"));
  ASSERT_TRUE(read_until(black, to_black, "DSDX:" + game + ":60", server_gives_up_limit))
      << "the rival was not told of the drop";
  std::cout << "the server gave the connection up " << since(cut).count() << " ms after the cut\n";

  // The link returns within the minute the seat is held; the player comes back on a new
  // connection with its secret.
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(path.mend(Host::b));
  const Clock::time_point mended = Clock::now();
  white.close();
  RawSocket back = connect_from(path, Host::b);
  ASSERT_TRUE(back.send_all(ext::make_resume(start->game, start->secret)));
  std::string to_back;
  ASSERT_TRUE(read_until(back, to_back, "HF:", back_in_game_limit));
  std::optional<ext::Resumed> seat;
  const auto whole = Clock::now() + 2s;
  while (!(seat = resumed_in(to_back)) && Clock::now() < whole) to_back += back.read_some(100ms);
  ASSERT_TRUE(seat) << to_back;
  const auto back_after = since(mended);
  std::cout << "back in the game " << back_after.count() << " ms after the link returned\n";
  EXPECT_LT(back_after, back_in_game_limit);
  EXPECT_EQ(seat->colour, std::string(protocol::gbk::white));
  EXPECT_EQ(seat->moves, (std::vector<ext::Move>{
                             {400, 400}, {450, 400}, {500, 400}, {450, 450}}));  // white's turn
  EXPECT_TRUE(read_until(black, to_black, "DSHF:" + game, 5s)) << "the rival was not told";

  // Play goes on, both ways.
  ASSERT_TRUE(back.send_all("XQ:350:350"));
  EXPECT_TRUE(read_until(black, to_black, "DSXQ:350:350", 5s));
  ASSERT_TRUE(black.send_all("XQ:300:300"));
  EXPECT_TRUE(read_until(back, to_back, "DSXQ:300:300", 5s));
}

}  // namespace

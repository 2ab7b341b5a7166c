// Match server programs sharing a redis-server of the test's own, on loopback: one asked to stop,
// as systemctl stop and Ctrl+C ask, takes its leave of the others before it ends.
#include <test_support/files.h>
#include <test_support/free_port.h>
#include <test_support/match_server_process.h>
#include <test_support/raw_socket.h>
#include <test_support/redis_server_process.h>
#include <test_support/server_messages.h>
#include <test_support/wait.h>

#include "x_session.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using test_support::RawSocket;
using test_support::server_messages::rival_left;
using test_support::server_messages::st_black;
using test_support::server_messages::st_white;
using Clock = std::chrono::steady_clock;

const std::string joined = "\xD2\xD1\xBC\xD3\xC8\xEB";  // 已加入 (the shared queue)

class StoppedServer : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!test_support::RedisServerProcess::installed())
      GTEST_SKIP() << "redis-server is not installed (scripts/setup.sh)";
    ASSERT_TRUE(redis_.start());
    for (auto& server : servers_) {
      test_support::ServerOptions options;
      options.port = test_support::free_port();
      options.arguments = {"--port", std::to_string(options.port), "--redis", redis_.address()};
      server = std::make_unique<test_support::MatchServerProcess>(options);
      ASSERT_TRUE(server->listening()) << server->output();
      ports_.push_back(options.port);
    }
    for (auto& server : servers_)
      ASSERT_TRUE(test_support::wait_for([&] {
        return test_support::read_file(server->log_path()).find(joined) != std::string::npos;
      })) << "not in the shared queue";
  }

  void TearDown() override {
    if (HasFailure())
      for (auto& server : servers_)
        if (server) std::printf("server output: %s\n", server->output().c_str());
  }

  // A player connected to server `n` and ready.
  RawSocket ready_on(int n) {
    RawSocket player;
    EXPECT_TRUE(player.connect(ports_[n]));
    EXPECT_TRUE(player.send_all("NC:nick:OK"));
    return player;
  }

  test_support::RedisServerProcess redis_{test_support::free_port()};
  std::unique_ptr<test_support::MatchServerProcess> servers_[2];
  std::vector<std::uint16_t> ports_;
};

// Its player's rival on the other server is told at once, where a server that vanished is noticed
// only when its word lapses (3 s); its waiting player is no longer in the queue; it ends well.
TEST_P(StoppedServer, TellsTheRivalsAtOnceLeavesTheQueueAndEndsWell) {
  RawSocket alice = ready_on(0);
  EXPECT_EQ(alice.read_some(200ms), "");
  RawSocket bob = ready_on(1);
  ASSERT_EQ(alice.read_exactly(st_white.size(), 5s), st_white);
  ASSERT_EQ(bob.read_exactly(st_black.size(), 5s), st_black);
  RawSocket carol = ready_on(0);  // waits in the shared queue
  EXPECT_EQ(carol.read_some(200ms), "");

  const auto asked = Clock::now();
  ASSERT_EQ(::kill(servers_[0]->pid(), GetParam()), 0);
  ASSERT_EQ(bob.read_exactly(rival_left.size(), 10s), rival_left);
  const double told_ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
  std::printf("rival told %.0f ms after its server was asked to stop\n", told_ms);
  EXPECT_LT(told_ms, 2000.0);
  ASSERT_TRUE(test_support::wait_for([&] { return !servers_[0]->running(); }, 5s));
  const int status = *servers_[0]->exit_status();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

  // Within the time its word would have held, nobody is paired with its waiting player.
  RawSocket dave = ready_on(1);
  EXPECT_EQ(dave.read_some(300ms), "") << "paired with a player of the stopped server";
  RawSocket erin = ready_on(1);
  EXPECT_EQ(dave.read_exactly(st_white.size(), 5s), st_white);
  EXPECT_EQ(erin.read_exactly(st_black.size(), 5s), st_black);
}

INSTANTIATE_TEST_SUITE_P(SystemctlStopAndCtrlC, StoppedServer, ::testing::Values(SIGTERM, SIGINT));

// Alone, it has nobody to take its leave of: it ends with 0 at once, its players' connections
// closed; with its window on a display as without one.
class StoppedServerAlone : public ::testing::TestWithParam<bool> {};

TEST_P(StoppedServerAlone, EndsWithZeroAtOnce) {
  std::optional<end_to_end::XSession> display;
  test_support::ServerOptions options;
  if (GetParam()) {
    display.emplace();
    options.with_window = true;
  }
  options.port = test_support::free_port();
  options.arguments = {"--port", std::to_string(options.port)};
  test_support::MatchServerProcess server(options);
  ASSERT_TRUE(server.listening());
  RawSocket player;
  ASSERT_TRUE(player.connect(options.port));
  ASSERT_TRUE(player.send_all("NC:nick:OK"));
  ASSERT_TRUE(test_support::wait_for([&] {
    return test_support::read_file(server.log_path()).find("NC:nick:OK") != std::string::npos;
  }));
  if (GetParam()) {
    ASSERT_NE(display->find_window(server.pid(), "^五子棋 服务器$"), std::nullopt)
        << "the server runs without its window";
  }
  ASSERT_EQ(::kill(server.pid(), SIGTERM), 0);
  ASSERT_TRUE(test_support::wait_for([&] { return !server.running(); }, 5s));
  const int status = *server.exit_status();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_TRUE(player.wait_closed(2s));
}

INSTANTIATE_TEST_SUITE_P(WithoutAndWithItsWindow, StoppedServerAlone, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Windowed" : "Headless"; });

}  // namespace

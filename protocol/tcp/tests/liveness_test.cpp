// Peers that vanish on a real network path, without a FIN or a reset: the components give such a
// connection up after their liveness values (short ones here) and report it as a closed one,
// once; a live connection that is merely idle is kept.
#include <protocol/tcp_client.h>
#include <protocol/tcp_server.h>

#include <test_support/event_loop.h>
#include <test_support/network_path.h>
#include <test_support/raw_socket.h>

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "server_fixture.h"

namespace {

using namespace std::chrono_literals;
using protocol::Liveness;
using protocol::TcpClient;
using protocol::TcpServer;
using test_support::NetworkPath;
using test_support::RawListener;
using test_support::RawSocket;
using test_support::run_for;
using test_support::wait_until;
using Host = NetworkPath::Host;
using Clock = std::chrono::steady_clock;

// Given up 3 s after the peer's last word.
const Liveness quick{.idle = 1s, .probe_interval = 1s, .probes = 2, .connect_within = 1500ms};
constexpr std::uint16_t path_port = 24000;  // any: the namespaces are the test's own
// Generous: the kernel's timers, a loaded machine and the test's own polling all add to it.
constexpr auto bound = 12s;

class LivenessTest : public protocol_tcp_test::ServerFixture {
 protected:
  void SetUp() override {
    if (!path.made()) GTEST_SKIP() << "no real network path here: " << path.why_not();
    test_support::ensure_application();
  }

  // The server on host a, where a peer on host b reaches it.
  void start_server() {
    const auto inside = path.enter(Host::a);
    server = std::make_unique<TcpServer>(path_port, nullptr, protocol::ReadBudget{}, quick);
    record(*server);
  }

  // A plain peer on host b, connected to the server and announced by it; its client_id.
  std::string connect_peer_from_b(RawSocket& peer) {
    {
      const auto inside = path.enter(Host::b);
      EXPECT_TRUE(peer.connect(NetworkPath::address(Host::a), path_port));
    }
    const std::string id =
        std::string(NetworkPath::address(Host::b)) + ":" + std::to_string(peer.local_port());
    EXPECT_TRUE(wait_until([&] { return count("entered", id) == 1; }));
    return id;
  }

  NetworkPath path;
};

std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

TEST_F(LivenessTest, TheServerGivesUpAPeerThatVanishedWhetherDataWaitsForItOrNot) {
  start_server();
  RawSocket idle_peer, sent_to_peer;
  const std::string idle_id = connect_peer_from_b(idle_peer);
  const std::string sent_to_id = connect_peer_from_b(sent_to_peer);
  ASSERT_TRUE(path.cut(Host::b));
  // As a pairing sends "ST" to a player whose machine has gone.
  ASSERT_TRUE(server->send(sent_to_id, "ST:white"));

  const Clock::time_point cut = Clock::now();
  EXPECT_TRUE(wait_until([&] { return count("left") == 2; }, bound))
      << "gone after " << since(cut).count() << " ms";
  EXPECT_GE(since(cut), quick.give_up_after() - 1s) << "given up before its time";
  run_for(500ms);
  EXPECT_EQ(count("left", idle_id), 1);
  EXPECT_EQ(count("left", sent_to_id), 1);
  EXPECT_EQ(server->connection_count(), 0);
}

class ClientLivenessTest : public LivenessTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ClientLivenessTest, TheClientGivesUpAServerThatVanished) {
  const bool just_moved = GetParam();
  std::optional<RawListener> listener;
  {
    const auto inside = path.enter(Host::a);
    listener.emplace(path_port, NetworkPath::address(Host::a));
  }
  TcpClient client(nullptr, quick);
  int broken = 0;
  QObject::connect(&client, &TcpClient::on_connection_broken, &client, [&] { ++broken; });
  {
    const auto inside = path.enter(Host::b);
    ASSERT_TRUE(client.connect(NetworkPath::address(Host::a), path_port));
  }
  RawSocket accepted = listener->accept();
  ASSERT_TRUE(accepted.is_open());

  ASSERT_TRUE(path.cut(Host::a));
  if (just_moved) {
    ASSERT_TRUE(client.send("XQ:400:400"));
  }
  EXPECT_TRUE(wait_until([&] { return broken > 0; }, bound));
  run_for(500ms);
  EXPECT_EQ(broken, 1);
}

INSTANTIATE_TEST_SUITE_P(WaitingOrJustMoved, ClientLivenessTest, ::testing::Bool(),
                         [](const auto& info) {
                           return info.param ? "JustMoved" : "WaitingForTheRival";
                         });

TEST_F(LivenessTest, ALiveConnectionIsKeptThroughManyIdlePeriods) {
  start_server();
  TcpClient client(nullptr, quick);
  std::string client_got;
  int broken = 0;
  QObject::connect(&client, &TcpClient::on_data_arrived, &client,
                   [&] { client_got += client.received_data(); });
  QObject::connect(&client, &TcpClient::on_connection_broken, &client, [&] { ++broken; });
  {
    const auto inside = path.enter(Host::b);
    ASSERT_TRUE(client.connect(NetworkPath::address(Host::a), path_port));
  }
  ASSERT_TRUE(wait_until([&] { return count("entered") == 1; }));
  const std::string id = events.front().client;

  run_for(3 * quick.give_up_after());

  EXPECT_EQ(count("left"), 0);
  EXPECT_EQ(broken, 0);
  ASSERT_TRUE(client.send("NC:abc:OK"));
  ASSERT_TRUE(server->send(id, "ST:black"));
  EXPECT_TRUE(wait_for_bytes(id, 9));
  EXPECT_EQ(received_from(id), "NC:abc:OK");
  EXPECT_TRUE(wait_until([&] { return client_got == "ST:black"; }));
}

TEST_F(LivenessTest, AConnectThatGetsNoAnswerFailsInTimeWhileTheThreadRunsOn) {
  ASSERT_TRUE(path.cut(Host::a));
  TcpClient client(nullptr, quick);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(50ms);

  const auto inside = path.enter(Host::b);
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(client.connect(NetworkPath::address(Host::a), path_port));
  EXPECT_LT(since(start), bound);
  EXPECT_EQ(client.last_failure(), protocol::ConnectFailure::no_answer);
  EXPECT_GT(ticks, 0) << "the window thread's timers wait for the connect";
}

}  // namespace

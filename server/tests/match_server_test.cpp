// The server without a window, in-process under a QCoreApplication with a real 服务器1 on a free
// loopback port, played by raw sockets.
#include <server/match_server.h>

#include <test_support/event_loop.h>
#include <test_support/free_port.h>
#include <test_support/raw_socket.h>
#include <test_support/server_messages.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "rules_recorder.h"

namespace {

using test_support::RawSocket;
using test_support::wait_until;
using namespace std::chrono_literals;

using test_support::server_messages::rival_left;
using test_support::server_messages::st_black;
using test_support::server_messages::st_white;
// The start of the online-count text; the tests add a number and the remaining suffix and compare
// the whole text returned by online_count().
const std::string online_count =
    "\xB5\xB1\xC7\xB0\xD4\xDA\xCF\xDF\xC8\xCB\xCA\xFD\xA3\xBA";  // 当前在线人数：

// Each test gets a freshly chosen free port and a server listening on it, with a recorder as its
// log so that tests can search what was logged.
class MatchServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application must exist before the server is built, since the server does its work on
    // this thread's event loop.
    test_support::ensure_application();
    start({.port = port});
  }
  void start(const server::ServerOptions& options) {
    // The old server is destroyed before the new one is built, so its listener is gone before the
    // new one binds the same port.
    server.reset();
    server = std::make_unique<server::MatchServer>(options, log);
  }

  RawSocket join(const char* address = "127.0.0.1") {
    RawSocket client;
    // join returns only once the server has added exactly one row, so the socket it hands back is
    // known to the server.
    const int rows = server->table().row_count();
    EXPECT_TRUE(client.connect(address, port));
    EXPECT_TRUE(wait_until([&] { return server->table().row_count() == rows + 1; }));
    return client;
  }

  // The server runs in this thread, so the test keeps its loop turning while it waits.
  static std::string read(RawSocket& client, std::size_t n) {
    std::string got;
    // read_some(0ms) never blocks, so wait_until keeps the loop turning; n is a minimum, and more
    // bytes come back if the server sent more.
    wait_until([&] { return (got += client.read_some(0ms)).size() >= n; });
    return got;
  }

  // True only when some log event's text equals the whole given text.
  bool logged(const std::string& text) const {
    for (const auto& e : log.events) {
      if (e.kind == server_test::Event::log && e.a == text) return true;
    }
    return false;
  }

  // Chosen before SetUp runs; the port-change test overwrites it, so that later joins reach the
  // new port.
  std::uint16_t port = test_support::free_port();
  server_test::Recorder log;
  std::unique_ptr<server::MatchServer> server;
};

TEST_F(MatchServerTest, PairsRelaysMovesAndReportsADepartureWithoutAWindow) {
  RawSocket a = join(), b = join(), c = join();
  EXPECT_EQ(server->online_count(), online_count + "3 \xC8\xCB");
  ASSERT_TRUE(a.send_all("NC:a:OK"));
  // B must not send its ready message before A's is handled, since the first ready player is the
  // one that gets white.
  ASSERT_TRUE(wait_until([&] { return server->table().cell(0, server::Column::status) == "OK"; }));
  ASSERT_TRUE(b.send_all("NC:b:OK"));
  EXPECT_EQ(read(a, st_white.size()), st_white);
  EXPECT_EQ(read(b, st_black.size()), st_black);

  ASSERT_TRUE(a.send_all("XQ:375:425"));
  // 12 is the length of "DSXQ:375:425".
  EXPECT_EQ(read(b, 12), "DSXQ:375:425");
  ASSERT_TRUE(b.send_all("XQ:1:2"));
  EXPECT_EQ(read(a, 8), "DSXQ:1:2");

  b.close();
  EXPECT_EQ(read(a, rival_left.size()), rival_left);
  EXPECT_EQ(server->online_count(), online_count + "2 \xC8\xCB");
  ASSERT_TRUE(a.send_all("XQ:3:4"));  // the rival has gone: logged and sent to nobody
  // The server names a client by address and port, so the expected log line is built from a's own
  // local port.
  ASSERT_TRUE(wait_until([&] {
    return logged("127.0.0.1:" + std::to_string(a.local_port()) +
                  " \xCE\xBB\xD6\xC3\xA3\xBA"
                  "3:4");
  }));
  EXPECT_EQ(c.read_some(50ms), "") << "the third player hears nothing";
}

TEST_F(MatchServerTest, PortChangeMovesTheListenerAndLogsTheTextAsTyped) {
  RawSocket old_client = join();
  const std::uint16_t old_port = port;
  port = test_support::free_port();
  // The trailing "x" leaves the port number unchanged, while the log keeps the text exactly as
  // given.
  server->change_port(std::to_string(port) + "x");
  EXPECT_EQ(server->port(), port);
  EXPECT_TRUE(logged("\xB8\xC4\xB1\xE4\xB6\xCB\xBF\xDA\xA3\xBA" + std::to_string(port) + "x"));
  RawSocket refused;
  // The listener has left the old port, so a new connection there fails.
  EXPECT_FALSE(refused.connect(old_port));
  RawSocket fresh = join();
  EXPECT_EQ(server->table().row_count(), 2) << "the old port's player is still there";
}

TEST_F(MatchServerTest, ListensOnTheChosenAddressOnly) {
  RawSocket anywhere = join("127.0.0.2");               // every local address by default
  start({.port = port, .listen_address = 0x7F000001});  // 127.0.0.1
  RawSocket other;
  EXPECT_FALSE(other.connect("127.0.0.2", port));
  RawSocket chosen = join("127.0.0.1");
}

TEST_F(MatchServerTest, EndingTheServerClosesEveryConnection) {
  RawSocket a = join(), b = join();
  // Destroying the server closes each open connection, which both clients then see.
  server.reset();
  EXPECT_TRUE(a.wait_closed());
  EXPECT_TRUE(b.wait_closed());
}

}  // namespace

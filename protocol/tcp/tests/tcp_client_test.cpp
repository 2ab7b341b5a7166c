/*
 * Tests protocol::TcpClient against raw loopback listeners and against a real TcpServer, all on
 * the test thread, where wait_until and run_for drive the event loop so that the client's handlers
 * run. TcpClientTest's SetUp copies received_data into deliveries on every on_data_arrived and
 * counts on_connection_broken, so tests judge the joined bytes and the number of breaks.
 * AsyncConnect builds a client with a 300 ms connect deadline and records last_failure at each
 * on_connect_finished. A silent listener whose queue one filler socket has taken gives an address
 * that never answers.
 */
#include <protocol/tcp_client.h>
#include <protocol/tcp_server.h>

#include <test_support/event_loop.h>
#include <test_support/free_port.h>
#include <test_support/raw_socket.h>

#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using protocol::TcpClient;
using test_support::RawListener;
using test_support::RawSocket;
using test_support::run_for;
using test_support::wait_until;

class TcpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::ensure_application();
    // The copy is taken inside the handler because received_data is empty outside it, as checked
    // at the end of the first test.
    QObject::connect(&client, &TcpClient::on_data_arrived, &client,
                     [this] { deliveries.push_back(client.received_data()); });
    QObject::connect(&client, &TcpClient::on_connection_broken, &client, [this] { ++broken; });
  }

  // TCP may split or merge texts across deliveries, so tests compare the joined bytes, not
  // individual deliveries.
  std::string received() const {
    std::string joined;
    for (const std::string& delivery : deliveries) joined += delivery;
    return joined;
  }

  TcpClient client;
  std::vector<std::string> deliveries;
  int broken = 0;
};

TEST_F(TcpClientTest, ExchangesExactBytesWithItsServer) {
  RawListener listener;
  ASSERT_TRUE(client.connect("127.0.0.1", listener.port()));
  RawSocket server = listener.accept();
  ASSERT_TRUE(server.is_open());

  ASSERT_TRUE(client.send("NC:abc:OK"));
  EXPECT_EQ(server.read_exactly(9), "NC:abc:OK");
  // A short wait after the exact read shows the client adds nothing of its own after the text.
  EXPECT_EQ(server.read_some(50ms), "") << "no terminator or framing after the text";

  // DSLK:对手已离开, as GBK bytes.
  const std::string message = "DSLK:\xB6\xD4\xCA\xD6\xD2\xD1\xC0\xEB\xBF\xAA";
  ASSERT_TRUE(server.send_all(message));
  // Waiting on the size and then comparing the bytes passes however the message is split into
  // deliveries.
  ASSERT_TRUE(wait_until([&] { return received().size() >= message.size(); }));
  EXPECT_EQ(received(), message);
  EXPECT_EQ(client.received_data(), "") << "only valid inside the handler";
}

TEST_F(TcpClientTest, ResolvesAHostName) {
  RawListener listener;
  ASSERT_TRUE(client.connect("localhost", listener.port()));
  EXPECT_TRUE(listener.accept().is_open());
}

TEST_F(TcpClientTest, OnlyTheLowSixteenBitsOfThePortAreUsed) {
  RawListener listener;
  // The port argument is wider than 16 bits; 65536 + 40000, for example, must reach a listener on
  // 40000.
  ASSERT_TRUE(client.connect("127.0.0.1", 65536 + listener.port()));
  EXPECT_TRUE(listener.accept().is_open());
}

TEST_F(TcpClientTest, AFailedConnectSaysWhy) {
  const std::uint16_t closed = test_support::free_port();
  const struct {
    std::string address;
    protocol::ConnectFailure why;
  } cases[] = {
      {"127.0.0.1", protocol::ConnectFailure::refused},
      {"", protocol::ConnectFailure::no_address},
      // The reserved top-level name never resolves (RFC 6761).
      {"no-such-host.invalid", protocol::ConnectFailure::unknown_host},
  };
  for (const auto& c : cases) {
    // The same client runs every case, so each one also shows that the previous failure left no
    // connection behind.
    EXPECT_FALSE(client.connect(c.address, closed)) << c.address;
    EXPECT_EQ(client.last_failure(), c.why) << c.address;
    EXPECT_FALSE(client.send("x")) << "a failed connect leaves nothing to send to";
  }
  RawListener listener;
  ASSERT_TRUE(client.connect("127.0.0.1", listener.port()));
  // A successful connect resets last_failure from the previous failure to none.
  EXPECT_EQ(client.last_failure(), protocol::ConnectFailure::none);
}

TEST_F(TcpClientTest, SendBeforeConnectFails) { EXPECT_FALSE(client.send("NC:a:OK")); }

TEST_F(TcpClientTest, ReportsABrokenConnectionOnceWhenTheServerClosesOrResets) {
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "close");
    // broken restarts per pass, but deliveries does not, which is why the order check looks at its
    // last element.
    broken = 0;
    RawListener listener;
    ASSERT_TRUE(client.connect("127.0.0.1", listener.port()));
    RawSocket server = listener.accept();
    ASSERT_TRUE(server.send_all("XQ"));
    if (reset) {
      // On the reset pass the test waits until XQ has been delivered, so the reset cannot overtake
      // the data.
      ASSERT_TRUE(wait_until([&] { return !deliveries.empty(); }));
      server.reset();
    } else {
      server.close();
    }
    ASSERT_TRUE(wait_until([&] { return broken > 0; }));
    // Running on after the first report gives a second report time to appear, making the count of
    // 1 meaningful.
    run_for(50ms);
    EXPECT_EQ(broken, 1);
    EXPECT_EQ(deliveries.back(), "XQ") << "data sent before the close comes first";
  }
}

TEST_F(TcpClientTest, SeesTheServersDestructionAsABrokenConnection) {
  auto server = std::make_unique<protocol::TcpServer>(test_support::free_port());
  int entered = 0;
  QObject::connect(server.get(), &protocol::TcpServer::on_client_entered, server.get(),
                   [&] { ++entered; });
  ASSERT_TRUE(client.connect("127.0.0.1", server->port()));
  ASSERT_TRUE(wait_until([&] { return entered == 1; }));
  // Destroying the server closes its connection, which the client must report through
  // on_connection_broken.
  server.reset();
  EXPECT_TRUE(wait_until([&] { return broken == 1; }));
}

TEST_F(TcpClientTest, TalksToTheServerComponent) {
  protocol::TcpServer server(test_support::free_port());
  std::string at_server;
  QObject::connect(&server, &protocol::TcpServer::on_data_arrived, &server, [&] {
    at_server += server.received_data();
    // Echoes each delivery back with a DSXQ: prefix, so the client's joined bytes show a full
    // round trip.
    server.send(server.current_client(), "DSXQ:" + server.received_data());
  });
  ASSERT_TRUE(client.connect("127.0.0.1", server.port()));
  ASSERT_TRUE(client.send("XQ:100:150"));
  ASSERT_TRUE(wait_until([&] { return received() == "DSXQ:XQ:100:150"; }));
  EXPECT_EQ(at_server, "XQ:100:150");
}

TEST_F(TcpClientTest, NestedLoopInsideDataHandlerReceivesTheNextDelivery) {
  RawListener listener;
  ASSERT_TRUE(client.connect("127.0.0.1", listener.port()));
  RawSocket server = listener.accept();
  std::string outer_after_nested;
  QObject::connect(&client, &TcpClient::on_data_arrived, &client, [&] {
    // The fixture's recorder was connected first and has already stored this delivery; the nested
    // DSXQ:2 delivery also reaches this lambda and returns here.
    if (client.received_data() != "ST:1") return;
    EXPECT_TRUE(server.send_all("DSXQ:2"));
    // wait_until runs a nested event loop inside this handler, where the second delivery is
    // dispatched.
    wait_until([&] { return deliveries.size() == 2; });
    // After the nested delivery, received_data must again be this handler's own text.
    outer_after_nested = client.received_data();
  });
  ASSERT_TRUE(server.send_all("ST:1"));
  ASSERT_TRUE(wait_until([&] { return !outer_after_nested.empty(); }));
  EXPECT_EQ(outer_after_nested, "ST:1");
  EXPECT_EQ(deliveries, (std::vector<std::string>{"ST:1", "DSXQ:2"}));
}

TEST_F(TcpClientTest, ReconnectReplacesTheConnection) {
  RawListener first;
  RawListener second;
  ASSERT_TRUE(client.connect("127.0.0.1", first.port()));
  RawSocket old_side = first.accept();
  ASSERT_TRUE(client.connect("127.0.0.1", second.port()));
  RawSocket new_side = second.accept();
  // The replaced connection is closed by the client itself, and broken stays 0 because that close
  // is not reported as a break.
  EXPECT_TRUE(old_side.wait_closed()) << "the previous socket is closed";
  ASSERT_TRUE(client.send("NC:b:OK"));
  EXPECT_EQ(new_side.read_exactly(7), "NC:b:OK");
  EXPECT_EQ(broken, 0);
}

// Connecting without waiting: the call returns at once, the outcome comes as an event, and the
// thread goes on meanwhile (a timer keeps firing while a silent address is tried).
class AsyncConnect : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::ensure_application();
    QObject::connect(&client, &TcpClient::on_connect_finished, &client,
                     [this] { outcomes.push_back(client.last_failure()); });
  }

  // The 300 ms deadline ends the no_answer case and is what the 500 ms wait in the abandonment
  // test outlasts.
  TcpClient client{nullptr, protocol::Liveness{.connect_within = 300ms}};
  std::vector<protocol::ConnectFailure> outcomes;
};

TEST_F(AsyncConnect, EachAttemptEndsAsOneEventWithItsReasonWhileTheThreadGoesOn) {
  RawListener silent(0, "127.0.0.1", 0);
  RawSocket filler;
  // With the queue taken, a further connect to silent stays unanswered until connect_within runs
  // out.
  ASSERT_TRUE(filler.connect(silent.port()));  // fills the queue: the next request is dropped
  RawListener open;
  const std::uint16_t closed = test_support::free_port();
  const struct {
    std::string address;
    std::uint16_t port;
    protocol::ConnectFailure why;
  } cases[] = {
      {"127.0.0.1", closed, protocol::ConnectFailure::refused},
      {"127.0.0.1", silent.port(), protocol::ConnectFailure::no_answer},
      {"no-such-host.invalid", closed, protocol::ConnectFailure::unknown_host},
      {"", closed, protocol::ConnectFailure::no_address},
      {"localhost", open.port(), protocol::ConnectFailure::none},
      {"127.0.0.1", open.port(), protocol::ConnectFailure::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address + ":" + std::to_string(c.port));
    outcomes.clear();
    int ticks = 0;
    // A fresh 20 ms ticker each case; a 300 ms no_answer wait gives about 15 ticks, and at least 5
    // are required to show the thread kept running.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { ++ticks; });
    ticker.start(20ms);
    const auto began = std::chrono::steady_clock::now();
    client.connect_async(c.address, c.port);
    // Under 50 ms means connect_async returned without waiting for the outcome.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 50ms) << "the call waited";
    EXPECT_TRUE(outcomes.empty()) << "the outcome comes on a later turn";
    ASSERT_TRUE(wait_until([&] { return !outcomes.empty(); }, 5s));
    // Running on after the first outcome lets a duplicate event show up in the next check.
    run_for(20ms);
    EXPECT_EQ(outcomes, std::vector<protocol::ConnectFailure>{c.why}) << "one event per attempt";
    EXPECT_FALSE(client.connecting());
    if (c.why == protocol::ConnectFailure::no_answer) {
      EXPECT_GE(ticks, 5) << "the thread was held while the address was tried";
    }
    if (c.why == protocol::ConnectFailure::none) {
      // The pending connection is taken from open's queue here, whether it came from localhost or
      // 127.0.0.1.
      RawSocket server = open.accept();
      ASSERT_TRUE(client.send("NC:a:OK"));
      EXPECT_EQ(server.read_exactly(7), "NC:a:OK");
    } else {
      EXPECT_FALSE(client.send("x")) << "a failed attempt leaves nothing to send to";
    }
  }
}

TEST_F(AsyncConnect, ANewAttemptAbandonsTheOneUnderWayWhichReportsNothing) {
  RawListener silent(0, "127.0.0.1", 0);
  RawSocket filler;
  ASSERT_TRUE(filler.connect(silent.port()));
  RawListener open;
  client.connect_async("127.0.0.1", silent.port());
  EXPECT_TRUE(client.connecting());
  // Issued while the first attempt still waits on silent, so that attempt is abandoned.
  client.connect_async("localhost", open.port());
  ASSERT_TRUE(wait_until([&] { return !outcomes.empty(); }));
  // 500 ms is past the 300 ms deadline, so an abandoned attempt that still reported would add
  // no_answer here.
  run_for(500ms);  // past the first attempt's deadline
  EXPECT_EQ(outcomes, std::vector<protocol::ConnectFailure>{protocol::ConnectFailure::none});
  EXPECT_TRUE(open.accept().is_open());
}

TEST_F(AsyncConnect, AComponentDeletedWhileItsNameIsLookedUpIsNotCalledBack) {
  auto doomed = std::make_unique<TcpClient>();
  int finished = 0;
  // Without a context object the connection lives until the sender is destroyed; finished stays 0
  // only if nothing fires before the reset and nothing touches the deleted client during the 300
  // ms that follow.
  QObject::connect(doomed.get(), &TcpClient::on_connect_finished, [&] { ++finished; });
  doomed->connect_async("localhost", test_support::free_port());
  doomed.reset();
  run_for(300ms);
  EXPECT_EQ(finished, 0);
}

}  // namespace

/*
 * Tests protocol::TcpServer through ServerFixture's recorded events and raw loopback peers. The
 * cases cover byte-exact exchange, the order of entries and departures, socket options on accepted
 * connections, port changes, sends by name or by a kept Peer pointer, and handlers that send from
 * a departure, run nested loops or destroy the server. A few tests reach below the API:
 * server_end_of finds the server's socket among this process's descriptors, connect_from binds a
 * fixed local port so that two connections share one client name, and on x86-64 the upper vector
 * state is read directly with xgetbv.
 */
#include "server_fixture.h"

#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <climits>
#include <filesystem>
#include <optional>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace protocol_tcp_test {
namespace {

using test_support::run_for;
using test_support::wait_until;

using TcpServer = ServerFixture;

TEST_F(TcpServer, ExchangesExactBytesBothWays) {
  RawSocket peer = connect_peer();
  const std::string id = id_of(peer);
  ASSERT_TRUE(peer.send_all("NC:abc:OK"));
  ASSERT_TRUE(wait_for_bytes(id, 9));
  // Running on after the 9 bytes arrive shows no further data follows them.
  run_for(50ms);
  EXPECT_EQ(received_from(id), "NC:abc:OK");

  // ST:白色:真, as GBK bytes.
  const std::string reply = "ST:\xB0\xD7\xC9\xAB:\xD5\xE6";
  ASSERT_TRUE(server->send(id, reply));
  EXPECT_EQ(peer.read_exactly(reply.size()), reply);
  EXPECT_EQ(peer.read_some(50ms), "") << "nothing may follow the text";
  // Outside any handler both accessors are empty.
  EXPECT_EQ(server->received_data(), "");
  EXPECT_EQ(server->current_client(), "");
}

TEST_F(TcpServer, ReportsEnteringAndLeavingInOrderUnderDottedNames) {
  RawSocket first = connect_peer();
  RawSocket second = connect_peer();
  const std::string first_id = id_of(first);
  const std::string second_id = id_of(second);
  EXPECT_EQ(server->connection_count(), 2);

  // Each close waits for its departure before the next, which fixes the order compared below.
  first.close();
  ASSERT_TRUE(wait_until([&] { return count("left") == 1; }));
  second.close();
  ASSERT_TRUE(wait_until([&] { return count("left") == 2; }));

  // Entries and departures carry empty data, and defaulted equality checks that too.
  const std::vector<Event> expected = {{"entered", first_id, ""},
                                       {"entered", second_id, ""},
                                       {"left", first_id, ""},
                                       {"left", second_id, ""}};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(server->connection_count(), 0);
}

// The server's end of `peer`, found among this process's descriptors; -1 if none.
int server_end_of(const RawSocket& peer, std::uint16_t server_port) {
  // Every descriptor of this process is tried; those that are not connected sockets fail
  // getsockname or getpeername and are skipped.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    sockaddr_in local{}, remote{};
    socklen_t size = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) continue;
    size = sizeof remote;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &size) != 0) continue;
    // Both ends live in this process: the peer's own socket has the peer's port as local and the
    // server's as remote, so it fails the local-port check, and only the server's accepted socket
    // matches.
    if (local.sin_family == AF_INET && ntohs(local.sin_port) == server_port &&
        ntohs(remote.sin_port) == peer.local_port()) {
      return fd;
    }
  }
  return -1;
}

// A small message (a move, a start) leaves at once instead of waiting for an acknowledgement.
TEST_F(TcpServer, AcceptedConnectionsSendWithoutDelay) {
  RawSocket peer = connect_peer();
  const int fd = server_end_of(peer, port);
  ASSERT_GE(fd, 0);
  int no_delay = 0;
  socklen_t size = sizeof no_delay;
  // TCP_NODELAY reads back nonzero when Nagle's algorithm is off for that socket.
  ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &no_delay, &size), 0);
  EXPECT_NE(no_delay, 0);
}

#if defined(__x86_64__)
// Whether the upper halves of ymm0-15 hold state (bit 2 of XGETBV(1)); nothing when this
// processor cannot tell.
std::optional<bool> upper_vector_state_in_use() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Returns nothing unless the processor has AVX and CPUID reports that xgetbv may be asked with 1
  // in ecx.
  if (!__builtin_cpu_supports("avx") || !__get_cpuid_count(0xD, 1, &eax, &ebx, &ecx, &edx) ||
      !(eax & (1u << 2))) {
    return std::nullopt;
  }
  unsigned low = 0, high = 0;
  // ecx = 1 selects the in-use set; the result comes back split over edx:eax, and only the low
  // word is needed.
  asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
  return (low & (1u << 2)) != 0;
}

// As a drawing routine that returns without vzeroupper leaves them.
void use_upper_vector_state() { asm volatile("vpcmpeqd %%ymm0, %%ymm0, %%ymm0" ::: "xmm0"); }

// A window that has painted must not slow every handler after it (see vector_state.h).
TEST_F(TcpServer, HandlersRunWithTheUpperVectorStateCleared) {
  const std::optional<bool> supported = upper_vector_state_in_use();
  if (!supported) GTEST_SKIP() << "this processor does not report the state";
  RawSocket peer = connect_peer();
  std::optional<bool> in_handler;
  QObject::connect(server.get(), &protocol::TcpServer::on_data_arrived, server.get(),
                   [&] { in_handler = upper_vector_state_in_use(); });
  // The single shot runs inside the event loop on the same thread, so the state is dirtied just
  // before the peer's data makes the server's socket readable.
  QTimer::singleShot(0, [&] {
    use_upper_vector_state();
    // ASSERT inside the lambda only returns from the lambda.
    ASSERT_TRUE(peer.send_all("XQ:1:1"));
  });
  ASSERT_TRUE(wait_until([&] { return in_handler.has_value(); }));
  // The handler must see the upper state cleared even though the same thread set it just before.
  EXPECT_FALSE(*in_handler);
}
#endif

TEST_F(TcpServer, ReportsResetPeerAsGone) {
  RawSocket peer = connect_peer();
  const std::string id = id_of(peer);
  // reset ends the connection abruptly instead of with an orderly close.
  peer.reset();
  ASSERT_TRUE(wait_until([&] { return count("left", id) == 1; }));
  EXPECT_EQ(server->connection_count(), 0);
  EXPECT_FALSE(server->send(id, "DSLK"));
}

TEST_F(TcpServer, DeliversDataSentJustBeforeCloseAheadOfTheDeparture) {
  RawSocket peer = connect_peer();
  const std::string id = id_of(peer);
  ASSERT_TRUE(peer.send_all("JS:x"));
  peer.close();
  ASSERT_TRUE(wait_until([&] { return count("left", id) == 1; }));
  // Exactly three events: the entry, the data, then the departure.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1], (Event{"data", id, "JS:x"}));
  EXPECT_EQ(events[2].kind, "left");
}

TEST_F(TcpServer, ConnectionIsGoneWhileItsDepartureIsHandled) {
  RawSocket peer = connect_peer();
  RawSocket other = connect_peer();
  const std::string id = id_of(peer);
  bool send_inside = true;
  int count_inside = -1;
  QObject::connect(server.get(), &protocol::TcpServer::on_client_left, server.get(), [&] {
    // During its own departure the leaving client can no longer be sent to.
    send_inside = server->send(server->current_client(), "x");
    // With two peers connected, the one leaving is already gone from the count, so 1 remains.
    count_inside = server->connection_count();
  });
  peer.close();
  ASSERT_TRUE(wait_until([&] { return count("left", id) == 1; }));
  EXPECT_FALSE(send_inside);
  EXPECT_EQ(count_inside, 1);
}

// A handler may keep a connection from its entry and send to it without naming it; once the
// connection is leaving, a send to it fails, also inside its own departure.
TEST_F(TcpServer, KeptConnectionTakesSendsUntilItLeaves) {
  std::vector<protocol::TcpServer::Peer*> kept;
  bool send_while_leaving = true;
  QObject::connect(server.get(), &protocol::TcpServer::on_client_entered, server.get(),
                   [&] { kept.push_back(server->current_peer()); });
  QObject::connect(server.get(), &protocol::TcpServer::on_client_left, server.get(), [&] {
    EXPECT_EQ(server->current_peer(), nullptr);
    send_while_leaving = server->send(kept.front(), "x");
  });
  RawSocket first = connect_peer();
  RawSocket second = connect_peer();
  ASSERT_EQ(kept.size(), 2u);
  ASSERT_NE(kept[0], kept[1]);
  EXPECT_TRUE(server->send(kept[1], "DSXQ:1:2"));
  EXPECT_EQ(second.read_exactly(8), "DSXQ:1:2");
  EXPECT_EQ(first.read_some(50ms), "") << "only the kept connection gets it";
  // A null Peer is refused rather than sent to.
  EXPECT_FALSE(server->send(nullptr, "x"));

  first.close();
  ASSERT_TRUE(wait_until([&] { return count("left") == 1; }));
  EXPECT_FALSE(send_while_leaving);
}

TEST_F(TcpServer, SendFailsWithoutAnOpenConnectionOfThatName) {
  RawSocket peer = connect_peer();
  RawSocket departed = connect_peer();
  const std::string departed_id = id_of(departed);
  departed.close();
  ASSERT_TRUE(wait_until([&] { return count("left") == 1; }));

  for (const std::string& id :
       {std::string(), departed_id, std::string("10.0.0.5:1234"), id_of(peer) + " "}) {
    EXPECT_FALSE(server->send(id, "DSLK")) << "'" << id << "'";
  }
  EXPECT_EQ(peer.read_some(50ms), "") << "a failed send puts nothing on any connection";
  // An empty text to an open connection is accepted.
  EXPECT_TRUE(server->send(id_of(peer), "")) << "an empty text to an open connection";
}

TEST_F(TcpServer, PortBelowOneBecomesOne) {
  for (const std::int32_t written : {0, -1, -19730, INT_MIN}) {
    // Writing the fixture's port first makes each below-one value a real change; otherwise every
    // round after the first would rewrite 1, which is ignored as a repeat.
    server->set_port(port);
    server->set_port(written);
    EXPECT_EQ(server->port(), 1) << written;
  }
}

TEST_F(TcpServer, WritingTheCurrentPortKeepsTheListeningSocket) {
  // A connection the system has completed but the server not yet accepted would be lost if
  // the listening socket were reopened.
  RawSocket peer;
  // The peer is not yet accepted when the port is rewritten, so its entry proves the listening
  // socket stayed open.
  ASSERT_TRUE(peer.connect(port));
  server->set_port(port);
  EXPECT_EQ(server->port(), port);
  EXPECT_TRUE(wait_until([&] { return count("entered", id_of(peer)) == 1; }));
}

TEST_F(TcpServer, MovingThePortKeepsOpenConnectionsUnderTheirNames) {
  RawSocket old_peer = connect_peer();
  const std::string old_id = id_of(old_peer);
  const std::uint16_t new_port = test_support::free_port();
  server->set_port(new_port);
  ASSERT_TRUE(server->is_listening());
  EXPECT_EQ(server->port(), new_port);

  RawSocket refused;
  // Once moved, the old port refuses new connections while existing ones stay open.
  EXPECT_FALSE(refused.connect(port)) << "the old port no longer listens";
  RawSocket new_peer = connect_peer(new_port);

  ASSERT_TRUE(old_peer.send_all("XQ:1:2"));
  ASSERT_TRUE(wait_for_bytes(old_id, 6));
  EXPECT_EQ(received_from(old_id), "XQ:1:2");
  ASSERT_TRUE(server->send(old_id, "DSXQ:1:2"));
  EXPECT_EQ(old_peer.read_exactly(8), "DSXQ:1:2");
  EXPECT_EQ(server->connection_count(), 2);

  // Moving back shows the first port was released and can be listened on again.
  server->set_port(port);
  ASSERT_TRUE(server->is_listening()) << "the first port can be taken again";
  connect_peer(port);
}

TEST_F(TcpServer, OnlyTheLowSixteenBitsOfThePortReachTheSocket) {
  const std::uint16_t low = test_support::free_port();
  server->set_port(65536 + low);
  // port reports the full value written, although the socket listens on its low 16 bits.
  EXPECT_EQ(server->port(), 65536 + low);
  connect_peer(low);
}

// A peer connected from a fixed local port; -1 when the system refuses.
RawSocket connect_from(std::uint16_t local_port, std::uint16_t to) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(local_port);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  // Only the port changes, so the peer connects to the loopback address it is bound to.
  address.sin_port = htons(to);
  if (!bound || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    // On a failed bind or connect the descriptor is closed and a default RawSocket comes back,
    // which the callers check with is_open.
    return RawSocket();
  }
  return RawSocket(fd);
}

// After a port change the same peer address can be connected twice (once to each port): a send
// under that client_id reaches the one accepted first, then, once it has gone, the other.
TEST_F(TcpServer, ConnectionsSharingAClientIdAreSentToInTheOrderAccepted) {
  const std::uint16_t local_port = test_support::free_port();
  RawSocket first = connect_from(local_port, port);
  ASSERT_TRUE(first.is_open());
  const std::string id = id_of(first);
  ASSERT_TRUE(wait_until([&] { return count("entered", id) == 1; }));
  const std::uint16_t new_port = test_support::free_port();
  server->set_port(new_port);
  // The new connection goes to a different server port, so the same local address can connect
  // again and gets the same client name.
  RawSocket second = connect_from(local_port, new_port);
  ASSERT_TRUE(second.is_open());
  ASSERT_TRUE(wait_until([&] { return count("entered", id) == 2; }));

  // The first connection accepted under the name gets the send; the other gets nothing.
  ASSERT_TRUE(server->send(id, "ST"));
  EXPECT_EQ(first.read_exactly(2), "ST");
  EXPECT_EQ(second.read_some(50ms), "");
  first.close();
  ASSERT_TRUE(wait_until([&] { return count("left", id) == 1; }));
  // After the first has left, the name resolves to the remaining connection.
  ASSERT_TRUE(server->send(id, "DSLK"));
  EXPECT_EQ(second.read_exactly(4), "DSLK");
  second.close();
  ASSERT_TRUE(wait_until([&] { return count("left", id) == 2; }));
  EXPECT_FALSE(server->send(id, "DSLK"));
}

TEST_F(TcpServer, FailedPortChangeKeepsServingOpenConnections) {
  RawSocket peer = connect_peer();
  const std::string id = id_of(peer);
  test_support::RawListener squatter;
  ASSERT_TRUE(squatter.is_listening());
  // The squatter holds that port, so the server cannot listen there.
  server->set_port(squatter.port());
  EXPECT_FALSE(server->is_listening());
  // port reports the written value even though listening failed.
  EXPECT_EQ(server->port(), squatter.port());

  ASSERT_TRUE(peer.send_all("NC:a:OK"));
  ASSERT_TRUE(wait_for_bytes(id, 7));
  // With no listening socket, the open connection is still read and its departure still reported.
  EXPECT_EQ(received_from(id), "NC:a:OK");
  peer.close();
  EXPECT_TRUE(wait_until([&] { return count("left", id) == 1; }));
  EXPECT_EQ(server->connection_count(), 0);

  server->set_port(squatter.port());
  EXPECT_FALSE(server->is_listening()) << "writing the same value does not retry";
}

TEST_F(TcpServer, DestructionClosesEveryConnectionWithoutEvents) {
  RawSocket first = connect_peer();
  RawSocket second = connect_peer();
  // Events are counted before destruction, so any entry or departure raised while the server shuts
  // down would show as growth.
  const std::size_t before = events.size();
  server.reset();
  EXPECT_TRUE(first.wait_closed());
  EXPECT_TRUE(second.wait_closed());
  run_for(20ms);
  EXPECT_EQ(events.size(), before);
}

TEST_F(TcpServer, NestedLoopInsideDataHandlerReceivesTheNextDelivery) {
  RawSocket peer = connect_peer();
  const std::string id = id_of(peer);
  std::string outer_after_nested;
  std::string outer_client_after_nested;
  bool nested_done = false;
  QObject::connect(server.get(), &protocol::TcpServer::on_data_arrived, server.get(), [&] {
    // Only the outer delivery runs the nested loop; "second", dispatched inside that loop, returns
    // here at once.
    if (server->received_data() != "first") return;
    // As a modal message box would: a nested loop while this handler waits.
    EXPECT_TRUE(peer.send_all("second"));
    // The recorder, connected first, has already stored "first", so the joined bytes reach
    // "firstsecond" only after the nested delivery.
    nested_done = wait_until([&] { return received_from(id) == "firstsecond"; });
    outer_after_nested = server->received_data();
    outer_client_after_nested = server->current_client();
  });
  ASSERT_TRUE(peer.send_all("first"));
  ASSERT_TRUE(wait_until([&] { return !outer_after_nested.empty(); }));
  EXPECT_TRUE(nested_done);
  EXPECT_EQ(outer_after_nested, "first") << "the outer handler keeps its own delivery";
  EXPECT_EQ(outer_client_after_nested, id);
  ASSERT_EQ(count("data"), 2);
}

TEST_F(TcpServer, DepartureInsideANestedLoopEndsThatConnectionsEvents) {
  RawSocket peer = connect_peer();
  const std::string id = id_of(peer);
  int left_seen_inside = 0;
  QObject::connect(server.get(), &protocol::TcpServer::on_data_arrived, server.get(), [&] {
    // The recorder has already stored the first delivery, so this runs the nested loop only for
    // "bye".
    if (count("data") != 1) return;
    peer.close();
    wait_until([&] { return count("left", id) == 1; });
    left_seen_inside = count("left", id);
    // After its connection left inside the nested loop, the outer handler still sees its own
    // client and data.
    EXPECT_EQ(server->current_client(), id);
    EXPECT_EQ(server->received_data(), "bye");
  });
  ASSERT_TRUE(peer.send_all("bye"));
  ASSERT_TRUE(wait_until([&] { return left_seen_inside == 1; }));
  run_for(50ms);
  // No data event follows the departure for that connection.
  EXPECT_EQ(count("data", id), 1);
  EXPECT_EQ(count("left", id), 1);
  EXPECT_EQ(server->connection_count(), 0);
}

TEST_F(TcpServer, HandlerMayDestroyTheServer) {
  RawSocket first = connect_peer();
  RawSocket second = connect_peer();
  QObject::connect(server.get(), &protocol::TcpServer::on_data_arrived, server.get(),
                   [&] { server.reset(); });
  // Both ready in one wake-up; the second must not be handled by a destroyed server.
  ASSERT_TRUE(first.send_all("a"));
  ASSERT_TRUE(second.send_all("b"));
  // The unique_ptr is empty once the handler has run.
  ASSERT_TRUE(wait_until([&] { return !server; }));
  EXPECT_TRUE(first.wait_closed());
  EXPECT_TRUE(second.wait_closed());
  // Exactly one data event: the second ready peer is never dispatched by the destroyed server.
  EXPECT_EQ(count("data"), 1);
}

}  // namespace
}  // namespace protocol_tcp_test

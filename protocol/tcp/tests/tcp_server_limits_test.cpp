// Bounds that keep one peer from holding the server: delivery size, send queue, descriptors.
#include "server_fixture.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

namespace protocol_tcp_test {
namespace {

using test_support::run_for;
using test_support::wait_until;

constexpr std::size_t max_delivery = 64 * 1024;
constexpr std::size_t queue_cap = 1024 * 1024;
using Clock = std::chrono::steady_clock;

// Bytes that show their own position, so a reordered or lost piece is seen.
std::string pattern(std::size_t n, char seed) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>('A' + (seed + i / 7) % 26);
  return bytes;
}

// Reads without a budget, so that each bound below shows on its own.
class TcpServerLimits : public ServerFixture {
 protected:
  protocol::ReadBudget read_budget() const override { return {1u << 30, 1u << 30}; }
};

// Slots in this process's descriptor table, from /proc; 0 when unreadable.
int descriptor_table_size() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("FDSize:", 0) == 0) return std::stoi(line.substr(7));
  return 0;
}

// Growing the table while players arrive would stall the thread at every doubling (the kernel
// waits for other threads to let go of the old table), so it is grown before the first player.
TEST_F(TcpServerLimits, DescriptorTableHoldsTensOfThousandsBeforeTheFirstPlayer) {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  const auto expected = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 64 * 1024));
  EXPECT_GE(descriptor_table_size(), expected);
}

TEST_F(TcpServerLimits, OneDeliveryHoldsAtMost64KiBAndOtherPeersGetTheirTurn) {
  RawSocket flooder = connect_peer();
  RawSocket quiet = connect_peer();
  // Fill everything the system buffers for the flooder before the server reads anything.
  const std::string flood = pattern(4 * 1024 * 1024, 1);
  const std::size_t buffered = flooder.send_available(flood);
  ASSERT_GT(buffered, 3 * max_delivery) << "loopback buffers too small to show the bound";
  ASSERT_TRUE(quiet.send_all("q"));

  const std::string flood_id = id_of(flooder);
  ASSERT_TRUE(wait_until([&] { return received_from(flood_id).size() == buffered; }, 10s));
  EXPECT_EQ(received_from(flood_id), flood.substr(0, buffered));
  std::size_t quiet_index = 0;
  std::size_t last_flood_index = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_LE(events[i].data.size(), max_delivery);
    if (events[i].kind != "data") continue;
    if (events[i].client == flood_id)
      last_flood_index = i;
    else
      quiet_index = i;
  }
  EXPECT_NE(quiet_index, 0u);
  EXPECT_LT(quiet_index, last_flood_index) << "the quiet peer waited for the whole flood";
}

TEST_F(TcpServerLimits, SendQueuesWhatTheSocketCannotTakeAndRefusesBeyondTheCap) {
  RawSocket slow_reader = connect_peer();
  const std::string id = id_of(slow_reader);
  // The peer reads nothing yet: sends fill the system buffers, then the queue, then are refused.
  std::string accepted;
  std::string refused;
  for (int seed = 0; seed < 120 && refused.empty(); ++seed) {
    const std::string piece = pattern(256 * 1024 + 3, static_cast<char>(seed));
    if (server->send(id, piece))
      accepted += piece;
    else
      refused = piece;
  }
  ASSERT_FALSE(refused.empty()) << "the queue never filled";
  EXPECT_FALSE(server->send(id, std::string(queue_cap + 1, 'x'))) << "larger than the cap";
  EXPECT_TRUE(server->send(id, "")) << "nothing to send always fits";

  std::string got;
  const bool complete = wait_until(
      [&] {
        got += slow_reader.read_some(1ms);
        return got.size() >= accepted.size();
      },
      10s);
  ASSERT_TRUE(complete) << got.size() << " of " << accepted.size();
  got += slow_reader.read_some(50ms);
  EXPECT_TRUE(got == accepted) << "queued bytes must follow in order, the refused text not at all";

  ASSERT_TRUE(server->send(id, "after")) << "a drained queue takes texts again";
  EXPECT_EQ(slow_reader.read_exactly(5), "after");
}

TEST_F(TcpServerLimits, SendToAResetPeerFailsWithoutEndingTheProgram) {
  RawSocket peer = connect_peer();
  const std::string id = id_of(peer);
  peer.reset();
  // Before the departure is handled the connection is still listed; writing to it raises
  // SIGPIPE unless the component asks the system not to.
  int failures = 0;
  for (int i = 0; i < 200 && failures < 3; ++i) {
    if (!server->send(id, "DSXQ:1:1")) ++failures;
    usleep(1000);
  }
  EXPECT_GE(failures, 2);
  EXPECT_TRUE(wait_until([&] { return count("left", id) == 1; }));
}

// A delivery that keeps the handler long makes the next one from that peer smaller, down to
// 1 KiB, so the other peers get their turns between its pieces; nothing is lost or reordered.
TEST_F(TcpServerLimits, APeerWhoseDeliveriesAreSlowToHandleGetsSmallerOnes) {
  RawSocket flooder = connect_peer();
  RawSocket quiet = connect_peer();
  const std::string flood_id = id_of(flooder);
  QObject::connect(server.get(), &protocol::TcpServer::on_data_arrived, server.get(), [&] {
    if (server->current_client() == flood_id) usleep(5000);
  });
  const std::string flood = pattern(512 * 1024, 2);
  const std::size_t buffered = flooder.send_available(flood);
  ASSERT_GT(buffered, 256u * 1024);
  ASSERT_TRUE(wait_until([&] { return count("data", flood_id) >= 8; }, 10s));
  ASSERT_TRUE(quiet.send_all("q"));
  ASSERT_TRUE(wait_until([&] { return received_from(flood_id).size() == buffered; }, 20s));
  EXPECT_EQ(received_from(flood_id), flood.substr(0, buffered));

  std::vector<std::size_t> sizes;
  std::size_t quiet_index = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind != "data") continue;
    if (events[i].client == flood_id)
      sizes.push_back(events[i].data.size());
    else
      quiet_index = sizes.size();
  }
  EXPECT_LE(*std::max_element(sizes.begin() + 2, sizes.end()), 1024u) << "after two halvings";
  EXPECT_LT(quiet_index, sizes.size()) << "the quiet peer waited for the whole flood";
}

// Under load the server keeps relaying within one wake while peers answer, but not for so long
// that the window's timers and repaints wait for the load to end.
TEST_F(TcpServerLimits, AnEndlessFloodStillLetsTheWindowThreadRunItsTimers) {
  RawSocket flooder = connect_peer();
  const std::string flood_id = id_of(flooder);
  int deliveries = 0;
  QObject::connect(server.get(), &protocol::TcpServer::on_data_arrived, server.get(), [&] {
    usleep(100);        // a handler that costs something, so the socket is never drained
    events.pop_back();  // the recorder's copy: a second of flood is too much to keep
    ++deliveries;
  });
  Clock::time_point flood_started{};
  std::thread sender([&] {
    const std::string chunk = pattern(max_delivery, 3);
    flood_started = Clock::now();
    while (Clock::now() - flood_started < 1200ms && flooder.send_all(chunk)) {
    }
    flooder.close();
  });
  std::vector<Clock::time_point> ticks;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ticks.push_back(Clock::now()); });
  timer.start(5ms);
  const bool gone = wait_until([&] { return count("left", flood_id) == 1; }, 10s);
  sender.join();
  ASSERT_TRUE(gone);
  ASSERT_GE(deliveries, 200) << "the flood was too small to hold anybody";

  // The longest stretch of the flood's first second without a tick. The event loop itself lets
  // timers wait now and then while sockets stay ready (up to ~160 ms seen on this machine);
  // without a bound on a wake the timer waits for the whole flood.
  const Clock::time_point until = flood_started + 1s;
  Clock::time_point last = flood_started;
  Clock::duration longest{};
  for (const Clock::time_point tick : ticks) {
    if (tick <= last || tick > until) continue;
    longest = std::max(longest, tick - last);
    last = tick;
  }
  longest = std::max(longest, until - last);
  EXPECT_LT(longest, 400ms) << "a timer of 5 ms waited that long while the flood was read";
}

// Lowers the descriptor limit for the life of the object and fills what is left.
class DescriptorsExhausted {
 public:
  DescriptorsExhausted() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit low = saved_;
    low.rlim_cur = 256;
    ::setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers_.push_back(fd);
  }
  ~DescriptorsExhausted() {
    for (const int fd : fillers_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  // Frees one descriptor for the caller's next socket.
  void release_one() {
    ::close(fillers_.back());
    fillers_.pop_back();
  }
  DescriptorsExhausted(const DescriptorsExhausted&) = delete;
  DescriptorsExhausted& operator=(const DescriptorsExhausted&) = delete;

 private:
  rlimit saved_{};
  std::vector<int> fillers_;
};

TEST_F(TcpServerLimits, ConnectionThatFindsNoDescriptorIsDroppedNotRetriedForEver) {
  RawSocket turned_away;
  {
    DescriptorsExhausted exhausted;
    exhausted.release_one();
    ASSERT_TRUE(turned_away.connect(port));  // takes the one free descriptor
    run_for(100ms);
    EXPECT_TRUE(turned_away.wait_closed(1s)) << "the pending connection must be taken and closed";
  }
  EXPECT_EQ(count("entered"), 0);
  EXPECT_EQ(server->connection_count(), 0);
  connect_peer();  // once descriptors are back, connections are accepted as before
}

// Loopback peers all come from 127.0.0.1, so they share one address's limit.
TEST_F(TcpServerLimits, AnAddressOverItsLimitLetsGoItsLongestSilentConnectionThatNeverReadied) {
  server->set_per_address(3);
  RawSocket player = connect_peer();
  RawSocket silent = connect_peer();
  RawSocket talker = connect_peer();
  server->mark_player(id_of(player));
  run_for(20ms);
  ASSERT_TRUE(talker.send_all("hello"));  // spoke last: silent has been idle longest
  ASSERT_TRUE(wait_for_bytes(id_of(talker), 5));
  const std::string silent_id = id_of(silent);

  RawSocket newcomer;
  ASSERT_TRUE(newcomer.connect(port));
  ASSERT_TRUE(wait_until([&] { return count("entered", id_of(newcomer)) == 1; }));
  EXPECT_TRUE(silent.wait_closed(1s));
  ASSERT_EQ(count("left"), 1);
  const auto left =
      std::find_if(events.begin(), events.end(), [](const Event& e) { return e.kind == "left"; });
  EXPECT_EQ(left->client, silent_id);
  EXPECT_EQ(std::next(left)->kind, "entered") << "room is made before the newcomer is announced";
  EXPECT_EQ(server->connection_count(), 3);
}

TEST_F(TcpServerLimits, AnAddressWhoseConnectionsAllReadiedHasItsNewcomerRefusedSilently) {
  server->set_per_address(2);
  RawSocket first = connect_peer();
  RawSocket second = connect_peer();
  server->mark_player(id_of(first));
  server->mark_player(id_of(second));
  RawSocket refused;
  ASSERT_TRUE(refused.connect(port));
  EXPECT_TRUE(wait_until([&] { return refused.wait_closed(0ms); }));
  EXPECT_EQ(count("entered"), 2);
  EXPECT_EQ(count("left"), 0);
  EXPECT_TRUE(server->send(id_of(first), "still here"));
  EXPECT_EQ(first.read_some(), "still here");
}

TEST_F(TcpServerLimits, ClosedConnectionSeesTheCloseAndItsDepartureComesAfterTheCaller) {
  RawSocket peer = connect_peer();
  const std::string id = id_of(peer);
  server->close(id);
  EXPECT_EQ(count("left"), 0) << "never raised inside the caller";
  EXPECT_FALSE(server->send(id, "late")) << "nothing more goes out once it is closed";
  EXPECT_TRUE(peer.wait_closed(1s));
  EXPECT_TRUE(wait_until([&] { return count("left", id) == 1; }));
  run_for(50ms);
  EXPECT_EQ(count("left", id), 1);
  EXPECT_EQ(server->connection_count(), 0);
}

TEST_F(TcpServerLimits, WithoutDescriptorsAConnectionThatNeverReadiedMakesRoomAndAPlayerDoesNot) {
  RawSocket player = connect_peer();
  RawSocket silent = connect_peer();
  server->mark_player(id_of(player));
  const std::string silent_id = id_of(silent);
  RawSocket newcomer;
  {
    DescriptorsExhausted exhausted;
    exhausted.release_one();
    ASSERT_TRUE(newcomer.connect(port));  // takes the one free descriptor: the server has none
    ASSERT_TRUE(wait_until([&] { return count("entered", id_of(newcomer)) == 1; }));
  }
  EXPECT_TRUE(silent.wait_closed(1s));
  EXPECT_EQ(count("left"), 1) << ::testing::PrintToString(events);
  EXPECT_EQ(count("left", silent_id), 1);
  EXPECT_TRUE(server->send(id_of(player), "kept"));
  EXPECT_EQ(player.read_some(), "kept");
}

}  // namespace
}  // namespace protocol_tcp_test

// deploy/haproxy.cfg in front of three match servers sharing one Redis, each server in a network
// namespace of its own and reached over a virtual link, as on three machines. The test itself,
// with HAProxy and Redis, runs in a namespace of its own, so the proxy can take the servers'
// fixed port.
#include "child_process.h"

#include <test_support/crowd.h>
#include <test_support/files.h>
#include <test_support/match_server_process.h>
#include <test_support/raw_socket.h>
#include <test_support/redis_server_process.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using end_to_end::ChildProcess;
using end_to_end::run_command;
using test_support::RawSocket;

constexpr std::uint16_t port = test_support::server_port;
constexpr std::uint16_t redis_port = 16379;
constexpr int servers = 3;
constexpr int per_server = 5000;  // each server's maxconn in this test
constexpr std::string_view white_start = "ST:\xB0\xD7\xC9\xAB";  // "ST:白色"
constexpr std::string_view black_start = "ST:\xBA\xDA\xC9\xAB";  // "ST:黑色"
constexpr std::string_view rival_left = "DSLK:\xB6\xD4\xCA\xD6\xD2\xD1\xC0\xEB\xBF\xAA";

using Clock = std::chrono::steady_clock;
double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool run(const std::string& command) {
  int code = -1;
  run_command(command + " >/dev/null 2>&1", &code);
  return code == 0;
}

// The full path of a program on PATH; children are started by path.
std::string program(const std::string& name) {
  std::string path = run_command("command -v " + name);
  while (!path.empty() && path.back() == '\n') path.pop_back();
  return path;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("haproxy.cfg no longer holds " + from);
  return text.replace(at, from.size(), to);
}

// A network namespace with one link to the test's namespace: 10.231.<n>.1 on our side, the
// given address on its side. Removed with everything in it.
class LinkedNamespace {
 public:
  LinkedNamespace(int n, std::string name) : name_(std::move(name)) {
    const std::string net = "10.231." + std::to_string(n) + ".";
    link_ = "fiar-hap" + std::to_string(n);
    address_ = net + "2";
    made_ = run("ip netns add " + name_) &&
            run("ip link add " + link_ + " type veth peer name eth0 netns " + name_) &&
            run("ip addr add " + net + "1/24 dev " + link_) &&
            run("ip link set " + link_ + " up") &&
            run(in_namespace("ip addr add " + address_ + "/24 dev eth0")) &&
            run(in_namespace("ip link set eth0 up")) && run(in_namespace("ip link set lo up"));
  }
  // The link goes first and at once, both ends with it: a namespace's own removal is finished by
  // the kernel later, and the next test makes a link of the same name.
  ~LinkedNamespace() {
    run("ip link del " + link_);
    run("ip netns del " + name_);
  }

  bool made() const { return made_; }
  const std::string& address() const { return address_; }
  const std::string& name() const { return name_; }
  std::string in_namespace(const std::string& command) const {
    return "ip netns exec " + name_ + " " + command;
  }
  // Players connected to the server in this namespace.
  int established() const {
    return std::stoi(run_command(in_namespace(
        "ss -Htn state established '( sport = :" + std::to_string(port) + " )' | wc -l")));
  }

 private:
  std::string name_, link_, address_;
  bool made_ = false;
};

bool proxy_listening() {
  return !run_command("ss -Hltn 'sport = :" + std::to_string(port) + "'").empty();
}

struct Player {
  RawSocket socket;
  std::string received;

  bool join(const std::string& address, int number) {
    return socket.connect(address, port, 2s) &&
           socket.send_all("NC:p" + std::to_string(number) + ":OK");
  }
  // Reads until `what` has arrived, for at most `timeout`.
  bool await(std::string_view what, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (received.find(what) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return false;
      received += socket.read_some(left);
    }
    return true;
  }
  bool white() const { return received.find(white_start) != std::string::npos; }
};

class BehindHaproxy : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    if (!run("command -v haproxy")) GTEST_SKIP() << "haproxy is not installed (scripts/setup.sh)";
    if (!test_support::RedisServerProcess::installed())
      GTEST_SKIP() << "redis-server is not installed (scripts/setup.sh)";
    if (!isolated()) GTEST_SKIP() << "no network namespace can be made here";
    ASSERT_TRUE(redis_.start());
    const std::string tag = "fiar-hap-" + std::to_string(::getpid()) + "-";
    for (int n = 1; n <= servers; ++n) {
      spaces_.push_back(std::make_unique<LinkedNamespace>(n, tag + std::to_string(n)));
      if (!spaces_.back()->made()) GTEST_SKIP() << "no linked network namespace can be made here";
      start_server(n - 1);
    }
    start_proxy();
  }

  static bool isolated() {
    static const bool done = ::unshare(CLONE_NEWNET) == 0 && run("ip link set lo up");
    return done;
  }

  // A copy of the server with its log library in a directory of its own, as on its own machine,
  // told where Redis is: our side of its link.
  void start_server(int index) {
    const LinkedNamespace& space = *spaces_[static_cast<std::size_t>(index)];
    test_support::ServerOptions options = test_support::in_network_namespace(space.name());
    // Every player comes from the proxy's address: no limit per address, as the file says.
    options.arguments = {
        "--redis",
        "redis://10.231." + std::to_string(index + 1) + ".1:" + std::to_string(redis_port),
        "--per-address", "0"};
    servers_.resize(spaces_.size());
    servers_[static_cast<std::size_t>(index)] =
        std::make_unique<test_support::MatchServerProcess>(options);
    ASSERT_TRUE(servers_[static_cast<std::size_t>(index)]->listening());
    // Joined the shared queue: its log says so.
    EXPECT_TRUE(
        test_support::wait_for([&] { return log_of(index).find(joined) != std::string::npos; }, 5s))
        << servers_[static_cast<std::size_t>(index)]->output();
  }

  std::string log_of(int index) const {
    return test_support::read_file(servers_[static_cast<std::size_t>(index)]->log_path());
  }

  // The shipped configuration with the test's addresses.
  void start_proxy() {
    std::string config = test_support::read_file(HAPROXY_CONFIG);
    for (int n = 0; n < servers; ++n) {
      config = replaced(config, "192.0.2.1" + std::to_string(n + 1),
                        spaces_[static_cast<std::size_t>(n)]->address());
      config = replaced(config, "maxconn 10000", "maxconn " + std::to_string(per_server));
    }
    // Within the descriptors a test may hold.
    config = replaced(config, "maxconn 30000", "maxconn 8000");
    test_support::write_file(temp_ / "haproxy.cfg", config);
    children_.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{program("haproxy"), "-db", "-f", (temp_ / "haproxy.cfg").string()},
        temp_.path().string(), (temp_ / "haproxy.txt").string()));
    ASSERT_TRUE(test_support::wait_for(proxy_listening, 10s))
        << test_support::read_file(temp_ / "haproxy.txt");
  }

  void TearDown() override {
    for (auto& child : children_) child->stop(2s);
  }

  // Two players straight at server `index`'s address.
  const std::string& server_address(int index) const {
    return spaces_[static_cast<std::size_t>(index)]->address();
  }

  static constexpr std::string_view joined = "\xD2\xD1\xBC\xD3\xC8\xEB";  // 已加入 (共享队列)
  static constexpr std::string_view alone = "\xB5\xA5\xB6\xC0\xC5\xE4\xB6\xD4";  // 单独配对

  test_support::TempDir temp_{"fiar-haproxy"};
  test_support::RedisServerProcess redis_{redis_port};
  std::vector<std::unique_ptr<LinkedNamespace>> spaces_;
  std::vector<std::unique_ptr<test_support::MatchServerProcess>> servers_;
  std::vector<std::unique_ptr<ChildProcess>> children_;
};

// The report that started it: Alice ready on the first server, Bob there but not ready, Carol
// on the second. Alice, who waited, is white.
TEST_F(BehindHaproxy, ReadyPlayersOnDifferentServersFindEachOther) {
  Player alice, bob, carol;
  ASSERT_TRUE(alice.join(server_address(0), 1));
  ASSERT_TRUE(bob.socket.connect(server_address(0), port, 2s));
  EXPECT_EQ(alice.socket.read_some(300ms), "");
  ASSERT_TRUE(carol.socket.connect(server_address(1), port, 2s));
  const auto readied = Clock::now();
  ASSERT_TRUE(carol.socket.send_all("NC:carol:OK"));
  ASSERT_TRUE(carol.await("ST:", 2s));
  const double carol_ms = millis(Clock::now() - readied);
  ASSERT_TRUE(alice.await("ST:", 2s));
  const double alice_ms = millis(Clock::now() - readied);
  std::printf("paired %.1f ms (Carol) and %.1f ms (Alice, read after) after Carol was ready\n",
              carol_ms, alice_ms);
  RecordProperty("paired_ms", std::to_string(carol_ms));
  EXPECT_LT(carol_ms, 1000.0);
  EXPECT_TRUE(alice.white());
  EXPECT_EQ(carol.received, std::string(black_start) + ":\xBC\xD9");
  EXPECT_EQ(bob.socket.read_some(200ms), "");

  ASSERT_TRUE(alice.socket.send_all("XQ:375:425"));
  ASSERT_TRUE(carol.await("DSXQ:375:425"));
  ASSERT_TRUE(carol.socket.send_all("XQ:425:375"));
  ASSERT_TRUE(alice.await("DSXQ:425:375"));
  carol.socket.close();
  ASSERT_TRUE(alice.await(rival_left));
  EXPECT_EQ(bob.socket.read_some(200ms), "");
}

// Many players through the proxy at once: all paired, each move reaches the one rival and comes
// back from it, each departure is told. FIAR_CROWD sets how many (3,000 unless told).
TEST_F(BehindHaproxy, ACrowdJoiningAtOnceIsPairedPlaysAndIsToldOfEveryDeparture) {
  const char* wanted = std::getenv("FIAR_CROWD");
  const int size = wanted ? std::max(2, std::atoi(wanted)) / 2 * 2 : 3000;
  test_support::Crowd crowd("127.0.0.1", port, size);
  const auto start = Clock::now();
  ASSERT_TRUE(crowd.join_all([](int i) { return "NC:p" + std::to_string(i) + ":OK"; }, 60s));
  EXPECT_TRUE(crowd.pump_until([&] { return crowd.holding("ST:") == size; }, 60s))
      << crowd.holding("ST:") << " of " << size << " paired";
  const double paired_ms = millis(Clock::now() - start);
  std::vector<int> whites, blacks;
  for (int i = 0; i < size; ++i)
    (crowd[i].received.find(white_start) == 0 ? whites : blacks).push_back(i);
  ASSERT_EQ(whites.size(), blacks.size());

  // Each white sends its own number; each black must get exactly one, and answer with its own.
  for (int white : whites) crowd.send(white, "XQ:" + std::to_string(white) + ":7");
  EXPECT_TRUE(crowd.pump_until([&] { return crowd.holding("DSXQ:") == size / 2; }, 60s));
  std::map<int, int> rival_of;
  for (int black : blacks) {
    const std::string& got = crowd[black].received;
    const std::size_t at = got.find("DSXQ:");
    ASSERT_NE(at, std::string::npos) << "black " << black << " got no move";
    ASSERT_EQ(got.find("DSXQ:", at + 1), std::string::npos) << "black " << black << ": " << got;
    const int white = std::atoi(got.c_str() + at + 5);
    ASSERT_TRUE(std::binary_search(whites.begin(), whites.end(), white)) << got;
    ASSERT_EQ(rival_of.count(white), 0u) << "two blacks got the move of " << white;
    rival_of[white] = black;
    crowd.send(black, "XQ:" + std::to_string(black) + ":8");
  }
  EXPECT_TRUE(crowd.pump_until([&] { return crowd.holding("DSXQ:") == size; }, 60s));
  for (int white : whites) {
    const std::string& got = crowd[white].received;
    const std::size_t at = got.find("DSXQ:");
    ASSERT_NE(at, std::string::npos) << "white " << white << " got no answer";
    EXPECT_EQ(std::atoi(got.c_str() + at + 5), rival_of[white])
        << "an answer reached the wrong white";
  }

  // The whites leave; every black, and only they, hear of it.
  for (int white : whites) crowd.close(white);
  EXPECT_TRUE(crowd.pump_until([&] { return crowd.holding(rival_left) == size / 2; }, 60s));
  for (int black : blacks) EXPECT_NE(crowd[black].received.find(rival_left), std::string::npos);
  const double all_ms = millis(Clock::now() - start);
  int on[servers] = {};
  for (int n = 0; n < servers; ++n) on[n] = spaces_[static_cast<std::size_t>(n)]->established();
  std::printf(
      "%d players: all paired after %.0f ms, played and told after %.0f ms; "
      "still connected per server: %d %d %d\n",
      size, paired_ms, all_ms, on[0], on[1], on[2]);
}

// A server dies without a word: the rivals of its players, on the other servers, are told.
TEST_F(BehindHaproxy, TheRivalsOfAKilledServersPlayersAreTold) {
  Player white, black;
  ASSERT_TRUE(white.join(server_address(0), 1));
  EXPECT_EQ(white.socket.read_some(200ms), "");
  ASSERT_TRUE(black.join(server_address(2), 2));
  ASSERT_TRUE(white.await("ST:") && black.await("ST:"));
  ASSERT_TRUE(black.socket.send_all("XQ:50:50"));  // on its way before the end
  ASSERT_TRUE(white.await("DSXQ:50:50"));

  const auto killed = Clock::now();
  ::kill(servers_[2]->pid(), SIGKILL);
  ASSERT_TRUE(white.await(rival_left, 15s)) << white.received;
  const double told_ms = millis(Clock::now() - killed);
  std::printf("rival told %.0f ms after its server was killed\n", told_ms);
  RecordProperty("told_ms", std::to_string(told_ms));
  EXPECT_LT(told_ms, 10000.0);
}

// Redis dies and comes back: meanwhile each server pairs its own players, and the game between
// two servers goes on once it is back; shared pairing resumes soon after.
TEST_F(BehindHaproxy, WithoutRedisEachServerPairsItsOwnAndSharedPairingResumes) {
  Player white, black;
  ASSERT_TRUE(white.join(server_address(0), 1));
  EXPECT_EQ(white.socket.read_some(200ms), "");
  ASSERT_TRUE(black.join(server_address(1), 2));
  ASSERT_TRUE(white.await("ST:") && black.await("ST:"));

  redis_.kill();
  for (int n = 0; n < servers; ++n)
    EXPECT_TRUE(
        test_support::wait_for([&] { return log_of(n).find(alone) != std::string::npos; }, 5s))
        << "server " << n << " did not say it pairs alone";
  std::vector<Player> locals(4);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(locals[i].join(server_address(i / 2 * 2), 10 + i));
  for (Player& p : locals) EXPECT_TRUE(p.await("ST:", 2s)) << "no pairing on its own server";
  ASSERT_TRUE(white.socket.send_all("XQ:111:222"));  // kept until Redis is back
  Player waiting;
  ASSERT_TRUE(waiting.join(server_address(1), 20));
  EXPECT_EQ(waiting.socket.read_some(300ms), "");

  ASSERT_TRUE(redis_.start());
  const auto back = Clock::now();
  ASSERT_TRUE(black.await("DSXQ:111:222", 5s)) << "the game across servers was lost";
  Player newcomer;
  ASSERT_TRUE(newcomer.join(server_address(2), 21));
  ASSERT_TRUE(newcomer.await("ST:", 5s));
  ASSERT_TRUE(waiting.await("ST:", 1s));
  const double resumed_ms = millis(Clock::now() - back);
  std::printf("shared pairing resumed %.0f ms after Redis returned\n", resumed_ms);
  EXPECT_LT(resumed_ms, 5000.0);
  EXPECT_TRUE(waiting.white());
  // Said once per outage, however many players came meanwhile.
  for (int n = 0; n < servers; ++n) {
    const std::string log = log_of(n);
    const std::size_t first = log.find(alone);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(log.find(alone, first + 1), std::string::npos) << "server " << n;
  }
}

// Keepalive probes on both of the proxy's sides find players and servers that vanished without
// closing; the servers see the proxy's address for every player.
TEST_F(BehindHaproxy, KeepsBothSidesAliveAndTheServerSeesTheProxy) {
  Player white, black;
  ASSERT_TRUE(white.join("127.0.0.1", 1) && black.join("127.0.0.1", 2));
  ASSERT_TRUE(white.await("ST:") && black.await("ST:"));

  const auto sockets = [](const std::string& filter) {
    std::vector<std::string> lines;
    std::istringstream all(run_command("ss -Htno state established '( " + filter + " )'"));
    for (std::string line; std::getline(all, line);) lines.push_back(line);
    return lines;
  };
  const std::vector<std::string> player_side = sockets("sport = :" + std::to_string(port));
  const std::vector<std::string> server_side =
      sockets("dst 10.231.0.0/16 and dport = :" + std::to_string(port));
  EXPECT_EQ(player_side.size(), 2u);
  EXPECT_EQ(server_side.size(), 2u);
  for (const std::string& line : player_side)
    EXPECT_NE(line.find("keepalive"), std::string::npos) << line;
  for (const std::string& line : server_side)
    EXPECT_NE(line.find("keepalive"), std::string::npos) << line;

  std::string logs;
  for (int n = 0; n < servers; ++n) logs += log_of(n);
  EXPECT_NE(logs.find("10.231."), std::string::npos) << "the servers did not see the proxy";
  EXPECT_EQ(logs.find("127.0.0.1"), std::string::npos);
}

// A figure, not a bound: how long a move takes from one player to the other through the proxy
// and straight to the same server, in alternating rounds. Through the proxy the two may land on
// different servers (least connections), so the figure holds the way between servers too.
TEST_F(BehindHaproxy, WhatTheProxyAddsToAMovesWayIsPrinted) {
  struct Path {
    const char* name;
    std::string address;
    std::vector<double> micros;
    Player white, black;
  };
  Path paths[] = {{"straight to the server", spaces_[0]->address(), {}, {}, {}},
                  {"through HAProxy", "127.0.0.1", {}, {}, {}}};
  for (Path& path : paths) {
    ASSERT_TRUE(path.white.join(path.address, 1) && path.black.join(path.address, 2));
    ASSERT_TRUE(path.white.await("ST:") && path.black.await("ST:"));
    if (!path.white.white()) std::swap(path.white, path.black);
    ASSERT_TRUE(path.white.white());
  }
  constexpr int rounds = 5, moves = 200;
  for (int round = 0; round < rounds; ++round) {
    for (Path& path : paths) {
      for (int move = 0; move < moves; ++move) {
        Player& mover = move % 2 == 0 ? path.white : path.black;
        Player& rival = move % 2 == 0 ? path.black : path.white;
        const std::string text = "XQ:" + std::to_string(100 + move) + ":" + std::to_string(round);
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(mover.socket.send_all(text));
        ASSERT_EQ(rival.socket.read_exactly(text.size() + 2, 2s), "DS" + text);
        path.micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - sent)
                .count());
      }
    }
  }
  double medians[2];
  for (int i = 0; i < 2; ++i) {
    std::vector<double>& m = paths[i].micros;
    std::nth_element(m.begin(), m.begin() + m.size() / 2, m.end());
    medians[i] = m[m.size() / 2];
    std::printf("a move's way %s: median %.0f us over %zu moves\n", paths[i].name, medians[i],
                m.size());
  }
  std::printf("HAProxy adds %.0f us (%.2fx)\n", medians[1] - medians[0], medians[1] / medians[0]);
  RecordProperty("straight_us", std::to_string(medians[0]));
  RecordProperty("through_haproxy_us", std::to_string(medians[1]));
}

}  // namespace

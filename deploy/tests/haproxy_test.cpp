// deploy/haproxy.cfg in front of two match servers, each in a network namespace of its own and
// reached over a virtual link, as on two machines. The test itself runs in a namespace of its
// own, so the proxy can take the servers' fixed port.
#include "child_process.h"

#include <test_support/files.h>
#include <test_support/match_server_process.h>
#include <test_support/raw_socket.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
constexpr int per_server = 20;  // each server's maxconn in this test
constexpr std::string_view white_start = "ST:\xB0\xD7\xC9\xAB";  // "ST:白色"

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
    if (!isolated()) GTEST_SKIP() << "no network namespace can be made here";
    const std::string tag = "fiar-hap-" + std::to_string(::getpid()) + "-";
    for (int n : {1, 2}) {
      spaces_.push_back(std::make_unique<LinkedNamespace>(n, tag + std::to_string(n)));
      if (!spaces_.back()->made()) GTEST_SKIP() << "no linked network namespace can be made here";
      start_server(*spaces_.back());
    }
    start_proxy();
  }

  static bool isolated() {
    static const bool done = ::unshare(CLONE_NEWNET) == 0 && run("ip link set lo up");
    return done;
  }

  // A copy of the server with its log library in a directory of its own, as on its own machine.
  void start_server(const LinkedNamespace& space) {
    servers_.push_back(std::make_unique<test_support::MatchServerProcess>(
        test_support::in_network_namespace(space.name())));
    ASSERT_TRUE(servers_.back()->listening());
  }

  // The shipped configuration with the test's addresses and smaller limits.
  void start_proxy() {
    std::string config = test_support::read_file(HAPROXY_CONFIG);
    config = replaced(config, "192.0.2.11", spaces_[0]->address());
    config = replaced(config, "192.0.2.12", spaces_[1]->address());
    for (int server = 0; server < 2; ++server)
      config = replaced(config, "maxconn 10000", "maxconn " + std::to_string(per_server));
    config = replaced(config, "maxconn 20000", "maxconn 1000");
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

  // Each white sends a move of its own; every one must reach exactly one black, and every black
  // must get exactly one. Gives the black that got each white's move.
  static std::map<Player*, Player*> relay_one_move_each(const std::vector<Player*>& players) {
    std::map<Player*, Player*> rival_of;
    std::vector<Player*> whites, blacks;
    for (Player* p : players) (p->white() ? whites : blacks).push_back(p);
    EXPECT_EQ(whites.size(), blacks.size());
    for (std::size_t i = 0; i < whites.size(); ++i)
      EXPECT_TRUE(whites[i]->socket.send_all("XQ:" + std::to_string(100 + i) + ":7"));
    for (Player* black : blacks) {
      EXPECT_TRUE(black->await("DSXQ:"));
      const std::size_t at = black->received.find("DSXQ:");
      const int from =
          at == std::string::npos ? -1 : std::stoi(black->received.substr(at + 5)) - 100;
      if (from < 0 || from >= int(whites.size()) || rival_of.count(whites[from])) {
        ADD_FAILURE() << "a move reached the wrong player: " << black->received;
        continue;
      }
      rival_of[whites[from]] = black;
    }
    EXPECT_EQ(rival_of.size(), whites.size());
    return rival_of;
  }

  test_support::TempDir temp_{"fiar-haproxy"};
  std::vector<std::unique_ptr<LinkedNamespace>> spaces_;
  std::vector<std::unique_ptr<test_support::MatchServerProcess>> servers_;
  std::vector<std::unique_ptr<ChildProcess>> children_;
};

TEST_F(BehindHaproxy, FillsOneServerBeforeTheNextAndPairsEveryReadyPlayer) {
  LinkedNamespace& first = *spaces_[0];
  LinkedNamespace& second = *spaces_[1];
  std::vector<Player> players(2 * per_server + 4);
  const auto join = [&](int from, int to) {
    for (int i = from; i < to; ++i) ASSERT_TRUE(players[i].join("127.0.0.1", i)) << i;
  };

  join(0, per_server);
  EXPECT_TRUE(test_support::wait_for([&] { return first.established() == per_server; }, 5s));
  EXPECT_EQ(second.established(), 0);
  join(per_server, 2 * per_server);
  EXPECT_TRUE(test_support::wait_for([&] { return second.established() == per_server; }, 5s));
  EXPECT_EQ(first.established(), per_server);

  // Both servers full: the last four wait in the proxy's queue, connected but not paired.
  join(2 * per_server, 2 * per_server + 4);
  std::vector<Player*> seated;
  for (int i = 0; i < 2 * per_server; ++i) {
    EXPECT_TRUE(players[i].await("ST:")) << "player " << i << " was not paired";
    seated.push_back(&players[i]);
  }
  for (int i = 2 * per_server; i < 2 * per_server + 4; ++i)
    EXPECT_EQ(players[i].socket.read_some(300ms), "") << "a queued player got through";
  EXPECT_EQ(first.established() + second.established(), 2 * per_server);
  const std::map<Player*, Player*> rival_of = relay_one_move_each(seated);

  // A pair on the first server leaves; two of those waiting (the proxy's choice, not
  // necessarily the first to come) take its places, meet each other and play. Then another pair
  // leaves, and the last two get in.
  std::vector<Player*> queued;
  for (int i = 2 * per_server; i < 2 * per_server + 4; ++i) queued.push_back(&players[i]);
  auto on_first = rival_of.begin();
  while (!queued.empty()) {
    while (on_first != rival_of.end() && on_first->first >= &players[per_server]) ++on_first;
    ASSERT_NE(on_first, rival_of.end());
    on_first->first->socket.close();
    on_first->second->socket.close();
    ++on_first;
    std::vector<Player*> seated_now;
    EXPECT_TRUE(test_support::wait_for(
        [&] {
          for (auto p = queued.begin(); p != queued.end();) {
            (*p)->received += (*p)->socket.read_some(1ms);
            if ((*p)->received.find("ST:") == std::string::npos) {
              ++p;
              continue;
            }
            seated_now.push_back(*p);
            p = queued.erase(p);
          }
          return seated_now.size() >= 2;
        },
        5s));
    ASSERT_EQ(seated_now.size(), 2u) << "two left, two waiting players should have come in";
    relay_one_move_each(seated_now);
    EXPECT_EQ(first.established(), per_server);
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
  const std::vector<std::string> server_side = sockets("dst " + spaces_[0]->address());
  EXPECT_EQ(player_side.size(), 2u);
  EXPECT_EQ(server_side.size(), 2u);
  for (const std::string& line : player_side)
    EXPECT_NE(line.find("keepalive"), std::string::npos) << line;
  for (const std::string& line : server_side)
    EXPECT_NE(line.find("keepalive"), std::string::npos) << line;

  const std::string log = test_support::read_file(servers_[0]->log_path());
  EXPECT_NE(log.find("10.231.1.1:"), std::string::npos) << "the server did not see the proxy";
  EXPECT_EQ(log.find("127.0.0.1"), std::string::npos);
}

// A figure, not a bound: how long a move takes from one player to the other through the proxy
// and straight to the same server, in alternating rounds.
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

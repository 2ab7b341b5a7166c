// How long a move takes from one player to its rival: on a server alone, on a server that pairs
// through a shared Redis (rivals on the same server), and between two servers through Redis.
// Three pairs, one per way, take turns in rounds; every move is timed from the mover's send to
// the rival's receipt, and the medians and 99th percentiles are printed with what the way
// between servers adds.
//
//   build/bench/cross_server_bench [rounds] [moves per round and pair]
#include <test_support/free_port.h>
#include <test_support/match_server_process.h>
#include <test_support/raw_socket.h>
#include <test_support/redis_server_process.h>
#include <test_support/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::RawSocket;

struct Player {
  RawSocket socket;
  std::string received;

  bool join(std::uint16_t port) {
    return socket.connect(port, 2s) && socket.send_all("NC:bench:OK");
  }
  bool await_start() {
    const auto deadline = Clock::now() + 5s;
    while (received.find("ST:") == std::string::npos && Clock::now() < deadline)
      received += socket.read_some(100ms);
    return received.find("ST:") != std::string::npos;
  }
  bool white() const { return received.find("ST:\xB0\xD7") != std::string::npos; }
};

struct Way {
  const char* name;
  Player white, black;
  std::vector<double> micros;
};

std::unique_ptr<test_support::MatchServerProcess> start_server(std::uint16_t port,
                                                               const std::string& redis) {
  test_support::ServerOptions options;
  options.port = port;
  options.arguments = {"--port", std::to_string(port)};
  if (!redis.empty()) options.arguments.insert(options.arguments.end(), {"--redis", redis});
  auto server = std::make_unique<test_support::MatchServerProcess>(options);
  if (!server->listening()) {
    std::fprintf(stderr, "a match server did not start: %s\n", server->output().c_str());
    std::exit(1);
  }
  return server;
}

// The white of the pair readies first, on `white_port`, and is paired with the black.
bool pair(Way& way, std::uint16_t white_port, std::uint16_t black_port) {
  if (!way.white.join(white_port)) return false;
  std::this_thread::sleep_for(100ms);
  if (!way.black.join(black_port)) return false;
  if (!way.white.await_start() || !way.black.await_start()) return false;
  return way.white.white() && !way.black.white();
}

double percentile(std::vector<double> values, double p) {
  const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()));
  std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
  return values[at];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  const int moves = argc > 2 ? std::atoi(argv[2]) : 200;
  if (!test_support::RedisServerProcess::installed()) {
    std::fprintf(stderr, "redis-server is not installed (scripts/setup.sh)\n");
    return 1;
  }
  test_support::RedisServerProcess redis(test_support::free_port());
  if (!redis.start()) return 1;
  const std::uint16_t alone_port = test_support::free_port();
  const auto alone = start_server(alone_port, "");
  const std::uint16_t first_port = test_support::free_port();
  const auto first = start_server(first_port, redis.address());
  const std::uint16_t second_port = test_support::free_port();
  const auto second = start_server(second_port, redis.address());
  // Both have joined the shared queue before anyone is ready.
  std::this_thread::sleep_for(1s);

  Way ways[] = {{"a server alone", {}, {}, {}},
                {"through Redis, same server", {}, {}, {}},
                {"through Redis, across servers", {}, {}, {}}};
  if (!pair(ways[0], alone_port, alone_port) || !pair(ways[1], first_port, first_port) ||
      !pair(ways[2], first_port, second_port)) {
    std::fprintf(stderr, "the players were not paired as planned\n");
    return 1;
  }
  for (int round = 0; round < rounds; ++round) {
    for (Way& way : ways) {
      for (int move = 0; move < moves; ++move) {
        Player& mover = move % 2 == 0 ? way.white : way.black;
        Player& rival = move % 2 == 0 ? way.black : way.white;
        const std::string text = "XQ:" + std::to_string(100 + move) + ":" + std::to_string(round);
        const auto sent = Clock::now();
        if (!mover.socket.send_all(text) ||
            rival.socket.read_exactly(text.size() + 2, 2s) != "DS" + text) {
          std::fprintf(stderr, "a move was lost on the way %s\n", way.name);
          return 1;
        }
        way.micros.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
      }
    }
  }
  std::printf("%d rounds of %d moves per way, taking turns\n", rounds, moves);
  std::printf("%-32s %10s %10s\n", "a move's way", "p50 (us)", "p99 (us)");
  for (const Way& way : ways)
    std::printf("%-32s %10.0f %10.0f\n", way.name, percentile(way.micros, 0.5),
                percentile(way.micros, 0.99));
  const double added50 = percentile(ways[2].micros, 0.5) - percentile(ways[1].micros, 0.5);
  const double added99 = percentile(ways[2].micros, 0.99) - percentile(ways[1].micros, 0.99);
  std::printf("across servers adds %.0f us at the median and %.0f us at the 99th percentile\n",
              added50, added99);
  return 0;
}

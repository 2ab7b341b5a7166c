// brain_probe: how fast a brain obeys a manager. END and a stop request sent into a long think
// (milliseconds until it exits or answers), and the first move's time with a small turn and a
// memory allowance from the default up to a terabyte. Medians of --runs runs.
//   brain_probe --brain "CMD ARGS" [--runs 5]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "managed_brain.h"

namespace {

using brain_bench::ManagedBrain;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// A brain 300 ms into a 20 s think on a quiet board; false if it did not start.
bool think_long(ManagedBrain& brain) {
  for (const char* line : {"START 15", "INFO timeout_turn 20000", "INFO timeout_match 0"})
    brain.send(line);
  if (brain.answer(10s) != "OK") return false;
  for (const char* line : {"BOARD", "7,7,2", "8,8,1", "8,6,2", "DONE"}) brain.send(line);
  return !brain.answer(300ms);  // still thinking
}

// Milliseconds from END to the brain's exit, -1 if it had to be killed after 10 s.
double end_latency(const std::string& command) {
  ManagedBrain brain(command);
  if (!think_long(brain)) return -1;
  const auto sent = Clock::now();
  brain.send("END");
  return brain.wait_for_exit(10s) ? ms_since(sent) : -1;
}

// Milliseconds from a stop request to the move.
double stop_latency(const std::string& command) {
  ManagedBrain brain(command);
  if (!think_long(brain)) return -1;
  const auto sent = Clock::now();
  brain.send("YXSTOP");
  return brain.answer(10s) ? ms_since(sent) : -1;
}

// Milliseconds from the first TURN to its answer, with `turn_ms` and `max_memory`.
double first_move(const std::string& command, int turn_ms, long long max_memory) {
  ManagedBrain brain(command);
  brain.send("START 15");
  brain.send("INFO timeout_turn " + std::to_string(turn_ms));
  if (max_memory) brain.send("INFO max_memory " + std::to_string(max_memory));
  if (brain.answer(10s) != "OK") return -1;
  brain.send("ABOUT");  // answered once everything before it is done
  if (!brain.answer(10s)) return -1;
  const auto sent = Clock::now();
  brain.send("TURN 7,7");
  return brain.answer(10s) ? ms_since(sent) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command;
  int runs = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--brain")
      command = argv[i + 1];
    else if (key == "--runs")
      runs = std::max(1, std::atoi(argv[i + 1]));
  }
  if (command.empty() || argc % 2 == 0) {
    std::fprintf(stderr, "usage: brain_probe --brain \"CMD ARGS\" [--runs 5]\n");
    return 2;
  }
  auto measure = [&](const char* what, auto probe) {
    std::vector<double> v;
    for (int r = 0; r < runs; ++r) v.push_back(probe());
    std::printf("| %s | %.1f | %.1f |\n", what, median(v), *std::max_element(v.begin(), v.end()));
    std::fflush(stdout);
  };
  std::printf("| probe (%d runs; -1: no answer) | median ms | worst ms |\n| --- | --- | --- |\n",
              runs);
  measure("END 300 ms into a 20 s think, to exit", [&] { return end_latency(command); });
  measure("YXSTOP 300 ms into a 20 s think, to the move", [&] { return stop_latency(command); });
  for (const long long memory : {0LL, 1LL << 30, 1LL << 40})
    for (const int turn : {20, 100}) {
      const std::string what = "first move, timeout_turn " + std::to_string(turn) +
                               ", max_memory " + (memory ? std::to_string(memory) : "unset");
      measure(what.c_str(), [&] { return first_move(command, turn, memory); });
    }
  return 0;
}

// Two fiar_brain processes play a whole game through the manager protocol, the test as manager:
// every answer in time and on an empty point, the game to a five or a full board, memory within
// the allowance, and a clean exit at END.
#include <engine/position.h>
#include <gtest/gtest.h>
#include <test_support/piped_process.h>
#include <test_support/process_memory.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using engine::Move;
using engine::Side;
using test_support::PipedProcess;

constexpr auto turn = 150ms;
constexpr long max_memory = 32L << 20;

// The next line that is not a MESSAGE, within `timeout`.
std::optional<std::string> answer(PipedProcess& brain, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    auto line = brain.read_line(std::max(left, 0ms));
    if (!line || line->rfind("MESSAGE", 0) != 0) return line;
  }
}

std::optional<Move> move_of(const std::string& text) {
  int x = -1, y = -1;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%d,%d%c", &x, &y, &tail) != 2) return std::nullopt;
  return Move{x, y};
}

TEST(BrainGame, TwoBrainsPlayAWholeGameByTheProtocol) {
  PipedProcess white({FIAR_BRAIN, "--level", "hard", "--seed", "1"});
  PipedProcess black({FIAR_BRAIN, "--level", "medium", "--seed", "2"});
  for (PipedProcess* brain : {&white, &black}) {
    ASSERT_TRUE(brain->send_line("START 15"));
    ASSERT_EQ(answer(*brain, 5s), "OK");
    brain->send_line("INFO timeout_turn " + std::to_string(turn.count()));
    brain->send_line("INFO max_memory " + std::to_string(max_memory));
    brain->send_line("INFO rule 1");
  }

  engine::Position board(15);
  Side side = Side::white;
  std::string command = "BEGIN";
  std::optional<Side> winner;
  while (!board.full() && !winner) {
    PipedProcess& brain = side == Side::white ? white : black;
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(brain.send_line(command));
    // Generous: the turn is the brain's promise; the rest covers a loaded machine.
    const auto reply = answer(brain, turn + 2s);
    ASSERT_TRUE(reply) << "no answer to " << command;
    EXPECT_LT(std::chrono::steady_clock::now() - asked, turn + 500ms) << command;
    const auto m = move_of(*reply);
    ASSERT_TRUE(m) << *reply;
    ASSERT_TRUE(board.place(*m, side)) << *reply << " is no empty point";
    if (engine::makes_five(board, *m, side)) winner = side;
    command = "TURN " + *reply;
    side = engine::other(side);
  }
  std::printf("%s after %d stones\n",
              !winner                  ? "draw"
              : *winner == Side::white ? "hard (white) won"
                                       : "medium (black) won",
              board.stone_count());

  for (PipedProcess* brain : {&white, &black}) {
    EXPECT_LE(test_support::process_memory_kib(brain->pid(), "VmHWM"),
              test_support::memory_bound_kib(max_memory / 1024));
    ASSERT_TRUE(brain->send_line("END"));
    EXPECT_EQ(brain->wait_for_exit(5s), 0);
  }
}

}  // namespace

// fiar_brain as a manager meets it, through its pipes: END and a stop request cut a long think
// short, a huge line costs no memory, and a turn's clock does not pay for the table. The bounds
// here are generous for a loaded machine; bench/brain_probe prints the figures themselves.
#include <gtest/gtest.h>
#include <test_support/piped_process.h>
#include <test_support/process_memory.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::PipedProcess;

// The next line that is not a MESSAGE, within `timeout`.
std::optional<std::string> answer(PipedProcess& brain, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    auto line = brain.read_line(std::max(left, 0ms));
    if (!line || line->rfind("MESSAGE", 0) != 0) return line;
  }
}

// A brain thinking a 20 s turn on a board with no forced line, 200 ms into it.
void start_long_think(PipedProcess& brain) {
  for (const char* line : {"START 15", "INFO timeout_turn 20000"}) brain.send_line(line);
  ASSERT_EQ(answer(brain, 5s), "OK");
  for (const char* line : {"BOARD", "7,7,2", "8,8,1", "8,6,2", "DONE"}) brain.send_line(line);
  EXPECT_EQ(answer(brain, 200ms), std::nullopt);  // still thinking
}

TEST(BrainProcess, EndDuringAThinkEndsTheBrainAtOnce) {
  PipedProcess brain({FIAR_BRAIN});
  start_long_think(brain);
  const auto sent = Clock::now();
  ASSERT_TRUE(brain.send_line("END"));
  EXPECT_EQ(brain.wait_for_exit(2s), 0);
  EXPECT_LT(Clock::now() - sent, 1s);
}

TEST(BrainProcess, StopDuringAThinkAnswersAtOnceAndTheNextThinkIsWhole) {
  PipedProcess brain({FIAR_BRAIN});
  start_long_think(brain);
  const auto sent = Clock::now();
  ASSERT_TRUE(brain.send_line("YXSTOP"));
  const auto move = answer(brain, 2s);
  ASSERT_TRUE(move);
  EXPECT_LT(Clock::now() - sent, 1s);
  EXPECT_NE(move->find(','), std::string::npos) << *move;
  // The stop was for that think only.
  brain.send_line("INFO timeout_turn 400");
  brain.send_line("TURN 0,0");
  const auto asked = Clock::now();
  ASSERT_TRUE(answer(brain, 3s));
  EXPECT_GT(Clock::now() - asked, 200ms);
}

TEST(BrainProcess, AHugeLineIsRefusedWithoutGrowing) {
  PipedProcess brain({FIAR_BRAIN});
  brain.send_line("START 15");
  ASSERT_EQ(answer(brain, 5s), "OK");
  const long before = test_support::process_memory_kib(brain.pid(), "VmHWM");
  ASSERT_TRUE(brain.send_line("TURN " + std::string(32 << 20, '7')));
  const auto reply = answer(brain, 10s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->rfind("ERROR line longer than", 0), 0u) << reply->substr(0, 80);
  EXPECT_LT(reply->size(), 80u);
  EXPECT_LE(test_support::process_memory_kib(brain.pid(), "VmHWM") - before,
            test_support::memory_bound_kib(2048));
  brain.send_line("BEGIN");
  EXPECT_EQ(answer(brain, 5s), "7,7");  // and it still plays
}

TEST(BrainProcess, TheTableIsMadeBeforeTheTurnStarts) {
  PipedProcess brain({FIAR_BRAIN});
  for (const char* line : {"START 15", "INFO timeout_turn 100", "INFO max_memory 1000000000000"})
    brain.send_line(line);
  ASSERT_EQ(answer(brain, 5s), "OK");
  brain.send_line("ABOUT");  // answered once the INFO lines (and the table) are done
  ASSERT_TRUE(answer(brain, 5s));
  // The 256 MiB table (the most a brain takes) is there before the turn, though barely touched.
  EXPECT_GE(test_support::process_memory_kib(brain.pid(), "VmSize"), 256 * 1024);
  EXPECT_LT(test_support::process_memory_kib(brain.pid(), "VmRSS"),
            test_support::memory_bound_kib(64 * 1024));
  const auto asked = Clock::now();
  brain.send_line("TURN 7,7");
  ASSERT_TRUE(answer(brain, 2s));
  EXPECT_LT(Clock::now() - asked, 100ms + 900ms);  // generous: brain_probe prints the figure
}

}  // namespace

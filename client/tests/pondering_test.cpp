/*
 * Tests the pondering that thinks on the player's time. run, on its own thread, guesses the
 * player's reply and ponders the position after it until the shared cancel flag is set, returning
 * that guess. hit then tells whether a later request is exactly that position, for the computer's
 * side at the same level. budget_for shortens the time on a hit only when the pondering outlasted
 * the budget, and then forgets what was pondered.
 */
#include <client/pondering.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace client {
namespace {

using namespace std::chrono_literals;
using engine::Level;
using engine::Move;
using engine::Side;

// Stones by rows of text, 'w' and 'b', from the top left; '.' is empty.
engine::Position board_of(std::initializer_list<std::string> rows) {
  // Column index in the row string becomes x, and the row's place in the list becomes y.
  engine::Position position;
  int y = 0;
  for (const std::string& row : rows) {
    for (int x = 0; x < static_cast<int>(row.size()); ++x) {
      if (row[x] != '.') position.place({x, y}, row[x] == 'w' ? Side::white : Side::black);
    }
    ++y;
  }
  return position;
}

// White, the computer, has a four: black, the player, must block it on (7, 7).
const engine::Position four_to_block = board_of({
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "........b......",
    "..bwwww........",
    "........b......",
});

// Ponders about `position` for `duration` and stops it as the player's move would.
Move ponder_for(Pondering& pondering, engine::Engine& engine, const engine::Position& position,
                Side player, std::chrono::milliseconds duration) {
  // The cancel flag is set here after the sleep. The join makes the thread's write of guess
  // visible before it is returned.
  std::atomic<bool> cancel{false};
  Move guess;
  std::thread thread([&] {
    guess = pondering.run(engine, {position, player, Level::hard, 3}, &cancel);
  });
  std::this_thread::sleep_for(duration);
  cancel = true;
  thread.join();
  return guess;
}

ThinkRequest asking(const engine::Position& position, Side side, Level level,
                    std::chrono::milliseconds time) {
  return {position, side, level, {time}, 5, 1};
}

TEST(Pondering, AHitIsThePositionAfterTheGuessForTheComputerAtTheSameLevel) {
  engine::Engine engine(std::size_t{4} << 20);
  Pondering pondering;
  const Move guess = ponder_for(pondering, engine, four_to_block, Side::black, 600ms);
  // White holds x 3..6 on row 7, with black at x 2, so (7, 7) is the only open end and the forced
  // block.
  ASSERT_EQ(guess, (Move{7, 7}));
  // At least 200ms of the 600ms sleep went into pondering.
  EXPECT_GE(pondering.spent(), 200ms);

  engine::Position after_guess = four_to_block, after_other = four_to_block;
  after_guess.place({7, 7}, Side::black);
  // A black move elsewhere gives a board that differs from the guessed one.
  after_other.place({12, 12}, Side::black);
  struct Case {
    const char* name;
    ThinkRequest request;
    bool hit;
  };
  // Only the first case matches on all three: the board after the guess, the computer's side
  // (white) and the same level.
  const Case cases[] = {
      {"the guess played", asking(after_guess, Side::white, Level::hard, 100ms), true},
      {"another move played", asking(after_other, Side::white, Level::hard, 100ms), false},
      {"the board before the guess", asking(four_to_block, Side::white, Level::hard, 100ms), false},
      {"the player's side (a hint)", asking(after_guess, Side::black, Level::hard, 100ms), false},
      {"another level", asking(after_guess, Side::white, Level::medium, 100ms), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pondering.hit(c.request), c.hit);
  }

  // On a hit after pondering longer than the budget the answer comes sooner; on a miss it keeps
  // the whole budget. Either way what was pondered is then forgotten.
  const ThinkRequest hit = asking(after_guess, Side::white, Level::hard, 100ms);
  // The 600ms pondered exceed the 100ms budget, so the time is cut, yet it stays above zero.
  const engine::Budget budget = pondering.budget_for(hit);
  EXPECT_LT(budget.time, hit.budget.time);
  EXPECT_GT(budget.time, 0ms);
  // budget_for has used up the pondered state, so the same request no longer hits and gets its
  // whole budget.
  EXPECT_FALSE(pondering.hit(hit));
  EXPECT_EQ(pondering.budget_for(hit).time, hit.budget.time);

  // The answer, from the warm table, is a legal white move.
  const Move answer = engine.think(after_guess, Side::white, budget, Level::hard, 5);
  // The answer must be an empty point that white can take.
  EXPECT_TRUE(after_guess.empty(answer));
  EXPECT_TRUE(after_guess.place(answer, Side::white));
}

TEST(Pondering, AShortPonderingLeavesTheWholeBudget) {
  engine::Engine engine(std::size_t{4} << 20);
  Pondering pondering;
  ASSERT_EQ(ponder_for(pondering, engine, four_to_block, Side::black, 300ms), (Move{7, 7}));
  engine::Position after_guess = four_to_block;
  after_guess.place({7, 7}, Side::black);
  // Here 300ms pondered is less than the 10s budget, so a hit still leaves the time unchanged.
  const ThinkRequest request = asking(after_guess, Side::white, Level::hard, 10s);
  ASSERT_TRUE(pondering.hit(request));
  EXPECT_EQ(pondering.budget_for(request).time, 10s);
}

TEST(Pondering, NothingIsPonderedWhenStoppedBeforeTheGuessOrWhenTheGuessWins) {
  engine::Engine engine(std::size_t{4} << 20);
  struct Case {
    const char* name;
    Side player;
    bool cancelled;
  };
  const Case cases[] = {
      {"stopped before it began", Side::black, true},
      {"the player's guess is a five", Side::white, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pondering pondering;
    // The first case sets the flag before run starts. In the second, white's guess of (7, 7) would
    // complete white's five, so there is nothing to ponder after it.
    std::atomic<bool> cancel{c.cancelled};
    const Move guess = pondering.run(engine, {four_to_block, c.player, Level::hard, 3}, &cancel);
    EXPECT_FALSE(guess.valid());
    EXPECT_EQ(pondering.spent(), 0ms);
    engine::Position after = four_to_block;
    // The guessed move is played and the other side is asked, yet neither case hits, since nothing
    // was pondered.
    after.place({7, 7}, c.player);
    EXPECT_FALSE(pondering.hit(asking(after, engine::other(c.player), Level::hard, 100ms)));
  }
}

}  // namespace
}  // namespace client

// The engine at work on positions whose right answer is known, with time to spare: a slow,
// shared machine must not decide these.
#include <engine/engine.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "board_text.h"

namespace {

using namespace std::chrono_literals;
using engine::Level;
using engine::Move;
using engine::Position;
using engine::Side;

struct Tactic {
  const char* name;
  std::vector<std::string> rows;
  Side to_move;
  std::vector<Move> answers;  // the moves the rule demands; empty: any that wins in the end
  bool easy_too = true;       // whether a beginner is held to it
};

const std::vector<Tactic> answers = {
    // Both have a four; the mover's own five comes first.
    {"WinInOne", {"", "", "..WWWW.", "", "", "BBBB."}, Side::white, {{1, 2}, {6, 2}}},
    // The rival's only five point, whatever else looks tempting.
    // A beginner may overlook the rival's four: only the stronger levels are held to blocks.
    {"BlockAFour", {"", "", ".WWW.", "", "", "BBBB.W"}, Side::white, {{4, 5}}, false},
    // White's own point between four and one makes six: no win there, so it blocks black.
    {"OwnSixIsNoFive", {"", "", "WWWW.WB", "", "", ".BBBBW"}, Side::white, {{0, 5}}, false},
    // Black's point between four and one makes six: no threat, so white makes its open four.
    {"RivalSixIsNoThreat",
     {"", "", "BBBB.B", "", "", "..WWW..", "", "W"},
     Side::white,
     {{1, 5}, {5, 5}},
     false},
};

class FirstMove : public ::testing::TestWithParam<Tactic> {};

TEST_P(FirstMove, IsTheOneTheRuleDemands) {
  const auto& t = GetParam();
  for (Level level : {Level::easy, Level::medium, Level::hard}) {
    if (level == Level::easy && !t.easy_too) continue;
    engine::Engine e;
    const Move m = e.think(board_of(t.rows), t.to_move, {1000ms}, level, 1);
    EXPECT_NE(std::find(t.answers.begin(), t.answers.end(), m), t.answers.end())
        << int(level) << ": " << m.x << "," << m.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Rule, FirstMove, ::testing::ValuesIn(answers),
                         [](const auto& info) { return std::string(info.param.name); });

const std::vector<Tactic> wins = {
    {"ByFours",
     {"", "", "", "", "......W.W......", "......WBB......", ".......W.WB....", "......WWB......",
      ".....WBB..B....", "....B..........", "...W..........."},
     Side::black,
     {}},
    {"ByThrees",
     {"", "", "", "", "", ".........W.....", "........B.W....", ".......B.W.....",
      ".....B.W.BW....", "......B...B....", ".......W......."},
     Side::white,
     {}},
};

class ForcedWinPlayedOut : public ::testing::TestWithParam<Tactic> {};

// The hard level attacks, the hard level defends; the attacker must make five.
TEST_P(ForcedWinPlayedOut, HardLevelMakesFiveAgainstItsOwnDefence) {
  const auto& t = GetParam();
  Position pos = board_of(t.rows);
  engine::Engine attacker, defender;
  Side side = t.to_move;
  for (int ply = 0; ply < 30; ++ply) {
    engine::Engine& e = side == t.to_move ? attacker : defender;
    const Move m = e.think(pos, side, {1000ms}, Level::hard, 1);
    ASSERT_TRUE(pos.place(m, side)) << m.x << "," << m.y;
    if (engine::makes_five(pos, m, side)) {
      EXPECT_EQ(side, t.to_move) << "the defender won";
      return;
    }
    side = engine::other(side);
  }
  ADD_FAILURE() << "no five within 30 moves";
}

INSTANTIATE_TEST_SUITE_P(Known, ForcedWinPlayedOut, ::testing::ValuesIn(wins),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ForcedWin, ProvenByFoursOnlyWhereFoursSuffice) {
  const Position by_fours = board_of(wins[0].rows);
  EXPECT_TRUE(engine::find_forced_win(by_fours, Side::black, 7, true, 1'000'000).valid());
  const Position by_threes = board_of(wins[1].rows);
  EXPECT_FALSE(engine::find_forced_win(by_threes, Side::white, 7, true, 1'000'000).valid());
  EXPECT_TRUE(engine::find_forced_win(by_threes, Side::white, 7, false, 1'000'000).valid());
}

TEST(Think, ANodeBudgetRepeatsNodeForNodeWhateverTheClockSays) {
  const Position quiet = board_of({"", "", "", "", "", "", ".......B", "......WW.", "......B"});
  for (const Position& pos : {board_of(wins[1].rows), quiet})
    for (Level level : {Level::easy, Level::medium, Level::hard}) {
      engine::Engine a, b;
      // One millisecond would end a timed think at once; with a node budget the clock is not read,
      // so a slow machine or a sanitizer cannot change what is searched.
      a.think(pos, Side::black, {1ms, 20000}, level, 42);
      b.think(pos, Side::black, {60s, 20000}, level, 42);
      const auto &first = a.last_report(), &second = b.last_report();
      EXPECT_EQ(first.move, second.move) << int(level);
      EXPECT_EQ(first.nodes, second.nodes) << int(level);
      EXPECT_EQ(first.depth, second.depth) << int(level);
      EXPECT_EQ(first.score, second.score) << int(level);
      EXPECT_GT(first.nodes, 100u) << int(level);  // more than 1 ms allows here
    }
}

TEST(Think, ANewGameForgetsWhatEarlierGamesTaught) {
  const Position quiet = board_of({"", "", "", "", "", "", ".......B", "......WW.", "......B"});
  const Position other = board_of({"", "", "", "", ".....W", "......B", ".......W", "......B"});
  const engine::Budget budget{1ms, 10000000, 5};  // a fixed depth: the nodes tell what was known
  engine::Engine fresh, used;
  fresh.think(quiet, Side::black, budget, Level::hard, 7);
  used.think(other, Side::white, budget, Level::hard, 7);
  used.think(quiet, Side::black, budget, Level::hard, 7);
  // The table and the move history of the earlier thinks change what is searched...
  EXPECT_NE(used.last_report().nodes, fresh.last_report().nodes);
  used.new_game();
  used.think(quiet, Side::black, budget, Level::hard, 7);
  // ...and a new game starts as a fresh engine does.
  EXPECT_EQ(used.last_report().nodes, fresh.last_report().nodes);
  EXPECT_EQ(used.last_report().move, fresh.last_report().move);
}

TEST(Think, AnswersWithinItsBudgetAndWhenCancelled) {
  // Quiet: nothing forced, so only the clock or the flag ends the think.
  const Position pos = board_of({"", "", "", "", "", "", ".......B", "......WW.", "......B"});
  engine::Engine e;
  auto start = std::chrono::steady_clock::now();
  Move m = e.think(pos, Side::black, {200ms}, Level::hard, 1);
  // Generous: the bound is about a loaded machine, not about speed.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms + 150ms);
  EXPECT_GT(e.last_report().depth, 1);
  EXPECT_TRUE(pos.empty(m));

  std::atomic<bool> cancel{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(100ms);
    cancel = true;
  });
  start = std::chrono::steady_clock::now();
  m = e.think(pos, Side::black, {30s}, Level::hard, 1, &cancel);
  stopper.join();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 100ms);
  EXPECT_LT(took, 2s);
  EXPECT_TRUE(pos.empty(m));
}

TEST(Think, AlwaysHasALegalMove) {
  Position nearly_full(5);
  // A 5×5 board with no line of five and one point left.
  const char* rows[] = {"WWBBW", "BBWWB", "WWBB.", "BBWWB", "WWBBW"};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      if (rows[y][x] != '.')
        nearly_full.place({x, y}, rows[y][x] == 'W' ? Side::white : Side::black);
  engine::Engine e;
  for (Level level : {Level::easy, Level::medium, Level::hard})
    EXPECT_EQ(e.think(nearly_full, Side::black, {100ms}, level, 3), (Move{4, 2}));
  EXPECT_EQ(e.think(Position(15), Side::white, {100ms}, Level::easy, 3), (Move{7, 7}));
  nearly_full.place({4, 2}, Side::black);
  EXPECT_FALSE(e.think(nearly_full, Side::white, {100ms}, Level::hard, 3).valid());
}

TEST(Think, EasyAgainstEasyPlaysOnlyLegalMovesToTheEnd) {
  Position pos(15);
  engine::Engine e;
  Side side = Side::white;
  for (std::uint64_t seed = 1; !pos.full(); ++seed) {
    const Move m = e.think(pos, side, {1s, 5000}, Level::easy, seed);
    ASSERT_TRUE(pos.place(m, side)) << m.x << "," << m.y;
    if (engine::makes_five(pos, m, side)) break;
    side = engine::other(side);
  }
}

}  // namespace

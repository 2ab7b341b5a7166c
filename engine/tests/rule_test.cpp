/*
 * Checks makes_five, the exact-five rule, on boards built from text rows, and checks that a
 * Position refuses taken and off-board points. board_of turns each row into a board row; a case
 * names a stone already on it as {x, y}, x the column and y the row, and the test judges the lines
 * through that stone.
 */
#include <engine/position.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_text.h"

namespace {

using engine::Move;
using engine::Position;
using engine::Side;

struct RuleCase {
  const char* name;
  std::vector<std::string> rows;
  // This point must hold a stone, because the test dereferences pos.at to learn its side.
  Move last;  // the stone judged
  // True when some line through the stone has exactly five. SixInOneLineFiveInAnother shows that a
  // six in one direction does not cancel a five in another.
  bool five;
};

class ExactFive : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ExactFive, JudgesTheLineThroughTheLastStone) {
  const auto& c = GetParam();
  const Position pos = board_of(c.rows);
  EXPECT_EQ(engine::makes_five(pos, c.last, *pos.at(c.last)), c.five);
}

// In RivalStoneEndsTheLine, the white stone at x 7 has only four whites, x 4 to 7, because the
// black at 3 cuts them off from the three whites before it.
INSTANTIATE_TEST_SUITE_P(
    Rule, ExactFive,
    ::testing::Values(RuleCase{"FiveInARow", {"..WWWWW"}, {6, 0}, true},
                      RuleCase{"FiveCompletedInTheMiddle", {"..WWWWW"}, {4, 0}, true},
                      RuleCase{"SixIsNoFive", {".WWWWWW"}, {6, 0}, false},
                      RuleCase{"SevenIsNoFive", {"WWWWWWW"}, {3, 0}, false},
                      RuleCase{"FourIsNoFive", {"WWWW.W"}, {3, 0}, false},
                      RuleCase{"RivalStoneEndsTheLine", {"WWWBWWWW"}, {7, 0}, false},
                      RuleCase{"FiveAgainstARivalStone", {"BWWWWWB"}, {1, 0}, true},
                      RuleCase{"Column", {"B", "B", "B", "B", "B"}, {0, 4}, true},
                      RuleCase{
                          "Diagonal", {"W....", ".W...", "..W..", "...W.", "....W"}, {2, 2}, true},
                      RuleCase{"AntiDiagonalOfSix",
                               {".....B", "....B.", "...B..", "..B...", ".B....", "B....."},
                               {0, 5},
                               false},
                      RuleCase{"SixInOneLineFiveInAnother",
                               {"WWWWWW", "W.....", "W.....", "W.....", "W....."},
                               {0, 0},
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Position, RefusesTakenAndOffBoardPoints) {
  // A Position of size 15 has points 0 to 14 on each axis, so both x 15 and x -1 are refused. The
  // refused places leave the stone count at 1, and removing a point that is already empty fails.
  Position pos(15);
  EXPECT_TRUE(pos.place({0, 0}, Side::white));
  EXPECT_FALSE(pos.place({0, 0}, Side::black));
  EXPECT_FALSE(pos.place({15, 0}, Side::black));
  EXPECT_FALSE(pos.place({-1, 3}, Side::black));
  EXPECT_EQ(pos.stone_count(), 1);
  EXPECT_TRUE(pos.remove({0, 0}));
  EXPECT_FALSE(pos.remove({0, 0}));
}

}  // namespace

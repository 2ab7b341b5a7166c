// The incremental board against one built afresh: after any sequence of moves and take-backs,
// every shape, threat set, hash and value must be what a board made from the position says.
#include <gtest/gtest.h>

#include <random>

#include "board.h"
#include "board_text.h"

namespace {

using engine::Board;
using engine::Position;
using engine::Side;

void expect_same(const Board& a, const Board& b) {
  ASSERT_EQ(a.hash(), b.hash());
  ASSERT_EQ(a.evaluate(), b.evaluate());
  a.for_each_empty([&](int p) {
    for (int c = 0; c < 2; ++c) {
      for (int d = 0; d < 4; ++d) ASSERT_EQ(a.shape(c, p, d), b.shape(c, p, d)) << p << " " << d;
      ASSERT_EQ(a.point_value(c, p), b.point_value(c, p));
      ASSERT_EQ(a.threats(c).five.contains(p), b.threats(c).five.contains(p));
      ASSERT_EQ(a.threats(c).four.contains(p), b.threats(c).four.contains(p));
      ASSERT_EQ(a.threats(c).win_next.contains(p), b.threats(c).win_next.contains(p));
      ASSERT_EQ(a.threats(c).three.contains(p), b.threats(c).three.contains(p));
    }
  });
}

TEST(IncrementalBoard, AgreesWithABoardBuiltAfreshThroughPlayAndUndo) {
  std::mt19937 rng(7);
  for (int game = 0; game < 20; ++game) {
    Position pos(15);
    Board board(pos, Side::white);
    Side side = Side::white;
    for (int n = 0; n < 80; ++n) {
      std::vector<int> empties;
      board.for_each_empty([&](int p) { empties.push_back(p); });
      const int p = empties[rng() % empties.size()];
      board.play(p);
      pos.place(board.move_of(p), side);
      side = engine::other(side);
      if (rng() % 4 == 0) {
        pos.remove(board.move_of(board.last_move()));
        board.undo();
        side = engine::other(side);
      }
    }
    expect_same(board, Board(pos, side));
  }
}

TEST(IncrementalBoard, SixIsNoFivePointButAnExactFiveIs) {
  Position pos(15);
  // White: four in a row with a stone beyond the gap; black: a plain four.
  for (int x : {2, 3, 4, 5, 7}) pos.place({x, 3}, Side::white);
  for (int x : {2, 3, 4, 5}) pos.place({x, 9}, Side::black);
  const Board board(pos, Side::white);
  EXPECT_FALSE(board.threats(0).five.contains(board.index(6, 3)));  // 2..7 would be six
  EXPECT_TRUE(board.threats(0).five.contains(board.index(1, 3)));   // 1..5 is exactly five
  EXPECT_TRUE(board.threats(1).five.contains(board.index(1, 9)));
  EXPECT_TRUE(board.threats(1).five.contains(board.index(6, 9)));
}

// The fitter learns the weights from features(): the evaluation must be exactly their sum.
TEST(Evaluation, IsTheWeightedSumOfItsFeatures) {
  std::mt19937 rng(11);
  // Weights of no meaning, so that every feature shows (class 0 counts nothing).
  engine::EvalParams w;
  w.own_share = 70 + int(rng() % 90), w.rival_share = 40 + int(rng() % 90);
  for (int k = 1; k < engine::point_classes; ++k)
    w.own[k] = int(rng() % 900), w.rival[k] = int(rng() % 900);
  engine::set_eval_params(w);
  for (int game = 0; game < 20; ++game) {
    Board board(Position(15), Side::white);
    for (int n = 0; n < 10 + game * 3; ++n) {
      std::vector<int> near;
      board.for_each_empty([&](int p) {
        if (board.near_stone(p) || board.stones() == 0) near.push_back(p);
      });
      board.play(near[rng() % near.size()]);
    }
    const engine::EvalFeatures f = board.features();
    int sum = (f.own_values * w.own_share - f.rival_values * w.rival_share) / 100;
    for (int k = 0; k < engine::point_classes; ++k)
      sum += w.own[k] * f.own[k] - w.rival[k] * f.rival[k];
    sum += f.double_threat * w.double_threat +
           f.double_threat_contested * w.double_threat_contested - f.rival_three * w.rival_three;
    EXPECT_EQ(board.evaluate(), sum) << "game " << game;
  }
  engine::set_eval_params({});
}

// A point's class is its best two lines taken together, whatever the other two hold.
TEST(Evaluation, ClassesAPointByItsTwoStrongestLines) {
  const Board board(board_of({"...............",  //
                              "...............",  //
                              ".BWWW..........",  // row: a four for white at (5,2)
                              ".....W.........",  // column below: with (5,4) an open three
                              "...W.W.........",  // (3,4): a two on the diagonal
                              "...............",  //
                              "..............."}),
                    Side::white);
  const int p = board.index(5, 2);
  EXPECT_EQ(board.point_class_of(0, p), engine::point_class(5, 4));  // four and open three
  EXPECT_EQ(board.point_class_of(1, p), 0);                          // nothing for black
  EXPECT_EQ(board.point_class_of(0, board.index(14, 14)), 0);
}

}  // namespace

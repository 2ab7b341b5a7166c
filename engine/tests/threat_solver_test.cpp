// The proof-number threat solver: its verdicts on small positions, each proof checked against
// every answer the defender has (not only those the solver tries), the proof's points as a
// defence, and its budget.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "board.h"
#include "board_text.h"
#include "threat_solver.h"
#include "threats.h"

namespace {

using engine::Board;
using engine::Limits;
using engine::Side;
using engine::ThreatSolver;
using Verdict = ThreatSolver::Verdict;

Limits nodes(std::uint64_t n, const std::atomic<bool>* cancel = nullptr) {
  return Limits(Limits::clock::time_point::max(), n, cancel);
}

ThreatSolver::Proof solve(Board& board, bool fours_only, std::uint64_t budget = 1'000'000) {
  ThreatSolver solver(board);
  Limits limits = nodes(budget);
  return solver.solve(limits, fours_only);
}

const std::vector<std::string> by_fours = {"",
                                           "",
                                           "",
                                           "",
                                           "......W.W......",
                                           "......WBB......",
                                           ".......W.WB....",
                                           "......WWB......",
                                           ".....WBB..B....",
                                           "....B..........",
                                           "...W..........."};  // black wins by fours
const std::vector<std::string> by_threes = {"",
                                            "",
                                            "",
                                            "",
                                            "",
                                            ".........W.....",
                                            "........B.W....",
                                            ".......B.W.....",
                                            ".....B.W.BW....",
                                            "......B...B....",
                                            ".......W......."};  // white wins by threes

// by_threes with a black double four waiting in a corner: (4,14) makes two fours at once.
std::vector<std::string> with_counter_fours(std::vector<std::string> rows) {
  rows.resize(15);
  rows[11] = "....B";
  rows[12] = "....B";
  rows[13] = "....B";
  rows[14] = "WBBB.";
  return rows;
}

// Whether the attacker (to move) still wins against every defence on the whole board, the
// solver giving the attacker's moves: a check of the proof that does not rest on the answers
// the solver itself chose to try.
bool holds(Board& board, ThreatSolver& solver, int attacker, int depth) {
  if (!board.threats(attacker).five.empty()) return true;
  Limits limits = nodes(1'000'000);
  const auto proof = solver.solve(limits, false, false);
  if (proof.verdict != Verdict::won || depth == 0) return false;
  board.play(proof.move);
  bool every = board.threats(attacker ^ 1).five.empty();
  if (every && board.threats(attacker).five.size() < 2) {
    std::vector<int> defences;
    board.for_each_empty([&](int p) { defences.push_back(p); });
    for (int p : defences) {
      board.play(p);
      every = holds(board, solver, attacker, depth - 1);
      board.undo();
      if (!every) break;
    }
  }
  board.undo();
  return every;
}

struct Case {
  const char* name;
  std::vector<std::string> rows;
  Side attacker;
  bool fours_only;
  bool wins;
};

const std::vector<Case> cases = {
    {"ByFours", by_fours, Side::black, true, true},
    {"ByThreesNotByFoursAlone", by_threes, Side::white, true, false},
    {"ByThrees", by_threes, Side::white, false, true},
    // Every three of white's is answered by black's double four: no win, though each three, were
    // the defender's fours not tried, would end in an open four.
    {"NotWhenTheDefenderHasFours", with_counter_fours(by_threes), Side::white, false, false},
    // The gap would make six: no five, so no threat at all.
    {"SixIsNoFive", {"", "", "", "", "", "", "", "WWWW.W"}, Side::white, false, false},
    {"ExactFiveIsOne", {"", "", "", "", "", "", "", "WWW.W.B"}, Side::white, true, true},
};

class Verdicts : public ::testing::TestWithParam<Case> {};

TEST_P(Verdicts, AreProofsThatHoldAgainstEveryDefence) {
  const Case& c = GetParam();
  Board board(board_of(c.rows), c.attacker);
  const auto proof = solve(board, c.fours_only);
  ASSERT_EQ(proof.verdict == Verdict::won, c.wins);
  if (!c.wins) return;
  EXPECT_TRUE(proof.has_points);
  EXPECT_TRUE(proof.points.contains(proof.move));
  ThreatSolver checker(board);
  EXPECT_TRUE(holds(board, checker, board.side_to_move(), proof.moves + 1));
}

INSTANTIATE_TEST_SUITE_P(Small, Verdicts, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The defender moves, then the attacker solves again.
Verdict after_defence(Board& board, int p) {
  board.pass();
  board.play(p);
  const auto proof = solve(board, false);
  board.undo();
  board.pass();
  return proof.verdict;
}

TEST(ProofPoints, OnlyAMoveAmongThemCanStopTheWin) {
  for (const auto& rows : {by_fours, by_threes}) {
    Board board(board_of(rows), rows == by_fours ? Side::black : Side::white);
    const int defender = board.side_to_move() ^ 1;
    const auto proof = solve(board, false);
    ASSERT_EQ(proof.verdict, Verdict::won);
    ASSERT_TRUE(proof.has_points);
    bool stopped = false;
    std::vector<int> empties;
    board.for_each_empty([&](int p) { empties.push_back(p); });
    const engine::PointSet counters = ThreatSolver::counters(board, defender, proof);
    for (int p : empties) {
      const bool inside = proof.points.contains(p);
      if (!inside && counters.contains(p)) continue;
      const Verdict v = after_defence(board, p);
      if (!inside) {
        EXPECT_EQ(v, Verdict::won) << board.move_of(p).x << "," << board.move_of(p).y;
      }
      stopped = stopped || v == Verdict::lost;
    }
    EXPECT_TRUE(stopped) << "no point of the proof is a defence";
  }
}

TEST(Budget, NodesAndTheCancelFlagEndTheSearch) {
  // A long attack: white's threes take more than a few hundred moves to prove.
  Board board(board_of(by_threes), Side::white);
  const std::uint64_t budget = 300;
  Limits limited = nodes(budget);
  ThreatSolver solver(board);
  const auto proof = solver.solve(limited, false);
  EXPECT_EQ(proof.verdict, Verdict::unknown);
  EXPECT_LT(limited.nodes(), budget + 256);  // the limit is read every 256 nodes

  std::atomic<bool> cancel{true};
  Limits cancelled = nodes(0, &cancel);
  ThreatSolver fresh(board);
  EXPECT_EQ(fresh.solve(cancelled, false).verdict, Verdict::unknown);
  EXPECT_LE(cancelled.nodes(), 256u);
  // The board is left as it was.
  EXPECT_EQ(board.hash(), Board(board_of(by_threes), Side::white).hash());
}

}  // namespace

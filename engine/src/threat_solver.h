#pragma once
// Proof-number search (depth-first, with a bounded table) for a win of the side to move by a
// chain of fours (VCF) or of fours and open threes (VCT). It tries the attacker's threats and the
// same answers as ThreatSearch (after a four the block; after a three every point of the
// threatened lines and every rival four), so a proof is one under the same rules, but it follows
// the most promising line first instead of depth by depth: long wins cost it about what short
// ones do. From a proof it gives the points of the proof's tree, the places where it can be
// stopped.
#include <cstdint>
#include <vector>

#include "bitset.h"
#include "board.h"
#include "search_limits.h"

namespace engine {

class ThreatSolver {
 public:
  // lost: no win under these rules at all (in lines of up to 80 moves); unknown: the nodes ran out.
  enum class Verdict { won, lost, unknown };
  struct Proof {
    Verdict verdict = Verdict::unknown;
    int move = -1;  // the first move of the win
    int moves = 0;  // own moves along its longest line, the final five not counted; -1 unwalked
    bool uses_threes = false;
    // Every attacker move and defender answer of the proof tree and the fives that end it; empty
    // when the nodes ran out before the tree was walked.
    PointSet points;
    bool has_points = false;
  };

  // `table_entries` is rounded down to a multiple of the bucket size.
  explicit ThreatSolver(Board& board, std::size_t table_entries = 1 << 16);

  // A win for the side to move within the nodes of `limits` (one node a move played). What was
  // proved or refuted stays in the table for later calls on the same board.
  Proof solve(Limits& limits, bool fours_only, bool with_points = true);

  // The defender's moves outside a proof's points that may still stop it. A four must be answered
  // at once. Against a win by threes, a three (open or not) gives the defender a four to answer
  // the next three with, which the attacker must block. Against fours alone, a three on a line
  // through a point of the proof can become a four there with one of the defender's blocks. Any
  // other move changes no shape the proof rests on: the attacker's lines lose no point of it and
  // the defender's answers make what they made before. (Approximate only where a two of the
  // defender's would become a four with two of its answers on one line.)
  static PointSet counters(const Board& board, int defender, const Proof& proof);

 private:
  struct Numbers {
    std::uint32_t pn, dn;
  };
  struct Entry {
    std::uint64_t key = 0;
    std::uint32_t pn = 0, dn = 0, work = 0;
    std::int16_t best = -1;  // the proving move of a won attacker node
  };
  struct Child {
    int move;
    Numbers n;
  };

  Numbers mid(Numbers threshold, int ply);
  // The moves of the node to move now, or its value when it has none to try.
  bool expand(int ply, Numbers& terminal);
  Numbers initial(int parent_mover, int p) const;
  static Numbers combine(const std::vector<Child>& kids, bool or_node);
  std::uint64_t key_after(int p) const;
  std::uint64_t key() const { return board_.hash() ^ salt_; }
  const Entry* find(std::uint64_t key) const;
  void store(std::uint64_t key, Numbers n, std::uint32_t work, int best);
  int walk(int ply, PointSet& points, bool& threes);

  Board& board_;
  Limits* limits_ = nullptr;
  int attacker_ = 0;
  bool fours_only_ = true;
  std::uint64_t salt_ = 0;
  std::uint64_t side_flip_ = 0;  // what a pass does to the board's hash
  std::vector<Entry> table_;
  std::vector<std::vector<Child>> children_;  // by ply
};

}  // namespace engine

#pragma once
// Proof-number search (depth-first, with a bounded table) for a win of the side to move by a
// chain of fours (VCF) or of fours and open threes (VCT). It tries the attacker's threats and the
// same answers as ThreatSearch (after a four the block; after a three every point of the
// threatened lines and every rival four), so a proof is one under the same rules, but it follows
// the most promising line first instead of depth by depth, and reaches wins of a dozen moves and
// more within the nodes the depth-first search spends on five.
#include <cstdint>
#include <vector>

#include "bitset.h"
#include "board.h"
#include "search_limits.h"

namespace engine {

class ThreatSolver {
 public:
  enum class Verdict { won, lost, unknown };  // lost: no win under these rules at all
  struct Proof {
    Verdict verdict = Verdict::unknown;
    int move = -1;   // the first move of the win
    int moves = 0;   // own moves along its longest line, the final five not counted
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

  // The defender's moves that may stop a proof without being among its points: those that make
  // a three or more in some line. A four of the defender's must be answered at once; an open
  // three turns into an open four against the next three; and a stone that makes a three with
  // the defender's stones can make a four with one of the defender's answers in the proof, which
  // the attacker then has to answer. A move that makes none of these changes no shape the proof
  // rests on: the attacker's lines lose no point of the proof, and the defender's answers make
  // what they made before. (Approximate only in that a two a defender stone makes with its
  // answers is not followed further: no four comes of it within the proof.)
  static PointSet counters(const Board& board, int defender);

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

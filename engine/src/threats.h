#pragma once
// Threat-space search: does the side to move win by a chain of fours (VCF), or of fours and open
// threes (VCT), whatever the rival answers? Every answer that could matter is tried: after a four
// the one block; after a three every point of the threatened lines and every rival four. A "yes"
// is a proof; a "no" may only mean the search ran out of depth or time.
#include <cstdint>
#include <vector>

#include "board.h"
#include "search_limits.h"

namespace engine {

// The rival's answers to a three of `attacker` (who just moved): every point that changes one of
// its threatened lines, and the rival's own fours.
PointSet answers_to_three(const Board& board, int attacker);
// Threat moves of `colour`, those that win at once first, then by the value of the point.
std::vector<int> ordered_threats(const Board& board, const PointSet& points, int colour);

class ThreatSearch {
 public:
  ThreatSearch(Board& board, Limits& limits);
  // Later searches count against `limits` instead; what failed before is still remembered.
  void use_limits(Limits& limits) { limits_ = &limits; }

  // The first move of a win for the side to move within `depth` of its own moves, or -1.
  int vcf(int depth) { return solve(depth, true); }
  int vct(int depth) { return solve(depth, false); }
  // Depth by depth up to `max_depth`, so the shortest win found comes first; -1 if none.
  // `moves` gets the number of own moves of the win found.
  int deepening(int max_depth, bool fours_only, int* moves = nullptr);

  PointSet answers_to_three(int attacker) const {
    return engine::answers_to_three(board_, attacker);
  }

 private:
  int solve(int depth, bool fours_only);
  bool attack(int depth, bool fours_only);
  bool defend(int depth, bool fours_only);
  bool known_failure(int depth, bool fours_only) const;
  void note_failure(int depth, bool fours_only);

  struct Failure {
    std::uint64_t hash = 0;
    std::int8_t depth = -1;
    bool fours_only = false;
  };

  Board& board_;
  Limits* limits_;
  int first_move_ = -1;
  int root_stones_ = 0;
  std::vector<Failure> failures_;
};

}  // namespace engine

/*
 * Searches depth-first, to a fixed depth, for a forced win of the side to move by fours, or by
 * fours and open threes, and deepens that depth one step at a time. attack tries the mover's
 * threats in the order given by ordered_threats, and defend answers each one; a defender node is
 * lost only when every answer loses. Attacker positions that failed are remembered by hash in a
 * small table, and the winning root move is noted while the search unwinds.
 */
#include "threats.h"

#include <algorithm>
#include <array>

namespace engine {
namespace {

// A power of two, so masking the hash picks a slot; each slot holds one failure, and a newer one
// overwrites it.
constexpr std::size_t failure_slots = 1 << 16;

}  // namespace

std::vector<int> ordered_threats(const Board& board, const PointSet& points, int colour) {
  std::vector<std::pair<int, int>> scored;
  const auto& t = board.threats(colour);
  points.for_each([&](int p) {
    // Scores are negated so the ascending sort puts the best first. Example: a win_next point
    // valued 10 and 5 scores -100015 and sorts before a point scoring -300.
    const int bonus = t.win_next.contains(p) ? 100000 : 0;
    scored.emplace_back(-(bonus + board.point_value(colour, p) + board.point_value(colour ^ 1, p)),
                        p);
  });
  std::sort(scored.begin(), scored.end());
  std::vector<int> moves;
  moves.reserve(scored.size());
  for (const auto& s : scored) moves.push_back(s.second);
  return moves;
}

ThreatSearch::ThreatSearch(Board& board, Limits& limits)
    : board_(board), limits_(&limits), failures_(failure_slots) {}

int ThreatSearch::solve(int depth, bool fours_only) {
  first_move_ = -1;
  // The root is recognised by its stone count, which differs at every deeper node.
  root_stones_ = board_.stones();
  const int mover = board_.side_to_move();
  if (const auto& fives = board_.threats(mover).five; !fives.empty()) return fives.first();
  const bool won = attack(depth, fours_only);
  return won ? first_move_ : -1;
}

int ThreatSearch::deepening(int max_depth, bool fours_only, int* moves) {
  // Returns the win found at the smallest depth, which is also written to `moves`.
  for (int depth = 1; depth <= max_depth && !limits_->stopped(); ++depth) {
    const int move = solve(depth, fours_only);
    if (move >= 0) {
      if (moves) *moves = depth;
      return move;
    }
  }
  return -1;
}

bool ThreatSearch::attack(int depth, bool fours_only) {
  const int a = board_.side_to_move(), d = a ^ 1;
  if (!board_.threats(a).five.empty()) return true;
  if (limits_->visit() || depth <= 0) return false;
  auto try_move = [&](int p) {
    // Read before play, so it describes the node where p is chosen.
    const bool at_root = board_.stones() == root_stones_;
    board_.play(p);
    const bool won = defend(depth - 1, fours_only);
    board_.undo();
    if (won && at_root) first_move_ = p;
    return won;
  };

  const auto& rival_fives = board_.threats(d).five;
  if (!rival_fives.empty()) {
    // The rival threatens five: block it. The attack goes on if the block threatens in turn, or
    // (wins by threes) if an open three of the attacker's still stands: the rival's four only
    // delayed the answer to it.
    if (rival_fives.many()) return false;
    const int block = rival_fives.first();
    const auto& mine = board_.threats(a);
    const bool keeps_initiative =
        mine.four.contains(block) ||
        (!fours_only && (mine.three.contains(block) || !mine.win_next.empty()));
    if (!keeps_initiative) return false;
    return try_move(block);
  }
  if (known_failure(depth, fours_only)) return false;

  const auto& mine = board_.threats(a);
  for (int p : ordered_threats(board_, mine.four, a))
    if (try_move(p)) return true;
  if (!fours_only) {
    for (int p : ordered_threats(board_, mine.three, a))
      if (!mine.four.contains(p) && try_move(p)) return true;
  }
  // A search cut off by the limits proved nothing, so it is not recorded as a failure.
  if (!limits_->stopped()) note_failure(depth, fours_only);
  return false;
}

bool ThreatSearch::defend(int depth, bool fours_only) {
  const int d = board_.side_to_move(), a = d ^ 1;
  if (!board_.threats(d).five.empty()) return false;
  const auto& fives = board_.threats(a).five;
  if (fives.many()) return true;
  if (!fives.empty()) {
    board_.play(fives.first());
    const bool won = attack(depth, fours_only);
    board_.undo();
    return won;
  }
  // Without a three to meet, the defender has a free move, and the attack is taken as failed.
  if (fours_only || board_.threats(a).win_next.empty()) return false;
  for (int p : ordered_threats(board_, answers_to_three(a), d)) {
    board_.play(p);
    const bool won = attack(depth, fours_only);
    board_.undo();
    // A single answer that holds refutes the attack.
    if (!won) return false;
  }
  return true;
}

PointSet answers_to_three(const Board& board, int attacker) {
  PointSet answers = board.threats(attacker ^ 1).four;
  board.threats(attacker).win_next.for_each([&](int q) {
    for (int dir = 0; dir < 4; ++dir) {
      const Shape s = board.shape(attacker, q, dir);
      if (s != Shape::four && s != Shape::open_four) continue;
      const int step = Board::directions[dir];
      // Every empty point within reach on a line where the three would become a four is an answer.
      for (int k = -line_reach; k <= line_reach; ++k)
        if (board.is_empty(q + k * step)) answers.insert(q + k * step);
    }
  });
  return answers;
}

bool ThreatSearch::known_failure(int depth, bool fours_only) const {
  const Failure& f = failures_[board_.hash() & (failure_slots - 1)];
  // A failure at a greater depth also covers a shallower one, and a failure with threes also
  // covers a search by fours only.
  return f.hash == board_.hash() && f.depth >= depth &&
         (f.fours_only == fours_only || !f.fours_only);
}

void ThreatSearch::note_failure(int depth, bool fours_only) {
  Failure& f = failures_[board_.hash() & (failure_slots - 1)];
  f = {board_.hash(), std::int8_t(depth), fours_only};
}

}  // namespace engine

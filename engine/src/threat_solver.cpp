#include "threat_solver.h"

#include <algorithm>
#include <bit>

#include "threats.h"

namespace engine {
namespace {

// Proof and disproof numbers saturate here: "infinite", a node settled.
constexpr std::uint32_t infinity = 1u << 28;
constexpr int bucket = 4;
// Lines longer than this many plies are given up (never proved, so no proof is lost to it, only
// wins beyond it).
constexpr int max_ply = 80;

std::uint32_t add(std::uint32_t a, std::uint32_t b) { return std::min(a + b, infinity); }

// Keeps a table entry apart for each attacker and kind of threat.
constexpr std::uint64_t salts[2][2] = {{0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull},
                                       {0x94D049BB133111EBull, 0xD6E8FEB86659FD93ull}};

}  // namespace

ThreatSolver::ThreatSolver(Board& board, std::size_t table_entries)
    : board_(board),
      table_(std::max<std::size_t>(std::bit_floor(table_entries / bucket), 1) * bucket),
      children_(max_ply + 1) {
  const std::uint64_t before = board_.hash();
  board_.pass();
  side_flip_ = before ^ board_.hash();
  board_.pass();
}

ThreatSolver::Proof ThreatSolver::solve(Limits& limits, bool fours_only, bool with_points) {
  limits_ = &limits;
  attacker_ = board_.side_to_move();
  fours_only_ = fours_only;
  salt_ = salts[attacker_][fours_only];
  Proof proof;
  if (const auto& fives = board_.threats(attacker_).five; !fives.empty()) {
    proof = {Verdict::won, fives.first(), 0, false, {}, true};
    proof.points.insert(fives.first());
    return proof;
  }
  const Numbers n = mid({infinity, infinity}, 0);
  if (n.dn == 0) proof.verdict = Verdict::lost;
  if (n.pn != 0) return proof;
  proof.verdict = Verdict::won;
  if (const Entry* e = find(key())) proof.move = e->best;
  if (with_points) {
    proof.moves = walk(0, proof.points, proof.uses_threes);
    proof.has_points = proof.moves >= 0;
  }
  if (!proof.has_points) proof.points = {}, proof.moves = -1;
  return proof;
}

PointSet ThreatSolver::counters(const Board& board, int defender, const Proof& proof) {
  PointSet points;
  board.for_each_empty([&](int p) {
    for (int dir = 0; dir < 4; ++dir) {
      const Shape s = board.shape(defender, p, dir);
      if (s < Shape::three) continue;
      if (s >= Shape::four || proof.uses_threes) return points.insert(p);
      const int step = Board::directions[dir];
      for (int k = -line_reach + 1; k < line_reach; ++k)
        if (k != 0 && proof.points.contains(p + k * step)) return points.insert(p);
    }
  });
  return points;
}

// Depth-first proof-number search: the node is searched until its proof number reaches
// threshold.pn or its disproof number threshold.dn, always through the child that most cheaply
// settles it, the child given thresholds that hand control back as soon as a sibling looks
// better (with a quarter's slack, so the search does not swing to and fro).
ThreatSolver::Numbers ThreatSolver::mid(Numbers threshold, int ply) {
  const std::uint64_t k = key();
  if (const Entry* e = find(k)) {
    if (e->pn >= threshold.pn || e->dn >= threshold.dn || e->pn == 0 || e->dn == 0)
      return {e->pn, e->dn};
  }
  Numbers n;
  if (!expand(ply, n)) return n;
  auto& kids = children_[ply];
  const bool or_node = board_.side_to_move() == attacker_;
  const std::uint64_t start = limits_->nodes();
  for (;;) {
    n = combine(kids, or_node);
    if (n.pn >= threshold.pn || n.dn >= threshold.dn || limits_->stopped()) break;
    // The child that most cheaply settles the node, and the runner-up's number.
    std::size_t first = 0;
    std::uint32_t best = ~0u, second = infinity;
    for (std::size_t i = 0; i < kids.size(); ++i) {
      const std::uint32_t deciding = or_node ? kids[i].n.pn : kids[i].n.dn;
      if (deciding < best) {
        second = std::min(second, best);
        best = deciding;
        first = i;
      } else {
        second = std::min(second, deciding);
      }
    }
    Child& c = kids[first];
    const std::uint32_t slack = std::min(add(second, second / 4), infinity - 1) + 1;
    Numbers child;
    if (or_node)
      child = {std::min(threshold.pn, slack), threshold.dn - n.dn + c.n.dn};
    else
      child = {threshold.pn - n.pn + c.n.pn, std::min(threshold.dn, slack)};
    if (limits_->visit()) break;
    board_.play(c.move);
    c.n = mid(child, ply + 1);
    board_.undo();
  }
  int proving = -1;
  if (or_node && n.pn == 0)
    for (const Child& c : kids)
      if (c.n.pn == 0 && proving < 0) proving = c.move;
  store(k, n, std::uint32_t(std::min<std::uint64_t>(limits_->nodes() - start + 1, infinity)),
        proving);
  return n;
}

// An attacker node needs one proved child, a defender node all of them. The children's other
// numbers are not summed but taken as the largest plus one for each other open child: the same
// position is reached in many orders of the same threats, and a sum would count it again and
// again (measured: a little more proved within the same nodes).
ThreatSolver::Numbers ThreatSolver::combine(const std::vector<Child>& kids, bool or_node) {
  std::uint32_t settling = infinity, largest = 0, open = 0;
  bool any_infinite = false;
  for (const Child& c : kids) {
    const std::uint32_t mine = or_node ? c.n.pn : c.n.dn, other = or_node ? c.n.dn : c.n.pn;
    settling = std::min(settling, mine);
    if (other == infinity) any_infinite = true;
    if (other != 0 && other != infinity) largest = std::max(largest, other), ++open;
  }
  std::uint32_t rest = any_infinite ? infinity : open ? add(largest, open - 1) : 0;
  return or_node ? Numbers{settling, rest} : Numbers{rest, settling};
}

// The node's moves go to children_[ply]; without any, `terminal` says who has won.
bool ThreatSolver::expand(int ply, Numbers& terminal) {
  constexpr Numbers won{0, infinity}, lost{infinity, 0};
  const int mover = board_.side_to_move(), other = mover ^ 1;
  const auto& mine = board_.threats(mover);
  const auto& fives = board_.threats(other).five;
  auto& kids = children_[ply];
  kids.clear();
  auto add_moves = [&](const PointSet& points) {
    for (int p : ordered_threats(board_, points, mover)) kids.push_back({p, initial(mover, p)});
  };
  if (mover == attacker_) {
    if (!mine.five.empty()) return terminal = won, false;
    if (ply >= max_ply || fives.many()) return terminal = lost, false;
    if (!fives.empty()) {
      // The defender threatens five: block it. The attack goes on if the block threatens in
      // turn, or (wins by threes) if an open three of the attacker's still stands.
      const int block = fives.first();
      const bool keeps_initiative =
          mine.four.contains(block) ||
          (!fours_only_ && (mine.three.contains(block) || !mine.win_next.empty()));
      if (!keeps_initiative) return terminal = lost, false;
      kids.push_back({block, initial(mover, block)});
      return true;
    }
    add_moves(mine.four);
    if (!fours_only_) {
      PointSet threes;
      mine.three.for_each([&](int p) {
        if (!mine.four.contains(p)) threes.insert(p);
      });
      add_moves(threes);
    }
  } else {
    if (!mine.five.empty()) return terminal = lost, false;
    if (fives.many()) return terminal = won, false;
    if (ply >= max_ply) return terminal = lost, false;
    if (!fives.empty()) {
      kids.push_back({fives.first(), initial(mover, fives.first())});
      return true;
    }
    if (fours_only_ || board_.threats(other).win_next.empty()) return terminal = lost, false;
    add_moves(answers_to_three(board_, other));
  }
  if (kids.empty()) return terminal = lost, false;
  return true;
}

// A child's numbers before it is searched: the table's, or a guess. An attacker's four leaves
// one answer, a three several, and two threats at once fewer than one.
ThreatSolver::Numbers ThreatSolver::initial(int parent_mover, int p) const {
  if (const Entry* e = find(key_after(p))) return {e->pn, e->dn};
  if (parent_mover != attacker_) return {1, 1};
  const auto& t = board_.threats(parent_mover);
  if (t.four.contains(p)) return {1, 1};
  return {t.double_threat.contains(p) ? 2u : 3u, 1};
}

std::uint64_t ThreatSolver::key_after(int p) const {
  return board_.hash() ^ zobrist(board_.side_to_move(), p) ^ side_flip_ ^ salt_;
}

const ThreatSolver::Entry* ThreatSolver::find(std::uint64_t key) const {
  const std::size_t at = (key & (table_.size() / bucket - 1)) * bucket;
  for (int i = 0; i < bucket; ++i)
    if (table_[at + i].key == key) return &table_[at + i];
  return nullptr;
}

// The same position's entry, or else the bucket's that cost the least to find.
void ThreatSolver::store(std::uint64_t key, Numbers n, std::uint32_t work, int best) {
  const std::size_t at = (key & (table_.size() / bucket - 1)) * bucket;
  Entry* slot = &table_[at];
  for (int i = 0; i < bucket; ++i) {
    Entry& e = table_[at + i];
    if (e.key == key) {
      slot = &e;
      work = add(work, e.work);
      break;
    }
    if (e.work < slot->work) slot = &e;
  }
  *slot = {key, n.pn, n.dn, work, std::int16_t(best)};
}

// Walks a proved node's proof tree, noting its points; returns the attacker's moves along its
// longest line, or -1 if the nodes ran out first (a part of the tree no longer in the table is
// proved again).
int ThreatSolver::walk(int ply, PointSet& points, bool& threes) {
  const Numbers n = mid({infinity, infinity}, ply);
  if (n.pn != 0 || limits_->stopped()) return -1;
  const int mover = board_.side_to_move();
  const auto& attacker_fives = board_.threats(attacker_).five;
  if (mover == attacker_) {
    if (!attacker_fives.empty()) {
      points.insert(attacker_fives.first());
      return 0;
    }
    const Entry* e = find(key());
    if (!e || e->best < 0) return -1;
    const int p = e->best;
    if (!board_.threats(mover).four.contains(p)) threes = true;
    points.insert(p);
    if (limits_->visit()) return -1;
    board_.play(p);
    const int moves = walk(ply + 1, points, threes);
    board_.undo();
    return moves < 0 ? -1 : moves + 1;
  }
  if (attacker_fives.many()) {
    attacker_fives.for_each([&](int p) { points.insert(p); });
    return 0;
  }
  Numbers terminal;
  if (!expand(ply, terminal)) return -1;
  std::vector<int> answers;
  for (const Child& c : children_[ply]) answers.push_back(c.move);
  int longest = 0;
  for (int p : answers) {
    points.insert(p);
    if (limits_->visit()) return -1;
    board_.play(p);
    const int moves = walk(ply + 1, points, threes);
    board_.undo();
    if (moves < 0) return -1;
    longest = std::max(longest, moves);
  }
  return longest;
}

}  // namespace engine

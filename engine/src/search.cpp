#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "board.h"
#include "search_limits.h"
#include "searcher.h"
#include "threats.h"

namespace engine {
namespace {

using clock = std::chrono::steady_clock;

constexpr int mate = 30000;
constexpr int infinity = 32000;
constexpr int max_ply = 64;

bool is_mate(int score) { return score > win_score || score < -win_score; }

// A win is stored counted from the node, and read back counted from the root at `ply`, so that a
// position met at another depth still gives the right distance.
int to_table(int score, int ply) {
  if (score > win_score) return score + ply;
  if (score < -win_score) return score - ply;
  return score;
}
int from_table(int score, int ply) {
  if (score > win_score) return score - ply;
  if (score < -win_score) return score + ply;
  return score;
}

// How each level plays.
struct Style {
  int max_depth;  // plies of the main search
  int width;      // moves tried below the root, best first
  int noise;      // up to this much added to each root move's score
  bool vcf;       // wins by fours, its own and the rival's, at the root and in the tree
  bool vct;       // wins by threes at the root, its own and the rival's
  // Threat-space quiescence at the leaves (fours, and answers to open threes) in place of the
  // wins by fours sought at every node of the tree.
  bool quiescence = false;
  int overlook = 0;  // percent of thinks that miss the rival's threats, as a beginner does
  // Futility, null move and pruned late moves away from the principal line (see below).
  bool selective = false;
};

Style style_of(Level level) {
  switch (level) {
    case Level::easy:
      return {2, 8, 160, false, false, false, 30};
    case Level::medium:
      return {4, 12, 0, true, true, true};
    case Level::hard:
      break;
  }
  Style hard{max_ply, 16, 0, true, true, true};
  hard.selective = true;
  return hard;
}

// How selective the hard level's search is. Away from the principal line and with no open three
// of the rival's to answer: a node whose static value stands this much a ply above beta is cut
// (up to `futility_depth` plies from the leaves), and a pass that still holds beta cuts the node
// (null move). Late quiet moves are reduced by the logarithms of depth and move number, and near
// the leaves not tried at all.
constexpr int futility_depth = 3, futility_margin = 100;
constexpr int null_move_depth = 3, null_move_verify_depth = 4;
constexpr int late_pruning_depth = 3, late_pruning_moves = 3;  // plus depth squared
constexpr double reduction_divisor = 2.0;

// Plies a late quiet move is first searched shallower: more the deeper the node and the later the
// move, as the chance that it is the best one falls.
int late_reduction(int depth, int tried) {
  static const auto table = [] {
    std::array<std::array<std::int8_t, 64>, 64> t{};
    for (int d = 1; d < 64; ++d)
      for (int m = 1; m < 64; ++m)
        t[d][m] = std::int8_t(0.5 + std::log(d) * std::log(m) / reduction_divisor);
    return t;
  }();
  return table[std::min(depth, 63)][std::min(tried, 63)];
}

// Answers to the rival's open three searched at most this deep in the quiescence.
constexpr int quiescence_defences = 2;

// What a part of the think may use: until a point in time, or with a node budget a number of
// nodes (0: no cap of its own).
struct Share {
  clock::time_point until = clock::time_point::max();
  std::uint64_t nodes = 0;
};

// One think: the board, its limits and what the search found so far.
class Think {
 public:
  Think(const Position& position, Side to_move, TranspositionTable& table, MoveHistory& history,
        Style style, std::uint64_t seed, Limits& limits, std::uint64_t node_budget)
      : board_(position, to_move),
        table_(table),
        history_(history),
        style_(style),
        rng_(seed),
        limits_(limits),
        node_budget_(node_budget),
        threats_(board_, limits_) {}

  SearchReport run();
  std::uint64_t side_nodes() const { return side_nodes_; }

 private:
  std::vector<int> candidates(int width, int first, int ply);
  int search(int depth, int alpha, int beta, int ply, bool null_allowed = true);
  int quiesce(int alpha, int beta, int ply, int defences);
  void note_cutoff(int p, int depth, int ply);
  int tree_vcf(int ply);
  int root_search(std::vector<int>& moves, int depth, int& best_score);
  std::vector<int> refute_rival_threats(const std::vector<int>& moves, const Share& share);
  Share share_until(int percent) const;
  bool spent(const Share& share, std::uint64_t since) const;
  bool rival_wins_by_threats(clock::time_point until, std::uint64_t max_nodes);
  int threat_search(const Share& share, int depth, bool fours_only, int* moves = nullptr);

  Board board_;
  TranspositionTable& table_;
  MoveHistory& history_;
  Style style_;
  std::mt19937_64 rng_;
  Limits& limits_;
  std::uint64_t node_budget_;  // with one, parts of the think get shares of it, not of the time
  clock::time_point start_;
  ThreatSearch threats_;
  std::uint64_t side_nodes_ = 0;  // visited under limits of their own
};

// Moves worth trying for the side to move, best first; `first` (if a move) leads, then threats,
// with the moves that cut the search off elsewhere (killers of this ply, the answer to the
// rival's last move, the history) ahead of quiet moves of like value.
std::vector<int> Think::candidates(int width, int first, int ply) {
  const int a = board_.side_to_move(), d = a ^ 1;
  const auto& mine = board_.threats(a);
  const auto& theirs = board_.threats(d);
  std::vector<std::pair<int, int>> scored;
  const auto& killers = history_.killers[std::min(ply, max_ply - 1)];
  const int last = board_.last_move();
  const int counter = last >= 0 ? history_.counter[a][last] : -1;
  auto consider = [&](int p) {
    int score = board_.point_value(a, p) + board_.point_value(d, p) * 7 / 8;
    score += history_.bonus(a, p);
    if (p == killers[0]) score += 60;
    if (p == killers[1]) score += 40;
    if (p == counter) score += 30;
    if (mine.win_next.contains(p)) score += 1 << 20;
    if (theirs.win_next.contains(p)) score += 1 << 18;
    if (p == first) score += 1 << 24;
    scored.emplace_back(-score, p);
  };
  if (!theirs.win_next.empty()) {
    // The rival threatens an open four: block it or attack with a four.
    PointSet answers = mine.four;
    answers |= theirs.four;
    answers.for_each(consider);
  } else {
    board_.for_each_empty([&](int p) {
      if (board_.near_stone(p)) consider(p);
    });
  }
  std::sort(scored.begin(), scored.end());
  if (width > 0 && int(scored.size()) > width) scored.resize(width);
  std::vector<int> moves;
  for (const auto& s : scored) moves.push_back(s.second);
  return moves;
}

// A win by fours for the side to move found inside the tree, as a mate score; 0 if none. (Wins
// by threes are looked for at the root only: inside the tree they cost more depth than they won
// in matches.)
int Think::tree_vcf(int ply) {
  int moves = 0;
  if (threats_.deepening(4, true, &moves) < 0) return 0;
  return mate - (ply + 2 * moves + 1);
}

int Think::search(int depth, int alpha, int beta, int ply, bool null_allowed) {
  const int a = board_.side_to_move(), d = a ^ 1;
  if (!board_.threats(a).five.empty()) return mate - (ply + 1);
  if (limits_.visit()) return 0;
  const auto& rival_fives = board_.threats(d).five;
  if (rival_fives.many()) return -(mate - (ply + 2));
  const int forced = rival_fives.empty() ? -1 : rival_fives.first();
  if (forced < 0 && !board_.threats(a).win_next.empty()) return mate - (ply + 3);
  if (ply >= max_ply || board_.stones() >= board_.size() * board_.size()) return board_.evaluate();
  if (forced >= 0) {
    // A block is no choice: it costs no depth.
    board_.play(forced);
    const int score = -search(depth, -beta, -alpha, ply + 1);
    board_.undo();
    return score;
  }
  if (depth <= 0)
    return style_.quiescence ? quiesce(alpha, beta, ply, quiescence_defences) : board_.evaluate();

  const std::uint64_t hash = board_.hash();
  int tt_move = -1;
  if (const TableEntry* e = table_.find(hash)) {
    tt_move = e->move;
    const int score = from_table(e->score, ply);
    if (e->depth >= depth &&
        (e->bound == Bound::exact || (e->bound == Bound::lower && score >= beta) ||
         (e->bound == Bound::upper && score <= alpha)))
      return score;
  }
  if (style_.vcf && !style_.quiescence && depth >= 2) {
    if (const int won = tree_vcf(ply)) return won;
  }

  // Away from the principal line, with no open three of the rival's to answer, the static value
  // decides near the leaves when it stands far above beta, and a pass that holds beta shows that a
  // move will too.
  const bool pv = beta - alpha > 1;
  const bool calm = board_.threats(d).win_next.empty();
  if (style_.selective && !pv && calm && !is_mate(beta)) {
    const int eval = board_.evaluate();
    if (depth <= futility_depth && eval - futility_margin * depth >= beta) return eval;
    if (null_allowed && depth >= null_move_depth && eval >= beta) {
      const int r = 2 + depth / 4;
      board_.pass();
      int score = -search(depth - 1 - r, -beta, -beta + 1, ply + 1, false);
      board_.pass();
      if (limits_.stopped()) return 0;
      if (score >= beta) {
        if (is_mate(score)) score = beta;
        if (depth - r < null_move_verify_depth) return score;
        // Deep nodes verify: the same side searches at the reduced depth itself.
        if (search(depth - r, beta - 1, beta, ply, false) >= beta) return score;
      }
    }
  }

  const int alpha_in = alpha;
  int best = -infinity, best_move = -1, tried = 0;
  for (int p : candidates(style_.width, tt_move, ply)) {
    const bool quiet = board_.point_value(a, p) < 40 && board_.point_value(d, p) < 40;
    // Late quiet moves near the leaves are not tried at all once a move holds.
    if (style_.selective && !pv && quiet && depth <= late_pruning_depth &&
        tried >= late_pruning_moves + depth * depth && best > -win_score)
      continue;
    board_.play(p);
    int score;
    if (tried == 0) {
      score = -search(depth - 1, -beta, -alpha, ply + 1);
    } else {
      // Late quiet moves are first searched shallower.
      int reduction = 0;
      if (depth >= 3 && tried >= 4 && quiet) {
        reduction = 1;
        if (style_.selective) reduction = std::max(1, late_reduction(depth, tried) - (pv ? 1 : 0));
        reduction = std::min(reduction, depth - 1);
      }
      score = -search(depth - 1 - reduction, -alpha - 1, -alpha, ply + 1);
      if (score > alpha && reduction) score = -search(depth - 1, -alpha - 1, -alpha, ply + 1);
      if (score > alpha && score < beta) score = -search(depth - 1, -beta, -alpha, ply + 1);
    }
    board_.undo();
    ++tried;
    if (limits_.stopped()) return 0;
    if (score > best) {
      best = score;
      best_move = p;
    }
    if (score > alpha) alpha = score;
    if (alpha >= beta) {
      if (quiet) note_cutoff(p, depth, ply);
      break;
    }
  }
  if (best_move < 0) return board_.evaluate();
  const Bound bound = best >= beta ? Bound::lower : best > alpha_in ? Bound::exact : Bound::upper;
  table_.store(hash, to_table(best, ply), best_move, depth, bound);
  return best;
}

// A quiet move that cut the search off: a killer of its ply, the answer to the rival's last
// move, and more history the deeper the cut.
void Think::note_cutoff(int p, int depth, int ply) {
  auto& killers = history_.killers[std::min(ply, max_ply - 1)];
  if (killers[0] != p) killers[1] = killers[0], killers[0] = p;
  const int a = board_.side_to_move();
  if (const int last = board_.last_move(); last >= 0) history_.counter[a][last] = p;
  history_.reward(a, p, depth * depth);
}

// The leaves' search: the side to move stands on its evaluation or makes a four (the block is
// forced and costs nothing), and must answer the rival's open three (a few times at most, then
// the evaluation counts the three). Finds the wins by fours that end lines the main search cut.
int Think::quiesce(int alpha, int beta, int ply, int defences) {
  const int a = board_.side_to_move(), d = a ^ 1;
  if (!board_.threats(a).five.empty()) return mate - (ply + 1);
  if (limits_.visit()) return 0;
  const auto& rival_fives = board_.threats(d).five;
  if (rival_fives.many()) return -(mate - (ply + 2));
  if (rival_fives.empty() && !board_.threats(a).win_next.empty()) return mate - (ply + 3);
  if (ply >= max_ply || board_.stones() >= board_.size() * board_.size()) return board_.evaluate();
  if (!rival_fives.empty()) {
    board_.play(rival_fives.first());
    const int score = -quiesce(-beta, -alpha, ply + 1, defences);
    board_.undo();
    return score;
  }
  const std::uint64_t hash = board_.hash();
  int tt_move = -1;
  if (const TableEntry* e = table_.find(hash)) {
    tt_move = e->move;
    const int score = from_table(e->score, ply);
    if (e->bound == Bound::exact || (e->bound == Bound::lower && score >= beta) ||
        (e->bound == Bound::upper && score <= alpha))
      return score;
  }
  const bool must_answer = !board_.threats(d).win_next.empty();
  if (must_answer && defences == 0) return board_.evaluate();
  const int alpha_in = alpha;
  int best = -infinity, best_move = -1;
  if (!must_answer) {
    best = board_.evaluate();
    if (best >= beta) return best;
    alpha = std::max(alpha, best);
  }
  const PointSet points = must_answer ? threats_.answers_to_three(d) : board_.threats(a).four;
  std::array<std::pair<int, int>, 64> moves;
  int count = 0;
  points.for_each([&](int p) {
    if (count == int(moves.size())) return;
    const int score =
        (p == tt_move ? 1 << 20 : 0) + board_.point_value(a, p) + board_.point_value(d, p);
    moves[count++] = {-score, p};
  });
  std::sort(moves.begin(), moves.begin() + count);
  for (int i = 0; i < count && i < 12; ++i) {
    const int p = moves[i].second;
    board_.play(p);
    const int score = -quiesce(-beta, -alpha, ply + 1, must_answer ? defences - 1 : defences);
    board_.undo();
    if (limits_.stopped()) return 0;
    if (score > best) best = score, best_move = p;
    if (score > alpha) alpha = score;
    if (alpha >= beta) break;
  }
  if (best == -infinity) return board_.evaluate();
  const Bound bound = best >= beta ? Bound::lower : best > alpha_in ? Bound::exact : Bound::upper;
  table_.store(hash, to_table(best, ply), best_move, 0, bound);
  return best;
}

// One iteration over the root moves; the best move goes to the front. Returns the number of
// moves searched to the end (a stop may cut the iteration short).
int Think::root_search(std::vector<int>& moves, int depth, int& best_score) {
  int alpha = -infinity, best = -infinity, best_index = 0, done = 0;
  std::uniform_int_distribution<int> noise(0, std::max(style_.noise, 0));
  for (std::size_t i = 0; i < moves.size(); ++i) {
    board_.play(moves[i]);
    int score;
    if (i == 0 || style_.noise > 0) {
      score = -search(depth - 1, -infinity, infinity, 1);
    } else {
      score = -search(depth - 1, -alpha - 1, -alpha, 1);
      if (score > alpha && !limits_.stopped()) score = -search(depth - 1, -infinity, -alpha, 1);
    }
    board_.undo();
    if (limits_.stopped()) break;
    ++done;
    if (style_.noise > 0 && !is_mate(score)) score += noise(rng_);
    if (score > best) {
      best = score;
      best_index = int(i);
    }
    alpha = std::max(alpha, best);
  }
  if (done > 0) {
    std::rotate(moves.begin(), moves.begin() + best_index, moves.begin() + best_index + 1);
    best_score = best;
  }
  return done;
}

// Whether the rival, were it to move now, wins by fours (or threes at full strength).
bool Think::rival_wins_by_threats(clock::time_point until, std::uint64_t max_nodes) {
  board_.pass();
  const Share share{until, max_nodes};
  const bool wins =
      threat_search(share, 8, true) >= 0 || (style_.vct && threat_search(share, 5, false) >= 0);
  board_.pass();
  return wins;
}

// The threat search for the side to move under limits of its own.
int Think::threat_search(const Share& share, int depth, bool fours_only, int* moves) {
  Limits limits = limits_.share(share.until, share.nodes);
  threats_.use_limits(limits);
  const int p = threats_.deepening(depth, fours_only, moves);
  threats_.use_limits(limits_);
  side_nodes_ += limits.nodes();
  limits_.check();
  return p;
}

// The part of the think that ends at `percent` of its budget: of the time, or of the nodes.
Share Think::share_until(int percent) const {
  if (node_budget_)
    return {clock::time_point::max(), std::max<std::uint64_t>(node_budget_ * percent / 100, 1)};
  return {start_ + (limits_.deadline() - start_) * percent / 100, 0};
}

// Whether a part has used its share, counting the side nodes since `since`.
bool Think::spent(const Share& share, std::uint64_t since) const {
  if (node_budget_) return side_nodes_ - since >= share.nodes;
  return clock::now() >= share.until;
}

// The moves after which the rival has no win by threats; all of them if none stops it.
std::vector<int> Think::refute_rival_threats(const std::vector<int>& moves, const Share& share) {
  const std::uint64_t since = side_nodes_;
  if (!rival_wins_by_threats(share.until, 50000)) return moves;
  std::vector<int> holding;
  for (int p : moves) {
    // Moves there was no time to try stay in: better unproven than left out.
    if (spent(share, since)) {
      holding.push_back(p);
      continue;
    }
    board_.play(p);
    board_.pass();
    const bool lost = rival_wins_by_threats(share.until, 2500);
    board_.pass();
    board_.undo();
    if (!lost) holding.push_back(p);
  }
  return holding.empty() ? moves : holding;
}

SearchReport Think::run() {
  SearchReport report;
  const int a = board_.side_to_move(), d = a ^ 1;
  auto finish = [&](int p, int score, bool forced_win) {
    report.move = board_.move_of(p);
    report.score = score;
    report.forced_win = forced_win;
    return report;
  };
  if (board_.stones() == 0)
    return finish(board_.index(board_.size() / 2, board_.size() / 2), 0, false);
  if (const auto& fives = board_.threats(a).five; !fives.empty())
    return finish(fives.first(), mate - 1, true);
  // Now and then a beginner looks only at its own likely moves and takes one of them.
  if (style_.overlook > 0 && std::uniform_int_distribution<int>(0, 99)(rng_) < style_.overlook) {
    if (const std::vector<int> likely = candidates(style_.width, -1, 0); !likely.empty())
      return finish(likely[std::uniform_int_distribution<std::size_t>(0, likely.size() - 1)(rng_)],
                    0, false);
  }
  if (const auto& fives = board_.threats(d).five; !fives.empty())
    return finish(fives.first(), fives.many() ? -mate + 2 : 0, false);

  // The parts of the think end at these shares of the budget; the main search takes the rest.
  if (!node_budget_) start_ = clock::now();
  int own_moves = 0;
  if (style_.vcf) {
    if (const int p = threat_search(share_until(5), 12, true, &own_moves); p >= 0)
      return finish(p, mate - (2 * own_moves + 1), true);
  }
  if (style_.vct) {
    if (const int p = threat_search(share_until(20), 8, false, &own_moves); p >= 0)
      return finish(p, mate - (2 * own_moves + 1), true);
  }

  std::vector<int> moves = candidates(0, -1, 0);
  if (moves.empty()) {
    board_.for_each_empty([&](int p) { moves.push_back(p); });
    if (moves.empty()) return report;
  }
  // An open three of the rival's already narrows the moves to its answers; deeper threats are
  // met by trying which moves leave the rival without a win.
  if (style_.vcf && moves.size() > 1 && board_.threats(d).win_next.empty()) {
    if (moves.size() > 24) moves.resize(24);
    moves = refute_rival_threats(moves, share_until(35));
  }
  int best_score = 0;
  for (int depth = 1; depth <= style_.max_depth; ++depth) {
    int score = 0;
    const int done = root_search(moves, depth, score);
    if (done > 0) {
      best_score = score;
      report.depth = depth;
    }
    if (limits_.stopped() || is_mate(best_score) || moves.size() == 1) break;
    // The next iteration would most likely be cut short early on.
    if (node_budget_ ? limits_.nodes() + side_nodes_ > node_budget_ * 7 / 10
                     : clock::now() > share_until(90).until)
      break;
  }
  return finish(moves.front(), best_score, false);
}

}  // namespace

SearchReport Searcher::think(const Position& position, Side to_move, Budget budget, Level level,
                             std::uint64_t seed, const std::atomic<bool>* cancel) {
  const auto start = clock::now();  // for the report only
  // The answer is due at the budget; a small margin covers leaving the search. A node budget
  // replaces the deadline altogether.
  const auto margin = std::clamp<std::chrono::microseconds>(
      budget.time / 20, std::chrono::microseconds(0), std::chrono::milliseconds(5));
  // A day at most: no budget may overflow the clock.
  const auto time = std::min<std::chrono::milliseconds>(budget.time, std::chrono::hours(24));
  const auto deadline = budget.max_nodes ? clock::time_point::max() : start + time - margin;
  Style style = style_of(level);
  if (budget.max_depth > 0) style.max_depth = std::min(budget.max_depth, max_ply);
  Limits limits(deadline, budget.max_nodes, cancel);
  table_.next_generation();
  history_.age();
  Think think(position, to_move, table_, history_, style, seed, limits, budget.max_nodes);
  SearchReport report = think.run();
  report.nodes = limits.nodes() + think.side_nodes();
  report.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - start);
  return report;
}

}  // namespace engine

#include "board.h"

namespace engine {
namespace {

EvalParams current_params;

// Shape to its rank among the classes' shapes; an overline counts as none.
constexpr std::array<int, 9> rank_of_shape{0, 0, 1, 2, 3, 4, 5, 6, 7};

// A point's four shapes as one number: a digit in base 9 (the shapes) for each direction.
constexpr int shape_count = 9;
constexpr std::array<int, 4> line_weight{1, 9, 81, 729};
static_assert(Board::line_combinations == 9 * 729 && int(Shape::five) + 1 == shape_count);

// The digit of a point at `offset` (±1 … ±5) in the key of the line's centre.
constexpr std::array<int, 11> digit_weight = [] {
  std::array<int, 11> w{};
  int weight = 1;
  for (int o = -line_reach; o <= line_reach; ++o) {
    if (o == 0) continue;
    w[o + line_reach] = weight;
    weight *= 3;
  }
  return w;
}();

std::uint64_t splitmix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

const std::array<std::array<std::uint64_t, max_cells>, 2>& zobrist_table() {
  static const auto table = [] {
    std::array<std::array<std::uint64_t, max_cells>, 2> t{};
    std::uint64_t state = 0x5EEDF1A5u;
    for (auto& side : t)
      for (auto& z : side) z = splitmix(state);
    return t;
  }();
  return table;
}

}  // namespace

std::uint64_t zobrist(int colour, int p) { return zobrist_table()[colour][p]; }

const EvalParams& eval_params() { return current_params; }
void set_eval_params(const EvalParams& params) { current_params = params; }

Board::Board(const Position& position, Side to_move)
    : size_(position.size()),
      shape_table_(shape_table()),
      params_(eval_params()),
      summary_(summaries(params_)) {
  cells_.fill(wall_cell);
  for (int y = 0; y < size_; ++y)
    for (int x = 0; x < size_; ++x) cells_[index(x, y)] = empty_cell;
  // Keys start from the edges alone: a point beyond the board blocks both colours.
  for (int y = 0; y < size_; ++y) {
    for (int x = 0; x < size_; ++x) {
      const int p = index(x, y);
      for (int d = 0; d < 4; ++d) {
        int key = 0;
        for (int o = -line_reach; o <= line_reach; ++o)
          if (o != 0 && cells_[p + o * directions[d]] == wall_cell)
            key += 2 * digit_weight[o + line_reach];
        keys_[0][p][d] = keys_[1][p][d] = std::uint16_t(key);
      }
    }
  }
  for (int y = 0; y < size_; ++y)
    for (int x = 0; x < size_; ++x) reload(index(x, y));
  for (int y = 0; y < size_; ++y) {
    for (int x = 0; x < size_; ++x) {
      if (const auto side = position.at({x, y})) set_stone(index(x, y), int(*side), true);
    }
  }
  if (to_move == Side::black) pass();
}

// Part of the hash, so that the same stones with the other side to move are another position.
constexpr std::uint64_t black_to_move = 0x2545F4914F6CDD1Dull;

void Board::play(int p) {
  set_stone(p, to_move_, true);
  history_.push_back(p);
  pass();
}

void Board::undo() {
  const int p = history_.back();
  history_.pop_back();
  pass();
  set_stone(p, to_move_, false);
}

void Board::pass() {
  to_move_ ^= 1;
  hash_ ^= black_to_move;
}

void Board::set_stone(int p, int colour, bool placing) {
  hash_ ^= zobrist(colour, p);
  stones_ += placing ? 1 : -1;
  if (placing) {
    clear_point(p);
    cells_[p] = std::uint8_t(colour + 1);
  } else {
    cells_[p] = empty_cell;
  }
  const int sign = placing ? 1 : -1;
  for (int d = 0; d < 4; ++d) {
    const int step = directions[d];
    for (int k = -line_reach; k <= line_reach; ++k) {
      if (k == 0) continue;
      const int q = p + k * step;
      if (cells_[q] == wall_cell) continue;
      // p lies at offset -k from q.
      const int w = digit_weight[-k + line_reach];
      keys_[colour][q][d] = std::uint16_t(keys_[colour][q][d] + sign * w);
      keys_[colour ^ 1][q][d] = std::uint16_t(keys_[colour ^ 1][q][d] + sign * 2 * w);
      if (cells_[q] == empty_cell) refresh(q, d);
    }
  }
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) near_[p + dy * stride + dx] += placing ? 1 : -1;
  if (!placing) reload(p);
}

void Board::refresh(int p, int dir) {
  for (int c = 0; c < 2; ++c) {
    const std::uint8_t shape = shape_table_[keys_[c][p][dir]];
    const int old = shapes_[c][p][dir];
    if (old == shape) continue;
    shapes_[c][p][dir] = shape;
    set_lines(c, p, lines_[c][p] + (shape - old) * line_weight[dir]);
  }
}

void Board::reload(int p) {
  for (int c = 0; c < 2; ++c) {
    int lines = 0;
    for (int d = 0; d < 4; ++d) {
      shapes_[c][p][d] = shape_table_[keys_[c][p][d]];
      lines += shapes_[c][p][d] * line_weight[d];
    }
    set_lines(c, p, lines);
  }
}

void Board::clear_point(int p) {
  for (int c = 0; c < 2; ++c) set_lines(c, p, 0);
}

// What a stone on a point makes from the shapes of its four lines: its value, its class and the
// threat sets it belongs to. One entry for every combination, worked out when the board is made.
std::vector<Board::PointSummary> Board::summaries(const EvalParams& params) {
  std::vector<PointSummary> table(line_combinations);
  for (int lines = 0; lines < line_combinations; ++lines) {
    int value = 0, fours = 0, threes = 0, best = 0, second = 0;
    bool five = false, open_four = false;
    for (int d = 0, rest = lines; d < 4; ++d, rest /= shape_count) {
      const Shape s = Shape(rest % shape_count);
      value += params.shape[int(s)];
      const int rank = rank_of_shape[int(s)];
      if (rank > best)
        second = best, best = rank;
      else if (rank > second)
        second = rank;
      five = five || s == Shape::five;
      open_four = open_four || s == Shape::open_four;
      fours += s == Shape::four || s == Shape::open_four;
      threes += s == Shape::open_three;
    }
    // Two threats at once are worth far more than their sum: one of them will stand.
    if (fours >= 2 || (fours && threes))
      value += params.two_fours;
    else if (threes >= 2)
      value += params.two_threes;
    const int cls = point_class(best, second);
    const bool win_next = open_four || fours >= 2, double_threat = fours + threes >= 2;
    table[lines] = {value, params.own[cls], params.rival[cls], std::uint8_t(cls),
                    std::uint8_t(five | win_next << 1 | (fours > 0) << 2 | (threes > 0) << 3 |
                                 double_threat << 4)};
  }
  return table;
}

void Board::set_lines(int c, int p, int lines) {
  const PointSummary& was = summary_[lines_[c][p]];
  const PointSummary& now = summary_[lines];
  lines_[c][p] = std::uint16_t(lines);
  totals_[c] += now.value - was.value;
  own_totals_[c] += now.own - was.own;
  rival_totals_[c] += now.rival - was.rival;
  if (now.flags == was.flags) return;  // most changes of a line leave the sets as they are
  auto& t = threats_[c];
  auto keep = [p](PointSet& set, bool in) { in ? set.insert(p) : set.erase(p); };
  keep(t.five, now.flags & 1);
  keep(t.win_next, now.flags & 2);
  keep(t.four, now.flags & 4);
  keep(t.three, now.flags & 8);
  keep(t.double_threat, now.flags & 16);
}

int Board::evaluate() const {
  int score =
      (totals_[to_move_] * params_.own_share - totals_[to_move_ ^ 1] * params_.rival_share) / 100 +
      own_totals_[to_move_] - rival_totals_[to_move_ ^ 1];
  // The mover's double threat stands unless the rival can answer with fours of its own.
  const auto& mine = threats_[to_move_];
  const auto& theirs = threats_[to_move_ ^ 1];
  if (!mine.double_threat.empty())
    score += theirs.four.empty() ? params_.double_threat : params_.double_threat_contested;
  // The rival's open three must be answered now, and answering costs the move.
  if (!theirs.win_next.empty() && mine.four.empty()) score -= params_.rival_three;
  return score;
}

EvalFeatures Board::features() const {
  EvalFeatures f;
  f.own_values = totals_[to_move_];
  f.rival_values = totals_[to_move_ ^ 1];
  for_each_empty([&](int p) {
    ++f.own[summary_[lines_[to_move_][p]].cls];
    ++f.rival[summary_[lines_[to_move_ ^ 1][p]].cls];
  });
  const auto& mine = threats_[to_move_];
  const auto& theirs = threats_[to_move_ ^ 1];
  if (!mine.double_threat.empty())
    (theirs.four.empty() ? f.double_threat : f.double_threat_contested) = true;
  f.rival_three = !theirs.win_next.empty() && mine.four.empty();
  return f;
}

}  // namespace engine

#pragma once
// The search's board: for every empty point, direction and colour, the shape a stone there makes,
// kept up to date stone by stone through base-3 line keys, with the sets of points where a
// colour makes five, a four, a win-next or an open three, a running evaluation and a Zobrist hash.
#include <engine/patterns.h>
#include <engine/position.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bitset.h"
#include "eval_params.h"

namespace engine {

inline constexpr int pad = line_reach;
inline constexpr int stride = max_board_size + 2 * pad;  // 32
static_assert(stride * stride <= max_cells);

enum : std::uint8_t { empty_cell = 0, wall_cell = 3 };  // a stone of colour c is c + 1

// What the evaluation counts, for a fitter: evaluate() is the dot product of these with the
// weights of EvalParams (own_share / 100, -rival_share / 100, own, rival, double_threat,
// double_threat_contested, -rival_three), the shares' part rounded down.
struct EvalFeatures {
  int own_values = 0, rival_values = 0;    // the sums of the point values
  std::array<int, point_classes> own{};    // the mover's empty points by class
  std::array<int, point_classes> rival{};  // the rival's
  bool double_threat = false, double_threat_contested = false, rival_three = false;
};

// Points where colour c making a move reaches at least this much (any direction counts).
struct ThreatSets {
  PointSet five;           // exactly five
  PointSet win_next;       // an open four or two fours: two points to make five
  PointSet four;           // at least one four (win_next included)
  PointSet three;          // at least one open three
  PointSet double_threat;  // a four and an open three, or two open threes, at once
};

class Board {
 public:
  Board(const Position& position, Side to_move);

  int size() const { return size_; }
  int index(int x, int y) const { return (y + pad) * stride + x + pad; }
  Move move_of(int p) const { return {p % stride - pad, p / stride - pad}; }
  bool is_empty(int p) const { return cells_[p] == empty_cell; }
  std::uint8_t cell(int p) const { return cells_[p]; }
  int stones() const { return stones_; }
  int side_to_move() const { return to_move_; }
  std::uint64_t hash() const { return hash_; }
  int last_move() const { return history_.empty() ? -1 : history_.back(); }

  void play(int p);  // the side to move puts a stone on empty p
  void undo();
  void pass();  // the other side moves next, no stone placed; undone by another pass

  Shape shape(int colour, int p, int dir) const { return Shape(shapes_[colour][p][dir]); }
  const ThreatSets& threats(int colour) const { return threats_[colour]; }
  // The value of a stone of `colour` on p, from its four lines (p empty).
  int point_value(int colour, int p) const { return summary_[lines_[colour][p]].value; }
  // The class of p for `colour` (p empty): see point_class.
  int point_class_of(int colour, int p) const { return summary_[lines_[colour][p]].cls; }
  // Static value for the side to move.
  int evaluate() const;
  EvalFeatures features() const;
  // Empty points within two of a stone.
  bool near_stone(int p) const { return near_[p] > 0; }
  template <class F>
  void for_each_empty(F&& f) const {
    for (int y = 0; y < size_; ++y)
      for (int p = index(0, y), end = p + size_; p < end; ++p)
        if (cells_[p] == empty_cell) f(p);
  }

  static constexpr std::array<int, 4> directions{1, stride, stride + 1, stride - 1};
  static constexpr int line_combinations = 9 * 9 * 9 * 9;  // a point's four shapes together

 private:
  // What a stone of a colour on a point makes, by the shapes of its four lines.
  struct PointSummary {
    int value, own, rival;  // the point's value, its class's value for the mover and the rival
    std::uint8_t cls;
    std::uint8_t flags;  // which threat sets hold the point
  };
  static std::vector<PointSummary> summaries(const EvalParams& params);

  void set_stone(int p, int colour, bool placing);
  void refresh(int p, int dir);
  void reload(int p);  // every shape of an empty p anew
  void clear_point(int p);
  void set_lines(int c, int p, int lines);  // keeps the totals and the threat sets

  int size_;
  const std::uint8_t* shape_table_;    // by line key, see shape_of_key
  EvalParams params_;                  // a copy: a tuner may set others for the next board
  std::vector<PointSummary> summary_;  // by a point's four shapes, see summaries
  int to_move_ = 0;
  int stones_ = 0;
  std::uint64_t hash_ = 0;
  std::array<std::uint8_t, max_cells> cells_{};
  std::array<std::array<std::array<std::uint16_t, 4>, max_cells>, 2> keys_{};
  std::array<std::array<std::array<std::uint8_t, 4>, max_cells>, 2> shapes_{};
  // A point's four shapes as one number (see summaries), for each colour.
  std::array<std::array<std::uint16_t, max_cells>, 2> lines_{};
  std::array<std::uint8_t, max_cells> near_{};
  std::array<ThreatSets, 2> threats_{};
  std::array<int, 2> totals_{};                       // by colour, of its point values
  std::array<int, 2> own_totals_{}, rival_totals_{};  // by colour, over its points' classes
  std::vector<int> history_;
};

std::uint64_t zobrist(int colour, int p);

}  // namespace engine

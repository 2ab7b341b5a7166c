#pragma once
// Every weight of the evaluation in one place, so that a fitter can set them and a reader can see
// them. The evaluation sums over the empty points what a stone there makes along its four lines,
// and adds a value for the point's class: the two strongest of those shapes taken together (a
// four and an open three is a win in two, two open twos a double three in the making), one value
// for the side to move and one for the rival. engine_fit fits the weights to recorded games.
// The defaults are the values in play: the hand-set weights moved by 175 steps of engine_tune
// (self-play SPSA, --nodes 6000 --seed 1), kept after they beat the hand-set ones 20-11-1 at
// 100 ms a move (bench/brain_match, 16 openings); the class values are zero, as no fitted set has
// yet played better (docs/engine.md).
#include <array>

namespace engine {

// A line's shape ranked for the classes: none (and overline), two, open two, three, open three,
// four, open four, five.
inline constexpr int shape_ranks = 8;
// Class of a point: r1 * (r1 + 1) / 2 + r2 for its best two ranks r1 >= r2.
inline constexpr int point_classes = shape_ranks * (shape_ranks + 1) / 2;
constexpr int point_class(int r1, int r2) { return r1 * (r1 + 1) / 2 + r2; }

struct EvalParams {
  // A point's value (also what orders the moves): the value of a stone's shape along each line, by
  // Shape (none, overline, two, open two, three, open three, four, open four, five), plus
  // two_fours for two fours or a four and an open three, else two_threes for two open threes.
  std::array<int, 9> shape{0, 0, 1, 7, 10, 60, 60, 512, 3000};
  int two_fours = 392;
  int two_threes = 142;
  // The mover's point values count own_share / 100, the rival's rival_share / 100.
  int own_share = 120;
  int rival_share = 80;
  // Each empty point of the side to move adds own[class], each of the rival's takes rival[class]
  // away (class 0 counts nothing).
  std::array<int, point_classes> own{};
  std::array<int, point_classes> rival{};
  int double_threat = 1161;           // the mover has a double threat the rival cannot meet
  int double_threat_contested = 546;  // ... the rival has fours to answer it with
  int rival_three = 405;              // the rival's open three, to be answered now
};

const EvalParams& eval_params();
// For tuning only: boards made after the call use these.
void set_eval_params(const EvalParams& params);

}  // namespace engine

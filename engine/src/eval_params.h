#pragma once
// Every weight of the evaluation in one place, so that a fitter can set them and a reader can see
// them. The evaluation judges each empty point by its class: the two strongest shapes a stone
// there makes along its four lines, taken together (a four and an open three is a win in two,
// two open twos are a double three in the making), with one value for the side to move and one
// for the rival. The class values and the threat terms are fitted by engine_fit.
#include <array>

namespace engine {

// A line's shape ranked for the classes: none (and overline), two, open two, three, open three,
// four, open four, five.
inline constexpr int shape_ranks = 8;
// Class of a point: r1 * (r1 + 1) / 2 + r2 for its best two ranks r1 >= r2.
inline constexpr int point_classes = shape_ranks * (shape_ranks + 1) / 2;
constexpr int point_class(int r1, int r2) { return r1 * (r1 + 1) / 2 + r2; }

struct EvalParams {
  // For ordering moves only: the value of a stone's shape along one line, by Shape (none,
  // overline, two, open two, three, open three, four, open four, five), summed over the lines,
  // plus two_fours for two fours or a four and an open three, else two_threes for two open threes.
  std::array<int, 9> shape{0, 0, 1, 7, 10, 60, 60, 512, 3000};
  int two_fours = 392;
  int two_threes = 142;
  // The evaluation: each empty point of the side to move adds own[class], each of the rival's
  // takes rival[class] away (class 0 counts nothing).
  std::array<int, point_classes> own{0,    1,    2,    8,    10,   17,   12,   13,   20,
                                     24,   72,   73,   80,   84,   314,  72,   73,   80,
                                     84,   614,  614,  614,  616,  623,  626,  1157, 1157,
                                     1699, 3600, 3601, 3608, 3612, 3672, 3672, 4214, 7200};
  std::array<int, point_classes> rival{0,    1,    2,    6,    6,    11,   8,    9,    14,
                                       16,   48,   49,   54,   56,   210,  48,   49,   54,
                                       56,   410,  410,  410,  410,  415,  418,  771,  771,
                                       1133, 2400, 2401, 2406, 2408, 2448, 2448, 2810, 4800};
  int double_threat = 1161;           // the mover has a double threat the rival cannot meet
  int double_threat_contested = 546;  // ... the rival has fours to answer it with
  int rival_three = 405;              // the rival's open three, to be answered now
};

const EvalParams& eval_params();
// For tuning only: boards made after the call use these.
void set_eval_params(const EvalParams& params);

}  // namespace engine

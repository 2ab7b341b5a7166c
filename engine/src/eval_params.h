#pragma once
// Every weight of the evaluation in one place, so that a tuner can set them and a reader can see
// them. The defaults are the values in play: the hand-set weights moved by 175 steps of engine_tune
// (self-play SPSA, --nodes 6000 --seed 1), kept after they beat the hand-set ones 20-11-1 at
// 100 ms a move (bench/brain_match, 16 openings). engine_tune searches around them.
#include <array>

namespace engine {

struct EvalParams {
  // The value of a stone's shape along one line, by Shape: none, overline, two, open two, three,
  // open three, four, open four, five.
  std::array<int, 9> shape{0, 0, 1, 7, 10, 60, 60, 512, 3000};
  int two_fours = 392;   // two fours, or a four and an open three, from one point
  int two_threes = 142;  // two open threes from one point
  int own_share = 6;     // the mover's points count own_share / 5, the rival's rival_share / 5
  int rival_share = 4;
  int double_threat = 1161;           // the mover has a double threat the rival cannot meet
  int double_threat_contested = 546;  // ... the rival has fours to answer it with
  int rival_three = 405;              // the rival's open three, to be answered now
};

const EvalParams& eval_params();
// For tuning only: boards made after the call use these.
void set_eval_params(const EvalParams& params);

}  // namespace engine

#pragma once
// Every weight of the evaluation in one place, so that a tuner can set them and a reader can see
// them. The defaults are the values in play; engine_tune (self-play SPSA) searches around them.
#include <array>

namespace engine {

struct EvalParams {
  // The value of a stone's shape along one line, by Shape: none, overline, two, open two, three,
  // open three, four, open four, five.
  std::array<int, 9> shape{0, 0, 3, 10, 12, 45, 55, 500, 3000};
  int two_fours = 400;   // two fours, or a four and an open three, from one point
  int two_threes = 150;  // two open threes from one point
  int own_share = 6;     // the mover's points count own_share / 5, the rival's rival_share / 5
  int rival_share = 5;
  int double_threat = 1500;           // the mover has a double threat the rival cannot meet
  int double_threat_contested = 600;  // ... the rival has fours to answer it with
  int rival_three = 300;              // the rival's open three, to be answered now
};

const EvalParams& eval_params();
// For tuning only: boards made after the call use these.
void set_eval_params(const EvalParams& params);

}  // namespace engine

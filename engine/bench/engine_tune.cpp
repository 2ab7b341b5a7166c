// engine_tune: tunes the evaluation's weights (src/eval_params.h) by self-play with SPSA. Each
// step moves every weight a little up or down at random, plays the weights moved up against the
// weights moved down (one opening of three stones, both colours, a node budget per move, so a
// run repeats whatever the machine), and steps every weight towards the side that scored more.
//   engine_tune [--iterations 300] [--nodes 8000] [--seed 1]
// Prints the weights every 25 steps as a line to put in eval_params.h; a change is kept only
// once a match (bench/brain_match) shows it stronger.
#include <engine/engine.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "../src/eval_params.h"

namespace {

using engine::EvalParams;
using engine::Move;
using engine::Position;
using engine::Side;

// The weights tuned, as pointers into a set of parameters.
std::vector<int*> tuned(EvalParams& p) {
  return {&p.shape[2],   &p.shape[3],  &p.shape[4],   &p.shape[5],      &p.shape[6],
          &p.shape[7],   &p.two_fours, &p.two_threes, &p.double_threat, &p.double_threat_contested,
          &p.rival_three};
}

EvalParams with(const std::vector<double>& theta) {
  EvalParams p;
  auto slots = tuned(p);
  for (std::size_t i = 0; i < slots.size(); ++i) *slots[i] = int(std::lround(theta[i]));
  return p;
}

Position opening(std::mt19937_64& rng) {
  Position pos(15);
  Side side = Side::white;
  while (pos.stone_count() < 3) {
    const Move m{int(5 + rng() % 5), int(5 + rng() % 5)};
    if (pos.place(m, side)) side = engine::other(side);
  }
  return pos;
}

// 1 if `a` (moving first from `start`) wins, 0 if it loses, 0.5 for a draw.
double game(const Position& start, const EvalParams& a, const EvalParams& b, std::uint64_t nodes) {
  Position pos = start;
  engine::Engine ea(std::size_t{8} << 20), eb(std::size_t{8} << 20);
  Side side = Side::black;  // after three stones the second player moves
  for (int turn = 0; !pos.full(); ++turn) {
    const bool a_moves = turn % 2 == 0;
    engine::set_eval_params(a_moves ? a : b);
    engine::Engine& e = a_moves ? ea : eb;
    const Move m = e.think(pos, side, {std::chrono::hours(1), nodes}, engine::Level::hard, 1);
    if (!pos.place(m, side)) return a_moves ? 0 : 1;
    if (engine::makes_five(pos, m, side)) return a_moves ? 1 : 0;
    side = engine::other(side);
  }
  return 0.5;
}

void print(const std::vector<double>& theta, int step) {
  const EvalParams p = with(theta);
  std::printf("step %d: shape {", step);
  for (std::size_t i = 0; i < p.shape.size(); ++i) std::printf("%s%d", i ? ", " : "", p.shape[i]);
  std::printf(
      "}, two_fours %d, two_threes %d, double_threat %d, double_threat_contested %d, "
      "rival_three %d\n",
      p.two_fours, p.two_threes, p.double_threat, p.double_threat_contested, p.rival_three);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int iterations = 300;
  std::uint64_t nodes = 8000, seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    char* end = nullptr;
    const unsigned long long v = std::strtoull(argv[i + 1], &end, 10);
    if (*end != 0) return std::fprintf(stderr, "engine_tune: %s wants a number\n", argv[i]), 2;
    if (key == "--iterations")
      iterations = int(v);
    else if (key == "--nodes")
      nodes = v;
    else if (key == "--seed")
      seed = v;
    else
      return std::fprintf(stderr, "engine_tune: unknown option %s\n", argv[i]), 2;
  }
  EvalParams start;
  std::vector<double> theta;
  for (int* w : tuned(start)) theta.push_back(*w);
  // Steps of a tenth of each weight at first, shrinking slowly (the usual SPSA exponents).
  std::vector<double> spread;
  for (double t : theta) spread.push_back(std::max(1.0, std::abs(t) / 10));
  std::mt19937_64 rng(seed);
  double balance = 0;
  for (int k = 0; k < iterations; ++k) {
    const double c = 1 / std::pow(k + 1, 0.101), a = 0.5 / std::pow(1 + k / 50.0, 0.602);
    std::vector<int> delta(theta.size());
    std::vector<double> plus = theta, minus = theta;
    for (std::size_t i = 0; i < theta.size(); ++i) {
      delta[i] = rng() & 1 ? 1 : -1;
      plus[i] += c * spread[i] * delta[i];
      minus[i] -= c * spread[i] * delta[i];
    }
    const Position start_pos = opening(rng);
    const EvalParams up = with(plus), down = with(minus);
    // Both colours: the difference in score, from -2 to 2.
    const double r = game(start_pos, up, down, nodes) + (1 - game(start_pos, down, up, nodes)) - 1;
    balance += r;
    for (std::size_t i = 0; i < theta.size(); ++i)
      theta[i] = std::max(0.0, theta[i] + a * c * spread[i] * r * delta[i]);
    if ((k + 1) % 25 == 0) {
      print(theta, k + 1);
      std::printf("  (moved-up weights scored %+.1f over %d pairs)\n", balance, k + 1);
    }
  }
  engine::set_eval_params(EvalParams{});
  print(theta, iterations);
  return 0;
}

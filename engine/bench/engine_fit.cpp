// engine_fit: fits the evaluation's weights (src/eval_params.h) to the results of recorded games
// by logistic regression: over the quiet positions of the games, the probability that the side to
// move wins is taken as 1 / (1 + exp(-evaluation / scale)), and the weights are moved by gradient
// descent (Adam) to lower the log-loss. The scale is first chosen so that the weights in play fit
// best, which keeps the fitted ones in the units the search is used to.
//   engine_fit [--skip 8] [--iterations 4000] [--rate 2] [--ridge 0.0002] FILE...
// FILE: games as `brain_match --record` writes them (b, w or d, then the moves, black first). One
// game in ten is held out; the log-loss on it, before and after, says whether the fit pays.
// Prints the fitted weights as lines to put in eval_params.h.
#include <engine/position.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../src/board.h"

namespace {

using engine::Board;
using engine::EvalParams;
using engine::point_classes;

// The weights fitted, in one order: own and rival by class (class 0 counts nothing), then the
// threat terms.
std::vector<int*> fitted(EvalParams& p) {
  std::vector<int*> w;
  for (auto* table : {&p.own, &p.rival})
    for (int k = 1; k < point_classes; ++k) w.push_back(&(*table)[k]);
  for (int* term : {&p.double_threat, &p.double_threat_contested, &p.rival_three})
    w.push_back(term);
  return w;
}

// The features in the same order, with the sign the evaluation gives them.
std::vector<float> features_of(const engine::EvalFeatures& f) {
  std::vector<float> x;
  for (int k = 1; k < point_classes; ++k) x.push_back(float(f.own[k]));
  for (int k = 1; k < point_classes; ++k) x.push_back(-float(f.rival[k]));
  x.push_back(f.double_threat);
  x.push_back(f.double_threat_contested);
  x.push_back(-float(f.rival_three));
  return x;
}

struct Sample {
  std::vector<std::pair<int, float>> x;  // index into the weights, signed count
  float result;                          // for the side to move: 1 won, 0 lost, 0.5 drawn
  bool held_out;
};

std::vector<double> weights_of(EvalParams p) {
  std::vector<double> w;
  for (const int* v : fitted(p)) w.push_back(*v);
  return w;
}

EvalParams params_of(const std::vector<double>& w) {
  EvalParams p = engine::eval_params();
  const std::vector<int*> slots = fitted(p);
  for (std::size_t i = 0; i < slots.size(); ++i) *slots[i] = int(std::lround(w[i]));
  return p;
}

Sample sample_of(const engine::EvalFeatures& f, float result, bool held_out) {
  Sample s{{}, result, held_out};
  const std::vector<float> x = features_of(f);
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i] != 0) s.x.emplace_back(int(i), x[i]);
  return s;
}

// A position is quiet when neither side has a five to make and the mover has no win in two: the
// evaluation is not meant to judge the others, the search settles them.
bool quiet(const Board& b) {
  const int a = b.side_to_move();
  return b.threats(a).five.empty() && b.threats(a ^ 1).five.empty() &&
         b.threats(a).win_next.empty();
}

// The quiet positions of every game from ply `skip` on.
std::vector<Sample> read_games(const std::vector<std::string>& files, int skip, int& games) {
  std::vector<Sample> samples;
  for (const std::string& file : files) {
    std::ifstream in(file);
    if (!in) std::fprintf(stderr, "engine_fit: cannot read %s\n", file.c_str()), std::exit(2);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string result, move;
      if (!(words >> result) || (result != "b" && result != "w" && result != "d")) continue;
      const bool held_out = games++ % 10 == 9;
      Board board(engine::Position(15), engine::Side::white);  // colour 0 moves first
      for (int ply = 0; words >> move; ++ply) {
        int x = -1, y = -1;
        if (std::sscanf(move.c_str(), "%d,%d", &x, &y) != 2 || x < 0 || y < 0 || x >= 15 ||
            y >= 15 || !board.is_empty(board.index(x, y)))
          break;
        if (ply >= skip && quiet(board)) {
          const bool first_moves = ply % 2 == 0;
          const float r = result == "d" ? 0.5f : (result == "b") == first_moves ? 1.f : 0.f;
          samples.push_back(sample_of(board.features(), r, held_out));
        }
        board.play(board.index(x, y));
      }
    }
  }
  return samples;
}

double score_of(const Sample& s, const std::vector<double>& w) {
  double v = 0;
  for (const auto& [i, c] : s.x) v += w[i] * c;
  return v;
}

// Mean log-loss over the training samples (held_out false) or the held-out ones.
double loss(const std::vector<Sample>& samples, const std::vector<double>& w, double scale,
            bool held_out) {
  double sum = 0;
  int n = 0;
  for (const Sample& s : samples) {
    if (s.held_out != held_out) continue;
    const double p = std::clamp(1 / (1 + std::exp(-score_of(s, w) / scale)), 1e-9, 1 - 1e-9);
    sum -= s.result * std::log(p) + (1 - s.result) * std::log(1 - p);
    ++n;
  }
  return sum / std::max(n, 1);
}

// The scale under which `w` fits the training samples best (golden-section search).
double best_scale(const std::vector<Sample>& samples, const std::vector<double>& w) {
  double lo = 20, hi = 5000;
  for (int i = 0; i < 60; ++i) {
    const double m1 = lo + (hi - lo) * 0.382, m2 = lo + (hi - lo) * 0.618;
    if (loss(samples, w, m1, false) < loss(samples, w, m2, false))
      hi = m2;
    else
      lo = m1;
  }
  return (lo + hi) / 2;
}

// Adam on the training log-loss, with a ridge pulling each weight towards its start.
std::vector<double> fit(const std::vector<Sample>& samples, std::vector<double> w, double scale,
                        int iterations, double rate, double ridge) {
  const std::vector<double> start = w;
  std::vector<double> m(w.size()), v(w.size()), grad(w.size());
  int n = 0;
  for (const Sample& s : samples) n += !s.held_out;
  for (int t = 1; t <= iterations; ++t) {
    std::fill(grad.begin(), grad.end(), 0.0);
    for (const Sample& s : samples) {
      if (s.held_out) continue;
      const double p = 1 / (1 + std::exp(-score_of(s, w) / scale));
      const double e = (p - s.result) / scale;
      for (const auto& [i, c] : s.x) grad[i] += e * c;
    }
    for (std::size_t i = 0; i < w.size(); ++i) {
      const double g = grad[i] / std::max(n, 1) + ridge * (w[i] - start[i]) / scale / scale;
      m[i] = 0.9 * m[i] + 0.1 * g;
      v[i] = 0.999 * v[i] + 0.001 * g * g;
      const double mh = m[i] / (1 - std::pow(0.9, t)), vh = v[i] / (1 - std::pow(0.999, t));
      w[i] -= rate * mh / (std::sqrt(vh) + 1e-12);
    }
    if (t % 500 == 0)
      std::fprintf(stderr, "iteration %d: log-loss %.5f, held out %.5f\n", t,
                   loss(samples, w, scale, false), loss(samples, w, scale, true));
  }
  return w;
}

void print(const EvalParams& p) {
  auto row = [](const char* type, const char* name, const auto& values) {
    std::printf("  std::array<int, %s> %s{", type, name);
    for (std::size_t i = 0; i < values.size(); ++i) std::printf("%s%d", i ? ", " : "", values[i]);
    std::printf("};\n");
  };
  row("point_classes", "own", p.own);
  row("point_classes", "rival", p.rival);
  std::printf("  int double_threat = %d;\n  int double_threat_contested = %d;\n", p.double_threat,
              p.double_threat_contested);
  std::printf("  int rival_three = %d;\n", p.rival_three);
}

}  // namespace

int main(int argc, char** argv) {
  int skip = 8, iterations = 4000;
  double rate = 2, ridge = 0.0002;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    if (key.rfind("--", 0) != 0) {
      files.push_back(key);
      continue;
    }
    if (i + 1 >= argc) return std::fprintf(stderr, "engine_fit: %s wants a value\n", argv[i]), 2;
    char* end = nullptr;
    const double v = std::strtod(argv[++i], &end);
    if (*end != 0 || v < 0) return std::fprintf(stderr, "engine_fit: bad %s\n", argv[i - 1]), 2;
    if (key == "--skip")
      skip = int(v);
    else if (key == "--iterations")
      iterations = int(v);
    else if (key == "--rate")
      rate = v;
    else if (key == "--ridge")
      ridge = v;
    else
      return std::fprintf(stderr, "engine_fit: unknown option %s\n", key.c_str()), 2;
  }
  if (files.empty()) {
    std::fprintf(stderr,
                 "usage: engine_fit [--skip 8] [--iterations 4000] [--rate 2] [--ridge 0.0002] "
                 "FILE...\n");
    return 2;
  }
  int games = 0;
  const std::vector<Sample> samples = read_games(files, skip, games);
  const std::vector<double> start = weights_of(engine::eval_params());
  const double scale = best_scale(samples, start);
  std::printf("%d games, %zu quiet positions from ply %d, scale %.1f\n", games, samples.size(),
              skip, scale);
  std::printf("weights in play: log-loss %.5f, held out %.5f\n", loss(samples, start, scale, false),
              loss(samples, start, scale, true));
  const std::vector<double> w = fit(samples, start, scale, iterations, rate, ridge);
  std::printf("fitted:          log-loss %.5f, held out %.5f\n", loss(samples, w, scale, false),
              loss(samples, w, scale, true));
  print(params_of(w));
  return 0;
}

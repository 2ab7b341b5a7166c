// engine_fit: fits the evaluation's weights (src/eval_params.h) to recorded games by gradient
// descent (Adam) on a log-loss over their quiet positions, in one of two ways:
// - results: the probability that the side to move wins is 1 / (1 + exp(-evaluation / scale));
// - moves: the probability that a player picks a move is its softmax, at temperature `scale`,
//   among the moves near the stones, each judged by the evaluation after it; so the evaluation
//   learns to choose as the player whose moves it learns from (--learn first, second or both,
//   for the files named after it).
// The scale is first chosen so that the weights in play fit best, which keeps the fitted ones in
// the units the search is used to.
//   engine_fit [--target results|moves] [--learn both|first|second] [--skip 8]
//              [--iterations 3000] [--rate 2] [--ridge 0.0002] [--classes-only 1] FILE...
// --classes-only 1 fits the class values alone, the shares and threat terms kept as they are.
// FILE: games as `brain_match --record` writes them (b, w or d: who won; b or w: the colour of the
// first program; then the moves, black first). One game in ten is held out; the log-loss on it,
// before and after, says whether the fit pays. Prints the fitted weights as lines to put in
// eval_params.h.
#include <engine/position.h>
#include <game_lines.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../src/board.h"

namespace {

using engine::Board;
using engine::EvalParams;
using engine::point_classes;

// The weights fitted, in one order: the shares of the point values, own and rival by class (class
// 0 counts nothing), then the threat terms.
std::vector<int*> fitted(EvalParams& p) {
  std::vector<int*> w{&p.own_share, &p.rival_share};
  for (auto* table : {&p.own, &p.rival})
    for (int k = 1; k < point_classes; ++k) w.push_back(&(*table)[k]);
  for (int* term : {&p.double_threat, &p.double_threat_contested, &p.rival_three})
    w.push_back(term);
  return w;
}

// The features in the same order, with the sign the evaluation gives them.
std::vector<float> features_of(const engine::EvalFeatures& f) {
  std::vector<float> x{f.own_values / 100.f, -f.rival_values / 100.f};
  for (int k = 1; k < point_classes; ++k) x.push_back(float(f.own[k]));
  for (int k = 1; k < point_classes; ++k) x.push_back(-float(f.rival[k]));
  x.push_back(f.double_threat);
  x.push_back(f.double_threat_contested);
  x.push_back(-float(f.rival_three));
  return x;
}

using Sparse = std::vector<std::pair<int, float>>;  // index into the weights, signed count

Sparse sparse_of(const std::vector<float>& x) {
  Sparse s;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i] != 0) s.emplace_back(int(i), x[i]);
  return s;
}

// One position. For results, x holds its features and result is 1 if the side to move won, 0 if
// it lost, 0.5 for a draw. For moves, x holds, for every other move near the stones, how the
// features after it differ from those after the move played.
struct Sample {
  std::vector<Sparse> x;
  float result = 0;
  bool held_out = false;
};

enum class Target { results, moves };
enum class Learn { both, first, second };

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

// The features of the position after p, for the player who made it.
std::vector<float> after(Board& board, int p) {
  board.play(p);
  std::vector<float> x = features_of(board.features());
  board.undo();
  for (float& v : x) v = -v;
  return x;
}

// For moves: how the position after each other quiet move near the stones differs from that
// after `played`. Nothing when the move played makes a four or answers an open three: the search
// settles those, and a four's worth shows only in what follows it.
std::vector<Sparse> choices(Board& board, int played) {
  const auto& fours = board.threats(board.side_to_move()).four;
  if (fours.contains(played) || !board.threats(board.side_to_move() ^ 1).win_next.empty())
    return {};
  const std::vector<float> target = after(board, played);
  std::vector<Sparse> others;
  board.for_each_empty([&](int p) {
    if (p == played || !board.near_stone(p) || fours.contains(p)) return;
    std::vector<float> x = after(board, p);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] -= target[i];
    others.push_back(sparse_of(x));
  });
  return others;
}

// A position is quiet when neither side has a five to make and the mover has no win in two: the
// evaluation is not meant to judge the others, the search settles them.
bool quiet(const Board& b) {
  const int a = b.side_to_move();
  return b.threats(a).five.empty() && b.threats(a ^ 1).five.empty() &&
         b.threats(a).win_next.empty();
}

// The quiet positions of every game from ply `skip` on.
std::vector<Sample> read_games(const std::vector<std::pair<std::string, Learn>>& files,
                               Target target, int skip, int& games) {
  std::vector<Sample> samples;
  for (const auto& [file, learn] : files) {
    std::ifstream in(file);
    if (!in) std::fprintf(stderr, "engine_fit: cannot read %s\n", file.c_str()), std::exit(2);
    for (std::string line; std::getline(in, line);) {
      const auto game = game_lines::parse(line);
      if (!game) continue;
      const bool held_out = games++ % 10 == 9;
      Board board(engine::Position(15), engine::Side::white);  // colour 0 moves first
      for (int ply = 0; ply < int(game->moves.size()); ++ply) {
        const auto [x, y] = game->moves[ply];
        if (x >= 15 || y >= 15 || !board.is_empty(board.index(x, y))) break;
        const bool black_moves = ply % 2 == 0;
        const bool first_moves = (game->first == 'b') == black_moves;
        const bool learned = learn == Learn::both || (learn == Learn::first) == first_moves;
        if (ply >= skip && quiet(board)) {
          if (target == Target::results) {
            const float r = game->result == 'd'                    ? 0.5f
                            : (game->result == 'b') == black_moves ? 1.f
                                                                   : 0.f;
            samples.push_back({{sparse_of(features_of(board.features()))}, r, held_out});
          } else if (learned) {
            if (auto others = choices(board, board.index(x, y)); !others.empty())
              samples.push_back({std::move(others), 0, held_out});
          }
        }
        board.play(board.index(x, y));
      }
    }
  }
  return samples;
}

double dot(const Sparse& x, const std::vector<double>& w) {
  double v = 0;
  for (const auto& [i, c] : x) v += w[i] * c;
  return v;
}

// The log-loss of one sample, its gradient added to `grad` (when given).
double loss_of(const Sample& s, Target target, const std::vector<double>& w, double scale,
               std::vector<double>* grad) {
  if (target == Target::results) {
    const double p = std::clamp(1 / (1 + std::exp(-dot(s.x[0], w) / scale)), 1e-12, 1 - 1e-12);
    if (grad)
      for (const auto& [i, c] : s.x[0]) (*grad)[i] += (p - s.result) / scale * c;
    return -(s.result * std::log(p) + (1 - s.result) * std::log(1 - p));
  }
  // The move played scores 0; the others by how much better the evaluation finds them.
  std::vector<double> z(s.x.size());
  double top = 0;
  for (std::size_t m = 0; m < s.x.size(); ++m) top = std::max(top, z[m] = dot(s.x[m], w) / scale);
  double sum = std::exp(-top);
  for (double& v : z) sum += (v = std::exp(v - top));
  if (grad)
    for (std::size_t m = 0; m < s.x.size(); ++m)
      for (const auto& [i, c] : s.x[m]) (*grad)[i] += z[m] / sum / scale * c;
  return top + std::log(sum);
}

// Mean log-loss over the training samples (held_out false) or the held-out ones.
double loss(const std::vector<Sample>& samples, Target target, const std::vector<double>& w,
            double scale, bool held_out) {
  double sum = 0;
  int n = 0;
  for (const Sample& s : samples) {
    if (s.held_out != held_out) continue;
    sum += loss_of(s, target, w, scale, nullptr);
    ++n;
  }
  return sum / std::max(n, 1);
}

// For moves: the share of held-out positions where the move played scores best.
double agreement(const std::vector<Sample>& samples, const std::vector<double>& w) {
  int n = 0, best = 0;
  for (const Sample& s : samples) {
    if (!s.held_out) continue;
    ++n;
    best += std::all_of(s.x.begin(), s.x.end(), [&](const Sparse& x) { return dot(x, w) < 0; });
  }
  return double(best) / std::max(n, 1);
}

// The scale under which `w` fits the training samples best (golden-section search).
double best_scale(const std::vector<Sample>& samples, Target target, const std::vector<double>& w) {
  double lo = 5, hi = 5000;
  for (int i = 0; i < 50; ++i) {
    const double m1 = lo + (hi - lo) * 0.382, m2 = lo + (hi - lo) * 0.618;
    if (loss(samples, target, w, m1, false) < loss(samples, target, w, m2, false))
      hi = m2;
    else
      lo = m1;
  }
  return (lo + hi) / 2;
}

// Adam on the training log-loss, with a ridge pulling each weight towards its start.
std::vector<double> fit(const std::vector<Sample>& samples, Target target, std::vector<double> w,
                        double scale, int iterations, double rate, double ridge,
                        bool classes_only) {
  const std::vector<double> start = w;
  std::vector<double> m(w.size()), v(w.size()), grad(w.size());
  int n = 0;
  for (const Sample& s : samples) n += !s.held_out;
  for (int t = 1; t <= iterations; ++t) {
    std::fill(grad.begin(), grad.end(), 0.0);
    for (const Sample& s : samples)
      if (!s.held_out) loss_of(s, target, w, scale, &grad);
    // The shares lead the weights and the three threat terms end them.
    const std::size_t from = classes_only ? 2 : 0, to = w.size() - (classes_only ? 3 : 0);
    for (std::size_t i = from; i < to; ++i) {
      const double g = grad[i] / std::max(n, 1) + ridge * (w[i] - start[i]) / scale / scale;
      m[i] = 0.9 * m[i] + 0.1 * g;
      v[i] = 0.999 * v[i] + 0.001 * g * g;
      const double mh = m[i] / (1 - std::pow(0.9, t)), vh = v[i] / (1 - std::pow(0.999, t));
      w[i] -= rate * mh / (std::sqrt(vh) + 1e-12);
    }
    if (t % 500 == 0)
      std::fprintf(stderr, "iteration %d: log-loss %.5f, held out %.5f\n", t,
                   loss(samples, target, w, scale, false), loss(samples, target, w, scale, true));
  }
  return w;
}

void print(const EvalParams& p) {
  std::printf("  int own_share = %d;\n  int rival_share = %d;\n", p.own_share, p.rival_share);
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
  int skip = 8, iterations = 3000;
  double rate = 2, ridge = 0.0002;
  bool classes_only = false;
  Target target = Target::results;
  Learn learn = Learn::both;
  std::vector<std::pair<std::string, Learn>> files;
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    if (key.rfind("--", 0) != 0) {
      files.emplace_back(key, learn);
      continue;
    }
    if (i + 1 >= argc) return std::fprintf(stderr, "engine_fit: %s wants a value\n", argv[i]), 2;
    const std::string value = argv[++i];
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    const bool number = *end == 0 && v >= 0;
    if (key == "--target" && (value == "results" || value == "moves"))
      target = value == "results" ? Target::results : Target::moves;
    else if (key == "--learn" && (value == "both" || value == "first" || value == "second"))
      learn = value == "both" ? Learn::both : value == "first" ? Learn::first : Learn::second;
    else if (key == "--skip" && number)
      skip = int(v);
    else if (key == "--iterations" && number)
      iterations = int(v);
    else if (key == "--rate" && number)
      rate = v;
    else if (key == "--ridge" && number)
      ridge = v;
    else if (key == "--classes-only" && number)
      classes_only = v != 0;
    else
      return std::fprintf(stderr, "engine_fit: bad option %s %s\n", key.c_str(), value.c_str()), 2;
  }
  if (files.empty()) {
    std::fprintf(stderr,
                 "usage: engine_fit [--target results|moves] [--learn both|first|second] "
                 "[--skip 8] [--iterations 3000] [--rate 2] [--ridge 0.0002] [--classes-only 1] "
                 "FILE...\n");
    return 2;
  }
  int games = 0;
  const std::vector<Sample> samples = read_games(files, target, skip, games);
  const std::vector<double> start = weights_of(engine::eval_params());
  const double scale = best_scale(samples, target, start);
  std::printf("%d games, %zu quiet positions from ply %d, scale %.1f\n", games, samples.size(),
              skip, scale);
  auto report = [&](const char* name, const std::vector<double>& w) {
    std::printf("%s log-loss %.5f, held out %.5f", name, loss(samples, target, w, scale, false),
                loss(samples, target, w, scale, true));
    if (target == Target::moves)
      std::printf(", move played scored best %.1f%%", 100 * agreement(samples, w));
    std::printf("\n");
  };
  report("weights in play:", start);
  const std::vector<double> w =
      fit(samples, target, start, scale, iterations, rate, ridge, classes_only);
  report("fitted:         ", w);
  print(params_of(w));
  return 0;
}

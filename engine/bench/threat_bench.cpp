// threat_bench: the depth-first threat search against the proof-number solver on positions of
// recorded games, printed as Markdown tables.
//   threat_bench [--nodes 300000] [--games 100] [--own-moves 12] [--every 2] FILE...
// FILE: games as `brain_match --record` writes them (who won, then the moves, the first player's
// first; tokens without a comma are skipped). From each decided game the positions where the
// winner is to move in its last --own-moves moves, every --every-th of them, with no five to make
// or to block. Each search gets --nodes (one node a move played) to prove a win by threes (fours
// and open threes) for the side to move. Every proof of the solver is then walked against the
// same rule's answers, re-proved at each node, and given to the depth-first search as well.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../src/board.h"
#include "../src/threat_solver.h"
#include "../src/threats.h"

namespace {

using engine::Board;
using engine::Limits;
using engine::ThreatSearch;
using engine::ThreatSolver;

struct Options {
  std::uint64_t nodes = 300000;
  int games = 100, own_moves = 12, every = 2;
  std::vector<std::string> files;
};

// A position as the moves that lead to it.
using Line = std::vector<std::pair<int, int>>;

std::vector<Line> positions(const Options& o) {
  std::vector<Line> out;
  int games = 0;
  for (const auto& file : o.files) {
    std::ifstream in(file);
    if (!in) std::fprintf(stderr, "threat_bench: cannot read %s\n", file.c_str()), std::exit(2);
    for (std::string text; games < o.games && std::getline(in, text);) {
      std::istringstream words(text);
      std::string result, word;
      if (!(words >> result) || (result != "b" && result != "w")) continue;
      Line moves;
      while (words >> word) {
        int x, y;
        if (word.find(',') != std::string::npos && std::sscanf(word.c_str(), "%d,%d", &x, &y) == 2)
          moves.push_back({x, y});
      }
      ++games;
      const int winner = result == "b" ? 0 : 1;  // the first player's moves are the even plies
      const int end = int(moves.size());
      int taken = 0;
      for (int ply = end - 1; ply >= 0 && ply >= end - 2 * o.own_moves; --ply) {
        if (ply % 2 != winner) continue;
        if (taken++ % o.every) continue;
        out.push_back(Line(moves.begin(), moves.begin() + ply));
      }
    }
  }
  return out;
}

Board board_of(const Line& line) {
  engine::Position pos(15);
  for (std::size_t i = 0; i < line.size(); ++i)
    pos.place({line[i].first, line[i].second}, i % 2 ? engine::Side::black : engine::Side::white);
  return Board(pos, line.size() % 2 ? engine::Side::black : engine::Side::white);
}

Limits budget(std::uint64_t nodes) {
  return Limits(Limits::clock::time_point::max(), nodes, nullptr);
}

// Whether the attacker (to move) wins against each of the rule's answers, the solver choosing
// the attacker's moves afresh at every node.
bool walks(Board& board, ThreatSolver& solver, int attacker, int depth) {
  if (!board.threats(attacker).five.empty()) return true;
  if (depth < 0) return false;
  Limits limits = budget(2'000'000);
  const auto proof = solver.solve(limits, false, false);
  if (proof.verdict != ThreatSolver::Verdict::won) return false;
  board.play(proof.move);
  bool every = board.threats(attacker ^ 1).five.empty();
  const auto& fives = board.threats(attacker).five;
  if (every && !fives.many()) {
    engine::PointSet answers;
    if (!fives.empty())
      answers.insert(fives.first());
    else
      answers = engine::answers_to_three(board, attacker);
    answers.for_each([&](int p) {
      if (!every) return;
      board.play(p);
      every = walks(board, solver, attacker, depth - 1);
      board.undo();
    });
  }
  board.undo();
  return every;
}

struct Result {
  std::uint64_t old_nodes = 0, new_nodes = 0;  // 0: not proved
  int old_moves = 0, new_moves = 0, points = 0;
  bool walked = false, confirmed = false;
};

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::size_t(q * (v.size() - 1) + 0.5)];
}

void report(const Options& o, const std::vector<Result>& results) {
  std::printf("| budget | positions | proved by the depth-first search | proved by the solver |\n");
  std::printf("| --- | --- | --- | --- |\n");
  for (std::uint64_t n : {2500ull, 20000ull, 100000ull, (unsigned long long)o.nodes}) {
    if (n > o.nodes) continue;
    int a = 0, b = 0;
    for (const auto& r : results) {
      a += r.old_nodes && r.old_nodes <= n;
      b += r.new_nodes && r.new_nodes <= n;
    }
    std::printf("| %llu | %zu | %d | %d |\n", (unsigned long long)n, results.size(), a, b);
  }
  std::vector<double> old_n, new_n, ratio, new_moves, old_moves, points;
  int both = 0, walked = 0, confirmed = 0, proofs = 0;
  for (const auto& r : results) {
    if (r.old_nodes) old_n.push_back(double(r.old_nodes)), old_moves.push_back(r.old_moves);
    if (r.new_nodes) {
      ++proofs;
      new_n.push_back(double(r.new_nodes)), new_moves.push_back(r.new_moves);
      points.push_back(r.points);
      walked += r.walked;
      confirmed += r.confirmed;
    }
    if (r.old_nodes && r.new_nodes) ++both, ratio.push_back(double(r.new_nodes) / r.old_nodes);
  }
  auto row = [](const char* what, const std::vector<double>& v) {
    std::printf("| %s | %zu | %.0f | %.0f | %.0f |\n", what, v.size(), quantile(v, 0.5),
                quantile(v, 0.25), quantile(v, 0.75));
  };
  std::printf("\n| figure | positions | median | lower quartile | upper quartile |\n");
  std::printf("| --- | --- | --- | --- | --- |\n");
  row("nodes to proof, depth-first", old_n);
  row("nodes to proof, solver", new_n);
  row("own moves, depth-first", old_moves);
  row("own moves, solver (longest line)", new_moves);
  row("points of the solver's proof", points);
  std::printf("| solver / depth-first nodes, both proved | %d | %.3f | %.3f | %.3f |\n", both,
              quantile(ratio, 0.5), quantile(ratio, 0.25), quantile(ratio, 0.75));
  std::printf(
      "\nSolver's proofs: %d; walked against every answer of the rule: %d; "
      "confirmed by the depth-first search (2000000 nodes, 16 own moves): %d\n",
      proofs, walked, confirmed);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&] { return i + 1 < argc ? std::strtoull(argv[++i], nullptr, 10) : 0ull; };
    if (a == "--nodes")
      o.nodes = value();
    else if (a == "--games")
      o.games = int(value());
    else if (a == "--own-moves")
      o.own_moves = int(value());
    else if (a == "--every")
      o.every = std::max(1, int(value()));
    else
      o.files.push_back(a);
  }
  if (o.files.empty()) {
    std::fprintf(
        stderr,
        "usage: threat_bench [--nodes N] [--games N] [--own-moves N] [--every N] FILE...\n");
    return 2;
  }
  std::vector<Result> results;
  double old_seconds = 0, new_seconds = 0;
  std::uint64_t old_total = 0, new_total = 0;
  for (const Line& line : positions(o)) {
    Board board = board_of(line);
    const int a = board.side_to_move();
    if (!board.threats(a).five.empty() || !board.threats(a ^ 1).five.empty()) continue;
    Result r;
    {
      Limits limits = budget(o.nodes);
      const auto start = std::chrono::steady_clock::now();
      ThreatSearch search(board, limits);
      if (search.deepening(16, false, &r.old_moves) >= 0) r.old_nodes = limits.nodes();
      old_seconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      old_total += limits.nodes();
    }
    {
      Limits limits = budget(o.nodes);
      const auto start = std::chrono::steady_clock::now();
      ThreatSolver solver(board);
      const bool won = solver.solve(limits, false, false).verdict == ThreatSolver::Verdict::won;
      new_seconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      new_total += limits.nodes();
      if (won) {
        r.new_nodes = limits.nodes();
        Limits walk = budget(o.nodes);
        const auto proof = solver.solve(walk, false);
        r.new_moves = proof.moves;
        r.points = proof.points.size();
        ThreatSolver checker(board);
        r.walked = walks(board, checker, a, 40);
        Limits big = budget(2'000'000);
        ThreatSearch search(board, big);
        r.confirmed = search.deepening(16, false) >= 0;
      }
    }
    results.push_back(r);
  }
  report(o, results);
  std::printf(
      "\nAll searches: depth-first %llu nodes in %.2f s (%.0f a second), solver %llu nodes in "
      "%.2f s (%.0f a second)\n",
      (unsigned long long)old_total, old_seconds, old_total / std::max(old_seconds, 1e-9),
      (unsigned long long)new_total, new_seconds, new_total / std::max(new_seconds, 1e-9));
}

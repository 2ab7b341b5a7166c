// Whether the practice levels are a ladder a beginner can climb: 简单 and 中等 play a one-ply
// greedy player that only makes and blocks fours and open threes (and otherwise plays next to a
// stone at random). A beginner's level should lose at least half its games to it; 中等 should win
// them all. Colours alternate from game to game; each level thinks with the practice game's time.
//
//   build/bench/level_ladder_bench [games per level, default 20] [first seed, default 1]
#include <client/practice.h>

#include <engine/engine.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using engine::Level;
using engine::Move;
using engine::Position;
using engine::Side;

constexpr int size = 15;
constexpr std::array<std::array<int, 2>, 4> directions{{{1, 0}, {0, 1}, {1, 1}, {1, -1}}};

// What a stone of `side` on the empty point `m` would make: 4 five, 3 open four, 2 four,
// 1 open three, 0 nothing of these.
int threat(const Position& position, Move m, Side side) {
  int best = 0;
  for (const auto& [dx, dy] : directions) {
    const auto mine = [&](int k) {
      const Move p{m.x + k * dx, m.y + k * dy};
      return position.on_board(p) && position.at(p) == side;
    };
    const auto free = [&](int k) { return position.empty({m.x + k * dx, m.y + k * dy}); };
    int back = 0, ahead = 0;
    while (mine(-(back + 1))) ++back;
    while (mine(ahead + 1)) ++ahead;
    const int run = back + ahead + 1;
    const bool open_back = free(-(back + 1)), open_ahead = free(ahead + 1);
    int level = 0;
    if (run == 5) {
      level = 4;
    } else if (run == 4) {
      level = open_back && open_ahead ? 3 : (open_back || open_ahead ? 2 : 0);
    } else if (run == 3 && open_back && open_ahead && (free(-(back + 2)) || free(ahead + 2))) {
      level = 1;
    }
    best = std::max(best, level);
  }
  return best;
}

// The greedy player's move: its own threat a little before the same threat of the rival's.
Move greedy_move(const Position& position, Side side, std::mt19937_64& rng) {
  std::vector<Move> best;
  int best_score = -1;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Move m{x, y};
      if (!position.empty(m)) continue;
      bool near = position.stone_count() == 0 && x == size / 2 && y == size / 2;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx)
          near = (dx || dy) && position.on_board({x + dx, y + dy}) && position.at({x + dx, y + dy});
      if (!near) continue;
      const int own = threat(position, m, side), rival = threat(position, m, engine::other(side));
      const int score = std::max(own > 0 ? 2 * own + 1 : 0, 2 * rival);
      if (score > best_score) {
        best_score = score;
        best.clear();
      }
      if (score == best_score) best.push_back(m);
    }
  }
  if (best.empty()) return {};
  return best[std::uniform_int_distribution<std::size_t>(0, best.size() - 1)(rng)];
}

enum class Outcome { level_won, greedy_won, draw };

Outcome play(engine::Engine& engine, Level level, bool level_white, std::uint64_t seed) {
  Position position;
  std::mt19937_64 rng(seed);
  Side to_move = Side::white;
  for (;;) {
    const bool level_moves = (to_move == Side::white) == level_white;
    const Move m = level_moves ? engine.think(position, to_move, client::practice_budget(level),
                                              level, seed + position.stone_count())
                               : greedy_move(position, to_move, rng);
    if (!m.valid() || !position.place(m, to_move)) return Outcome::draw;
    if (engine::makes_five(position, m, to_move))
      return level_moves ? Outcome::level_won : Outcome::greedy_won;
    if (position.full()) return Outcome::draw;
    to_move = engine::other(to_move);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int games = argc > 1 ? std::atoi(argv[1]) : 20;
  const std::uint64_t first_seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  engine::Engine engine;
  for (const Level level : {Level::easy, Level::medium}) {
    int level_won = 0, greedy_won = 0, draws = 0;
    for (int game = 0; game < games; ++game) {
      engine.clear_table();
      switch (play(engine, level, game % 2 == 0, first_seed + game)) {
        case Outcome::level_won:
          ++level_won;
          break;
        case Outcome::greedy_won:
          ++greedy_won;
          break;
        case Outcome::draw:
          ++draws;
          break;
      }
    }
    std::printf("%-6s vs greedy: %d games, level won %d, greedy won %d, drawn %d\n",
                engine::level_name(level).data(), games, level_won, greedy_won, draws);
    std::fflush(stdout);
  }
  return 0;
}

// Whether the practice window's computer gains by thinking on the player's time. At positions of
// games where the player is to move, the computer (which made the move before) answers the move
// the game went on with, in three ways, each on an engine of its own that first made the
// computer's previous think, as a game in the window has:
//   pondered: pondering `--ponder-ms` on its guess (as the window does), then its think;
//   cold: its think alone, as without pondering (its table only from the previous think);
//   half: on a hit only, pondering and then a think of half the budget.
// Each answer is compared with a reference think of five budgets on a fresh engine, and where the
// pondered and cold answers differ, each is judged by a think of five budgets for the player's
// reply. The order of the pondered and cold answers alternates from position to position.
//
//   build/bench/ponder_bench [--level hard] [--ponder-ms 3000] [--positions 24] [--seed 1]
//                            [--games FILE [--first-game N]]
// FILE: games as `brain_match --record` writes them (result, colour, then the moves as x,y);
// without it, games of the hard level against itself at 50000 nodes a move.
#include <client/pondering.h>
#include <client/practice.h>

#include <engine/engine.h>
#include <engine/position.h>
#include <game_lines.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using engine::Level;
using engine::Move;
using engine::Side;
using Clock = std::chrono::steady_clock;
using Game = std::vector<Move>;  // white moves first

struct Options {
  Level level = Level::hard;
  int ponder_ms = 3000;
  int positions = 24;
  std::uint64_t seed = 1;
  std::string games;
  int first_game = 0;  // of FILE
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: ponder_bench [--level easy|medium|hard] [--ponder-ms N] [--positions N] "
               "[--seed N] [--games FILE [--first-game N]]\n");
  std::exit(2);
}

Options options_of(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--level") {
      const auto level = engine::level_named(value);
      if (!level) usage();
      options.level = *level;
    } else if (name == "--ponder-ms") {
      options.ponder_ms = std::atoi(value.c_str());
    } else if (name == "--positions") {
      options.positions = std::atoi(value.c_str());
    } else if (name == "--seed") {
      options.seed = std::strtoull(value.c_str(), nullptr, 10);
    } else if (name == "--games") {
      options.games = value;
    } else if (name == "--first-game") {
      options.first_game = std::atoi(value.c_str());
    } else {
      usage();
    }
  }
  if (argc % 2 == 0 || options.ponder_ms <= 0 || options.positions <= 0) usage();
  return options;
}

std::vector<Game> read_games(const std::string& file) {
  std::ifstream in(file);
  if (!in) std::fprintf(stderr, "ponder_bench: cannot read %s\n", file.c_str()), std::exit(2);
  std::vector<Game> games;
  for (std::string line; std::getline(in, line);) {
    if (auto game = game_lines::parse(line); game && !game->moves.empty())
      games.push_back(std::move(game->moves));
  }
  return games;
}

// The hard level against itself from two stones near the centre drawn from the seed.
Game self_play(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> near(5, 9);
  engine::Engine engine(std::size_t{8} << 20);
  engine::Position position;
  Game game;
  Side side = Side::white;
  while (game.size() < 80 && !position.full()) {
    Move m = game.size() < 2 ? Move{near(rng), near(rng)}
                             : engine.think(position, side, {std::chrono::seconds(10), 50000},
                                            Level::hard, seed);
    if (!position.place(m, side)) continue;  // a drawn opening stone on a taken point
    game.push_back(m);
    if (engine::makes_five(position, m, side)) break;
    side = engine::other(side);
  }
  return game;
}

engine::Position after(const Game& game, std::size_t plies) {
  engine::Position position;
  for (std::size_t i = 0; i < plies; ++i)
    position.place(game[i], i % 2 == 0 ? Side::white : Side::black);
  return position;
}

struct Answer {
  Move move;
  int depth = 0;
  double ms = 0;
  int score = 0;
};

Answer answer(engine::Engine& engine, const engine::Position& position, Side side, Level level,
              engine::Budget budget, std::uint64_t seed) {
  const auto start = Clock::now();
  const Move move = engine.think(position, side, budget, level, seed);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return {move, engine.last_report().depth, ms, engine.last_report().score};
}

// A position of a game: the player is to move after `ply` moves and plays the game's next move.
struct Case {
  const Game* game;
  std::size_t ply;
};

struct Arm {
  std::vector<double> depth, ms;
  int matches = 0;
  void add(const Answer& a, Move reference) {
    depth.push_back(a.depth);
    ms.push_back(a.ms);
    matches += a.move == reference;
  }
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void print(const char* name, const Arm& arm) {
  std::printf("| %s | %zu | %.1f | %d (%.0f%%) | %.0f |\n", name, arm.depth.size(),
              median(arm.depth), arm.matches,
              arm.depth.empty() ? 0.0 : 100.0 * arm.matches / arm.depth.size(), median(arm.ms));
}

// The positions measured, from FILE or from games of the hard level against itself kept in
// `games`.
std::vector<Case> collect_cases(const Options& options, std::deque<Game>& games) {
  if (!options.games.empty()) {
    std::vector<Game> read = read_games(options.games);
    for (std::size_t g = std::max(options.first_game, 0); g < read.size(); ++g)
      games.push_back(std::move(read[g]));
  }
  // Every fourth position from the eighth move on, the player's move not the game's last, where
  // the computer's answer is no forced move (a five, a block, a quick win by threats): those come
  // in milliseconds with or without pondering.
  std::vector<Case> cases;
  auto add_cases = [&](const Game& game) {
    for (std::size_t ply = 8; ply + 2 < game.size(); ply += 4) {
      if (cases.size() >= static_cast<std::size_t>(options.positions)) return;
      engine::Engine quick(std::size_t{4} << 20);
      const auto start = Clock::now();
      quick.think(after(game, ply + 1), ply % 2 == 0 ? Side::black : Side::white, {200ms},
                  options.level);
      if (Clock::now() - start > 100ms) cases.push_back({&game, ply});
    }
  };
  for (const Game& game : games) add_cases(game);
  for (std::uint64_t g = 0; options.games.empty() &&
                            cases.size() < static_cast<std::size_t>(options.positions) && g < 200;
       ++g) {
    games.push_back(self_play(options.seed * 1000 + g));
    add_cases(games.back());
  }
  return cases;
}

// The answers of every position measured, by way of answering.
struct Tally {
  Arm pondered, cold, hit_pondered, hit_half, hit_cold, five_budgets;
  std::vector<double> gains;
  std::vector<double> differences;  // the judge's value of the pondered move less the cold one's
  int hits = 0, decided = 0, pondered_better = 0, cold_better = 0, even = 0;
};

// Answers the position of case `i` in every way and adds the answers to `tally`.
void measure(const Options& options, const Case& position, std::size_t i, Tally& tally) {
  const engine::Budget budget = client::practice_budget(options.level);
  engine::Budget half = budget;
  half.time /= 2;
  engine::Budget reference_budget = budget;
  reference_budget.time *= 5;
  auto& [pondered, cold, hit_pondered, hit_half, hit_cold, five_budgets, gains, differences, hits,
         decided, pondered_better, cold_better, even] = tally;
  const Game& game = *position.game;
  const std::size_t ply = position.ply;
  const Side player = ply % 2 == 0 ? Side::white : Side::black;
  const Side computer = engine::other(player);
  const engine::Position before = after(game, ply - 1), now = after(game, ply),
                         next = after(game, ply + 1);
  const std::uint64_t seed = options.seed + i;
  // Each way starts from the computer's previous think, as in a game.
  auto warmed = [&] {
    auto engine = std::make_unique<engine::Engine>();
    engine->think(before, computer, budget, options.level, seed);
    return engine;
  };
  bool hit = false;
  auto ponder_then = [&](engine::Budget think) {
    auto engine = warmed();
    client::Pondering pondering;
    std::atomic<bool> cancel{false};
    Move guess;
    std::thread thread([&] {
      guess = pondering.run(*engine, {now, player, options.level, seed}, &cancel);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(options.ponder_ms));
    cancel = true;
    thread.join();
    hit = guess == game[ply];
    return answer(*engine, next, computer, options.level, think, seed);
  };
  auto cold_answer = [&] {
    auto engine = warmed();
    return answer(*engine, next, computer, options.level, budget, seed);
  };
  Answer a, b;
  if (i % 2 == 0) {
    a = ponder_then(budget);
    b = cold_answer();
  } else {
    b = cold_answer();
    a = ponder_then(budget);
  }
  // A think that ends well within its budget found a forced move or win: nothing to gain there.
  if (b.ms < budget.time.count() / 2.0 && a.ms < budget.time.count() / 2.0) {
    ++decided;
    std::fprintf(stderr, "position %zu (ply %zu): decided in %.0f ms\n", i + 1, ply, b.ms);
    return;
  }
  engine::Engine fresh;
  const Answer longer = answer(fresh, next, computer, options.level, reference_budget, seed);
  const Move reference = longer.move;
  five_budgets.add(longer, reference);
  if (!(a.move == b.move)) {
    // Judged by a longer search of the player's reply to each: the better for the computer wins.
    auto value = [&](Move m) {
      engine::Position judged = next;
      judged.place(m, computer);
      engine::Engine judge;
      return -answer(judge, judged, player, options.level, reference_budget, seed).score;
    };
    const int difference = value(a.move) - value(b.move);
    differences.push_back(difference);
    (difference > 30 ? pondered_better : difference < -30 ? cold_better : even) += 1;
  }
  pondered.add(a, reference);
  cold.add(b, reference);
  gains.push_back(a.depth - b.depth);
  if (hit) {
    ++hits;
    hit_pondered.add(a, reference);
    hit_cold.add(b, reference);
    hit_half.add(ponder_then(half), reference);
  }
  std::fprintf(stderr,
               "position %zu (ply %zu): %s; pondered depth %d score %d %d,%d in %.0f ms; cold "
               "depth %d score %d %d,%d; reference depth %d score %d %d,%d\n",
               i + 1, ply, hit ? "hit" : "miss", a.depth, a.score, a.move.x, a.move.y, a.ms,
               b.depth, b.score, b.move.x, b.move.y, longer.depth, longer.score, reference.x,
               reference.y);
}

void print(const Options& options, std::size_t positions, const Tally& tally) {
  const auto& [pondered, cold, hit_pondered, hit_half, hit_cold, five_budgets, gains, differences,
               hits, decided, pondered_better, cold_better, even] = tally;
  const engine::Budget budget = client::practice_budget(options.level);
  const std::size_t open = positions - decided;
  std::printf(
      "level %s, budget %lld ms, pondering %d ms: %zu positions, %d decided by a forced move or "
      "win, of the other %zu the guess hit %d (%.0f%%)\n\n",
      engine::level_name(options.level).data(), static_cast<long long>(budget.time.count()),
      options.ponder_ms, positions, decided, open, hits, open ? 100.0 * hits / open : 0.0);
  std::printf("| answer | positions | median depth | same move as 5 budgets | median ms |\n");
  std::printf("|---|---|---|---|---|\n");
  print("pondered, then the budget", pondered);
  print("cold (the table of the previous think)", cold);
  print("hits: pondered, then the budget", hit_pondered);
  print("hits: pondered, then half the budget", hit_half);
  print("hits: cold", hit_cold);
  print("the reference: 5 budgets on a fresh engine", five_budgets);
  std::printf(
      "\nwhere the pondered and cold answers differ (%zu positions), a search of five budgets for "
      "the player's reply to each prefers the pondered in %d, the cold in %d, neither by more "
      "than 30 in %d; median difference %.0f\n",
      differences.size(), pondered_better, cold_better, even, median(differences));
  std::printf("median depth gained %.1f plies; median depth ratio %.2f\n", median(gains),
              median(cold.depth) > 0 ? median(pondered.depth) / median(cold.depth) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = options_of(argc, argv);
  std::deque<Game> games;  // the cases point into it
  const std::vector<Case> cases = collect_cases(options, games);
  Tally tally;
  for (std::size_t i = 0; i < cases.size(); ++i) measure(options, cases[i], i, tally);
  print(options, cases.size(), tally);
  return 0;
}

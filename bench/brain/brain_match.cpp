// brain_match: two programs that speak the gomoku AI manager protocol play each other, one game at
// a time, each opening of three stones once with either colour; prints every game, then wins,
// losses and draws of the first and its Elo difference with a 95% interval.
//   brain_match --first "CMD ARGS" --second "CMD ARGS" [--ms 300] [--openings 24] [--seed 1]
//               [--size 15] [--max-memory 67108864] [--balance 150] [--record FILE]
// The rule is exactly five (INFO rule 1); a program that answers too late (three turns and a
// second), off the board, on a taken point or not at all loses the game. --record appends each
// game to FILE as a line: its winner (b, w or d for a draw), the first program's colour (b or w)
// and every move from the opening on, black first, as x,y; engine_fit learns the evaluation's
// weights from such games.
#include <engine/engine.h>
#include <engine/position.h>
#include <game_lines.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "managed_brain.h"

namespace {

using brain_bench::ManagedBrain;
using engine::Move;
using engine::Position;
using Clock = std::chrono::steady_clock;

struct Options {
  std::string first, second;
  int ms = 300;
  int openings = 24;
  std::uint64_t seed = 1;
  int size = 15;
  long long max_memory = 64LL << 20;
  int balance = 150;  // in the engine's evaluation points
  std::string record;
};

enum class Result { first_wins, second_wins, draw };

struct Game {
  Result result = Result::draw;
  int stones = 0;
  std::string how;  // "five", "full board", or the loser's fault
  std::vector<Move> moves;
  bool black_won = false;
};

// Three stones, black-white-black, around the centre: the first two within the middle 5×5, the
// third within the middle 7×7; balanced, as far as this engine's hard level sees it in 20000
// nodes: the side to move scores within `balance` of even.
std::vector<Move> opening(std::mt19937_64& rng, int size, int balance) {
  const int c = size / 2;
  engine::Engine judge(std::size_t{4} << 20);
  for (;;) {
    std::vector<Move> stones;
    auto pick = [&](int reach) {
      return Move{c - reach + int(rng() % (2 * reach + 1)),
                  c - reach + int(rng() % (2 * reach + 1))};
    };
    stones.push_back(pick(2));
    stones.push_back(pick(2));
    stones.push_back(pick(3));
    const bool distinct =
        stones[0] != stones[1] && stones[0] != stones[2] && stones[1] != stones[2];
    if (!distinct) continue;
    Position pos(size);
    for (int i = 0; i < 3; ++i)
      pos.place(stones[i], i % 2 == 0 ? engine::Side::black : engine::Side::white);
    judge.new_game();
    judge.think(pos, engine::Side::white, {std::chrono::hours(1), 20000}, engine::Level::hard, 1);
    if (std::abs(judge.last_report().score) <= balance) return stones;
  }
}

std::optional<Move> parse_move(const std::string& text) {
  int x = -1, y = -1;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%d,%d%c", &x, &y, &tail) != 2) return std::nullopt;
  return Move{x, y};
}

std::string text_of(Move m) { return std::to_string(m.x) + "," + std::to_string(m.y); }

bool set_up(ManagedBrain& brain, const Options& o) {
  if (!brain.running() || !brain.send("START " + std::to_string(o.size))) return false;
  const auto ok = brain.answer(std::chrono::seconds(10));
  if (ok != "OK") return false;
  for (const std::string& line :
       {"INFO timeout_turn " + std::to_string(o.ms), std::string("INFO timeout_match 0"),
        "INFO max_memory " + std::to_string(o.max_memory), std::string("INFO game_type 1"),
        std::string("INFO rule 1")})
    brain.send(line);
  return true;
}

// One game: `players[0]` moves first (black), from the opening's three stones (so the second
// player, white, makes the fourth).
Game play(const Options& o, const std::vector<Move>& start, bool first_is_black) {
  ManagedBrain first(o.first), second(o.second);
  ManagedBrain* players[2] = {first_is_black ? &first : &second, first_is_black ? &second : &first};
  std::vector<Move> moves;
  auto loss_of = [&](int colour, std::string how, int stones) {
    const bool first_lost = (players[colour] == &first);
    return Game{first_lost ? Result::second_wins : Result::first_wins, stones, std::move(how),
                moves, colour == 1};
  };
  for (int colour = 0; colour < 2; ++colour)
    if (!set_up(*players[colour], o)) return loss_of(colour, "no OK to START", 0);

  Position board(o.size);
  for (std::size_t i = 0; i < start.size(); ++i) {
    board.place(start[i], i % 2 == 0 ? engine::Side::black : engine::Side::white);
    moves.push_back(start[i]);
  }
  bool told[2] = {false, false};  // whether the player has had the board once
  // Some brains print their move a moment before they listen again, and drop what comes in that
  // moment: a brain hears nothing within 20 ms of its answer.
  Clock::time_point answered[2] = {};
  const auto turn = std::chrono::milliseconds(o.ms);
  const auto too_late = 3 * turn + std::chrono::seconds(1);
  for (int colour = int(moves.size() % 2);; colour ^= 1) {
    if (board.full()) return Game{Result::draw, board.stone_count(), "full board", moves};
    ManagedBrain& brain = *players[colour];
    std::this_thread::sleep_until(answered[colour] + std::chrono::milliseconds(20));
    if (!told[colour]) {
      brain.send("BOARD");
      // Stones of the mover are 1, the other's 2, in the order they were played.
      for (std::size_t i = 0; i < moves.size(); ++i)
        brain.send(text_of(moves[i]) + "," + (int(i % 2) == colour ? "1" : "2"));
      brain.send("DONE");
      told[colour] = true;
    } else {
      brain.send("TURN " + text_of(moves.back()));
    }
    const auto asked = Clock::now();
    const auto reply =
        brain.answer(std::chrono::duration_cast<std::chrono::milliseconds>(too_late));
    const int stones = board.stone_count();
    answered[colour] = Clock::now();
    if (!reply) return loss_of(colour, "no answer in time", stones);
    if (Clock::now() - asked > too_late) return loss_of(colour, "too late", stones);
    const auto m = parse_move(*reply);
    const auto side = colour == 0 ? engine::Side::black : engine::Side::white;
    if (!m || !board.place(*m, side))
      return loss_of(colour, "bad move " + reply->substr(0, 30), stones);
    moves.push_back(*m);
    if (engine::makes_five(board, *m, side))
      return loss_of(colour ^ 1, "five", board.stone_count());
  }
}

// The game as one line of FILE.
void record(const std::string& file, const Game& g, bool first_is_black) {
  std::ofstream out(file, std::ios::app);
  const char result = g.result == Result::draw ? 'd' : g.black_won ? 'b' : 'w';
  out << game_lines::text_of({result, first_is_black ? 'b' : 'w', g.moves}) << '\n';
  if (!out) std::fprintf(stderr, "brain_match: cannot append to %s\n", file.c_str());
}

// The Elo difference of a score fraction, clamped away from 0 and 1 by half a game.
double elo_of(double score, int games) {
  const double edge = 0.5 / std::max(games, 1);
  score = std::clamp(score, edge, 1 - edge);
  return -400 * std::log10(1 / score - 1);
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    char* end = nullptr;
    const long long n = std::strtoll(value.c_str(), &end, 10);
    const bool number = *end == 0 && n > 0;
    if (key == "--first")
      o.first = value;
    else if (key == "--second")
      o.second = value;
    else if (key == "--ms" && number)
      o.ms = int(n);
    else if (key == "--openings" && number)
      o.openings = int(n);
    else if (key == "--seed" && number)
      o.seed = std::uint64_t(n);
    else if (key == "--size" && number && n >= 5 && n <= 22)
      o.size = int(n);
    else if (key == "--max-memory" && number)
      o.max_memory = n;
    else if (key == "--balance" && number)
      o.balance = int(n);
    else if (key == "--record")
      o.record = value;
    else
      return false;
  }
  return argc % 2 == 1 && !o.first.empty() && !o.second.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: brain_match --first \"CMD ARGS\" --second \"CMD ARGS\" [--ms 300] "
                 "[--openings 24] [--seed 1] [--size 15] [--max-memory BYTES] [--balance 150] "
                 "[--record FILE]\n");
    return 2;
  }
  std::mt19937_64 rng(o.seed);
  int wins = 0, losses = 0, draws = 0, games = 0;
  std::vector<double> scores;
  std::printf("| game | opening | first plays | result | stones | how |\n");
  std::printf("| --- | --- | --- | --- | --- | --- |\n");
  for (int k = 0; k < o.openings; ++k) {
    const auto start = opening(rng, o.size, o.balance);
    const std::string name = text_of(start[0]) + " " + text_of(start[1]) + " " + text_of(start[2]);
    for (bool first_is_black : {true, false}) {
      const Game g = play(o, start, first_is_black);
      ++games;
      const double score = g.result == Result::first_wins ? 1 : g.result == Result::draw ? 0.5 : 0;
      scores.push_back(score);
      wins += g.result == Result::first_wins;
      losses += g.result == Result::second_wins;
      draws += g.result == Result::draw;
      std::printf("| %d | %s | %s | %s | %d | %s |\n", games, name.c_str(),
                  first_is_black ? "black" : "white",
                  g.result == Result::first_wins    ? "win"
                  : g.result == Result::second_wins ? "loss"
                                                    : "draw",
                  g.stones, g.how.c_str());
      std::fflush(stdout);
      if (!o.record.empty()) record(o.record, g, first_is_black);
    }
  }
  const double mean = (wins + 0.5 * draws) / games;
  double variance = 0;
  for (double s : scores) variance += (s - mean) * (s - mean);
  variance /= std::max(games - 1, 1);
  const double margin = 1.96 * std::sqrt(variance / games);
  std::printf(
      "\nfirst: %d wins, %d losses, %d draws in %d games, score %.1f%% (95%%: %.1f-%.1f%%), "
      "Elo %+.0f (95%%: %+.0f to %+.0f)\n",
      wins, losses, draws, games, 100 * mean, 100 * std::max(mean - margin, 0.0),
      100 * std::min(mean + margin, 1.0), elo_of(mean, games), elo_of(mean - margin, games),
      elo_of(mean + margin, games));
  return 0;
}

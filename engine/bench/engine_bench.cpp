// engine_bench: figures for the computer opponent, printed as Markdown tables.
//   engine_bench [--seed N] [--ms 300] [--positions 100] [--games 24] [--checks 25]
//   engine_bench --signature [FILE]   (the search's node signature; with FILE, compared with it)
//   engine_bench --reach [NODES]      (how deep the hard level gets on a node budget a move)
// Tactics: positions with a proven forced win, the hard level attacking, the engine defending at
// full strength. Rule checks: wins in one, blocks of fours, sixes that are no fives. Matches:
// hard against medium and both against a baseline that only wins, blocks and extends, from
// openings drawn from the seed, colours alternating. Nodes per second of the hard level.
#include <engine/engine.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using engine::Level;
using engine::Move;
using engine::Position;
using engine::Side;
using Clock = std::chrono::steady_clock;

constexpr int signature_depth = 6;

struct Options {
  std::uint64_t seed = 1;
  int ms = 300;
  int positions = 100;
  int games = 24;
  int checks = 25;
};

// Points where `side` would make exactly five, by the rule itself.
std::vector<Move> five_points(Position& pos, Side side) {
  std::vector<Move> out;
  for (int y = 0; y < pos.size(); ++y)
    for (int x = 0; x < pos.size(); ++x) {
      const Move m{x, y};
      if (!pos.place(m, side)) continue;
      if (engine::makes_five(pos, m, side)) out.push_back(m);
      pos.remove(m);
    }
  return out;
}

bool contains(const std::vector<Move>& v, Move m) {
  return std::find(v.begin(), v.end(), m) != v.end();
}

// Counts the engine's slips in every position it moved in.
struct Slips {
  int moves = 0, missed_wins = 0, missed_blocks = 0, sixes_taken_for_fives = 0;
  void check(Position& pos, Side side, Move m, const engine::SearchReport& r) {
    ++moves;
    const auto own = five_points(pos, side);
    const auto theirs = five_points(pos, engine::other(side));
    if (!own.empty() && !contains(own, m)) ++missed_wins;
    if (own.empty() && theirs.size() == 1 && m != theirs.front()) ++missed_blocks;
    // A claim of a win in one that is no five, the engine's own six taken for a five.
    if (r.score == 30000 - 1 && !contains(own, m)) ++sixes_taken_for_fives;
  }
};

// Time and speed of every think: how far past its budget, and nodes per second of the longer ones.
struct Timing {
  double worst_over_ms = -1e9;
  int thinks = 0, late = 0;  // late: more than 5 ms after the budget
  std::vector<double> rates;
  void note(const engine::SearchReport& r, int ms) {
    const double over = r.elapsed.count() / 1000.0 - ms;
    worst_over_ms = std::max(worst_over_ms, over);
    ++thinks;
    late += over > 5;
    if (r.elapsed.count() > 50000) rates.push_back(r.nodes / (r.elapsed.count() / 1e6));
  }
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

using Player = std::function<Move(Position&, Side)>;

Timing timing;

Player engine_player(engine::Engine& e, Level level, int ms, std::uint64_t& seed, Slips* slips) {
  return [&e, level, ms, &seed, slips](Position& pos, Side side) {
    const Move m = e.think(pos, side, {std::chrono::milliseconds(ms)}, level, seed++);
    const auto& r = e.last_report();
    if (slips) slips->check(pos, side, m, r);
    if (level == Level::hard) timing.note(r, ms);
    return m;
  };
}

// Wins if it can, blocks a five, else lengthens its longest line (ties broken by the seed).
Player baseline_player(std::mt19937_64& rng) {
  return [&rng](Position& pos, Side side) {
    if (auto own = five_points(pos, side); !own.empty()) return own.front();
    if (auto theirs = five_points(pos, engine::other(side)); !theirs.empty()) return theirs.front();
    int best = -1;
    std::vector<Move> choices;
    constexpr int steps[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    for (int y = 0; y < pos.size(); ++y)
      for (int x = 0; x < pos.size(); ++x) {
        const Move m{x, y};
        if (!pos.empty(m)) continue;
        int longest = 0;
        for (const auto& s : steps) {
          int run = 1;
          for (int sign : {1, -1})
            for (Move q{x + sign * s[0], y + sign * s[1]}; pos.at(q) == side;
                 q = {q.x + sign * s[0], q.y + sign * s[1]})
              ++run;
          longest = std::max(longest, run);
        }
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) near = near || pos.at({x + dx, y + dy}).has_value();
        const int score = longest * 2 + (near ? 1 : 0);
        if (score > best) best = score, choices.clear();
        if (score == best) choices.push_back(m);
      }
    return choices[rng() % choices.size()];
  };
}

enum class Outcome { first_wins, second_wins, draw };

// Plays from `pos` with `first` to move (as `first_side`) until a five, a full board or
// `max_moves`.
Outcome play(Position pos, Side first_side, Player first, Player second, int max_moves) {
  Side side = first_side;
  for (int n = 0; n < max_moves && !pos.full(); ++n) {
    Player& p = side == first_side ? first : second;
    const Move m = p(pos, side);
    if (!pos.place(m, side)) return side == first_side ? Outcome::second_wins : Outcome::first_wins;
    if (engine::makes_five(pos, m, side))
      return side == first_side ? Outcome::first_wins : Outcome::second_wins;
    side = engine::other(side);
  }
  return Outcome::draw;
}

// Stones near the centre, white first, drawn from the seed.
Position opening(std::mt19937_64& rng, int stones) {
  Position pos(15);
  Side side = Side::white;
  while (pos.stone_count() < stones) {
    const Move m{int(5 + rng() % 5), int(5 + rng() % 5)};
    if (pos.place(m, side)) side = engine::other(side);
  }
  return pos;
}

struct Tactic {
  Position pos;
  Side attacker;
  bool by_fours;
};

// Positions from quick noisy games where the side to move has a proven forced win but no five.
std::vector<Tactic> tactics(int count, std::uint64_t seed) {
  std::vector<Tactic> out;
  std::mt19937_64 rng(seed);
  engine::Engine e(std::size_t{8} << 20);
  for (int game = 0; int(out.size()) < count && game < count * 20; ++game) {
    Position pos = opening(rng, 4);
    Side side = Side::white;
    for (int n = 0; n < 60; ++n) {
      if (n >= 6 && five_points(pos, side).empty() &&
          five_points(pos, engine::other(side)).empty()) {
        const Move vcf = engine::find_forced_win(pos, side, 7, true, 400000);
        const Move vct = vcf.valid() ? vcf : engine::find_forced_win(pos, side, 7, false, 400000);
        // Wins in one threat (an open four already on the way) teach nothing: skip them.
        if (vct.valid() && !engine::find_forced_win(pos, side, 1, true, 1000).valid()) {
          out.push_back({pos, side, vcf.valid()});
          break;
        }
      }
      const Move m =
          e.think(pos, side, {std::chrono::milliseconds(1000), 3000}, Level::easy, rng());
      if (!pos.place(m, side) || engine::makes_five(pos, m, side)) break;
      side = engine::other(side);
    }
  }
  return out;
}

double percent(int part, int whole) { return whole ? 100.0 * part / whole : 0.0; }

void print_slips(const char* what, const Slips& s) {
  std::printf("| %s | %d | %d | %d | %d |\n", what, s.moves, s.missed_wins, s.missed_blocks,
              s.sixes_taken_for_fives);
}

// Planted patterns at a random place among scattered stones: the answer the rule demands.
struct RuleCheck {
  const char* name;
  int passed = 0, total = 0;
};

void rule_checks(const Options& o, std::uint64_t& seed) {
  std::mt19937_64 rng(o.seed * 7 + 3);
  engine::Engine e;
  RuleCheck kinds[] = {{"win in one (both sides have a four)"},
                       {"block the rival's four"},
                       {"own six is no five: block the rival instead"},
                       {"rival's six is no threat: make the open four"}};
  for (int i = 0; i < o.checks * 4; ++i) {
    RuleCheck& kind = kinds[i % 4];
    Position pos(15);
    const Side me = Side(rng() % 2), them = engine::other(me);
    // Lines in rows 3 and 11, at a random column; the rest scattered without fives.
    const int x0 = int(rng() % 5), x1 = int(rng() % 5);
    auto row = [&](int y, int x, const char* pattern, Side side) {
      for (int k = 0; pattern[k]; ++k)
        if (pattern[k] == 'x') pos.place({x + k, y}, side);
    };
    Move expect{};
    Move avoid{};
    switch (i % 4) {
      case 0:
        row(3, x0, ".xxxx.", me), row(11, x1, "oxxxx.", them);
        pos.place({x1, 11}, me);
        expect = {x0, 3};
        break;
      case 1:
        row(11, x1, ".xxxx", them), pos.place({x1 + 5, 11}, me), pos.place({x1 + 10, 11}, me);
        expect = {x1, 11};
        break;
      case 2:
        if (x0 > 0) pos.place({x0 - 1, 3}, them);
        row(3, x0, "xxxx.x", me), row(11, x1, ".xxxx", them), pos.place({x1 + 5, 11}, me);
        expect = {x1, 11};
        avoid = {x0 + 4, 3};
        break;
      case 3:
        if (x0 > 0) pos.place({x0 - 1, 3}, me);
        row(3, x0, "xxxx.x", them), row(11, x1, "..xxx..", me);
        avoid = {x0 + 4, 3};
        break;
    }
    for (int k = 0; k < 6; ++k) {
      pos.place({int(rng() % 15), 5 + int(rng() % 4)}, me);
      pos.place({int(rng() % 15), 5 + int(rng() % 4)}, them);
    }
    const auto own = five_points(pos, me), theirs = five_points(pos, them);
    // The planted shapes must be the only fives about.
    if (i % 4 == 0 && (own.size() != 2 || theirs.size() != 1)) continue;
    if (i % 4 == 1 && (!own.empty() || theirs.size() != 1)) continue;
    if (i % 4 == 2 && (!own.empty() || theirs.size() != 1)) continue;
    if (i % 4 == 3 && (!own.empty() || !theirs.empty())) continue;
    const Move m = e.think(pos, me, {std::chrono::milliseconds(o.ms)}, Level::hard, seed++);
    bool ok;
    if (i % 4 == 0)
      ok = contains(own, m);
    else if (i % 4 == 3) {
      pos.place(m, me);
      ok = m != avoid && five_points(pos, me).size() >= 2;
    } else
      ok = m == expect && m != avoid;
    if (!ok)
      std::fprintf(stderr, "check %d: played %d,%d expected %d,%d\n", i % 4, m.x, m.y, expect.x,
                   expect.y);
    ++kind.total;
    kind.passed += ok;
  }
  std::printf("\n### Rule checks (hard level, %d ms)\n\n| check | passed |\n| --- | --- |\n", o.ms);
  for (const auto& k : kinds) std::printf("| %s | %d / %d |\n", k.name, k.passed, k.total);
}

// The nodes the hard level visits over fixed positions at a fixed depth, the clock never read: any
// change to the search or the evaluation changes it, and no machine does. Also nodes per second.
std::uint64_t signature(bool quiet) {
  std::uint64_t nodes = 0;
  double seconds = 0;
  // Processor time as well as the clock's: on a shared machine the clock counts others' work.
  const std::clock_t cpu_start = std::clock();
  engine::Engine e(std::size_t{16} << 20);
  for (int i = 0; i < 16; ++i) {
    std::mt19937_64 rng(1000 + i);
    const Position pos = opening(rng, 4 + 2 * (i % 6));
    e.new_game();
    e.think(pos, Side::white, {std::chrono::hours(1), std::uint64_t{1} << 40, signature_depth},
            Level::hard, 1);
    nodes += e.last_report().nodes;
    seconds += e.last_report().elapsed.count() / 1e6;
  }
  const double cpu = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  if (!quiet)
    std::fprintf(stderr,
                 "%llu nodes in %.2f s (%.2f s of processor): %.0f nodes per second of the clock, "
                 "%.0f of the processor\n",
                 static_cast<unsigned long long>(nodes), seconds, cpu, nodes / seconds,
                 nodes / cpu);
  return nodes;
}

// Middle games: positions of 10 to 30 stones from quick games of the easy level against itself,
// with no five to make and no win by threats for the side to move, so that the search must judge.
// The easy level is not the one measured, so the positions stay put when the hard level changes.
std::vector<std::pair<Position, Side>> middle_games(int count) {
  std::vector<std::pair<Position, Side>> out;
  std::mt19937_64 rng(7);
  engine::Engine e(std::size_t{8} << 20);
  for (int game = 0; int(out.size()) < count && game < count * 20; ++game) {
    Position pos = opening(rng, 4);
    Side side = Side::white;
    const int stones = 10 + 2 * (game % 11);
    while (pos.stone_count() < stones) {
      const Move m =
          e.think(pos, side, {std::chrono::milliseconds(1000), 3000}, Level::easy, rng());
      if (!pos.place(m, side) || engine::makes_five(pos, m, side)) break;
      side = engine::other(side);
    }
    if (pos.stone_count() == stones && five_points(pos, side).empty() &&
        five_points(pos, engine::other(side)).empty() &&
        !engine::find_forced_win(pos, side, 7, false, 20000).valid())
      out.push_back({pos, side});
  }
  return out;
}

// The depth the hard level completes on `nodes` a move over the middle games, fresh table each.
void reach(std::uint64_t nodes) {
  const auto positions = middle_games(32);
  std::vector<int> depths;
  std::uint64_t visited = 0;
  const std::clock_t cpu_start = std::clock();
  engine::Engine e(std::size_t{64} << 20);
  for (const auto& [pos, side] : positions) {
    e.new_game();
    e.think(pos, side, {std::chrono::hours(1), nodes}, Level::hard, 1);
    depths.push_back(e.last_report().depth);
    visited += e.last_report().nodes;
  }
  const double cpu = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  std::sort(depths.begin(), depths.end());
  const std::size_t n = depths.size();
  if (n == 0) return;
  std::printf(
      "%zu positions, %llu nodes a move: depth median %d (quartiles %d-%d, %d-%d), "
      "%.0f nodes per second of the processor\n",
      n, static_cast<unsigned long long>(nodes), depths[n / 2], depths[n / 4], depths[3 * n / 4],
      depths.front(), depths.back(), visited / cpu);
}

// The signature kept in the tree: its first whole number.
std::uint64_t kept_signature(const char* path) {
  std::FILE* f = std::fopen(path, "r");
  unsigned long long value = 0;
  if (!f || std::fscanf(f, "%llu", &value) != 1) value = 0;
  if (f) std::fclose(f);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    if (key == "--signature") {
      // With a file: compare with the signature kept there (exit 1 when they differ).
      if (i + 1 < argc) {
        const std::uint64_t kept = kept_signature(argv[i + 1]), now = signature(false);
        std::printf("signature %llu, kept %llu: %s\n", static_cast<unsigned long long>(now),
                    static_cast<unsigned long long>(kept), now == kept ? "same" : "DIFFERENT");
        return now == kept ? 0 : 1;
      }
      std::printf("%llu\n", static_cast<unsigned long long>(signature(false)));
      return 0;
    }
    if (key == "--reach") {
      reach(i + 1 < argc ? std::strtoull(argv[i + 1], nullptr, 10) : 140000);
      return 0;
    }
    if (i + 1 == argc) {
      std::fprintf(stderr, "engine_bench: %s wants a value\n", key.c_str());
      return 2;
    }
    char* end = nullptr;
    const long long v = std::strtoll(argv[++i], &end, 10);
    if (*end != 0 || v < 0) {
      std::fprintf(stderr, "engine_bench: %s wants a whole number\n", key.c_str());
      return 2;
    }
    if (key == "--seed")
      o.seed = v;
    else if (key == "--ms")
      o.ms = int(v);
    else if (key == "--positions")
      o.positions = int(v);
    else if (key == "--games")
      o.games = int(v);
    else if (key == "--checks")
      o.checks = int(v);
    else {
      std::fprintf(stderr, "engine_bench: unknown option %s\n", key.c_str());
      return 2;
    }
  }
  std::uint64_t seed = o.seed;

  // Tactics.
  const auto t0 = Clock::now();
  const auto suite = tactics(o.positions, o.seed);
  const double made_in = std::chrono::duration<double>(Clock::now() - t0).count();
  engine::Engine attacker, defender;
  Slips attack_slips, defence_slips;
  int solved = 0, by_fours = 0, fours_solved = 0;
  for (const auto& t : suite) {
    attacker.clear_table();
    defender.clear_table();
    const auto result =
        play(t.pos, t.attacker, engine_player(attacker, Level::hard, o.ms, seed, &attack_slips),
             engine_player(defender, Level::hard, o.ms, seed, &defence_slips), 40);
    const bool won = result == Outcome::first_wins;
    solved += won;
    by_fours += t.by_fours;
    fours_solved += won && t.by_fours;
  }
  std::printf("### Tactics (hard attacks, hard defends, %d ms a move)\n\n", o.ms);
  std::printf("| positions | won | by fours (won) | by threes (won) | made in |\n");
  std::printf("| --- | --- | --- | --- | --- |\n");
  std::printf("| %zu | %d (%.1f%%) | %d (%d) | %zu (%d) | %.1f s |\n", suite.size(), solved,
              percent(solved, int(suite.size())), by_fours, fours_solved, suite.size() - by_fours,
              solved - fours_solved, made_in);

  rule_checks(o, seed);

  // Matches.
  std::printf("\n### Matches (%d ms a move, openings of one stone each, colours alternating)\n\n",
              o.ms);
  std::printf(
      "| match | games | wins | losses | draws | score |\n| --- | --- | --- | --- | --- | --- |\n");
  Slips match_slips;
  auto match = [&](const char* name, std::function<Player()> make_a,
                   std::function<Player()> make_b) {
    int wins = 0, losses = 0, draws = 0;
    for (int g = 0; g < o.games; ++g) {
      std::mt19937_64 opening_rng(o.seed * 1000 + g / 2);
      const Position start = opening(opening_rng, 2);
      // One stone each: white moves next; A takes white in even games, B in odd ones.
      const bool a_first = g % 2 == 0;
      const auto r = play(start, Side::white, a_first ? make_a() : make_b(),
                          a_first ? make_b() : make_a(), 225);
      if (r == Outcome::draw)
        ++draws;
      else if ((r == Outcome::first_wins) == a_first)
        ++wins;
      else
        ++losses;
    }
    std::printf("| %s | %d | %d | %d | %d | %.1f%% |\n", name, o.games, wins, losses, draws,
                percent(2 * wins + draws, 2 * o.games));
    std::fflush(stdout);
  };
  engine::Engine hard_engine, medium_engine;
  std::mt19937_64 baseline_rng(o.seed);
  auto hard = [&] { return engine_player(hard_engine, Level::hard, o.ms, seed, &match_slips); };
  auto medium = [&] {
    return engine_player(medium_engine, Level::medium, o.ms, seed, &match_slips);
  };
  auto baseline = [&] { return baseline_player(baseline_rng); };
  match("hard vs medium", hard, medium);
  match("hard vs baseline", hard, baseline);
  match("medium vs baseline", medium, baseline);

  std::printf("\n### Slips (every move the engine made above)\n\n");
  std::printf(
      "| where | moves | missed wins in one | fours not blocked | sixes taken for fives |\n");
  std::printf("| --- | --- | --- | --- | --- |\n");
  print_slips("tactics, attacker", attack_slips);
  print_slips("tactics, defender", defence_slips);
  print_slips("matches", match_slips);

  std::vector<double> rates = timing.rates;
  std::sort(rates.begin(), rates.end());
  std::printf(
      "\nHard level: %zu thinks of over 50 ms, nodes per second median %.0f "
      "(quartiles %.0f-%.0f); %d of %d answers more than 5 ms after the %d ms budget, the "
      "latest %+.1f ms after it (negative: before).\n",
      rates.size(), median(rates), rates.empty() ? 0.0 : rates[rates.size() / 4],
      rates.empty() ? 0.0 : rates[rates.size() * 3 / 4], timing.late, timing.thinks, o.ms,
      timing.worst_over_ms);
  return 0;
}

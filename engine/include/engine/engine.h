#pragma once
// The computer opponent: a position and a time budget in, a move out. No window toolkit; a window
// calls `Engine::think` from a worker thread and may stop it early through the cancel flag.
#include <engine/position.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace engine {

enum class Level : std::uint8_t {
  easy,    // a beginner: two plies deep, noisy, misses most combinations
  medium,  // a club player: a few plies, sees its own and the rival's wins by fours
  hard,    // full strength: deep search and wins by threes as well as fours
};

// The level's name on command lines and in figures: easy, medium or hard.
constexpr std::string_view level_name(Level level) {
  return level == Level::easy ? "easy" : level == Level::medium ? "medium" : "hard";
}
// The level of that name; nothing for any other.
constexpr std::optional<Level> level_named(std::string_view name) {
  for (const Level level : {Level::easy, Level::medium, Level::hard})
    if (level_name(level) == name) return level;
  return std::nullopt;
}

struct Budget {
  std::chrono::milliseconds time{1000};  // the move is out by then, give or take a few ms
  // 0: no limit. With a limit the clock is never read (`time` is not looked at): every part of
  // the think gets a share of the nodes instead, so the same think repeats node for node.
  std::uint64_t max_nodes = 0;
  int max_depth = 0;  // plies of the main search; 0: as deep as the level goes
};

// What the last think saw, for benchmarks and messages.
struct SearchReport {
  Move move;
  int score = 0;            // from the mover's view; beyond `win_score` a forced win
  int depth = 0;            // deepest iteration completed
  std::uint64_t nodes = 0;  // positions visited, threat searches included
  std::chrono::microseconds elapsed{0};
  bool forced_win = false;  // found by the threat search
};

inline constexpr int win_score = 20000;  // scores above this are wins in a known number of moves

// The first move of a forced win for `to_move` by fours (or by fours and open threes), within
// `max_moves` of its own moves and `max_nodes` positions; an invalid Move when none was found. A
// move found is a proof: every defence that could matter was tried.
Move find_forced_win(const Position& position, Side to_move, int max_moves, bool fours_only,
                     std::uint64_t max_nodes);

class Searcher;

class Engine {
 public:
  // `table_bytes` sizes the transposition table (rounded down to a power of two of entries).
  explicit Engine(std::size_t table_bytes = std::size_t{32} << 20);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // A legal move for `to_move` (an empty point; the centre on an empty board), or an invalid Move
  // when the board is full. With the same arguments, seed and a node budget it reached, the answer
  // repeats; a time budget makes the depth depend on the machine. `cancel` set by another thread
  // ends the think within milliseconds with the best move found so far.
  Move think(const Position& position, Side to_move, Budget budget, Level level,
             std::uint64_t seed = 0, const std::atomic<bool>* cancel = nullptr);

  const SearchReport& last_report() const { return report_; }
  // Forgets what earlier searches stored. A new game or level should start so: a position of the
  // last game would otherwise bring its old scores and moves along.
  void clear_table();
  void new_game() { clear_table(); }

 private:
  std::unique_ptr<Searcher> searcher_;
  SearchReport report_;
};

}  // namespace engine

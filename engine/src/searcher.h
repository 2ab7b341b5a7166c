#pragma once
// Iterative deepening principal-variation search over the incremental board, with the threat
// search at the root and inside the tree and the transposition table shared by successive thinks.
#include <engine/engine.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "board.h"
#include "transposition.h"

namespace engine {

// What cut the search off before, for ordering moves: killers by ply, the answer to each move of
// the rival's, and a history of good quiet moves by colour and point. Kept across the thinks of
// a game, halved at each, cleared with the table.
struct MoveHistory {
  static constexpr int plies = 64;
  std::array<std::array<int, 2>, plies> killers;
  std::array<std::array<int, max_cells>, 2> counter;
  std::array<std::array<int, max_cells>, 2> history;

  MoveHistory() { clear(); }
  void clear() {
    for (auto& k : killers) k.fill(-1);
    for (auto& c : counter) c.fill(-1);
    for (auto& h : history) h.fill(0);
  }
  void age() {
    for (auto& k : killers) k.fill(-1);
    for (auto& h : history)
      for (int& v : h) v /= 2;
  }
  void reward(int colour, int p, int amount) {
    int& h = history[colour][p];
    h = std::min(h + amount, 1 << 20);
  }
  // Up to 50: less than an open three is worth, so threats still come first.
  int bonus(int colour, int p) const { return std::min(history[colour][p] / 32, 50); }
};

class Searcher {
 public:
  explicit Searcher(std::size_t table_bytes) : table_(table_bytes) {}
  SearchReport think(const Position& position, Side to_move, Budget budget, Level level,
                     std::uint64_t seed, const std::atomic<bool>* cancel);
  void clear() {
    table_.clear();
    history_.clear();
  }

 private:
  TranspositionTable table_;
  MoveHistory history_;
};

}  // namespace engine

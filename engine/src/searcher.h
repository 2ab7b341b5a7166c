#pragma once
// Iterative deepening principal-variation search over the incremental board, with the threat
// search at the root and inside the tree and the transposition table shared by successive thinks.
#include <engine/engine.h>

#include "transposition.h"

namespace engine {

class Searcher {
 public:
  explicit Searcher(std::size_t table_bytes) : table_(table_bytes) {}
  SearchReport think(const Position& position, Side to_move, Budget budget, Level level,
                     std::uint64_t seed, const std::atomic<bool>* cancel);
  void clear() { table_.clear(); }

 private:
  TranspositionTable table_;
};

}  // namespace engine

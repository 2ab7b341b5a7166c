/*
 * Engine owns a Searcher, keeps the report of its last think and returns just its move.
 * find_forced_win builds a fresh board and runs a threat search with no deadline, capped at
 * max_nodes.
 */
#include <engine/engine.h>

#include "board.h"
#include "search_limits.h"
#include "searcher.h"
#include "threats.h"

namespace engine {

Engine::Engine(std::size_t table_bytes) : searcher_(std::make_unique<Searcher>(table_bytes)) {}
Engine::~Engine() = default;

Move Engine::think(const Position& position, Side to_move, Budget budget, Level level,
                   std::uint64_t seed, const std::atomic<bool>* cancel) {
  report_ = searcher_->think(position, to_move, budget, level, seed, cancel);
  return report_.move;
}

Move find_forced_win(const Position& position, Side to_move, int max_moves, bool fours_only,
                     std::uint64_t max_nodes) {
  Board board(position, to_move);
  Limits limits(Limits::clock::time_point::max(), max_nodes, nullptr);
  ThreatSearch search(board, limits);
  const int p = search.deepening(max_moves, fours_only);
  // A negative point means no forced win was found within the limits, which yields a default Move.
  return p < 0 ? Move{} : board.move_of(p);
}

void Engine::clear_table() { searcher_->clear(); }

}  // namespace engine

#include <engine/engine.h>

#include "searcher.h"

namespace engine {

Engine::Engine(std::size_t table_bytes) : searcher_(std::make_unique<Searcher>(table_bytes)) {}
Engine::~Engine() = default;

Move Engine::think(const Position& position, Side to_move, Budget budget, Level level,
                   std::uint64_t seed, const std::atomic<bool>* cancel) {
  report_ = searcher_->think(position, to_move, budget, level, seed, cancel);
  return report_.move;
}

void Engine::clear_table() { searcher_->clear(); }

}  // namespace engine

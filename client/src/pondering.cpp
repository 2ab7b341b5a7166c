#include <client/pondering.h>

#include <algorithm>

namespace client {

engine::Move Pondering::run(engine::Engine& engine, const PonderRequest& request,
                            const std::atomic<bool>* cancel) {
  pondered_.reset();
  spent_ = {};
  const engine::Move guess = engine.think(request.position, request.player, {guess_time},
                                          engine::Level::hard, request.seed, cancel);
  if (!guess.valid() || (cancel && cancel->load())) return {};
  engine::Position next = request.position;
  if (!next.place(guess, request.player) || engine::makes_five(next, guess, request.player) ||
      next.full())
    return {};
  const auto start = std::chrono::steady_clock::now();
  side_ = engine::other(request.player);
  level_ = request.level;
  // Thinks of the level's budget, each twice as long as the one before, rather than one long
  // think: a think may give up to a third of its time to the threat searches at the root, which
  // leave little in the table, before its main search begins.
  for (auto think = practice_budget(request.level).time; !(cancel && cancel->load()); think *= 2) {
    const auto left = ponder_cap - (std::chrono::steady_clock::now() - start);
    if (left <= std::chrono::milliseconds(0)) break;
    engine.think(next, side_,
                 {std::min(think, std::chrono::duration_cast<std::chrono::milliseconds>(left))},
                 request.level, request.seed, cancel);
  }
  spent_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  pondered_ = std::move(next);
  return guess;
}

bool Pondering::hit(const ThinkRequest& request) const {
  return pondered_ && request.side == side_ && request.level == level_ &&
         *pondered_ == request.position;
}

engine::Budget Pondering::budget_for(const ThinkRequest& request) {
  engine::Budget budget = request.budget;
  // Half: still a moment to look at the move, and as deep as the whole budget without pondering
  // (ponder_bench, docs/engine.md).
  if (hit(request) && spent_ >= budget.time) budget.time /= 2;
  pondered_.reset();
  return budget;
}

}  // namespace client

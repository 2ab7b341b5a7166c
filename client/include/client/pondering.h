#pragma once
// Thinking on the player's time: the computer guesses the player's move with a short search and
// then searches the position after it, from its own side, until told to stop or for the cap at
// most. When the player plays the guess, the think that follows finds the table warm. No window
// toolkit: the worker runs it on its thread, and a benchmark runs it as the window does.
#include <client/practice.h>

#include <engine/engine.h>
#include <engine/position.h>

#include <atomic>
#include <chrono>
#include <optional>

namespace client {

// The short search that guesses the player's move: long enough to find the move the computer
// itself would play there in most positions, short beside the time a player takes.
inline constexpr std::chrono::milliseconds guess_time{250};
// A player who walks away does not keep a core busy for long: beyond this the table is full of
// the position's lines and a longer search adds little.
inline constexpr std::chrono::milliseconds ponder_cap{20000};

class Pondering {
 public:
  // Guesses the player's move in `request.position` and thinks about the position after it until
  // `cancel` is set or `ponder_cap` has passed. The guess, or an invalid Move when there was none
  // (the board full, the guess a five, or cancelled before the guess).
  engine::Move run(engine::Engine& engine, const PonderRequest& request,
                   const std::atomic<bool>* cancel);
  // The budget for the think that follows, and forgets what was pondered. When the player played
  // the guess and the pondering searched at least the whole budget, the answer may come sooner.
  engine::Budget budget_for(const ThinkRequest& request);
  // Whether `request` asks about the position pondered, for the same side and level.
  bool hit(const ThinkRequest& request) const;
  // How long the last pondering searched the guessed position.
  std::chrono::milliseconds spent() const { return spent_; }

 private:
  std::optional<engine::Position> pondered_;
  engine::Side side_ = engine::Side::white;
  engine::Level level_ = engine::Level::hard;
  std::chrono::milliseconds spent_{0};
};

}  // namespace client

#pragma once
// `fiar_brain`'s input and output: a reader thread takes the manager's lines as they come, each
// capped in length, so that END or a stop request reaches a think within milliseconds while the
// session answers the lines in order on the calling thread.
#include <engine/engine.h>

#include <cstddef>
#include <cstdint>

namespace brain {

// Longer lines are dropped whole and answered with one short ERROR.
inline constexpr std::size_t longest_line = 4096;

// Plays until END or the end of input; returns the exit status. `nodes`: see BrainSession.
int run_brain(engine::Level level, std::uint64_t seed, std::uint64_t nodes, int in_fd, int out_fd);

}  // namespace brain

#pragma once
// `fiar_brain`'s command line: a level, a seed and a node budget, or a text to print and an exit
// status.
#include <engine/engine.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brain {

struct Options {
  engine::Level level = engine::Level::hard;
  std::uint64_t seed = 1;
  std::uint64_t nodes = 0;  // a node budget a move in place of the clock; 0: none
  bool run = true;          // false: print `text` and exit with `status`
  int status = 0;           // 0 for --help and --version, 2 for a bad option
  std::string text;
};

Options parse_options(const std::vector<std::string>& args);

}  // namespace brain

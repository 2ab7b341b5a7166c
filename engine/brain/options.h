#pragma once
// `fiar_brain`'s command line: a level and a seed, or a text to print and an exit status.
#include <engine/engine.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brain {

struct Options {
  engine::Level level = engine::Level::hard;
  std::uint64_t seed = 1;
  bool run = true;  // false: print `text` and exit with `status`
  int status = 0;   // 0 for --help and --version, 2 for a bad option
  std::string text;
};

Options parse_options(const std::vector<std::string>& args);

}  // namespace brain

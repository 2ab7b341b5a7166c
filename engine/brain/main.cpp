// fiar_brain: the engine for gomoku managers, over standard input and output.
//   fiar_brain [--level easy|medium|hard] [--seed N]
#include <cstring>
#include <iostream>
#include <string>

#include "brain_session.h"

int main(int argc, char** argv) {
  engine::Level level = engine::Level::hard;
  std::uint64_t seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--level") == 0) {
      const std::string name = argv[i + 1];
      level = name == "easy"     ? engine::Level::easy
              : name == "medium" ? engine::Level::medium
                                 : engine::Level::hard;
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      seed = std::stoull(argv[i + 1]);
    }
  }
  brain::BrainSession session(level, seed);
  for (std::string line; !session.ended() && std::getline(std::cin, line);) {
    for (const auto& out : session.handle(line)) std::cout << out << '\n';
    std::cout.flush();
  }
  return 0;
}

// fiar_brain: the engine for gomoku managers, over standard input and output.
//   fiar_brain [--level easy|medium|hard] [--seed N] [--nodes N] [--help] [--version]
#include <unistd.h>

#include <cstdio>

#include "brain_loop.h"
#include "options.h"

int main(int argc, char** argv) {
  const brain::Options o = brain::parse_options({argv + 1, argv + argc});
  if (!o.run) {
    std::fputs(o.text.c_str(), o.status == 0 ? stdout : stderr);
    return o.status;
  }
  return brain::run_brain(o.level, o.seed, o.nodes, STDIN_FILENO, STDOUT_FILENO);
}

#pragma once
// Recorded games, one a line, as `brain_match --record` appends them and the fitting and
// pondering benchmarks read them: who won (b, w or d), the first program's colour (b or w), then
// the moves as x,y from the first stone on.
#include <engine/position.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace game_lines {

struct GameLine {
  char result = 'd';
  char first = 'b';
  std::vector<engine::Move> moves;
};

inline std::string text_of(const GameLine& game) {
  std::string text{game.result, ' ', game.first};
  for (const engine::Move m : game.moves)
    text += ' ' + std::to_string(m.x) + ',' + std::to_string(m.y);
  return text;
}

// Nothing when the line does not start as a game does; its moves end at the first word that is no
// x,y pair of whole numbers from 0.
inline std::optional<GameLine> parse(const std::string& line) {
  std::istringstream words(line);
  std::string result, first, word;
  if (!(words >> result >> first) || (result != "b" && result != "w" && result != "d") ||
      (first != "b" && first != "w"))
    return std::nullopt;
  GameLine game{result[0], first[0], {}};
  while (words >> word) {
    int x = -1, y = -1;
    char tail = 0;
    if (std::sscanf(word.c_str(), "%d,%d%c", &x, &y, &tail) != 2 || x < 0 || y < 0) break;
    game.moves.push_back({x, y});
  }
  return game;
}

}  // namespace game_lines

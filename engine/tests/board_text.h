#pragma once
// A position drawn as rows of text: 'W' white, 'B' black, anything else empty; row 0 on top.
#include <engine/position.h>

#include <string>
#include <vector>

inline engine::Position board_of(const std::vector<std::string>& rows) {
  engine::Position pos(15);
  for (int y = 0; y < int(rows.size()); ++y)
    for (int x = 0; x < int(rows[y].size()); ++x)
      if (rows[y][x] == 'W' || rows[y][x] == 'B')
        pos.place({x, y}, rows[y][x] == 'W' ? engine::Side::white : engine::Side::black);
  return pos;
}

/*
 * Stones of a square board lie row by row, each cell 0 when empty and side + 1 when taken. place
 * and remove keep a running stone count in step with the cells.
 */
#include <engine/position.h>

#include <algorithm>

namespace engine {

Position::Position(int size)
    : size_(std::clamp(size, min_board_size, max_board_size)), cells_(size_ * size_, 0) {}

std::optional<Side> Position::at(Move m) const {
  if (!on_board(m)) return std::nullopt;
  const auto cell = cells_[m.y * size_ + m.x];
  if (cell == 0) return std::nullopt;
  return Side(cell - 1);
}

bool Position::place(Move m, Side side) {
  if (!empty(m)) return false;
  cells_[m.y * size_ + m.x] = std::uint8_t(int(side) + 1);
  ++stones_;
  return true;
}

bool Position::remove(Move m) {
  if (!on_board(m) || !at(m)) return false;
  cells_[m.y * size_ + m.x] = 0;
  --stones_;
  return true;
}

bool makes_five(const Position& position, Move m, Side side) {
  if (position.at(m) != side) return false;
  constexpr int steps[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
  for (const auto& s : steps) {
    int run = 1;
    for (int sign : {1, -1}) {
      for (Move q{m.x + sign * s[0], m.y + sign * s[1]}; position.at(q) == side;
           q = {q.x + sign * s[0], q.y + sign * s[1]})
        ++run;
    }
    // Only a run of exactly five wins here. A stone joining runs of two and three makes 1 + 2 + 3
    // = 6, so that direction fails.
    if (run == 5) return true;
  }
  return false;
}

}  // namespace engine

#pragma once
// A square board of stones, from 5×5 to 22×22 points (the game's is 15×15), and the rule of the
// game: a move wins when it makes a line of exactly five of its colour; six or more do not win.
#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

enum class Side : std::uint8_t { white, black };  // white moves first in this game
constexpr Side other(Side side) { return side == Side::white ? Side::black : Side::white; }

// A point by column x and row y, both counted from 0 at the top left.
struct Move {
  int x = -1, y = -1;
  bool valid() const { return x >= 0 && y >= 0; }
  friend bool operator==(const Move&, const Move&) = default;
};

inline constexpr int min_board_size = 5;
inline constexpr int max_board_size = 22;

class Position {
 public:
  explicit Position(int size = 15);

  int size() const { return size_; }
  bool on_board(Move m) const { return m.x >= 0 && m.y >= 0 && m.x < size_ && m.y < size_; }
  std::optional<Side> at(Move m) const;
  bool empty(Move m) const { return on_board(m) && !at(m); }
  // False, changing nothing, when the point is off the board or taken.
  bool place(Move m, Side side);
  // False when the point holds no stone.
  bool remove(Move m);
  int stone_count() const { return stones_; }
  bool full() const { return stones_ == size_ * size_; }
  // The same size and the same stones on the same points.
  friend bool operator==(const Position&, const Position&) = default;

 private:
  int size_;
  int stones_ = 0;
  std::vector<std::uint8_t> cells_;  // 0 empty, 1 white, 2 black; row by row
};

// Whether the stone of `side` on `m` (already placed) lies in a line of exactly five of its colour.
bool makes_five(const Position& position, Move m, Side side);

}  // namespace engine

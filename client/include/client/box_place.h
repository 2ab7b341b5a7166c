#pragma once
// Where a message box goes: beside the board, never over its stones, and on the screen.
namespace client {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  constexpr int right() const { return x + width; }
  constexpr int bottom() const { return y + height; }
};

struct ScreenPoint {
  int x = 0, y = 0;
  constexpr bool operator==(const ScreenPoint&) const = default;
};

// The top-left corner for a box of width × height: right of the board where the screen has
// room, else left of it, else against the screen's right edge; level with the board's middle,
// kept on the screen.
constexpr ScreenPoint box_beside_board(const ScreenRect& board, int width, int height,
                                       const ScreenRect& screen) {
  constexpr int gap = 12;
  int x = board.right() + gap;
  if (x + width > screen.right()) {
    x = board.x - gap - width;
    if (x < screen.x) x = screen.right() - width;
  }
  if (x < screen.x) x = screen.x;
  int y = board.y + board.height / 2 - height / 2;
  if (y + height > screen.bottom()) y = screen.bottom() - height;
  if (y < screen.y) y = screen.y;
  return {x, y};
}

}  // namespace client

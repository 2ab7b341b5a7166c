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

// The top-left corner for a box of width × height: right of the window (board and side panel
// both in sight) where the screen has room, else left of the board, else right of the board over
// the side panel, else against the screen's right edge; level with the board's middle, kept on
// the screen.
constexpr ScreenPoint box_beside_board(const ScreenRect& board, const ScreenRect& window, int width,
                                       int height, const ScreenRect& screen) {
  constexpr int gap = 12;
  const auto fits = [&](int x) { return x >= screen.x && x + width <= screen.right(); };
  int x = window.right() + gap;
  if (!fits(x)) x = board.x - gap - width;
  if (!fits(x)) x = board.right() + gap;
  if (!fits(x)) x = screen.right() - width;
  if (x < screen.x) x = screen.x;
  int y = board.y + board.height / 2 - height / 2;
  if (y + height > screen.bottom()) y = screen.bottom() - height;
  if (y < screen.y) y = screen.y;
  return {x, y};
}

}  // namespace client

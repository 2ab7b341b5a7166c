#pragma once
// Where the protocol extension's controls sit: at the foot of the move list's place, which gives
// up their height. Plain numbers, so the window and the tests that click it agree.
#include <client/layout.h>

namespace client::extension {

struct PanelBoxes {
  layout::Box move_list, panel, rival, clock, resign, draw, rematch;  // panel's own in the window
};

inline constexpr int panel_height = 104;
inline constexpr int panel_gap = 6;

// `list` is the move list's place without the panel.
constexpr PanelBoxes panel_boxes(const layout::Box& list) {
  PanelBoxes b{};
  b.move_list = {list.x, list.y, list.width, list.height - panel_height - panel_gap};
  b.panel = {list.x, b.move_list.bottom() + panel_gap, list.width, panel_height};
  const int half = (list.width - 4) / 2;
  // Inside the panel.
  b.rival = {0, 0, list.width, 22};
  b.clock = {0, 24, list.width, 22};
  b.resign = {0, 48, half, 26};
  b.draw = {list.width - half, 48, half, 26};
  b.rematch = {0, 78, list.width, 26};
  return b;
}

}  // namespace client::extension

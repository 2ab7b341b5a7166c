#pragma once
// Where the client window and its controls sit, in pixels: the window places them, its test
// checks them and the end-to-end suite clicks on them, all from these numbers.
namespace client::layout {

struct Box {
  int x, y, width, height;  // within the window's client area
  constexpr int centre_x() const { return x + width / 2; }
  constexpr int centre_y() const { return y + height / 2; }
  constexpr int right() const { return x + width; }
  constexpr int bottom() const { return y + height; }
  constexpr bool operator==(const Box&) const = default;
};

// The window at its full size, where the screen has room for it.
inline constexpr int window_width = 963, window_height = 830;
inline constexpr int window_x = 50, window_y = 50;  // on the screen, when first shown

inline constexpr Box board_view{1, 1, 800, 800};
// Practice against the computer, at the top of the side panel: level, colour and the button.
inline constexpr Box level_box{816, 12, 66, 28};
inline constexpr Box colour_box{890, 12, 66, 28};
inline constexpr Box practice_button{816, 50, 140, 32};
inline constexpr int board_edge_width = 2;  // the board view's sunken edge, inside its box
inline constexpr Box own_stone{860, 104, 42, 42};
// The practice tools on either side of the own stone: take back a move, ask for a suggestion.
inline constexpr Box undo_button{816, 111, 40, 28};
inline constexpr Box hint_button{910, 111, 40, 28};
inline constexpr Box nickname_label{816, 157, 80, 40};
inline constexpr Box nickname_box{819, 198, 133, 26};
// Why the nickname box left typed characters out; empty otherwise.
inline constexpr Box nickname_notice{816, 226, 140, 30};
inline constexpr Box status_label{816, 258, 140, 44};  // below the nickname box
// The server's address and the connect button, between the status line and the move list.
inline constexpr Box connect_panel{816, 308, 140, 62};
inline constexpr Box move_list{816, 380, 140, 216};
inline constexpr Box ready_button{824, 616, 72, 32};
inline constexpr Box sound_switch{816, 664, 70, 24};
inline constexpr Box open_record_button{890, 662, 66, 28};

// Below this the side panel has no room left for a useful move list.
inline constexpr int min_window_width = 693, min_window_height = 559;
// The panel's controls grow with the room beside the board up to this width.
inline constexpr int max_panel_width = 360;

struct Controls {
  Box board_view, level_box, colour_box, practice_button, own_stone, undo_button, hint_button,
      nickname_label, nickname_box, nickname_notice, status_label, connect_panel, move_list,
      ready_button, sound_switch, open_record_button;
};

// The controls in a client area of width × height (at least the minimum): the board is the
// largest square that leaves the side panel its width. The panel follows the board's right edge
// and its controls widen with the room beside the board. The controls from the ready button down
// stay at today's height for a board of today's size or a little smaller; they follow the board's
// bottom edge down on a taller one and up on a short one, the move list filling the room between
// and, on a short board, the status line giving way once the list is down to three moves. At
// the full size, exactly the boxes above.
constexpr Controls controls_for(int width, int height) {
  const int side_panel = window_width - board_view.right();       // 162
  const int bottom_margin = window_height - board_view.bottom();  // 29
  const int panel_margin = side_panel - move_list.width;          // 22
  int side = height - board_view.y - bottom_margin;
  if (width - board_view.x - side_panel < side) side = width - board_view.x - side_panel;
  const int board_right = board_view.x + side;
  const int board_bottom = board_view.y + side;
  int w = width - board_right - panel_margin;
  if (w > max_panel_width) w = max_panel_width;
  if (w < move_list.width) w = move_list.width;
  const int x0 = board_right + (move_list.x - board_view.right());  // 15 beside the board
  const int half = (w - 8) / 2, second = x0 + (w + 8) / 2;
  const auto at = [x0](const Box& box, int box_width) {
    return Box{x0 + box.x - move_list.x, box.y, box_width, box.height};
  };

  // The lower group's bottom: today's where the board reaches below it, else the board's.
  const int group_bottom = open_record_button.bottom();
  const int spare = board_view.bottom() - group_bottom;  // 111
  int bottom = board_bottom - spare > group_bottom ? board_bottom - spare : group_bottom;
  if (bottom > board_bottom) bottom = board_bottom;
  const int dy = bottom - group_bottom;
  const auto low = [dy](int x, const Box& box, int box_width) {
    return Box{x, box.y + dy, box_width, box.height};
  };

  Controls c{{board_view.x, board_view.y, side, side},
             {x0, level_box.y, half, level_box.height},
             {second, colour_box.y, half, colour_box.height},
             at(practice_button, w),
             at(own_stone, own_stone.width),
             at(undo_button, undo_button.width),
             at(hint_button, hint_button.width),
             at(nickname_label, nickname_label.width),
             at(nickname_box, w - 7),
             at(nickname_notice, w),
             at(status_label, w),
             at(connect_panel, w),
             at(move_list, w),
             low(x0 + ready_button.x - move_list.x, ready_button, ready_button.width),
             low(x0, sound_switch, sound_switch.width),
             low(second, open_record_button, half)};
  constexpr int gap = 10, min_list = 66, min_status = 34;
  constexpr int panel_gap = connect_panel.y - status_label.bottom();
  const int list_bottom = c.ready_button.y - 20;
  if (list_bottom - c.move_list.y < min_list) {
    int status = list_bottom - min_list - gap - connect_panel.height - panel_gap - c.status_label.y;
    if (status < min_status) status = min_status;
    c.status_label.height = status;
    c.connect_panel.y = c.status_label.bottom() + panel_gap;
    c.move_list.y = c.connect_panel.bottom() + gap;
  }
  c.move_list.height = list_bottom - c.move_list.y;
  return c;
}

struct Frame {
  int x, y, width, height;  // the window's client area on the screen
};

// The window's client area on a screen whose free area starts at (x, y) and measures
// width × height, with `decoration_width` × `decoration_height` taken by the window manager's
// frame: today's size and place where they fit, otherwise as large as fits, in sight.
constexpr Frame window_frame(int x, int y, int width, int height, int decoration_width,
                             int decoration_height) {
  const auto fit = [](int wanted, int room, int least) {
    return wanted <= room ? wanted : (room < least ? least : room);
  };
  const int w = fit(window_width, width - decoration_width, min_window_width);
  const int h = fit(window_height, height - decoration_height, min_window_height);
  const auto place = [](int wanted, int room) {
    return wanted < room ? wanted : (room > 0 ? room : 0);
  };
  return {x + place(window_x, width - decoration_width - w),
          y + place(window_y, height - decoration_height - h), w, h};
}

}  // namespace client::layout

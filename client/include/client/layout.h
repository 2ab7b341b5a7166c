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
inline constexpr Box nickname_label{816, 157, 80, 40};
inline constexpr Box nickname_box{819, 198, 133, 26};
inline constexpr Box status_label{816, 250, 140, 52};  // below the nickname box
// The server's address and the connect button, between the status line and the move list.
inline constexpr Box connect_panel{816, 308, 140, 62};
inline constexpr Box move_list{816, 380, 140, 216};
inline constexpr Box ready_button{824, 616, 72, 32};
inline constexpr Box sound_switch{816, 664, 140, 24};

// Below this the side panel has no room left for a useful move list.
inline constexpr int min_window_width = 685, min_window_height = 550;

struct Controls {
  Box board_view, level_box, colour_box, practice_button, own_stone, nickname_label, nickname_box,
      status_label, connect_panel, move_list, ready_button, sound_switch;
};

// The controls in a client area of width × height (at least the minimum): the board is the
// largest square that leaves the side panel its width, the panel follows the board's right edge,
// and on a short board the ready button and the sound switch move up to its bottom edge, the
// move list and then the status line giving way. At the full size, exactly the boxes above.
constexpr Controls controls_for(int width, int height) {
  const int side_panel = window_width - board_view.right();       // 162
  const int bottom_margin = window_height - board_view.bottom();  // 29
  int side = height - board_view.y - bottom_margin;
  if (width - board_view.x - side_panel < side) side = width - board_view.x - side_panel;
  const int shift = side - board_view.width;
  const auto panel = [shift](Box box) { return Box{box.x + shift, box.y, box.width, box.height}; };
  const int board_bottom = board_view.y + side;
  const int lift = sound_switch.bottom() > board_bottom ? sound_switch.bottom() - board_bottom : 0;
  const auto lifted = [&](Box box) {
    return Box{box.x + shift, box.y - lift, box.width, box.height};
  };

  Controls c{{board_view.x, board_view.y, side, side},
             panel(level_box),
             panel(colour_box),
             panel(practice_button),
             panel(own_stone),
             panel(nickname_label),
             panel(nickname_box),
             panel(status_label),
             panel(connect_panel),
             panel(move_list),
             lifted(ready_button),
             lifted(sound_switch)};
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

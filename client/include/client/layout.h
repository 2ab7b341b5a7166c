#pragma once
// Where the client window and its controls sit, in pixels: the window places them, its test
// checks them and the end-to-end suite clicks on them, all from these numbers.
namespace client::layout {

struct Box {
  int x, y, width, height;  // within the window's client area
  constexpr int centre_x() const { return x + width / 2; }
  constexpr int centre_y() const { return y + height / 2; }
};

inline constexpr int window_width = 963, window_height = 830;
inline constexpr int window_x = 50, window_y = 50;  // on the screen, when first shown

inline constexpr Box board_view{1, 1, 800, 800};
inline constexpr int board_edge_width = 2;  // the board view's sunken edge, inside its box
inline constexpr Box own_stone{860, 104, 42, 42};
inline constexpr Box nickname_label{816, 157, 80, 40};
inline constexpr Box nickname_box{819, 198, 133, 26};
inline constexpr Box status_label{816, 250, 140,
                                  120};  // between the nickname box and the ready button
inline constexpr Box ready_button{824, 616, 72, 32};

}  // namespace client::layout

/*
 * Tests the window's geometry. controls_for places every control for a window size, and
 * window_frame picks the window's size and place in a screen's free area. box_beside_board places
 * a 300 by 120 box next to the board view on the screen. keep_phrases_whole joins characters so
 * that lines break only after punctuation or at spaces. Boxes are x, y, width and height, and
 * right() and bottom() act as exclusive edges in the overlap check.
 */
#include <client/box_place.h>
#include <client/layout.h>
#include <client/phrase_wrap.h>

#include <gtest/gtest.h>

#include <vector>

namespace client::layout {
namespace {

// Every panel control except the board view, so each can be checked against the board and against
// every other one.
std::vector<Box> panel_of(const Controls& c) {
  return {c.level_box,       c.colour_box,   c.practice_button,   c.own_stone,
          c.undo_button,     c.hint_button,  c.nickname_label,    c.nickname_box,
          c.nickname_notice, c.status_label, c.connect_panel,     c.move_list,
          c.ready_button,    c.sound_switch, c.open_record_button};
}

// The comparisons are strict, so boxes that only share an edge do not overlap.
bool overlap(const Box& a, const Box& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

TEST(Layout, AtFullSizeEveryControlIsWhereItAlwaysWas) {
  // At the default size, every computed box equals its named constant.
  const Controls c = controls_for(window_width, window_height);
  EXPECT_EQ(c.board_view, board_view);
  EXPECT_EQ(c.level_box, level_box);
  EXPECT_EQ(c.colour_box, colour_box);
  EXPECT_EQ(c.practice_button, practice_button);
  EXPECT_EQ(c.own_stone, own_stone);
  EXPECT_EQ(c.nickname_label, nickname_label);
  EXPECT_EQ(c.nickname_box, nickname_box);
  EXPECT_EQ(c.status_label, status_label);
  EXPECT_EQ(c.connect_panel, connect_panel);
  EXPECT_EQ(c.move_list, move_list);
  EXPECT_EQ(c.ready_button, ready_button);
  EXPECT_EQ(c.sound_switch, sound_switch);
  EXPECT_EQ(c.nickname_notice, nickname_notice);
  EXPECT_EQ(c.open_record_button, open_record_button);
  EXPECT_EQ(c.undo_button, undo_button);
  EXPECT_EQ(c.hint_button, hint_button);
}

TEST(Layout, ALargerWindowWidensThePanelAndLengthensTheMoveList) {
  struct Case {
    int width, height;
    int panel_width;  // of the move list
    int list_height;
  };
  // Extra width goes to the panel up to max_panel_width, and extra height goes to the move list.
  // At 963 by 700 the smaller board leaves 963 − 671 − 22 = 270 for the panel, against 963 − 801 −
  // 22 = 140 at full height, and the list is 19 shorter.
  const Case cases[] = {
      {window_width, window_height, 140, 216},
      {1920, 1050, max_panel_width, 216 + 1050 - window_height},  // a maximised window
      {1100, window_height, 1100 - 801 - 22, 216},                // wider only
      {963, 700, 963 - 671 - 22, 216 - 19},  // a shorter board leaves the panel more room
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height));
    const Controls c = controls_for(k.width, k.height);
    EXPECT_EQ(c.move_list.width, k.panel_width);
    EXPECT_EQ(c.status_label.width, k.panel_width);
    EXPECT_EQ(c.practice_button.width, k.panel_width);
    EXPECT_EQ(c.move_list.height, k.list_height);
    // The panel column starts 15 pixels right of the board view.
    EXPECT_EQ(c.move_list.x, c.board_view.right() + 15);
    EXPECT_LE(c.hint_button.bottom(), c.board_view.bottom());
  }
}

TEST(Layout, AtAnySizeTheBoardIsSquareAndNothingOverlapsOrLeavesTheWindow) {
  // The sizes include the minimum, very wide, tall, narrow and short windows.
  const int sizes[][2] = {{min_window_width, min_window_height},
                          {1350, 700},
                          {1264, 650},
                          {700, 900},
                          {963, 600},
                          {1500, 1200},
                          {1920, 1050},
                          {3000, 700},
                          {min_window_width, 1000}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const Controls c = controls_for(width, height);
    EXPECT_EQ(c.board_view.width, c.board_view.height);
    // The board stays square, and each panel box stays inside the window and clear of the board
    // and of every other box.
    EXPECT_GE(c.move_list.height, 66);  // three moves at least
    const std::vector<Box> panel = panel_of(c);
    for (std::size_t i = 0; i < panel.size(); ++i) {
      EXPECT_LE(panel[i].right(), width) << i;
      EXPECT_LE(panel[i].bottom(), height) << i;
      EXPECT_FALSE(overlap(panel[i], c.board_view)) << i;
      for (std::size_t j = i + 1; j < panel.size(); ++j)
        EXPECT_FALSE(overlap(panel[i], panel[j])) << i << " " << j;
    }
    EXPECT_LE(c.board_view.right(), width);
    EXPECT_LE(c.board_view.bottom(), height);
  }
}

TEST(WindowFrame, TodaysSizeAndPlaceWhereTheyFitOtherwiseAllInSight) {
  struct Case {
    int x, y, width, height;  // the screen's free area
    Frame expected;
  };
  // The preferred frame is 963 by 830 at (50, 50). Otherwise the width is capped at the area's
  // width minus the 16 passed in and the height at its height minus the 40: 800 by 600 gives 784
  // by 560, and 768 high gives 728 at y 0. Nothing goes below the minimum size, even on a smaller
  // screen.
  const Case cases[] = {
      {0, 0, 1280, 1024, {50, 50, 963, 830}},
      {0, 0, 1366, 768, {50, 0, 963, 728}},    // a laptop
      {0, 24, 1280, 696, {50, 24, 963, 656}},  // 1920x1080 at 150%, a panel on top
      {0, 0, 800, 600, {0, 0, 784, 560}},
      {0, 0, 400, 300, {0, 0, min_window_width, min_window_height}},  // as small as it gets
      {0, 0, 700, 600, {0, 0, min_window_width, 560}},
  };
  for (const Case& c : cases) {
    const Frame f = window_frame(c.x, c.y, c.width, c.height, 16, 40);
    EXPECT_EQ(f.x, c.expected.x) << c.width << "x" << c.height;
    EXPECT_EQ(f.y, c.expected.y) << c.width << "x" << c.height;
    EXPECT_EQ(f.width, c.expected.width) << c.width << "x" << c.height;
    EXPECT_EQ(f.height, c.expected.height) << c.width << "x" << c.height;
  }
}

TEST(BoxPlace, ABoxGoesBesideTheBoardAndStaysOnTheScreen) {
  struct Case {
    const char* name;
    ScreenRect board, window, screen;
    ScreenPoint expected;
  };
  // The box is 300 by 120, 12 pixels from the edge it sits beside, and centred on the board. For
  // example, 50 + 963 + 12 = 1025, y = 92 + 400 − 60 = 432, and left of the board x = 900 − 12 −
  // 300 = 588. In the third case it goes 12 right of the board at 712. As a last resort it sits
  // against the screen's right edge at 980. A centre of −200 + 150 − 60 = −110 is moved down to 0.
  const Case cases[] = {
      {"right of the window",
       {52, 92, 800, 800},
       {50, 90, 963, 830},
       {0, 0, 1920, 1080},
       {1025, 492 - 60}},
      {"left of the board when the right has no room",
       {900, 92, 800, 800},
       {898, 90, 963, 830},
       {0, 0, 1920, 1080},
       {900 - 12 - 300, 432}},
      {"over the side panel when neither side has room",
       {0, 0, 700, 700},
       {0, 0, 1020, 720},
       {0, 0, 1030, 720},
       {712, 290}},
      {"against the screen's edge, as a last resort",
       {0, 0, 1200, 700},
       {0, 0, 1270, 720},
       {0, 0, 1280, 720},
       {1280 - 300, 290}},
      {"kept on the screen vertically",
       {52, -200, 800, 300},
       {50, -202, 963, 330},
       {0, 0, 1920, 1080},
       {1025, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(box_beside_board(c.board, c.window, 300, 120, c.screen), c.expected);
  }
}

TEST(PhraseWrap, LinesBreakOnlyAfterPunctuation) {
  // U+2060, the word joiner, goes between characters that must stay together. Nothing is added
  // after punctuation such as ： or ，, nor around a space. "ab c" therefore gets one joiner, and
  // empty input stays empty.
  const std::string j = "\u2060";
  const std::pair<std::string, std::string> cases[] = {
      {"你执白色：轮到你下",
       "你" + j + "执" + j + "白" + j + "色：轮" + j + "到" + j + "你" + j + "下"},
      {"已准备，等待对手……",
       "已" + j + "准" + j + "备，等" + j + "待" + j + "对" + j + "手" + j + "…" + j + "…"},
      {"ab c", "a" + j + "b c"},
      {"", ""},
  };
  for (const auto& [text, wrapped] : cases) EXPECT_EQ(keep_phrases_whole(text), wrapped) << text;
}

}  // namespace
}  // namespace client::layout

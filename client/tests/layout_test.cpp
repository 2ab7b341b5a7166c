#include <client/layout.h>

#include <gtest/gtest.h>

#include <vector>

namespace client::layout {
namespace {

std::vector<Box> panel_of(const Controls& c) {
  return {c.level_box,      c.colour_box,   c.practice_button, c.own_stone,
          c.nickname_label, c.nickname_box, c.status_label,    c.connect_panel,
          c.move_list,      c.ready_button, c.sound_switch};
}

bool overlap(const Box& a, const Box& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

TEST(Layout, AtFullSizeEveryControlIsWhereItAlwaysWas) {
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
}

TEST(Layout, AtAnySizeTheBoardIsSquareAndNothingOverlapsOrLeavesTheWindow) {
  const int sizes[][2] = {{min_window_width, min_window_height},
                          {1350, 700},
                          {1264, 650},
                          {700, 900},
                          {963, 600},
                          {1500, 1200},
                          {690, 1000}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const Controls c = controls_for(width, height);
    EXPECT_EQ(c.board_view.width, c.board_view.height);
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
  const Case cases[] = {
      {0, 0, 1280, 1024, {50, 50, 963, 830}},
      {0, 0, 1366, 768, {50, 0, 963, 728}},    // a laptop
      {0, 24, 1280, 696, {50, 24, 963, 656}},  // 1920x1080 at 150%, a panel on top
      {0, 0, 800, 600, {0, 0, 784, 560}},
      {0, 0, 400, 300, {0, 0, min_window_width, min_window_height}},  // as small as it gets
  };
  for (const Case& c : cases) {
    const Frame f = window_frame(c.x, c.y, c.width, c.height, 16, 40);
    EXPECT_EQ(f.x, c.expected.x) << c.width << "x" << c.height;
    EXPECT_EQ(f.y, c.expected.y) << c.width << "x" << c.height;
    EXPECT_EQ(f.width, c.expected.width) << c.width << "x" << c.height;
    EXPECT_EQ(f.height, c.expected.height) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace client::layout

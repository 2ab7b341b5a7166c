// Two players whose clients speak the protocol extension, through real windows: each sees the
// other's name, a resignation and an agreed draw end the game for both and go into the records,
// and a rematch starts with the same rival and the colours swapped.
#include <client/extension/panel_layout.h>

#include <chrono>
#include <iostream>
#include <string>

#include "game_world.h"

namespace end_to_end {
namespace {

using client::layout::Box;

class ExtensionGames : public GameWorld {
 protected:
  // A control of the extension's panel, placed in the window.
  Box panel_control(const Player& player, Box client::extension::PanelBoxes::*control) const {
    const client::extension::PanelBoxes boxes =
        client::extension::panel_boxes(controls_of(player).move_list);
    const Box inside = boxes.*control;
    return {boxes.panel.x + inside.x, boxes.panel.y + inside.y, inside.width, inside.height};
  }
  void press(Player& player, Box client::extension::PanelBoxes::*control) {
    click_control(player, panel_control(player, control));
  }
  bool record_has(std::size_t index, const std::string& text) const {
    const std::vector<std::string> kept = records();
    return index < kept.size() && kept[index].find(text) != std::string::npos;
  }
};

TEST_F(ExtensionGames, NamesResignationAndARematchWithTheColoursSwapped) {
  ASSERT_NO_FATAL_FAILURE(start_server());
  Player& alice = start_player();
  Player& bob = start_player();
  ASSERT_NO_FATAL_FAILURE(pair_players(alice, "Alice", bob, "Bob"));
  click_board(alice, 400, 400);
  ASSERT_TRUE(wait_for_point(bob, 400, 400, Point::white));
  keep_picture(alice, "extension-names-alice.png");
  keep_picture(bob, "extension-names-bob.png");

  press(bob, &client::extension::PanelBoxes::resign);
  ASSERT_NO_FATAL_FAILURE(answer_box(bob, "认输"));  // Yes: resign
  ASSERT_TRUE(wait_for_log("收到的数据：RS:1"));
  ASSERT_TRUE(x_->find_window(alice.process->pid(), "^本局结束$")) << "Alice was not told";
  keep_screenshot("extension-resigned.png");
  ASSERT_NO_FATAL_FAILURE(answer_box(alice, "本局结束"));
  ASSERT_NO_FATAL_FAILURE(answer_box(bob, "本局结束"));
  ASSERT_TRUE(wait_until([&] { return records().size() == 2; }));
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(record_has(i, "PW[Alice]")) << records()[i];
    EXPECT_TRUE(record_has(i, "PB[Bob]")) << records()[i];
    EXPECT_TRUE(record_has(i, "RE[W+R]")) << records()[i];
  }

  press(alice, &client::extension::PanelBoxes::rematch);
  ASSERT_TRUE(x_->find_window(bob.process->pid(), "^再来一局$")) << "Bob was not asked";
  ASSERT_NO_FATAL_FAILURE(answer_box(bob, "再来一局"));  // Yes
  ASSERT_TRUE(wait_for_log("   VS   ", 2)) << "no rematch";
  EXPECT_TRUE(stone_in_picture_box(bob, Point::white));
  EXPECT_TRUE(stone_in_picture_box(alice, Point::black));
  EXPECT_TRUE(wait_for_point(alice, 400, 400, Point::empty)) << "the last game's board stayed";
  click_board(bob, 450, 450);  // white moves first: now Bob
  EXPECT_TRUE(wait_for_point(alice, 450, 450, Point::white));
  keep_picture(alice, "extension-rematch-alice.png");
}

TEST_F(ExtensionGames, AnAcceptedDrawOfferEndsTheGameAsADrawForBoth) {
  ASSERT_NO_FATAL_FAILURE(start_server());
  Player& alice = start_player();
  Player& bob = start_player();
  ASSERT_NO_FATAL_FAILURE(pair_players(alice, "Alice", bob, "Bob"));
  press(alice, &client::extension::PanelBoxes::draw);
  ASSERT_TRUE(x_->find_window(bob.process->pid(), "^求和$")) << "Bob was not asked";
  keep_screenshot("extension-draw-offer.png");
  ASSERT_NO_FATAL_FAILURE(answer_box(bob, "求和"));  // Yes
  ASSERT_NO_FATAL_FAILURE(answer_box(alice, "本局结束"));
  ASSERT_NO_FATAL_FAILURE(answer_box(bob, "本局结束"));
  ASSERT_TRUE(wait_until([&] { return records().size() == 2; }));
  EXPECT_TRUE(record_has(0, "RE[0]")) << records()[0];
  EXPECT_TRUE(record_has(1, "RE[0]")) << records()[1];
}

// The server's move limit runs as the game's clock: both windows count it down, and a player
// who stops moving loses on time; the connections stay.
TEST_F(ExtensionGames, APlayerWhoStopsMovingLosesOnTimeWithinTheLimitAndTwoSeconds) {
  constexpr auto limit = std::chrono::seconds{6};
  ASSERT_NO_FATAL_FAILURE(start_server(false, {"--move-limit", std::to_string(limit.count())}));
  Player& alice = start_player();
  Player& bob = start_player();
  ASSERT_NO_FATAL_FAILURE(pair_players(alice, "Alice", bob, "Bob"));
  click_board(alice, 400, 400);
  ASSERT_TRUE(wait_for_point(bob, 400, 400, Point::white));
  const auto bob_to_move = std::chrono::steady_clock::now();  // within a few hundred ms
  keep_picture(bob, "extension-clock-bob.png");
  ASSERT_TRUE(x_->find_window(alice.process->pid(), "^本局结束$", limit + 5s))
      << "Bob did not lose on time";
  const auto lost_after = std::chrono::steady_clock::now() - bob_to_move;
  std::cout << "lost on time "
            << std::chrono::duration_cast<std::chrono::milliseconds>(lost_after).count()
            << " ms after the move was Bob's (limit " << limit.count() << " s)\n";
  EXPECT_LT(lost_after, limit + 2s);
  keep_screenshot("extension-time-out.png");
  ASSERT_NO_FATAL_FAILURE(answer_box(alice, "本局结束"));
  ASSERT_NO_FATAL_FAILURE(answer_box(bob, "本局结束"));
  ASSERT_TRUE(wait_until([&] { return records().size() == 2; }));
  EXPECT_TRUE(record_has(0, "RE[W+T]")) << records()[0];
  EXPECT_EQ(log_count("当前在线人数：1 人"), 1) << "a connection was ended";
}

}  // namespace
}  // namespace end_to_end

// Two players whose clients speak the protocol extension, through real windows: each sees the
// other's name, a resignation and an agreed draw end the game for both and go into the records,
// a rematch starts with the same rival and the colours swapped, and a dropped window goes back
// into its game by itself.
#include <client/extension/panel_layout.h>
#include <test_support/files.h>
#include <test_support/network_path.h>
#include <test_support/tcp_forwarder.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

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

// A window whose connection breaks mid-game goes back by itself, without a click or a box, and
// is in its game again soon after the path returns: the stones, the move the rival made
// meanwhile and the turn. Only Bob's path is cut; Alice reaches the server directly.
TEST_F(ExtensionGames, ADroppedPlayerGoesBackIntoItsGameByItselfWhenThePathReturns) {
  ASSERT_NO_FATAL_FAILURE(start_server());
  Player& alice = start_player();
  ASSERT_TRUE(wait_for_log("当前在线人数：1 人"));
  test_support::TcpForwarder bob_path(static_cast<std::uint16_t>(port_));
  test_support::write_file(
      std::filesystem::path(client_dir_) / "SConfig.ini",
      "[SCG]\r\nIP=127.0.0.1\r\nDK=" + std::to_string(bob_path.port()) + "\r\n");
  Player& bob = start_player();
  ASSERT_TRUE(wait_for_log("当前在线人数：2 人"));
  ASSERT_NO_FATAL_FAILURE(pair_players(alice, "Alice", bob, "Bob"));
  click_board(alice, 400, 400);
  ASSERT_TRUE(wait_for_point(bob, 400, 400, Point::white));
  click_board(bob, 450, 450);
  ASSERT_TRUE(wait_for_point(alice, 450, 450, Point::black));

  bob_path.cut();  // Bob's connection closed at both ends; his attempts are refused meanwhile
  click_board(alice, 500, 500);  // kept for Bob by the server
  ASSERT_TRUE(wait_for_log("500:500"));
  std::this_thread::sleep_for(3s);  // at least one attempt of Bob's own is refused
  EXPECT_FALSE(x_->has_window(bob.process->pid(), "^连接已断开$")) << "a box waits for a click";
  keep_picture(alice, "extension-rival-away.png");
  keep_picture(bob, "extension-returning-bob.png");

  ASSERT_TRUE(bob_path.mend());
  const auto mended = std::chrono::steady_clock::now();
  ASSERT_TRUE(wait_for_log("收到的数据：CL:1:")) << "the seat was not asked back";
  EXPECT_TRUE(wait_for_point(bob, 500, 500, Point::white)) << "the move made meanwhile is missing";
  const auto back = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - mended);
  std::cout << "back in the game (the rival's stone seen) " << back.count()
            << " ms after the path returned\n";
  EXPECT_LT(back, 5s);
  EXPECT_EQ(point_on_board(bob, 400, 400), Point::white);
  EXPECT_EQ(point_on_board(bob, 450, 450), Point::black);
  keep_picture(bob, "extension-resumed-bob.png");
  click_board(bob, 350, 350);  // Bob's turn again
  EXPECT_TRUE(wait_for_point(alice, 350, 350, Point::black)) << "play did not go on";
  keep_picture(alice, "extension-resumed-alice.png");
}

// The same on a real network path: Bob's link goes down, without a FIN or a reset, long enough
// for the server and his window to give the connection up; within the seat's hold after that it
// comes back, and Bob is in his game again by himself. Alice shares the server's host.
TEST_F(ExtensionGames, ADroppedPlayerOnARealPathGoesBackIntoItsGameSoonAfterItsLinkReturns) {
  test_support::NetworkPath path;
  if (!path.made()) GTEST_SKIP() << "no real network path here: " << path.why_not();
  using Host = test_support::NetworkPath::Host;
  {
    const auto inside = path.enter(Host::a);
    ASSERT_NO_FATAL_FAILURE(start_server());
    start_player();  // Alice, at 127.0.0.1 on the server's host
  }
  Player& alice = *players_.back();
  ASSERT_TRUE(wait_for_log("当前在线人数：1 人"));
  test_support::write_file(std::filesystem::path(client_dir_) / "SConfig.ini",
                           std::string("[SCG]\r\nIP=") +
                               test_support::NetworkPath::address(Host::a) +
                               "\r\nDK=" + std::to_string(port_) + "\r\n");
  {
    const auto inside = path.enter(Host::b);
    start_player();
  }
  Player& bob = *players_.back();
  ASSERT_TRUE(wait_for_log("当前在线人数：2 人"));
  ASSERT_NO_FATAL_FAILURE(pair_players(alice, "Alice", bob, "Bob"));
  click_board(alice, 400, 400);
  ASSERT_TRUE(wait_for_point(bob, 400, 400, Point::white));
  click_board(bob, 450, 450);
  ASSERT_TRUE(wait_for_point(alice, 450, 450, Point::black));

  ASSERT_TRUE(path.cut(Host::b));
  const auto cut = std::chrono::steady_clock::now();
  // Given up by the server after its keepalive (about 45 s), by Bob's window about as soon.
  ASSERT_TRUE(wait_until([&] { return log_count("当前在线人数：1 人") >= 2; }, 90s))
      << "the server kept Bob's connection";
  std::this_thread::sleep_for(8s);
  click_board(alice, 500, 500);  // kept for Bob by the server
  ASSERT_TRUE(wait_for_log("500:500"));
  keep_picture(bob, "extension-real-path-away-bob.png");

  ASSERT_TRUE(path.mend(Host::b));
  const auto mended = std::chrono::steady_clock::now();
  EXPECT_TRUE(wait_for_point(bob, 500, 500, Point::white)) << "Bob is not back in his game";
  const auto back = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - mended);
  std::cout << "link down for "
            << std::chrono::duration_cast<std::chrono::seconds>(mended - cut).count()
            << " s; back in the game (the rival's stone seen) " << back.count()
            << " ms after the link returned\n";
  EXPECT_LT(back, 5s);
  EXPECT_EQ(point_on_board(bob, 400, 400), Point::white);
  EXPECT_EQ(point_on_board(bob, 450, 450), Point::black);
  keep_picture(bob, "extension-real-path-back-bob.png");
  click_board(bob, 350, 350);  // Bob's turn again
  EXPECT_TRUE(wait_for_point(alice, 350, 350, Point::black)) << "play did not go on";
}

}  // namespace
}  // namespace end_to_end

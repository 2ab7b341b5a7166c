// The client window without a server, connecting from its panel, and coming back after the
// server restarts: under a real window manager, as a player meets them.
#include <chrono>
#include <iostream>
#include <thread>

#include "game_world.h"

namespace end_to_end {
namespace {

using Clock = std::chrono::steady_clock;
using ServerLink = GameWorld;

long ms_since(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The connect panel's address field, at its top.
client::layout::Box server_field(const client::layout::Box& panel) {
  return {panel.x, panel.y, panel.width, 28};
}

// Types over the text of the focused field and presses Enter.
void type_server(XSession& x, const std::string& address) {
  x.key("ctrl+a");
  x.type(address);
  x.key("Return");
}

TEST_F(ServerLink, WithoutAServerTheBoxIsClosedAndPracticeStartsAtOnceAndTheWindowStays) {
  use_screen(1280, 1024, true);
  Player& player = start_player_without_server();
  ASSERT_NO_FATAL_FAILURE(answer_box(player, "提示"));
  const Clock::time_point closed = Clock::now();

  click_control(player, controls_of(player).practice_button);  // white, moves first
  click_board(player, 400, 400);
  const long clicks_ms = ms_since(closed);
  ASSERT_TRUE(wait_for_point(player, 400, 400, Point::white)) << "no practice move";
  const long first_move_ms = ms_since(closed);
  keep_picture(player, "offline-practice.png");
  std::cout << "first practice stone seen " << first_move_ms << " ms after the box was closed; "
            << "the two clicks (window raised each time) took " << clicks_ms
            << " ms of it, the first screenshot that shows the stone the rest\n";
  EXPECT_LT(first_move_ms, 5000);

  std::this_thread::sleep_until(closed + 10s);
  EXPECT_TRUE(player.process->running()) << "the program ended";
  EXPECT_TRUE(x_->has_window(player.process->pid(), "^五子棋  "));
}

TEST_F(ServerLink, TheWindowConnectsToAServerStartedAfterItAndThePlayerCanReady) {
  use_screen(1280, 1024, true);
  Player& player = start_player_without_server();
  ASSERT_NO_FATAL_FAILURE(answer_box(player, "提示"));
  ASSERT_NO_FATAL_FAILURE(start_server());

  click_control(player, server_field(controls_of(player).connect_panel));
  type_server(*x_, "127.0.0.1:" + std::to_string(port_));
  ASSERT_TRUE(wait_for_log("当前在线人数：1 人")) << "the window did not connect";
  keep_picture(player, "connected-from-the-window.png");
  get_ready(player, "Later");
  EXPECT_TRUE(ready_again(player, "NC:Later:OK", 1)) << "the player could not ready";
}

// Cut in a game of the extension, the window goes back by itself (a held seat may wait there);
// a restarted server knows no such game, refuses the seat, and the player readies anew.
TEST_F(ServerLink, AfterTheServerRestartsTheWindowIsBackByItselfAndThePlayerReadiesAnew) {
  use_screen(1280, 1024, true);
  ASSERT_NO_FATAL_FAILURE(start_server());
  Player& white = start_player();
  Player& black = start_player();
  ASSERT_TRUE(wait_for_log("当前在线人数：2 人"));
  ASSERT_NO_FATAL_FAILURE(pair_players(white, "Wan", black, "Bo"));
  click_board(white, 400, 400);
  ASSERT_TRUE(wait_for_point(black, 400, 400, Point::white));

  x_->close_window(server_window_.id);
  ASSERT_EQ(server_->wait_for_exit(10s), 0);
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(x_->has_window(white.process->pid(), "^连接已断开$")) << "a box waits for a click";
  // The cut game stays in sight.
  EXPECT_EQ(point_on_board(white, 400, 400), Point::white);
  keep_picture(white, "connection-lost.png");

  const int online = log_count("当前在线人数：1 人");
  ASSERT_NO_FATAL_FAILURE(start_server(true));
  const Clock::time_point started = Clock::now();
  ASSERT_TRUE(wait_for_log("收到的数据：CL:", 1)) << "the window did not go back by itself";
  std::cout << "back on the restarted server " << ms_since(started)
            << " ms after its port was set (log polled)\n";
  ASSERT_TRUE(wait_for_log("当前在线人数：2 人", 2));
  EXPECT_EQ(log_count("当前在线人数：1 人"), online + 1);
  keep_picture(white, "connected-again.png");
  // The nickname box stays locked with the same name.
  EXPECT_TRUE(ready_again(white, "NC:Wan:OK", 2)) << "the player could not ready again";
  EXPECT_EQ(records().size(), 2u) << "each player keeps the cut game's record";
}

TEST_F(ServerLink, AnAddressThatCannotBeReachedLeavesTheWindowOfflineToTryAgain) {
  use_screen(1280, 1024, true);
  Player& player = start_player_without_server();
  ASSERT_NO_FATAL_FAILURE(answer_box(player, "提示"));
  click_control(player, server_field(controls_of(player).connect_panel));
  type_server(*x_, "no-such-host.invalid:5000");
  std::this_thread::sleep_for(1s);
  keep_picture(player, "unknown-host.png");
  EXPECT_FALSE(x_->has_window(player.process->pid(), "^提示$")) << "only the status line says it";
  EXPECT_TRUE(player.process->running());

  ASSERT_NO_FATAL_FAILURE(start_server());
  click_control(player, server_field(controls_of(player).connect_panel));
  type_server(*x_, "127.0.0.1:" + std::to_string(port_));
  EXPECT_TRUE(wait_for_log("当前在线人数：1 人")) << "the retry did not connect";
}

}  // namespace
}  // namespace end_to_end

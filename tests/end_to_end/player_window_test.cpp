// The player's window on screens smaller or denser than the one it was made for, calling the
// player back under a real window manager, and the records of finished games.
#include <algorithm>
#include <regex>

#include "game_world.h"

namespace end_to_end {
namespace {

struct Move {
  int x, y;         // raw click position in board pixels; the board snaps it
  const char* sgf;  // the point in SGF letters: column, then row from the top
};

using PlayerWindow = GameWorld;

// The pixel of the latest move in the log, e.g. " 位置：398:401", snapped to the grid.
std::pair<int, int> last_logged_move(const std::string& log) {
  const std::regex move(" 位置：(-?[0-9]+):(-?[0-9]+)");
  std::pair<int, int> last{-1, -1};
  for (auto it = std::sregex_iterator(log.begin(), log.end(), move); it != std::sregex_iterator();
       ++it) {
    last = {((std::stoi((*it)[1]) + 25) / 50) * 50, ((std::stoi((*it)[2]) + 25) / 50) * 50};
  }
  return last;
}

// On each screen: the whole window in sight, frame included, and a click on the centre
// intersection of the board as it is shown there sends a move that snaps to (400, 400) on the
// rival's board.
TEST_F(PlayerWindow, OnSmallAndDenseScreensTheWindowFitsAndClicksKeepTheirPoint) {
  struct Screen {
    const char* name;
    int width, height;
    double scale;
    bool smaller;  // than today's window
  };
  const Screen screens[] = {{"laptop-1366x768", 1366, 768, 1, true},
                            {"1920x1080-at-150-percent", 1920, 1080, 1.5, true},
                            {"scale-2", 2732, 1800, 2, false}};
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.name);
    players_.clear();
    server_.reset();
    ASSERT_NO_FATAL_FAILURE(use_screen(screen.width, screen.height, true));
    use_scale_factor(screen.scale);
    ASSERT_NO_FATAL_FAILURE(start_server());
    Player& white = start_player();
    Player& black = start_player();
    for (const Player* player : {&white, &black}) {
      const WindowPlace& w = player->window;
      const std::vector<int> frame = x_->frame_extents(w.id);  // left, right, top, bottom
      ASSERT_EQ(frame.size(), 4u) << "openbox gave the window no frame";
      EXPECT_GE(w.x - frame[0], 0);
      EXPECT_GE(w.y - frame[2], 0);
      EXPECT_LE(w.x + w.width + frame[1], screen.width);
      EXPECT_LE(w.y + w.height + frame[3], screen.height);
      EXPECT_EQ(w.height < client::layout::window_height * screen.scale - 1, screen.smaller);
    }
    ASSERT_NO_FATAL_FAILURE(pair_players(white, "Alice", black, "Bob"));
    const int moves = log_count(" 位置：");
    click_board(white, 400, 400);
    ASSERT_TRUE(wait_for_log(" 位置：", moves + 1)) << "the move did not reach the server";
    EXPECT_EQ(last_logged_move(server_log()), std::make_pair(400, 400));
    EXPECT_TRUE(wait_for_point(black, 400, 400, Point::white));
    click_board(black, 450, 400);
    EXPECT_TRUE(wait_for_point(white, 450, 400, Point::black));
    keep_picture(white, std::string("client-") + screen.name + ".png");
  }
}

TEST_F(PlayerWindow, APairingCallsBackThePlayerWhoseWindowIsNotActive) {
  ASSERT_NO_FATAL_FAILURE(use_screen(1920, 1080, true));
  ASSERT_NO_FATAL_FAILURE(start_server());
  Player& waiting = start_player();
  Player& newcomer = start_player();
  const std::string demands = "_NET_WM_STATE_DEMANDS_ATTENTION";

  // The nickname box has the focus from the start and Enter in it presses 准备.
  x_->bring_to_front(waiting.window.id);
  x_->type("Wait");
  x_->key("Return");
  ASSERT_TRUE(wait_for_log("收到的数据：NC:Wait:OK")) << "typing and Enter did not get ready";
  get_ready(newcomer, "New");  // the newcomer's window is the active one now
  ASSERT_TRUE(wait_for_log("   VS   ")) << "no pairing";
  EXPECT_TRUE(wait_until([&] {
    return x_->window_state(waiting.window.id).find(demands) != std::string::npos;
  })) << x_->window_state(waiting.window.id);
  EXPECT_EQ(x_->window_state(newcomer.window.id).find(demands), std::string::npos);
  keep_screenshot("client-called-back.png");

  // The rival's move calls again; coming back to the window takes the mark away.
  x_->bring_to_front(waiting.window.id);
  EXPECT_TRUE(wait_until([&] {
    return x_->window_state(waiting.window.id).find(demands) == std::string::npos;
  })) << x_->window_state(waiting.window.id);
  click_board(waiting, 400, 400);
  ASSERT_TRUE(wait_for_point(newcomer, 400, 400, Point::white));
  click_board(newcomer, 450, 450);
  x_->bring_to_front(newcomer.window.id);
  EXPECT_TRUE(wait_until([&] {
    return x_->window_state(waiting.window.id).find(demands) != std::string::npos;
  })) << "the rival's move did not call";
}

TEST_F(PlayerWindow, AGamePlayedToItsEndIsKeptOnBothSidesWithItsMovesInOrder) {
  // White builds five on row 8 while black answers on row 10.
  const Move white_moves[] = {
      {157, 391, "ch"}, {205, 410, "dh"}, {244, 396, "eh"}, {309, 404, "fh"}, {352, 388, "gh"}};
  const Move black_moves[] = {
      {146, 508, "cj"}, {203, 492, "dj"}, {256, 503, "ej"}, {297, 511, "fj"}};
  ASSERT_NO_FATAL_FAILURE(start_server());
  Player& white = start_player();
  Player& black = start_player();
  ASSERT_NO_FATAL_FAILURE(pair_players(white, "Alice", black, "Bob"));
  std::string moves;
  for (std::size_t i = 0; i < std::size(white_moves); ++i) {
    click_board(white, white_moves[i].x, white_moves[i].y);
    moves += std::string(";W[") + white_moves[i].sgf + "]";
    ASSERT_TRUE(wait_for_point(black, white_moves[i].x, white_moves[i].y, Point::white)) << i;
    if (i == std::size(black_moves)) break;
    click_board(black, black_moves[i].x, black_moves[i].y);
    moves += std::string(";B[") + black_moves[i].sgf + "]";
    ASSERT_TRUE(wait_for_point(white, black_moves[i].x, black_moves[i].y, Point::black)) << i;
  }
  ASSERT_TRUE(x_->find_window(white.process->pid(), "^赢了$"));
  ASSERT_TRUE(x_->find_window(black.process->pid(), "^输了$"));
  keep_picture(black, "client-black-lost-moves.png");

  std::vector<std::string> kept;
  ASSERT_TRUE(wait_until([&] { return (kept = records()).size() == 2; })) << kept.size();
  for (const char* side : {"PW[Alice]RE[W+]", "PB[Bob]RE[W+]"}) {
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const std::string& sgf) {
      return sgf.find(side) != std::string::npos;
    });
    ASSERT_NE(found, kept.end()) << side;
    EXPECT_TRUE(found->starts_with("(;FF[4]GM[4]SZ[15]")) << *found;
    EXPECT_TRUE(found->ends_with("\n" + moves + ")\n")) << *found;
  }
}

}  // namespace
}  // namespace end_to_end

#pragma once
// One match server and its clients in temporary run directories on a private X server,
// driven only as a person would: through windows, clicks and keys.
#include <client/layout.h>
#include <test_support/files.h>
#include <test_support/network_isolation.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "x_session.h"

namespace end_to_end {

enum class Point { empty, white, black };

struct Player {
  std::unique_ptr<ChildProcess> process;
  WindowPlace window;
};

class GameWorld : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Before anything is started: a screen of another size, a window manager on it, and Qt's
  // scale factor for the programs started from then on.
  void use_screen(int width, int height, bool window_manager);
  void use_scale_factor(double factor);

  // Starts match_server (with `options` on its command line) and moves it to a free port
  // through its window, or to the port of the server before when `same_port`.
  void start_server(bool same_port = false, const std::vector<std::string>& options = {});
  // Starts a client whose SConfig.ini points at the server; waits for its window.
  Player& start_player();
  // Starts a client against a port nothing listens on; waits for its window.
  Player& start_player_without_server();

  void get_ready(Player& player, const std::string& nickname);
  // Readies `white`, waits until the server has its nickname, then readies `black` and waits
  // until the server pairs them: the first to be ready plays white.
  void pair_players(Player& white, const std::string& white_name, Player& black,
                    const std::string& black_name);
  void press_ready(Player& player);
  // Presses 准备 until the server logs `logged` for the occurrences-th time, within 15 s: after a
  // reconnection the button comes back only once the window has heard the server's answer.
  bool ready_again(Player& player, const std::string& logged, int occurrences);
  void click_board(Player& player, int x, int y);
  // A click in the middle of one of the window's controls.
  void click_control(Player& player, const client::layout::Box& box);
  // Waits for the player's box titled `title`, answers it with `key` and waits until it is gone.
  void answer_box(Player& player, const std::string& title, const std::string& key = "Return");

  // What a screenshot shows on the player's board at the intersection nearest (x, y).
  Point point_on_board(Player& player, int x, int y);
  bool wait_for_point(Player& player, int x, int y, Point expected);
  // Every intersection from one screenshot, row by row from the top left.
  std::vector<Point> board_points(Player& player);
  bool stone_in_picture_box(Player& player, Point colour);

  // The window's controls as its present size places them, in its own (unscaled) pixels.
  client::layout::Controls controls_of(const Player& player) const;
  // Where the screen shows a point of a window's client area, or of a player's board.
  std::pair<int, int> on_screen(const WindowPlace& window, double x, double y) const;
  std::pair<int, int> board_on_screen(const Player& player, int x, int y) const;
  // The window as it looks now, kept in build/e2e-pictures under `name` for people to look at.
  void keep_picture(const Player& player, const std::string& name);
  // The whole screen as it looks now, kept there too.
  void keep_screenshot(const std::string& name);
  // The games kept by the clients, oldest first, as they are written.
  std::vector<std::string> records() const;

  std::string server_log() const;  // Log.txt as UTF-8
  bool wait_for_log(const std::string& utf8_text, int occurrences = 1);
  int log_count(const std::string& utf8_text) const;

  bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s);

  // First: every server and window of the test starts inside what it holds.
  test_support::ShippedPortClaim port_claim_;
  test_support::TempDir root_dir_{"five-e2e"};  // removed after TearDown
  std::unique_ptr<XSession> x_;
  std::string root_, server_dir_, client_dir_, artifacts_dir_, data_home_, config_home_;
  double scale_ = 1;  // Qt's scale factor for the programs
  int port_ = 0;
  std::unique_ptr<ChildProcess> server_;
  WindowPlace server_window_;
  std::vector<std::unique_ptr<Player>> players_;

 private:
  std::string fresh_screenshot_path();
  int screenshots_ = 0;
};

}  // namespace end_to_end

/*
 * Sets up and drives the GameWorld fixture, which runs one match server and its clients through
 * windows, clicks and keys. SetUp copies the server and client binaries into a fresh temporary
 * root and points the children's XDG data and config homes there. TearDown keeps a screenshot, the
 * decoded server log and every .out file only when the test failed. start_server moves the server
 * to a port through its window and then writes SConfig.ini, so it must run before start_player for
 * clients to reach it. Layout boxes in unscaled window pixels become screen points through scale_,
 * and stones are read back by sampling screenshot pixels. Server progress is seen by counting text
 * in the log against a count taken before each action.
 */
#include "game_world.h"

#include <client/layout.h>
#include <protocol/gbk_codec.h>
#include <test_support/files.h>
#include <test_support/free_port.h>
#include <test_support/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

namespace end_to_end {

namespace fs = std::filesystem;

namespace {

namespace layout = client::layout;

// Where controls sit inside the server window's client area.
constexpr int port_box_x = 69 + 40, port_box_y = 5 + 16;
// These are unscaled client-area pixels of the server window; on_screen multiplies them by scale_
// and adds the window's position.
constexpr int change_button_x = 157 + 28, change_button_y = 5 + 16;

// The pattern anchors only the start, so a title with more text after this still matches.
const std::string client_title = "^五子棋  ";

using test_support::read_file;
using test_support::write_file;

// Stone pixels are sampled off the grid lines, inside the disc: white is bright and neutral,
// black is dark, the board is warm (much less blue than red).
Point classify(const Rgb& c) {
  // Black is tested first, e.g. (100,100,100) has a maximum of 100, below 110, so it is black.
  // (230,230,220) has blue above 190 and r-b = 10, so it is white. (220,180,120) fails both tests
  // and counts as empty board.
  if (std::max({c.r, c.g, c.b}) < 110) return Point::black;
  if (c.b > 190 && c.r - c.b < 30) return Point::white;
  return Point::empty;
}

// Rounds to the nearest multiple of 50: 398 gives 423/50 = 8, so 400; 424 still gives 400, and 425
// gives 450.
int snap(int pixel) { return (pixel + 25) / 50 * 50; }

}  // namespace

void GameWorld::SetUp() {
  root_ = root_dir_.path().string();
  server_dir_ = root_ + "/server";
  client_dir_ = root_ + "/client";
  fs::create_directories(server_dir_);
  fs::create_directories(client_dir_);
  const fs::path bin = GAME_BIN_DIR;
  fs::copy_file(bin / "match_server", fs::path(server_dir_) / "match_server");
  fs::copy_file(bin / "libmatch_server_window.so",
                fs::path(server_dir_) / "libmatch_server_window.so");
  fs::copy_file(bin / "libChronicle.so", fs::path(server_dir_) / "libChronicle.so");
  fs::copy_file(bin / "board_client", fs::path(client_dir_) / "board_client");
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  artifacts_dir_ =
      std::string(E2E_ARTIFACTS_DIR) + "/" + test->test_suite_name() + "." + test->name();
  // The folder is cleared first so that pictures from an earlier run of the same test never mix
  // with this run's.
  fs::remove_all(artifacts_dir_);
  fs::create_directories(artifacts_dir_);
  x_ = std::make_unique<XSession>();
  // Games the clients keep go here, not into the home of whoever runs the tests.
  data_home_ = root_ + "/data";
  // setenv runs before any child starts, so every server and client inherits these homes.
  setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
  // And what they remember (nickname, settings, the servers they reached), too.
  config_home_ = root_ + "/config";
  setenv("XDG_CONFIG_HOME", config_home_.c_str(), 1);
}

void GameWorld::use_screen(int width, int height, bool window_manager) {
  // The old session is destroyed before the new one is made, so both never exist at once; players
  // started on the old screen are gone with it.
  x_.reset();
  x_ = std::make_unique<XSession>(width, height);
  if (window_manager) {
    ASSERT_TRUE(x_->start_window_manager()) << "openbox did not start";
  }
}

void GameWorld::use_scale_factor(double factor) {
  scale_ = factor;
  // Only programs started after this call inherit the factor; scale_ keeps the same value for
  // coordinate maths.
  setenv("QT_SCALE_FACTOR", std::to_string(factor).c_str(), 1);
}

client::layout::Controls GameWorld::controls_of(const Player& player) const {
  // Screen pixels divided by the scale give the window's own size, e.g. a width of 1200 at 1.5
  // becomes 800, which controls_for lays out.
  return layout::controls_for(static_cast<int>(std::lround(player.window.width / scale_)),
                              static_cast<int>(std::lround(player.window.height / scale_)));
}

std::pair<int, int> GameWorld::on_screen(const WindowPlace& window, double x, double y) const {
  return {window.x + static_cast<int>(std::lround(x * scale_)),
          window.y + static_cast<int>(std::lround(y * scale_))};
}

std::pair<int, int> GameWorld::board_on_screen(const Player& player, int x, int y) const {
  const layout::Box board = controls_of(player).board_view;
  const int edge = layout::board_edge_width;
  // k maps the reference board's inner size onto the board as laid out now. For example, if the
  // edge were 10, the reference 820 wide and the current board 620, then k = 600/800 = 0.75, and
  // board pixel 400 lands 10 + 300 from the board's corner.
  const double k = (board.width - 2.0 * edge) / (layout::board_view.width - 2.0 * edge);
  return on_screen(player.window, board.x + edge + x * k, board.y + edge + y * k);
}

namespace {

fs::path pictures_folder() {
  const fs::path folder = fs::path(E2E_ARTIFACTS_DIR).parent_path() / "e2e-pictures";
  fs::create_directories(folder);
  return folder;
}

}  // namespace

void GameWorld::keep_picture(const Player& player, const std::string& name) {
  x_->save_window_picture(player.window.id, (pictures_folder() / name).string());
}

void GameWorld::keep_screenshot(const std::string& name) {
  x_->screenshot((pictures_folder() / name).string());
}

std::vector<std::string> GameWorld::records() const {
  std::vector<fs::path> files;
  const fs::path folder = fs::path(data_home_) / "five-in-a-row";
  std::error_code error;
  // With the error_code overload a missing folder gives no entries instead of throwing, so the
  // result is empty until a client keeps a game.
  for (const auto& entry : fs::directory_iterator(folder, error)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> texts;
  for (const fs::path& file : files) texts.push_back(read_file(file));
  return texts;
}

void GameWorld::TearDown() {
  if (HasFailure()) {
    try {
      // The screenshot can fail, for instance with no X server left; the exception is swallowed so
      // the log and .out files are still kept.
      x_->screenshot(artifacts_dir_ + "/at-failure.png");
    } catch (const std::exception&) {
    }
    if (fs::exists(fs::path(server_dir_) / "Log.txt")) {
      write_file(fs::path(artifacts_dir_) / "Log.utf8.txt", server_log());
    }
    // The ChildProcess outputs, server.out and client-N.out, are written straight into root_.
    for (const auto& entry : fs::directory_iterator(root_)) {
      if (entry.path().extension() == ".out")
        fs::copy_file(entry.path(), artifacts_dir_ / entry.path().filename());
    }
    std::cout << "Screenshots and logs of this failure: " << artifacts_dir_ << "\n";
  } else {
    fs::remove_all(artifacts_dir_);
  }
  // Children stop before their X session goes, and the variables are unset so the next test starts
  // without them.
  players_.clear();
  server_.reset();
  x_.reset();
  unsetenv("QT_SCALE_FACTOR");
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
}

std::string GameWorld::fresh_screenshot_path() {
  // Pre-increment makes the first file screen-1.png.
  return artifacts_dir_ + "/screen-" + std::to_string(++screenshots_) + ".png";
}

bool GameWorld::wait_until(const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout) {
  return test_support::wait_for(condition, timeout, 100ms);  // a screenshot or a search per try
}

void GameWorld::start_server(bool same_port, const std::vector<std::string>& options) {
  std::vector<std::string> command{server_dir_ + "/match_server"};
  command.insert(command.end(), options.begin(), options.end());
  server_ = std::make_unique<ChildProcess>(command, root_, root_ + "/server.out");
  auto window = x_->find_window(server_->pid(), "^五子棋 服务器$");
  ASSERT_TRUE(window) << "the server window did not appear";
  server_window_ = *window;

  // A port of our own, so that the test never meets another server on the default one.
  if (!same_port || port_ == 0) port_ = test_support::free_port();
  // Counting first means that, with a reused port, the line already in the log from the earlier
  // server does not satisfy the wait.
  const int changes = log_count("改变端口：" + std::to_string(port_));
  x_->focus(server_window_.id);
  const auto [port_x, port_y] = on_screen(server_window_, port_box_x, port_box_y);
  x_->click(port_x, port_y);
  // Selecting all makes the typed port replace whatever the box holds.
  x_->key("ctrl+a");
  x_->type(std::to_string(port_));
  const auto [change_x, change_y] = on_screen(server_window_, change_button_x, change_button_y);
  x_->click(change_x, change_y);
  ASSERT_TRUE(wait_for_log("改变端口：" + std::to_string(port_), changes + 1))
      << "the server did not log the port change";
  // The ini uses CRLF line ends and is written only after the server confirmed the port.
  write_file(fs::path(client_dir_) / "SConfig.ini",
             "[SCG]\r\nIP=127.0.0.1\r\nDK=" + std::to_string(port_) + "\r\n");
}

Player& GameWorld::start_player() {
  auto player = std::make_unique<Player>();
  // Numbered by how many players exist: the first client writes client-1.out.
  const std::string out = root_ + "/client-" + std::to_string(players_.size() + 1) + ".out";
  player->process = std::make_unique<ChildProcess>(
      std::vector<std::string>{client_dir_ + "/board_client"}, root_, out);
  auto window = x_->find_window(player->process->pid(), client_title);
  // EXPECT rather than ASSERT because a reference must be returned; without a window the player
  // keeps a default WindowPlace.
  EXPECT_TRUE(window) << "the client window did not appear";
  if (window) player->window = *window;
  players_.push_back(std::move(player));
  return *players_.back();
}

Player& GameWorld::start_player_without_server() {
  write_file(fs::path(client_dir_) / "SConfig.ini",
             "[SCG]\r\nIP=127.0.0.1\r\nDK=" + std::to_string(test_support::free_port()) + "\r\n");
  return start_player();
}

void GameWorld::get_ready(Player& player, const std::string& nickname) {
  click_control(player, controls_of(player).nickname_box);
  // The box may hold the nickname the last window remembered: typed over, as a person would.
  x_->key("ctrl+a");
  x_->type(nickname);
  press_ready(player);
}

void GameWorld::pair_players(Player& white, const std::string& white_name, Player& black,
                             const std::string& black_name) {
  // Both counts are taken before anyone readies, so older log lines cannot end the waits early;
  // white must be logged before black readies so that white is first.
  const std::string white_ready = "收到的数据：NC:" + white_name + ":OK";
  const int readied = log_count(white_ready), games = log_count("   VS   ");
  get_ready(white, white_name);
  ASSERT_TRUE(wait_for_log(white_ready, readied + 1)) << white_name << " did not get ready";
  get_ready(black, black_name);
  ASSERT_TRUE(wait_for_log("   VS   ", games + 1))
      << white_name << " and " << black_name << " were not paired";
}

void GameWorld::press_ready(Player& player) {
  click_control(player, controls_of(player).ready_button);
}

void GameWorld::click_board(Player& player, int x, int y) {
  x_->bring_to_front(player.window.id);
  const auto [sx, sy] = board_on_screen(player, x, y);
  x_->click(sx, sy);
}

void GameWorld::click_control(Player& player, const layout::Box& box) {
  x_->bring_to_front(player.window.id);
  const auto [x, y] = on_screen(player.window, box.centre_x(), box.centre_y());
  x_->click(x, y);
}

void GameWorld::answer_box(Player& player, const std::string& title, const std::string& key) {
  // Anchored at both ends so only that exact title matches.
  const std::string pattern = "^" + title + "$";
  auto box = x_->find_window(player.process->pid(), pattern);
  ASSERT_TRUE(box) << "no box titled " << title;
  x_->bring_to_front(box->id);
  x_->key(key);
  // Waiting for the box to close shows the key was taken before the test goes on.
  ASSERT_TRUE(wait_until([&] { return !x_->has_window(player.process->pid(), pattern); }))
      << "the box titled " << title << " stayed open";
}

Point GameWorld::point_on_board(Player& player, int x, int y) {
  x_->bring_to_front(player.window.id);
  const board::Picture screen = x_->screenshot(fresh_screenshot_path());
  // Snapping finds the intersection, and the +7 offset samples inside the stone but off the grid
  // lines, e.g. 398 becomes 400 and then pixel 407.
  const auto [sx, sy] = board_on_screen(player, snap(x) + 7, snap(y) + 7);
  return classify(pixel_at(screen, sx, sy));
}

std::vector<Point> GameWorld::board_points(Player& player) {
  x_->bring_to_front(player.window.id);
  const board::Picture screen = x_->screenshot(fresh_screenshot_path());
  std::vector<Point> points;
  // 15 rows of 15 from 50 to 750 give 225 entries, at index row * 15 + column.
  for (int y = 50; y <= 750; y += 50) {
    for (int x = 50; x <= 750; x += 50) {
      const auto [sx, sy] = board_on_screen(player, x + 7, y + 7);
      points.push_back(classify(pixel_at(screen, sx, sy)));
    }
  }
  return points;
}

bool GameWorld::wait_for_point(Player& player, int x, int y, Point expected) {
  return wait_until([&] { return point_on_board(player, x, y) == expected; });
}

bool GameWorld::stone_in_picture_box(Player& player, Point colour) {
  x_->bring_to_front(player.window.id);
  return wait_until([&] {
    const board::Picture screen = x_->screenshot(fresh_screenshot_path());
    const layout::Box box = controls_of(player).own_stone;
    // Sampled 5 pixels off the centre, inside the stone.
    const auto [x, y] = on_screen(player.window, box.centre_x() + 5, box.centre_y() + 5);
    return classify(pixel_at(screen, x, y)) == colour;
  });
}

std::string GameWorld::server_log() const {
  return protocol::gbk_to_utf8(read_file(fs::path(server_dir_) / "Log.txt"));
}

int GameWorld::log_count(const std::string& utf8_text) const {
  const std::string log = server_log();
  int count = 0;
  // Searching again from at + 1 counts overlapping occurrences as well.
  for (auto at = log.find(utf8_text); at != std::string::npos; at = log.find(utf8_text, at + 1))
    ++count;
  return count;
}

bool GameWorld::ready_again(Player& player, const std::string& logged, int occurrences) {
  // Each round clicks once and then waits up to 1 s, so about 15 clicks fit before giving up.
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < deadline) {
    press_ready(player);  // a disabled button takes no click, an enabled one disables itself
    if (wait_until([&] { return log_count(logged) >= occurrences; }, 1s)) return true;
  }
  return false;
}

bool GameWorld::wait_for_log(const std::string& utf8_text, int occurrences) {
  return wait_until([&] { return log_count(utf8_text) >= occurrences; });
}

}  // namespace end_to_end

// Two players whose clients speak the protocol extension, through real windows: each sees the
// other's name, a resignation and an agreed draw end the game for both and go into the records,
// and a rematch starts with the same rival and the colours swapped.
#include <client/extension/panel_layout.h>
#include <test_support/files.h>
#include <test_support/free_port.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <chrono>
#include <iostream>
#include <string>

#include "game_world.h"

namespace end_to_end {
namespace {

using client::layout::Box;

// Passes each window's connection on to the server, so that a test can break one of them as a
// dropped network would, from both ends at once, while new connections go through as before.
class Forwarder {
 public:
  explicit Forwarder(int server_port) : server_port_(server_port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = loopback(port_ = test_support::free_port());
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    thread_ = std::thread([this] { run(); });
  }
  ~Forwarder() {
    stop_ = true;
    thread_.join();
    for (const auto& [a, b] : pairs_) ::close(a), ::close(b);
    ::close(listener_);
  }
  int port() const { return port_; }
  // Closes the `index`th connection made through it at both ends.
  void cut(std::size_t index) { cut_ = static_cast<int>(index); }

 private:
  static sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
  }
  void run() {
    while (!stop_) {
      if (const int index = cut_.exchange(-1);
          index >= 0 && index < static_cast<int>(pairs_.size())) {
        auto& [a, b] = pairs_[static_cast<std::size_t>(index)];
        ::shutdown(a, SHUT_RDWR), ::shutdown(b, SHUT_RDWR);
      }
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (const auto& [a, b] : pairs_)
        fds.push_back({a, POLLIN, 0}), fds.push_back({b, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
      if (fds[0].revents & POLLIN) accept_one();
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const auto& [a, b] = pairs_[(i - 1) / 2];
        const int from = fds[i].fd, to = from == a ? b : a;
        char buffer[4096];
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got > 0) {
          (void)::write(to, buffer, static_cast<std::size_t>(got));
        } else {
          ::shutdown(to, SHUT_RDWR);
        }
      }
    }
  }
  void accept_one() {
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(server_port_);
    ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
    pairs_.emplace_back(client, server);
  }

  int server_port_;
  int port_ = 0;
  int listener_ = -1;
  std::vector<std::pair<int, int>> pairs_;  // window's end, server's end
  std::atomic<bool> stop_{false};
  std::atomic<int> cut_{-1};
  std::thread thread_;
};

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

// A window whose connection breaks mid-game reconnects with one click and is back in its game:
// the stones, the move the rival made meanwhile and the turn; the rival saw it away meanwhile.
TEST_F(ExtensionGames, ADroppedPlayerReconnectsIntoItsGame) {
  ASSERT_NO_FATAL_FAILURE(start_server());
  Forwarder forwarder(port_);
  test_support::write_file(
      std::filesystem::path(client_dir_) / "SConfig.ini",
      "[SCG]\r\nIP=127.0.0.1\r\nDK=" + std::to_string(forwarder.port()) + "\r\n");
  Player& alice = start_player();
  ASSERT_TRUE(wait_for_log("当前在线人数：1 人"));
  Player& bob = start_player();
  ASSERT_TRUE(wait_for_log("当前在线人数：2 人"));
  ASSERT_NO_FATAL_FAILURE(pair_players(alice, "Alice", bob, "Bob"));
  click_board(alice, 400, 400);
  ASSERT_TRUE(wait_for_point(bob, 400, 400, Point::white));
  click_board(bob, 450, 450);
  ASSERT_TRUE(wait_for_point(alice, 450, 450, Point::black));

  forwarder.cut(1);  // Bob's
  ASSERT_NO_FATAL_FAILURE(answer_box(bob, "连接已断开"));
  click_board(alice, 500, 500);  // kept for Bob by the server
  ASSERT_TRUE(wait_for_log("500:500"));
  keep_picture(alice, "extension-rival-away.png");

  const client::layout::Box panel = controls_of(bob).connect_panel;
  click_control(bob, {panel.x, panel.bottom() - 28, panel.width, 28});  // 重新连接
  ASSERT_TRUE(wait_for_log("收到的数据：CL:1:")) << "the seat was not asked back";
  EXPECT_TRUE(wait_for_point(bob, 500, 500, Point::white)) << "the move made meanwhile is missing";
  EXPECT_EQ(point_on_board(bob, 400, 400), Point::white);
  EXPECT_EQ(point_on_board(bob, 450, 450), Point::black);
  keep_picture(bob, "extension-resumed-bob.png");
  click_board(bob, 350, 350);  // Bob's turn again
  EXPECT_TRUE(wait_for_point(alice, 350, 350, Point::black)) << "play did not go on";
  keep_picture(alice, "extension-resumed-alice.png");
}

}  // namespace
}  // namespace end_to_end

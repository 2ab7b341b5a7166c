// The client's window while its connection attempt waits on a server that does not answer.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include <posix/unique_fd.h>
#include <test_support/raw_socket.h>

#include "game_world.h"

namespace end_to_end {
namespace {

// A listener whose accept queue is full: the system drops further connection requests, so a
// client's attempt gets no answer at all, as from a host that has vanished.
class SilentServer {
 public:
  SilentServer() {
    fd_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_.get(), 0) != 0 ||
        ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    filler_.connect(port_);  // a backlog of 0 still queues one
  }
  std::uint16_t port() const { return port_; }

 private:
  posix::UniqueFd fd_;
  std::uint16_t port_ = 0;
  test_support::RawSocket filler_;
};

using ConnectingWindow = GameWorld;

TEST_F(ConnectingWindow, TheWindowIsDrawnAndAnswersThePlayerWhileTheServerDoesNotAnswer) {
  use_screen(1280, 1024, true);
  SilentServer silent;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_NE(silent.port(), 0);
  std::ofstream(client_dir_ + "/SConfig.ini", std::ios::binary)
      << "[SCG]\r\nIP=127.0.0.1\r\nDK=" << silent.port() << "\r\n";
  Player player;
  player.process =
      std::make_unique<ChildProcess>(std::vector<std::string>{client_dir_ + "/board_client"}, root_,
                                     root_ + "/waiting-client.out");
  const auto window = x_->find_window(player.process->pid(), "^五子棋  ");
  ASSERT_TRUE(window) << "the window must appear before the connection is made";
  player.window = *window;

  // Hidden and shown again, the window has lost what it showed and must paint it anew.
  const std::string id = std::to_string(window->id);
  run_command("xdotool windowunmap --sync " + id + " windowmap --sync " + id);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(point_on_board(player, 400, 400), Point::empty) << "the board is not drawn";
  EXPECT_EQ(point_on_board(player, 50, 750), Point::empty);
  EXPECT_FALSE(x_->has_window(player.process->pid(), "^提示$")) << "the attempt is still waiting";

  // The player acts while the attempt waits: a practice game starts and takes a stone at once.
  const auto clicked = std::chrono::steady_clock::now();
  click_control(player, controls_of(player).practice_button);  // white, moves first
  click_board(player, 400, 400);
  const bool moved = wait_for_point(player, 400, 400, Point::white);
  const auto acted = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - clicked);
  std::cout << "during the connect attempt, the practice stone was seen " << acted.count()
            << " ms after 人机练习 was clicked (two clicks and screenshots included)\n";
  EXPECT_TRUE(moved) << "the window ignored the player while connecting";
  EXPECT_LT(acted, 5s);
  EXPECT_FALSE(x_->has_window(player.process->pid(), "^提示$")) << "the attempt is still waiting";
  keep_picture(player, "practice-while-connecting.png");

  // The attempt is given up in time, with the box of a failed connection.
  auto box = x_->find_window(player.process->pid(), "^提示$", 20s);
  ASSERT_TRUE(box) << "no message that the connection failed";
  EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
  x_->focus(box->id);
  x_->key("Return");
  EXPECT_FALSE(player.process->wait_for_exit(1s)) << "the window must stay";
}

}  // namespace
}  // namespace end_to_end

// A match server on another host of the local network, found by the client window through the
// hosts' mDNS daemons and joined with one choice from the list: two network namespaces joined by
// a link, each with its own system bus and avahi-daemon.
#include <protocol/gbk_codec.h>
#include <test_support/avahi_host.h>
#include <test_support/files.h>
#include <test_support/free_port.h>
#include <test_support/match_server_process.h>
#include <test_support/network_path.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "game_world.h"

namespace end_to_end {
namespace {

using Clock = std::chrono::steady_clock;
using test_support::NetworkPath;
using Host = NetworkPath::Host;
using DiscoveredServer = GameWorld;

TEST_F(DiscoveredServer, TheClientListsTheServerOfAnotherHostAndJoinsItWithOneChoice) {
  NetworkPath path;
  if (!path.made()) GTEST_SKIP() << "no network namespaces here: " << path.why_not();
  test_support::AvahiHost server_host(path.namespace_name(Host::a), "fiar-server");
  test_support::AvahiHost client_host(path.namespace_name(Host::b), "fiar-client");
  if (!server_host.made()) GTEST_SKIP() << server_host.why_not();
  if (!client_host.made()) GTEST_SKIP() << client_host.why_not();
  use_screen(1280, 1024, true);

  setenv("DBUS_SYSTEM_BUS_ADDRESS", server_host.bus_address().c_str(), 1);
  test_support::MatchServerProcess server(
      test_support::in_network_namespace(path.namespace_name(Host::a)));
  ASSERT_TRUE(server.listening()) << server.output();
  // The client's own configuration points nowhere: the list is its only way to the server.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", client_host.bus_address().c_str(), 1);
  test_support::write_file(
      std::filesystem::path(client_dir_) / "SConfig.ini",
      "[SCG]\r\nIP=127.0.0.1\r\nDK=" + std::to_string(test_support::free_port()) + "\r\n");
  const Clock::time_point started = Clock::now();
  Player player;
  player.process = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/bin/ip", "netns", "exec", path.namespace_name(Host::b),
                               client_dir_ + "/board_client"},
      root_, root_ + "/client.out");
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  const auto window = x_->find_window(player.process->pid(), "^五子棋  ");
  ASSERT_TRUE(window) << "the client window did not appear";
  player.window = *window;
  ASSERT_NO_FATAL_FAILURE(answer_box(player, "提示"));
  std::this_thread::sleep_until(started + 3s);

  // The list drops down; its one entry is the server found, which is chosen.
  const client::layout::Box panel = controls_of(player).connect_panel;
  click_control(player, {panel.x, panel.y, panel.width, 28});
  x_->key("alt+Down");
  std::this_thread::sleep_for(500ms);
  keep_screenshot("discovered-server-list.png");
  x_->key("Down");
  x_->key("Return");
  const std::string online = protocol::utf8_to_gbk("当前在线人数：1 人");
  EXPECT_TRUE(test_support::wait_for(
      [&] { return test_support::read_file(server.log_path()).find(online) != std::string::npos; },
      10s))
      << "the chosen server was not joined";
  keep_picture(player, "joined-discovered-server.png");
}

}  // namespace
}  // namespace end_to_end

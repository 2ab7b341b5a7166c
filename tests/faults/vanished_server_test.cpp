// The built board_client on a real network path, with its built-in liveness values: when the
// server's host vanishes (its link is cut, no FIN or reset), the window shows its broken-connection
// box in time, as when the server closes, and the window stays when the box is answered.
#include <test_support/files.h>
#include <test_support/match_server_process.h>
#include <test_support/network_path.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "board_client_run.h"

namespace {

using namespace std::chrono_literals;
using faults::BoardClientRun;
using test_support::MatchServerProcess;
using test_support::NetworkPath;
using Host = NetworkPath::Host;
using Clock = std::chrono::steady_clock;

const std::string one_online =
    "\xB5\xB1\xC7\xB0\xD4\xDA\xCF\xDF\xC8\xCB\xCA\xFD\xA3\xBA"
    "1 \xC8\xCB";  // 当前在线人数：1 人
constexpr auto vanished_server_limit = 150s;

TEST(VanishedServer, TheWindowShowsItsBrokenConnectionBoxInTime) {
  NetworkPath path;
  if (!path.made()) GTEST_SKIP() << "no real network path here: " << path.why_not();
  MatchServerProcess server(test_support::in_network_namespace(path.namespace_name(Host::a)));
  ASSERT_TRUE(server.listening());
  end_to_end::XSession x;
  BoardClientRun run;
  run.write_config(test_support::server_port, NetworkPath::address(Host::a));
  {
    const auto inside = path.enter(Host::b);
    run.start();
  }
  ASSERT_TRUE(x.find_window(run.pid(), faults::client_window_title, 20s));
  ASSERT_TRUE(test_support::wait_for([&] {
    return test_support::read_file(server.log_path()).find(one_online) != std::string::npos;
  })) << "the client never reached the server";

  ASSERT_TRUE(path.cut(Host::a));
  const Clock::time_point cut = Clock::now();
  const auto box = x.find_window(run.pid(), "^连接已断开$", vanished_server_limit);
  const auto waited = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - cut);
  ASSERT_TRUE(box) << "no broken-connection box " << waited.count() << " s after the cut";
  std::cout << "the box came " << waited.count() << " s after the cut\n";
  const std::string picture =
      (std::filesystem::temp_directory_path() / "vanished-server-box.png").string();
  x.screenshot(picture);
  std::cout << "screenshot: " << picture << "\n";

  ASSERT_TRUE(faults::answer_box(x, run.pid(), "连接已断开"));
  EXPECT_FALSE(run.wait_for_exit(1s)) << "the window stays after a broken connection";
}

}  // namespace

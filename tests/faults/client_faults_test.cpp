// The built board_client against a hostile server and hostile files, in windows on a private X
// server. Every scenario holds the client to a memory bound and lets nothing hang or crash it,
// then answers the box that reports the broken (or failed) connection as a player would: the
// window must stay.
#include <protocol/messages.h>
#include <test_support/raw_socket.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>

#include <test_support/process_memory.h>
#include "board_client_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using faults::BoardClientRun;
using faults::client_window_title;
using test_support::RawListener;
using test_support::RawSocket;
using Clock = std::chrono::steady_clock;

// Generous bounds, far below what the faults cost before they were mended (a DSLK flood nested
// boxes up to 416 MB before the stack gave out; a 1 GiB picture file took 2 GB).
constexpr long kib_per_mib = 1024;
constexpr long flood_growth_kib = test_support::memory_bound_kib(64 * kib_per_mib);
constexpr long start_peak_kib = test_support::memory_bound_kib(128 * kib_per_mib);

const std::string connection_broken_box = "连接已断开";
const std::string connect_failed_box = "提示";

long elapsed_ms(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Titles shown more than once among the windows of one program.
std::vector<std::string> repeated_titles(const std::vector<std::string>& titles) {
  std::map<std::string, int> counts;
  for (const std::string& title : titles) ++counts[title];
  std::vector<std::string> repeated;
  for (const auto& [title, count] : counts) {
    if (count > 1) repeated.push_back(title + " ×" + std::to_string(count));
  }
  return repeated;
}

class ClientFaults : public testing::Test {
 protected:
  // Each client is pointed at this fake server of the test's own.
  void SetUp() override {
    ASSERT_TRUE(listener_.is_listening());
    run_.write_config(listener_.port());
    x_ = std::make_unique<end_to_end::XSession>();
  }
  void TearDown() override {
    if (HasFailure()) std::cout << "board_client said:\n" << run_.output() << "\n";
  }

  // Answers the box and expects the window to stay: the player can practise or connect again.
  void close_box_and_stay(const std::string& title, std::chrono::milliseconds timeout = 10s) {
    ASSERT_TRUE(faults::answer_box(*x_, run_.pid(), title, timeout)) << "no box titled " << title;
    EXPECT_FALSE(run_.wait_for_exit(1s)) << "the program ended after the box " << title;
    EXPECT_TRUE(x_->has_window(run_.pid(), client_window_title)) << "after the box " << title;
  }

  RawListener listener_;
  std::unique_ptr<end_to_end::XSession> x_;
  BoardClientRun run_;
};

// ---------------------------------------------------------------------------------------------
// A hostile server: once the client has connected, it sends `opening`, then `piece` again and
// again (with `pause` between) until `duration` has passed or `max_bytes` have gone, then closes
// the connection (or resets it, dropping what the client has not read yet).

struct HostileServer {
  std::string name;
  std::string opening;
  std::string piece;
  std::chrono::milliseconds pause;
  std::chrono::milliseconds duration;
  std::size_t max_bytes;
  std::string box_left_open;  // the box the flood must leave open, once; empty for none
  bool reset = false;
};

std::ostream& operator<<(std::ostream& out, const HostileServer& server) {
  return out << server.name;
}

std::string repeated_to(std::string_view unit, std::size_t size) {
  std::string text;
  while (text.size() < size) text += unit;
  return text;
}

// Without zero bytes: a delivery is read as a text up to its first zero, and all of it should be.
std::string random_junk(std::size_t size) {
  std::mt19937 generator(20240611);
  std::string junk(size, '\0');
  for (char& c : junk) c = static_cast<char>(1 + generator() % 255);
  return junk;
}

// Every intersection once, row by row, for the rival: the first row makes a five.
std::string every_point() {
  std::string moves;
  for (int y = 50; y <= 750; y += 50) {
    for (int x = 50; x <= 750; x += 50) {
      moves += protocol::make_rival_move(std::to_string(x), std::to_string(y));
    }
  }
  return moves;
}

constexpr std::size_t mib = std::size_t{1} << 20;
constexpr std::size_t unlimited = ~std::size_t{0};

const HostileServer hostile_servers[] = {
    {"RivalLeftEvery2ms", protocol::make_start(false), protocol::make_rival_left(), 2ms, 4s,
     unlimited, "对手逃跑"},
    {"RivalMoveFlood", protocol::make_start(false),
     every_point() + repeated_to(protocol::make_rival_move("400", "400"), 64 * 1024), 0ms, 4s,
     unlimited, "输了"},
    {"MegabytesOfJunk", "", random_junk(mib), 0ms, 20s, 8 * mib, ""},
    {"MegabytesOfJunkThenAReset", "", random_junk(mib), 0ms, 20s, 8 * mib, "", true},
    {"MegabytesOfCuttingBomb", "X", repeated_to(":DSLK", mib), 0ms, 20s, 8 * mib, ""},
    {"MegabytesOfOneMoveField", protocol::make_start(false) + "DSXQ:1:", repeated_to("9", mib), 0ms,
     20s, 8 * mib, ""},
    {"MegabytesOfGluedRivalMoves", protocol::make_start(false),
     repeated_to(protocol::make_rival_move("400", "400"), mib), 0ms, 20s, 8 * mib, ""},
    {"MegabytesOfHalfCharacters", "ST:", repeated_to("\xB0", mib), 0ms, 20s, 8 * mib, ""},
};

struct FloodFigures {
  std::size_t bytes = 0;
  long milliseconds = 0;
  bool client_kept_reading = true;
};

FloodFigures flood(RawSocket& peer, const HostileServer& server) {
  FloodFigures figures;
  const Clock::time_point start = Clock::now();
  figures.client_kept_reading = peer.send_all(server.opening, 5s);
  figures.bytes = server.opening.size();
  Clock::time_point next = start;
  while (figures.client_kept_reading && Clock::now() - start < server.duration &&
         figures.bytes < server.max_bytes) {
    // A client that stops reading leaves the piece unsent.
    figures.client_kept_reading = peer.send_all(server.piece, 10s);
    if (figures.client_kept_reading) figures.bytes += server.piece.size();
    if (server.pause > 0ms) std::this_thread::sleep_until(next += server.pause);
  }
  figures.milliseconds = elapsed_ms(start);
  return figures;
}

class HostileServerTest : public ClientFaults, public testing::WithParamInterface<HostileServer> {};

TEST_P(HostileServerTest, ClientStaysBoundedAndItsWindowStaysWhenTheServerCloses) {
  const HostileServer& server = GetParam();
  run_.start();
  RawSocket peer = listener_.accept(10s);
  ASSERT_TRUE(peer.is_open()) << "the client did not connect";
  ASSERT_TRUE(x_->find_window(run_.pid(), client_window_title)) << "the window did not appear";
  const long settled_kib = run_.memory_kib("VmRSS");

  const FloodFigures sent = flood(peer, server);
  ASSERT_TRUE(sent.client_kept_reading)
      << "the client stopped reading after " << sent.bytes << " bytes";
  if (server.max_bytes != unlimited) {
    EXPECT_GE(sent.bytes, server.max_bytes) << "the client did not take it all in time";
  }
  ASSERT_TRUE(run_.running()) << "the client ended under the flood";
  server.reset ? peer.reset() : peer.close();

  // After a close, the box comes once the client has read everything before it.
  const auto broken = x_->find_window(run_.pid(), "^" + connection_broken_box + "$", 20s);
  ASSERT_TRUE(broken) << "no box told of the broken connection";
  const long peak_kib = run_.memory_kib("VmHWM");
  const std::vector<std::string> titles = x_->window_titles(run_.pid());
  std::cout << server.name << ": " << sent.bytes << " bytes in " << sent.milliseconds
            << " ms; resident " << settled_kib << " KiB before, peak " << peak_kib << " KiB\n";
  EXPECT_LE(peak_kib - settled_kib, flood_growth_kib);
  EXPECT_EQ(repeated_titles(titles), std::vector<std::string>{}) << "a box was opened twice";
  if (!server.box_left_open.empty()) {
    EXPECT_EQ(std::ranges::count(titles, server.box_left_open), 1) << server.box_left_open;
  }
  close_box_and_stay(connection_broken_box);
}

INSTANTIATE_TEST_SUITE_P(Floods, HostileServerTest, testing::ValuesIn(hostile_servers),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Hostile files beside the program: each must read as no file at all, never block the start or
// cost memory by its size, and stay as it was (defaults are written only where nothing is).

enum class Hostility { fifo, link_to_dev_zero, sparse_gibibyte, truncated };

struct HostileFile {
  std::string name;
  bool background;  // 背景2.png; otherwise SConfig.ini
  Hostility hostility;
};

std::ostream& operator<<(std::ostream& out, const HostileFile& file) { return out << file.name; }

std::string read_whole(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Puts the hostile file at `path`; a truncated file is the first half of `whole`.
void make_hostile(const fs::path& path, Hostility hostility, const std::string& whole) {
  switch (hostility) {
    case Hostility::fifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      break;
    case Hostility::link_to_dev_zero:
      fs::create_symlink("/dev/zero", path);
      break;
    case Hostility::sparse_gibibyte:
      std::ofstream(path, std::ios::binary).close();
      fs::resize_file(path, std::uintmax_t{1} << 30);
      break;
    case Hostility::truncated:
      std::ofstream(path, std::ios::binary) << whole.substr(0, whole.size() / 2);
      break;
  }
}

// What sits at `path`, in words that change when the file is replaced or rewritten.
std::string what_is_at(const fs::path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return "nothing";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISLNK(info.st_mode)) return "a link to " + fs::read_symlink(path).string();
  if (!S_ISREG(info.st_mode)) return "something else";
  std::string words = "a file of " + std::to_string(info.st_size) + " bytes";
  if (info.st_size <= 1 << 20) {
    words += " holding " + std::to_string(std::hash<std::string>{}(read_whole(path)));
  }
  return words;
}

const HostileFile hostile_files[] = {
    {"ConfigAsFifo", false, Hostility::fifo},
    {"ConfigLinkedToDevZero", false, Hostility::link_to_dev_zero},
    {"ConfigSparseGibibyte", false, Hostility::sparse_gibibyte},
    {"ConfigTruncated", false, Hostility::truncated},
    {"BackgroundAsFifo", true, Hostility::fifo},
    {"BackgroundLinkedToDevZero", true, Hostility::link_to_dev_zero},
    {"BackgroundSparseGibibyte", true, Hostility::sparse_gibibyte},
    {"BackgroundTruncated", true, Hostility::truncated},
};

// How the board's ground looks at a few places off the grid, with the grid drawn: the built-in
// picture is warm wood, no picture leaves the plain grey of the window.
enum class Ground { not_drawn, wood, plain };

Ground ground_of(const end_to_end::XSession& x, const end_to_end::WindowPlace& window,
                 const std::string& path) {
  const board::Picture screen = x.screenshot(path);
  constexpr int origin = 3;  // the board view at (1, 1), inside its 2-pixel edge
  const auto at = [&](int bx, int by) {
    return end_to_end::pixel_at(screen, window.x + origin + bx, window.y + origin + by);
  };
  const end_to_end::Rgb line = at(50, 75);  // on the first vertical grid line
  if (std::max({line.r, line.g, line.b}) > 90) return Ground::not_drawn;
  int wood = 0, plain = 0;
  for (const auto& [bx, by] :
       {std::pair{20, 20}, std::pair{775, 20}, std::pair{20, 775}, std::pair{775, 775}}) {
    const end_to_end::Rgb c = at(bx, by);
    if (c.r - c.b > 30) ++wood;
    if (std::abs(c.r - c.b) < 12 && std::abs(c.g - c.b) < 12 && c.r > 150) ++plain;
  }
  return wood == 4 ? Ground::wood : plain == 4 ? Ground::plain : Ground::not_drawn;
}

Ground wait_for_ground(const end_to_end::XSession& x, const end_to_end::WindowPlace& window,
                       const std::string& path, Ground expected) {
  Ground seen = Ground::not_drawn;
  for (const auto deadline = Clock::now() + 5s; Clock::now() < deadline;
       std::this_thread::sleep_for(200ms)) {
    seen = ground_of(x, window, path);
    if (seen == expected) break;
  }
  return seen;
}

class HostileFileTest : public ClientFaults, public testing::WithParamInterface<HostileFile> {};

// A config that cannot be read gives no address and no port, so the player is told that the
// connection failed; a picture that cannot be read leaves the board plain. Either way the program
// ends with 0 once its box is answered.
TEST_P(HostileFileTest, ClientStartsBoundedAndReadsTheFileAsAbsent) {
  const HostileFile& file = GetParam();
  const fs::path path = file.background ? run_.background_path() : run_.config_path();
  const std::string whole = file.background ? read_whole(DEFAULT_BACKGROUND) : read_whole(path);
  fs::remove(path);
  make_hostile(path, file.hostility, whole);
  const std::string before = what_is_at(path);

  const Clock::time_point start = Clock::now();
  run_.start();
  const auto window = x_->find_window(run_.pid(), client_window_title, 15s);
  ASSERT_TRUE(window) << "the window did not appear";
  RawSocket peer;
  if (file.background) {
    peer = listener_.accept(10s);
    ASSERT_TRUE(peer.is_open()) << "the client did not connect";
    EXPECT_EQ(wait_for_ground(*x_, *window, run_.scratch_file("screen.png"), Ground::plain),
              Ground::plain)
        << "the board should show no picture";
  } else {
    ASSERT_TRUE(x_->find_window(run_.pid(), "^" + connect_failed_box + "$", 15s))
        << "no box told that the connection failed";
  }
  const long started_ms = elapsed_ms(start);
  const long peak_kib = run_.memory_kib("VmHWM");
  std::cout << file.name << ": up in " << started_ms << " ms, peak " << peak_kib << " KiB\n";
  EXPECT_LE(peak_kib, start_peak_kib);
  EXPECT_EQ(what_is_at(path), before) << "the file was replaced or rewritten";

  if (file.background) {
    peer.close();
    close_box_and_stay(connection_broken_box);
  } else {
    close_box_and_stay(connect_failed_box);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFileTest, testing::ValuesIn(hostile_files),
                         [](const auto& info) { return info.param.name; });

// The same look-out for the picture, where it should show: a missing 背景2.png is written from
// the built-in picture and shown as wood.
TEST_F(ClientFaults, MissingBackgroundIsWrittenFromTheBuiltInPictureAndShown) {
  run_.start();
  RawSocket peer = listener_.accept(10s);
  ASSERT_TRUE(peer.is_open()) << "the client did not connect";
  const auto window = x_->find_window(run_.pid(), client_window_title);
  ASSERT_TRUE(window) << "the window did not appear";
  EXPECT_EQ(wait_for_ground(*x_, *window, run_.scratch_file("screen.png"), Ground::wood),
            Ground::wood);
  EXPECT_EQ(read_whole(run_.background_path()), read_whole(DEFAULT_BACKGROUND));
  peer.close();
  close_box_and_stay(connection_broken_box);
}

// A game whose record cannot be kept says so in the status line: here the records' folder cannot
// be made, as a file holds the name of the data folder above it. The player plays on.
TEST_F(ClientFaults, ARecordThatCannotBeKeptIsSaidInTheStatusLine) {
  std::ofstream(run_.scratch_file("data")) << "a file where the data folder goes";
  run_.start();
  RawSocket peer = listener_.accept(10s);
  ASSERT_TRUE(peer.is_open()) << "the client did not connect";
  ASSERT_TRUE(x_->find_window(run_.pid(), client_window_title)) << "the window did not appear";
  ASSERT_TRUE(peer.send_all("ST:\xB0\xD7\xC9\xAB:\xD5\xE6"));  // ST:白色:真
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(peer.send_all("DSLK:\xB6\xD4\xCA\xD6\xD2\xD1\xC0\xEB\xBF\xAA"));  // DSLK:对手已离开
  ASSERT_TRUE(faults::answer_box(*x_, run_.pid(), "对手逃跑")) << "the rival's flight was not told";
  std::this_thread::sleep_for(500ms);
  fs::create_directories(FAULT_PICTURES);
  const std::string picture = std::string(FAULT_PICTURES) + "/record-lost.png";
  x_->screenshot(picture);
  std::cout << "the window: " << picture << "\n";
  EXPECT_TRUE(run_.running()) << "the player plays on";
  EXPECT_TRUE(fs::is_regular_file(run_.scratch_file("data"))) << "nothing was put in its place";
  peer.close();
  close_box_and_stay(connection_broken_box);
}

}  // namespace

// The built match_server, started headless beside its log library, played through by raw
// loopback clients. It listens on its shipped port: in a network namespace of the test's own, or
// where that is not allowed, only when the port is free.
#include <test_support/files.h>
#include <test_support/free_port.h>
#include <test_support/match_server_process.h>
#include <test_support/network_isolation.h>
#include <test_support/raw_socket.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::MatchServerProcess;
using test_support::RawSocket;
using test_support::read_file;
using test_support::server_port;
using test_support::wait_for;

bool port_is_free(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // As the server binds: a port held only by connections in TIME-WAIT is free for it.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return free;
}

struct Entry {
  std::string label, text;
  bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& e, std::ostream* os) { *os << "[" << e.label << "] " << e.text; }

// Entries as (label, text); an entry whose date part does not start with a year and 年 is kept
// with the label "bad date" so that the comparison shows it.
std::vector<Entry> entries_of(const std::string& log) {
  std::vector<Entry> entries;
  std::size_t pos = 0;
  while (pos < log.size()) {
    std::size_t end = log.find("\r\n\r\n", pos);
    if (end == std::string::npos) end = log.size();
    const std::string entry = log.substr(pos, end - pos);
    const std::size_t label_start = entry.find("    ");
    const std::size_t label_end = entry.find("    ", label_start + 4);
    if (label_start == std::string::npos || label_end == std::string::npos) {
      entries.push_back({"no label", entry});
    } else {
      const std::string date = entry.substr(0, label_start);
      const bool dated = date.size() > 6 && date.compare(4, 2, "\xC4\xEA") == 0;  // 年
      entries.push_back(
          {dated ? entry.substr(label_start + 4, label_end - label_start - 4) : "bad date",
           entry.substr(label_end + 4)});
    }
    pos = end + 4;
  }
  return entries;
}

const std::string received = "\xCA\xD5\xB5\xBD\xB5\xC4\xCA\xFD\xBE\xDD\xA3\xBA";  // 收到的数据：
std::string online(int n) {
  return "\xB5\xB1\xC7\xB0\xD4\xDA\xCF\xDF\xC8\xCB\xCA\xFD\xA3\xBA" + std::to_string(n) +
         " \xC8\xCB";  // 当前在线人数：n 人
}

class MatchServerBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!port_claim_.isolated() && !port_is_free(server_port))
      GTEST_SKIP() << "port " << server_port << " is taken; the shipped server needs it";
    test_support::ServerOptions options;
    options.with_library = ships_library();
    server_.emplace(options);
    ASSERT_TRUE(server_->listening()) << "the server did not listen";
  }

  virtual bool ships_library() const { return true; }

  void TearDown() override {
    if (server_ && HasFailure()) std::cout << "server output: " << server_->output() << "\n";
    server_.reset();
  }

  MatchServerProcess& server() { return *server_; }
  std::vector<Entry> log_entries() const { return entries_of(read_file(server_->log_path())); }

  bool wait_for_entries(std::size_t n) {
    return wait_for([&] { return log_entries().size() >= n; });
  }

  RawSocket connect_client(std::size_t entries_after) {
    RawSocket client;
    EXPECT_TRUE(client.connect(server_port));
    EXPECT_TRUE(wait_for_entries(entries_after));
    return client;
  }

  test_support::ShippedPortClaim port_claim_;
  std::optional<MatchServerProcess> server_;
};

TEST_F(MatchServerBinary, PairsRelaysAndReportsADepartureAndLogsEveryStep) {
  RawSocket a = connect_client(1);
  RawSocket b = connect_client(2);
  const std::string id_a = "127.0.0.1:" + std::to_string(a.local_port());
  const std::string id_b = "127.0.0.1:" + std::to_string(b.local_port());

  // B is ready first, so B plays white although A connected first.
  ASSERT_TRUE(b.send_all("NC:\xD2\xD2:OK"));  // 乙
  ASSERT_TRUE(wait_for_entries(3));
  ASSERT_TRUE(a.send_all("NC:\xBC\xD7:OK"));                    // 甲
  const std::string st_white = "ST:\xB0\xD7\xC9\xAB:\xD5\xE6";  // ST:白色:真
  const std::string st_black = "ST:\xBA\xDA\xC9\xAB:\xBC\xD9";  // ST:黑色:假
  EXPECT_EQ(b.read_exactly(st_white.size(), 10s), st_white);
  EXPECT_EQ(a.read_exactly(st_black.size(), 10s), st_black);

  ASSERT_TRUE(b.send_all("XQ:100:200"));
  EXPECT_EQ(a.read_exactly(12, 10s), "DSXQ:100:200");

  a.close();
  const std::string rival_left =
      "DSLK:\xB6\xD4\xCA\xD6\xD2\xD1\xC0\xEB\xBF\xAA";  // DSLK:对手已离开
  EXPECT_EQ(b.read_exactly(rival_left.size(), 10s), rival_left);
  ASSERT_TRUE(wait_for_entries(9));
  EXPECT_EQ(b.read_some(200ms), "") << "nothing more reaches B";

  EXPECT_EQ(log_entries(), (std::vector<Entry>{
                               {"Other", online(1)},
                               {"Other", online(2)},
                               {"Other", received + "NC:\xD2\xD2:OK"},
                               {"Other", received + "NC:\xBC\xD7:OK"},
                               {"Me&Opponent", id_b + "   VS   " + id_a},
                               {"Other", received + "XQ:100:200"},
                               {"Play Chess", id_b + " \xCE\xBB\xD6\xC3\xA3\xBA"
                                                     "100:200"},  // " 位置："
                               {"ConOut", id_a},
                               {"Other", online(1)},
                           }));
  EXPECT_FALSE(fs::exists(server().work_directory() / "Log.txt"));
}

// As a service runs it, without a display: no window, so neither a platform plugin nor a
// graphical library is mapped.
TEST_F(MatchServerBinary, RunsWithoutADisplayMappingNoGraphicalLibrary) {
  RawSocket a = connect_client(1);
  const std::string maps = read_file("/proc/" + std::to_string(server().pid()) + "/maps");
  ASSERT_NE(maps.find("libQt6Core"), std::string::npos) << "no maps read";
  for (const char* library : {"/platforms/", "libQt6Widgets", "libQt6Gui", "match_server_window"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library;
}

std::vector<std::string> files_in(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// --help, --version and mistakes end the program at once: no port, no log, nothing written.
TEST(MatchServerCommandLine, HelpVersionAndMistakesEndAtOnceWithoutListeningOrWriting) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string output_starts;
  } cases[] = {
      {{"--help"}, 0, "Usage: match_server [options]\n"},
      {{"--version"}, 0, "match_server "},
      {{"--port", "0"}, 2, "match_server: --port: '0' is not a number from 1 to 65535\n"},
      {{"--frobnicate"}, 2, "match_server: Unknown option 'frobnicate'."},
  };
  for (const auto& c : cases) {
    test_support::ServerOptions options;
    options.arguments = c.arguments;
    MatchServerProcess server(options);
    std::optional<int> status;
    ASSERT_TRUE(wait_for([&] { return (status = server.exit_status()).has_value(); }, 5s));
    EXPECT_FALSE(server.listening());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), c.status) << c.arguments[0];
    EXPECT_EQ(server.output().rfind(c.output_starts, 0), 0u) << server.output();
    EXPECT_EQ(files_in(server.directory()),
              (std::vector<std::string>{"libChronicle.so", "match_server"}));
    EXPECT_TRUE(files_in(server.work_directory()).empty());
  }
}

TEST(MatchServerCommandLine, PortOptionChoosesTheListeningPort) {
  test_support::ServerOptions options;
  options.port = test_support::free_port();
  options.arguments = {"--port", std::to_string(options.port), "--listen", "127.0.0.1"};
  MatchServerProcess server(options);
  ASSERT_TRUE(server.listening()) << server.output();
  RawSocket client;
  EXPECT_TRUE(client.connect(options.port));
  EXPECT_FALSE(RawSocket().connect("127.0.0.2", options.port));
}

// Headless, nobody could close a box: the server says what is missing on standard error and
// ends with status 1 at its first log call.
class MatchServerWithoutLibrary : public MatchServerBinary {
 protected:
  bool ships_library() const override { return false; }
};

TEST_F(MatchServerWithoutLibrary, FirstClientEndsItWithTheMessageOnStandardError) {
  RawSocket client;
  ASSERT_TRUE(client.connect(server_port));
  std::optional<int> status;
  ASSERT_TRUE(wait_for([&] { return (status = server().exit_status()).has_value(); }))
      << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  // 找不到日志库 libChronicle.so 或其中的函数 Chronicle，程序将退出。
  EXPECT_NE(
      server().output().find("找不到日志库 libChronicle.so 或其中的函数 Chronicle，程序将退出。\n"),
      std::string::npos)
      << server().output();
}

}  // namespace

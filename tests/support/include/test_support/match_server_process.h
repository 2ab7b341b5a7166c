#pragma once
// The built match_server, run headless from a temporary directory of its own, for tests that
// play or attack it from loopback. It listens on the port it ships with.
#include <test_support/files.h>
#include <test_support/wait.h>

#include <protocol/tcp_server.h>

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

inline constexpr std::uint16_t server_port = protocol::TcpServer::default_port;

struct ServerOptions {
  bool with_library = true;          // libChronicle.so beside the program
  bool with_window = false;          // its window's library beside it, on the test's display
  std::optional<rlimit> open_files;  // RLIMIT_NOFILE of the server
  std::optional<rlim_t> file_size;   // RLIMIT_FSIZE of the server (SIGXFSZ ignored)
  // Called with the server's directory before it starts, e.g. to put something at Log.txt.
  std::function<void(const std::filesystem::path&)> prepare;
  // The network namespace (as `ip netns` names it) the server runs in; empty for the test's own.
  std::string network_namespace;
  // The command line after the program's name, and the port that it makes the server listen on.
  std::vector<std::string> arguments;
  std::uint16_t port = server_port;
};

inline ServerOptions in_network_namespace(std::string name) {
  ServerOptions options;
  options.network_namespace = std::move(name);
  return options;
}

// <temporary>/server holds the program (and its library), <temporary>/work is where it runs
// from, and <temporary>/server.out takes its standard output and error. It runs as a service
// does, without a display. Killed when destroyed.
class MatchServerProcess {
 public:
  // Waits until the server listens on its port or has ended, for up to 10 s.
  explicit MatchServerProcess(const ServerOptions& options = {});
  ~MatchServerProcess();
  MatchServerProcess(const MatchServerProcess&) = delete;
  MatchServerProcess& operator=(const MatchServerProcess&) = delete;

  bool listening() const { return listening_; }
  // The wait status once the process has ended (it is then reaped); nothing while it runs.
  std::optional<int> exit_status();
  bool running() {
    exit_status();
    return pid_ > 0;
  }
  pid_t pid() const { return pid_; }
  const std::filesystem::path& directory() const { return directory_; }
  std::filesystem::path work_directory() const { return root_ / "work"; }
  std::filesystem::path log_path() const { return directory_ / "Log.txt"; }
  std::string output() const { return read_file(root_ / "server.out"); }

  // Resident memory in KiB, from /proc; 0 when the process is gone.
  long resident_kib() const;

 private:
  void start(const ServerOptions& options);

  TempDir root_{"match-server"};
  std::filesystem::path directory_ = root_ / "server";
  pid_t pid_ = -1;
  std::optional<int> exit_status_;
  bool listening_ = false;
};

}  // namespace test_support

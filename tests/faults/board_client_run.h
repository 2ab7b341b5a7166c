#pragma once
// The built board_client run from a private directory on the test's X server. The program looks
// for SConfig.ini and 背景2.png beside its own executable (a symbolic link would lead it back to
// the build tree), so the directory holds a copy of it and whatever each scenario puts there.
#include <child_process.h>
#include <x_session.h>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace faults {

using namespace std::chrono_literals;

// The main window's title starts so; boxes carry their caption as title.
inline constexpr char client_window_title[] = "^五子棋  ";

class BoardClientRun {
 public:
  BoardClientRun();
  ~BoardClientRun();  // ends the program if it still runs and removes the directory
  BoardClientRun(const BoardClientRun&) = delete;
  BoardClientRun& operator=(const BoardClientRun&) = delete;

  const std::filesystem::path& directory() const { return directory_; }
  std::filesystem::path config_path() const;
  std::filesystem::path background_path() const;
  // An SConfig.ini naming `host` and `port`, as a player would write it.
  void write_config(std::uint16_t port, std::string_view host = "127.0.0.1") const;

  void start();
  pid_t pid() const { return process_->pid(); }
  bool running() { return process_->running(); }
  // The exit status once the program has ended within `timeout`.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout) {
    return process_->wait_for_exit(timeout);
  }
  long memory_kib(std::string_view field) const;  // from /proc/<pid>/status, e.g. "VmHWM"
  std::string output() const;                     // what the program wrote on stdout and stderr
  std::string scratch_file(std::string_view name) const;  // beside the directory, for screenshots

 private:
  std::filesystem::path root_, directory_;
  std::unique_ptr<end_to_end::ChildProcess> process_;
};

// Waits for the box of `pid` titled exactly `title` (UTF-8) and answers it with Return, as a
// player would. False when no such box appeared within `timeout`.
bool answer_box(const end_to_end::XSession& x, pid_t pid, const std::string& title,
                std::chrono::milliseconds timeout = 10s);

}  // namespace faults

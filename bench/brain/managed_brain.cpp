/*
 * Runs a brain as a child process with its standard input and output on two pipes, writes protocol
 * lines ending in CRLF, and reads its answers within a deadline. Construct first, then send,
 * answer and optionally wait_for_exit; the destructor closes both pipes and kills and reaps any
 * child still held.
 */
#include "managed_brain.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <thread>

extern char** environ;

namespace brain_bench {

using Clock = std::chrono::steady_clock;

ManagedBrain::ManagedBrain(const std::string& command) {
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return;
  int in_pipe[2], out_pipe[2];
  // O_CLOEXEC keeps these ends from leaking into the child; the dup2 copies on 0 and 1 stay open
  // across exec.
  if (pipe2(in_pipe, O_CLOEXEC) != 0) return;
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    close(in_pipe[0]), close(in_pipe[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // argv[0] is taken as a path, with no PATH search.
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // Closing the child's ends here lets a read see end of file once the child exits.
  close(in_pipe[0]);
  close(out_pipe[1]);
  to_child_ = in_pipe[1];
  from_child_ = out_pipe[0];
  signal(SIGPIPE, SIG_IGN);  // a brain that died shows as a failed send
}

ManagedBrain::~ManagedBrain() {
  if (to_child_ >= 0) close(to_child_);
  if (from_child_ >= 0) close(from_child_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool ManagedBrain::send(const std::string& line) {
  return posix::write_all(to_child_, line + "\r\n");
}

std::optional<std::string> ManagedBrain::answer(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    auto text = from_child_buffer_.read_line(from_child_, deadline);
    // rfind at 0 is a prefix test; every skipped log line draws on the one deadline.
    if (!text || (text->rfind("MESSAGE", 0) != 0 && text->rfind("DEBUG", 0) != 0)) return text;
  }
}

bool ManagedBrain::wait_for_exit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (pid_ > 0) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      // Reaped here, so the destructor will not kill it.
      pid_ = -1;
      return true;
    }
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace brain_bench

/*
 * Starts a program with posix_spawn, its standard output and error appended to a log file, its
 * input from /dev/null and optionally descriptor 3 on a truncated file. wait_for_exit polls
 * waitpid without blocking and keeps the raw status in status_, so running, kill_now and stop read
 * that status instead of reaping again. stop sends SIGTERM and falls back to kill_now after the
 * grace period, and the destructor calls kill_now. run_command separately gathers a shell
 * command's whole output through popen.
 */
#include "child_process.h"

#include <test_support/wait.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace end_to_end {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& working_dir,
                           const std::string& log_path, const std::string& fd3_path) {
  // chdir before spawning keeps this portable to glibc without posix_spawn_file_actions_addchdir.
  std::vector<char*> args;
  // The pointers point into argv's strings; posix_spawn copies them before the constructor
  // returns.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  // File actions run in order, so this dup2 sees the log already open and stderr joins it.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!fd3_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, 3, fd3_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }

  char previous[4096];
  if (!getcwd(previous, sizeof previous) || chdir(working_dir.c_str()) != 0) {
    throw std::runtime_error("cannot enter " + working_dir);
  }
  // A program copied a moment ago is "busy" while a child spawned during the copy still holds
  // its descriptor; that passes within moments. Any other failure is reported with its reason.
  int error = ETXTBSY;
  // error starts as ETXTBSY so the first attempt runs; retries happen only while busy, at most 50
  // tries 20 ms apart, about one second.
  for (int attempt = 0; attempt < 50 && error == ETXTBSY; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    error = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  }
  // The directory is restored whether or not the spawn succeeded.
  if (chdir(previous) != 0) throw std::runtime_error("cannot return to the working directory");
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
}

ChildProcess::~ChildProcess() { kill_now(); }

bool ChildProcess::running() { return !wait_for_exit(std::chrono::milliseconds(0)).has_value(); }

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  const auto ended = [this] {
    int status = 0;
    // Once status_ is set the pid is reaped, so waitpid is not called on it again.
    if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return status_.has_value();
  };
  if (!test_support::wait_for(ended, timeout, std::chrono::milliseconds(20))) return std::nullopt;
  // A normal exit(3) gives 3; death by SIGKILL (9) gives 128 + 9 = 137.
  return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
}

void ChildProcess::kill_now() {
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    // The wait is bounded, so the destructor cannot block forever.
    wait_for_exit(std::chrono::seconds(5));
  }
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
  if (pid_ > 0 && !status_) ::kill(pid_, SIGTERM);
  if (!wait_for_exit(grace)) kill_now();
}

std::string run_command(const std::string& command, int* exit_code) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pclose(pipe);
  // A shell ended by a signal reports -1.
  if (exit_code) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

}  // namespace end_to_end

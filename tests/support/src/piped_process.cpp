/*
 * Runs a program with its stdin and stdout on pipes, so a test can send lines, read lines with a
 * timeout and wait for exit. The constructor forks and execs argv[0] as a path, without a PATH
 * search, and the child's stderr stays inherited. status_ holds the raw wait status once reaped;
 * the destructor kills and reaps the child only when that has not happened.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <test_support/piped_process.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace test_support {

using Clock = std::chrono::steady_clock;

PipedProcess::PipedProcess(const std::vector<std::string>& argv) {
  int in[2], out[2];
  // If a pipe cannot be made, no child is started.
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]), close(in[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // The pipes are close-on-exec, so after execv the child keeps only the ends duplicated onto 0
    // and 1.
    dup2(in[0], 0);
    dup2(out[1], 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // 127 tells the test that execv failed.
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  to_child_ = in[1];
  from_child_ = out[0];
  // The setting is process-wide, not only for this child.
  signal(SIGPIPE, SIG_IGN);  // a program that ended early shows as a failed send, not a crash
}

PipedProcess::~PipedProcess() {
  if (to_child_ >= 0) close(to_child_);
  if (from_child_ >= 0) close(from_child_);
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool PipedProcess::send_line(const std::string& line) {
  return posix::write_all(to_child_, line + "\n");
}

std::optional<std::string> PipedProcess::read_line(std::chrono::milliseconds timeout) {
  return from_child_buffer_.read_line(from_child_, Clock::now() + timeout);
}

std::optional<int> PipedProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!status_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      break;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A child ended by a signal gives -1 rather than an exit code.
  return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
}

}  // namespace test_support

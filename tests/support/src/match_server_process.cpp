/*
 * Runs the match server as a child process for a test, from its own copy in directory_. The
 * constructor copies the server binary, and optionally the log library, the window library and
 * whatever `prepare` adds, then start forks and execs it with output in server.out. It then waits
 * until the child either exits or listens on options.port, and listening_ records which happened.
 * exit_status reaps the child without blocking and keeps the raw status; the destructor kills and
 * reaps a child not yet reaped.
 */
#include <test_support/match_server_process.h>
#include <test_support/process_memory.h>

#include <test_support/process_port.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace test_support {

namespace fs = std::filesystem;

MatchServerProcess::MatchServerProcess(const ServerOptions& options) {
  fs::create_directory(directory_);
  fs::create_directory(work_directory());
  fs::copy_file(MATCH_SERVER, directory_ / "match_server");
  if (options.with_library) fs::copy_file(CHRONICLE_LIBRARY, directory_ / "libChronicle.so");
  if (options.with_window)
    fs::copy_file(WINDOW_LIBRARY, directory_ / fs::path(WINDOW_LIBRARY).filename());
  if (options.prepare) options.prepare(directory_);
  start(options);
  const pid_t pid = pid_;
  // The wait also ends as soon as the child is gone, so a server that dies at start does not hold
  // the test.
  wait_for([&] { return !running() || process_listens_on(pid, options.port); });
  // Checked again after the wait, since the wait may have ended with the child gone or not
  // listening.
  listening_ = running() && process_listens_on(pid, options.port);
}

// Only what is safe between fork and exec happens in the child.
void MatchServerProcess::start(const ServerOptions& options) {
  const std::string program = (directory_ / "match_server").string();
  const std::string output = (root_ / "server.out").string();
  const std::string work = work_directory().string();
  // argv points into these strings and into options.arguments, all built before fork so the child
  // only makes system calls.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : options.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The namespace file is opened in the parent; if it cannot be opened, start returns without
  // forking and no child runs.
  const int network =
      options.network_namespace.empty()
          ? -1
          : ::open(("/var/run/netns/" + options.network_namespace).c_str(), O_RDONLY | O_CLOEXEC);
  if (!options.network_namespace.empty() && network < 0) return;
  pid_ = ::fork();
  // Reached by the parent, and also when fork fails with -1; either way the parent's copy of the
  // namespace descriptor is closed.
  if (pid_ != 0) {
    if (network >= 0) ::close(network);
    return;
  }
  // Child exit codes tell which step failed: 104 entering the namespace, 101 changing directory,
  // 103 setting a limit, 102 exec.
  if (network >= 0 && ::setns(network, CLONE_NEWNET) != 0) ::_exit(104);
  // Both stdout and stderr of the server go to server.out, emptied at each start.
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(out, 1);
  ::dup2(out, 2);
  if (::chdir(work.c_str()) != 0) ::_exit(101);
  if (options.open_files && ::setrlimit(RLIMIT_NOFILE, &*options.open_files) != 0) ::_exit(103);
  if (options.file_size) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{*options.file_size, *options.file_size};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(103);
  }
  // Without the window library, the display variables are cleared so the server cannot reach a
  // display.
  if (!options.with_window) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
  }
  ::execv(program.c_str(), argv.data());
  ::_exit(102);
}

MatchServerProcess::~MatchServerProcess() {
  // Killed and then reaped, so no zombie remains after the test.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> MatchServerProcess::exit_status() {
  int status = 0;
  // WNOHANG returns at once while the child runs; once reaped, pid_ becomes -1 and later calls
  // return the kept raw wait status.
  if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    exit_status_ = status;
  }
  return exit_status_;
}

// Resident memory in KiB, or 0 when the process or field cannot be read.
long MatchServerProcess::resident_kib() const { return process_memory_kib(pid_, "VmRSS"); }

}  // namespace test_support

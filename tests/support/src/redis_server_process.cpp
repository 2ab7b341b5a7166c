/*
 * Runs a redis-server child on a given port, optionally inside a named network namespace, for
 * tests that need a Redis server. start launches it without persistence or a log file, listening
 * on all addresses, and waits until the child listens on the port. pause and resume stop and
 * continue it with signals, and kill, also run by the destructor, ends and reaps it.
 */
#include <test_support/redis_server_process.h>

#include <test_support/process_port.h>
#include <test_support/wait.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace test_support {

namespace {
const char* const program = "/usr/bin/redis-server";
}  // namespace

RedisServerProcess::RedisServerProcess(std::uint16_t port, std::string network_namespace)
    : port_(port), network_namespace_(std::move(network_namespace)) {}

RedisServerProcess::~RedisServerProcess() { kill(); }

bool RedisServerProcess::installed() { return ::access(program, X_OK) == 0; }

bool RedisServerProcess::start() {
  // Already started: no second server is launched.
  if (pid_ > 0) return true;
  const std::string port = std::to_string(port_);
  // Reached from other namespaces too; no file is read or written.
  const std::vector<std::string> arguments{
      program, "--port",    port, "--bind",       "0.0.0.0", "--protected-mode",
      "no",    "--save",    "",   "--appendonly", "no",      "--dir",
      "/tmp",  "--logfile", "",   "--loglevel",   "warning"};
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int network =
      network_namespace_.empty()
          ? -1
          : ::open(("/var/run/netns/" + network_namespace_).c_str(), O_RDONLY | O_CLOEXEC);
  // A namespace that cannot be opened fails start without forking.
  if (!network_namespace_.empty() && network < 0) return false;
  pid_ = ::fork();
  if (pid_ == 0) {
    // Exit code 104 means the namespace could not be entered, 102 that exec failed.
    if (network >= 0 && ::setns(network, CLONE_NEWNET) != 0) ::_exit(104);
    // Only stdout is silenced; stderr stays inherited.
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::execv(program, argv.data());
    ::_exit(102);
  }
  if (network >= 0) ::close(network);
  // fork failed.
  if (pid_ < 0) return false;
  // If the wait gives up, pid_ stays set, so kill and the destructor still end the child.
  return wait_for([&] { return process_listens_on(pid_, port_); });
}

void RedisServerProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::kill(pid_, SIGCONT);  // a paused process ends only once it runs
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void RedisServerProcess::pause() {
  // SIGSTOP cannot be caught, so the server stops answering until resume.
  if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void RedisServerProcess::resume() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

}  // namespace test_support

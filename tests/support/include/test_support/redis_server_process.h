#pragma once
// A redis-server of the test's own: nothing saved, on a port of the test's choice, in the test's
// network namespace or a named one; killed when destroyed. It can be killed and started again
// on the same port, as an operator's Redis that fails and comes back.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace test_support {

class RedisServerProcess {
 public:
  // Does not start it yet.
  explicit RedisServerProcess(std::uint16_t port, std::string network_namespace = {});
  ~RedisServerProcess();
  RedisServerProcess(const RedisServerProcess&) = delete;
  RedisServerProcess& operator=(const RedisServerProcess&) = delete;

  // Whether redis-server is installed (scripts/setup.sh).
  static bool installed();

  // Starts it and waits up to 10 s until it listens; false if it does not.
  bool start();
  // SIGKILL, as a crash: no goodbye to its clients, nothing saved.
  void kill();
  // SIGSTOP / SIGCONT: a Redis that still holds its connections but answers nothing, as a host
  // that vanished from the network.
  void pause();
  void resume();
  bool running() const { return pid_ > 0; }
  std::uint16_t port() const { return port_; }
  std::string address() const { return "redis://127.0.0.1:" + std::to_string(port_); }

 private:
  std::uint16_t port_;
  std::string network_namespace_;
  pid_t pid_ = -1;
};

}  // namespace test_support

#pragma once
// A loopback TCP forwarder on a thread of its own, standing between a program and a service it
// connects to, so that a test can cut that one path (every forwarded connection closed, new ones
// refused) and mend it again, while everything else keeps its way to the service.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace test_support {

class TcpForwarder {
 public:
  // Forwards from a free loopback port to 127.0.0.1:`target`.
  explicit TcpForwarder(std::uint16_t target);
  ~TcpForwarder();
  TcpForwarder(const TcpForwarder&) = delete;
  TcpForwarder& operator=(const TcpForwarder&) = delete;

  std::uint16_t port() const { return port_; }
  // Closes every forwarded connection and the listening socket: connects are refused.
  void cut();
  // Listens on the same port again; false while the port is still held, as by cut connections
  // whose program has not yet closed its end (a test that runs the program's event loop in its
  // own thread asks again while it runs the loop).
  bool mend();
  // From now until the next cut, what the service sends back is read and thrown away, while what
  // the program sends still arrives: its commands are carried out and their answers lost.
  void drop_answers() { dropping_ = true; }

 private:
  void run();
  bool listen();

  std::uint16_t target_;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  int listener_ = -1;
  std::vector<std::pair<int, int>> pairs_;  // (accepted, toward the target)
  std::atomic<bool> stop_{false};
  std::atomic<bool> dropping_{false};
  std::thread thread_;
};

}  // namespace test_support

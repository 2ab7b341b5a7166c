/*
 * Relays TCP connections from a loopback port to a loopback target port on a background thread, so
 * tests can break and restore the path between two programs. The constructor listens and starts
 * run; cut closes the listener and every relayed pair, and mend listens again. mutex_ guards
 * listener_, pairs_, port_ and dropping_, which the test thread and run share. While dropping_ is
 * set, data from the target is read and thrown away instead of reaching the client. The destructor
 * sets stop_, joins the thread and then closes everything.
 */
#include <test_support/tcp_forwarder.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace test_support {

namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

TcpForwarder::TcpForwarder(std::uint16_t target) : target_(target) {
  // Listening comes before the thread starts, so port_ is known when the constructor returns.
  listen();
  thread_ = std::thread([this] { run(); });
}

TcpForwarder::~TcpForwarder() {
  stop_ = true;
  // run checks stop_ after each poll step of at most 10 ms; cut runs after the join so no
  // descriptor is closed under the thread.
  thread_.join();
  cut();
}

bool TcpForwarder::listen() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // On a mend this binds the port chosen before, so clients can reconnect to the same number.
  sockaddr_in address = loopback(port_);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 16) != 0) {
    ::close(fd);
    return false;
  }
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  std::lock_guard lock(mutex_);
  port_ = ntohs(address.sin_port);
  listener_ = fd;
  return true;
}

bool TcpForwarder::mend() { return listen(); }

void TcpForwarder::cut() {
  std::lock_guard lock(mutex_);
  // A cut also ends dropping.
  dropping_ = false;
  if (listener_ >= 0) ::close(std::exchange(listener_, -1));
  for (const auto& [accepted, toward] : pairs_) {
    ::close(accepted);
    ::close(toward);
  }
  pairs_.clear();
}

// Polls in short steps, so that a cut from the test's thread is seen at once.
void TcpForwarder::run() {
  while (!stop_) {
    std::vector<pollfd> fds;
    {
      std::lock_guard lock(mutex_);
      if (listener_ >= 0) fds.push_back({listener_, POLLIN, 0});
      for (const auto& [accepted, toward] : pairs_) {
        fds.push_back({accepted, POLLIN, 0});
        fds.push_back({toward, POLLIN, 0});
      }
    }
    // A timeout or error just loops back to check stop_.
    if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
    std::lock_guard lock(mutex_);
    for (const pollfd& ready : fds) {
      if (ready.revents == 0) continue;
      if (ready.fd == listener_) {
        const int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted < 0) continue;
        const int toward = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in target = loopback(target_);
        // A blocking connect to the target; if the target refuses, the client's connection is
        // closed at once.
        if (::connect(toward, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
          ::close(accepted);
          ::close(toward);
          continue;
        }
        pairs_.emplace_back(accepted, toward);
        continue;
      }
      for (auto pair = pairs_.begin(); pair != pairs_.end(); ++pair) {
        const bool from_client = ready.fd == pair->first;
        if (!from_client && ready.fd != pair->second) continue;
        char buffer[65536];
        const ssize_t got = ::read(ready.fd, buffer, sizeof buffer);
        // While dropping, data from the target is read and discarded, and the pair stays open.
        if (got > 0 && !from_client && dropping_) break;
        // End of stream, a read error or a short send closes both ends and drops the pair.
        if (got <= 0 || ::send(from_client ? pair->second : pair->first, buffer,
                               static_cast<std::size_t>(got), MSG_NOSIGNAL) != got) {
          ::close(pair->first);
          ::close(pair->second);
          pairs_.erase(pair);
        }
        // Each ready descriptor belongs to one pair, and erase has invalidated the iterator, so
        // the search stops here.
        break;
      }
    }
  }
}

}  // namespace test_support

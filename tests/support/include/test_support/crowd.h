/*
 * Crowd keeps one Player record per index, each with a nonblocking socket registered with a single
 * epoll instance whose event data is that index. join_all starts every connect at once, treats
 * writability as the end of a connect, sends the player's first text, then narrows interest to
 * input. pump_until and the private read drain whatever arrives into each player's received text,
 * and holding counts the players whose text contains a string. close deregisters a socket before
 * closing it, and the destructor closes whatever sockets are still open.
 */
#pragma once
// Many players at once over plain sockets, each a connection with what it has received, driven
// by one epoll loop: thousands of players cost the test one thread.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class Crowd {
 public:
  struct Player {
    int fd = -1;
    std::string received;
    bool closed = false;
  };

  // Players that connect to address:port, none connected yet.
  Crowd(std::string address, std::uint16_t port, int size)
      : address_(std::move(address)), port_(port), players_(static_cast<std::size_t>(size)) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // The soft open-file limit is raised to the hard limit, so that one socket per player fits
    // when there are thousands of players.
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  }
  ~Crowd() {
    for (Player& p : players_)
      if (p.fd >= 0) ::close(p.fd);
    ::close(epoll_);
  }
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  int size() const { return static_cast<int>(players_.size()); }
  Player& operator[](int i) { return players_[static_cast<std::size_t>(i)]; }

  // Connects every player at once (without waiting for each) and sends `first(i)` once it is
  // connected; true when all are connected within the timeout.
  bool join_all(const std::function<std::string(int)>& first, std::chrono::milliseconds timeout) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    ::inet_pton(AF_INET, address_.c_str(), &to.sin_addr);
    for (int i = 0; i < size(); ++i) {
      Player& p = players_[static_cast<std::size_t>(i)];
      p.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      ::connect(p.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      epoll_event event{};
      event.events = EPOLLOUT | EPOLLIN | EPOLLRDHUP;
      // The player's index rides in the event, so each ready socket maps straight back to players_
      // without a search.
      event.data.u32 = static_cast<std::uint32_t>(i);
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, p.fd, &event);
    }
    // Marks the players already counted as connected, so a later writable event for the same
    // socket is neither counted nor sent to again.
    std::vector<bool> sent(players_.size(), false);
    int connected = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    epoll_event events[256];
    while (connected < size() && std::chrono::steady_clock::now() < deadline) {
      // The 50 ms wait bounds each pass, so the deadline is checked even when no socket becomes
      // ready.
      const int n = ::epoll_wait(epoll_, events, 256, 50);
      for (int k = 0; k < n; ++k) {
        const int i = static_cast<int>(events[k].data.u32);
        Player& p = players_[static_cast<std::size_t>(i)];
        // Writability on a nonblocking connect means the attempt has finished, whether or not it
        // succeeded; SO_ERROR tells which.
        if ((events[k].events & EPOLLOUT) && !sent[static_cast<std::size_t>(i)]) {
          int error = 0;
          socklen_t length = sizeof error;
          ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &length);
          if (error != 0) continue;
          sent[static_cast<std::size_t>(i)] = true;
          ++connected;
          send(i, first(i));
          // EPOLLOUT is dropped after the first send; a connected socket stays writable and would
          // otherwise wake every later wait.
          epoll_event in{};
          in.events = EPOLLIN | EPOLLRDHUP;
          in.data.u32 = static_cast<std::uint32_t>(i);
          ::epoll_ctl(epoll_, EPOLL_CTL_MOD, p.fd, &in);
        }
        // Replies to the first text that arrive before every player has joined are read here, so
        // none are lost.
        if (events[k].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP)) read(i);
      }
    }
    return connected == size();
  }

  void send(int i, std::string_view text) {
    const Player& p = players_[static_cast<std::size_t>(i)];
    ::send(p.fd, text.data(), text.size(), MSG_NOSIGNAL);
  }
  void close(int i) {
    Player& p = players_[static_cast<std::size_t>(i)];
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, p.fd, nullptr);
    ::close(p.fd);
    // A descriptor of -1 makes read and the destructor skip this player.
    p.fd = -1;
  }

  // Reads what arrives until `done` answers true or the timeout passes; gives the last answer.
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    epoll_event events[256];
    // done is asked before each wait, so it returns true at once if done already holds, and
    // returns false with a zero timeout otherwise.
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      const int n = ::epoll_wait(epoll_, events, 256, 20);
      for (int k = 0; k < n; ++k) read(static_cast<int>(events[k].data.u32));
    }
    return true;
  }
  // Every player whose received text holds `what`.
  int holding(std::string_view what) const {
    // Counts players, not occurrences: a player whose text holds what twice adds 1.
    int n = 0;
    for (const Player& p : players_)
      if (p.received.find(what) != std::string::npos) ++n;
    return n;
  }

 private:
  // Drains the socket until recv stops returning data; the socket is nonblocking, so an empty
  // buffer ends the loop instead of blocking.
  void read(int i) {
    Player& p = players_[static_cast<std::size_t>(i)];
    if (p.fd < 0) return;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::recv(p.fd, buffer, sizeof buffer, 0);
      if (got > 0) {
        p.received.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      // A return of 0 is the peer's orderly close: the player is marked closed and taken out of
      // epoll, but its descriptor stays open until close or the destructor.
      if (got == 0) {
        p.closed = true;
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, p.fd, nullptr);
      }
      return;
    }
  }

  std::string address_;
  std::uint16_t port_;
  std::vector<Player> players_;
  int epoll_ = -1;
};

}  // namespace test_support

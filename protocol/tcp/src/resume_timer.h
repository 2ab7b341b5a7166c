#pragma once
// When paused connections may be read again: one timerfd in the component's epoll set, armed for
// the earliest pending moment, however many connections wait.
#include <posix/unique_fd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
#include <utility>
#include <vector>

namespace protocol::detail {

class ResumeTimer {
 public:
  using Clock = std::chrono::steady_clock;

  // Creates the timer and adds it to `epoll_fd`, reported with `id`; without it nothing is
  // ever resumed by time, so a failure here leaves paused connections to their departure.
  void attach(int epoll_fd, std::uint64_t id);

  void schedule(Clock::time_point when, std::uint64_t connection);

  // The connections whose moment has come, earliest first; re-arms for the next one.
  std::vector<std::uint64_t> take_due(Clock::time_point now);

 private:
  using Entry = std::pair<Clock::time_point, std::uint64_t>;
  void arm(std::optional<Clock::time_point> when);

  posix::UniqueFd fd_;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> pending_;
  std::optional<Clock::time_point> armed_for_;
};

}  // namespace protocol::detail

/*
 * Pairs a min-heap of resume moments with one absolute CLOCK_MONOTONIC timerfd: schedule re-arms
 * only when the new moment comes before the armed one, and take_due drains the timer, pops the due
 * entries and arms for the next.
 */
#include "resume_timer.h"

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>

namespace protocol::detail {

void ResumeTimer::attach(int epoll_fd, std::uint64_t id) {
  // steady_clock is CLOCK_MONOTONIC, so its time points arm the timer directly.
  fd_.reset(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  // Without a descriptor, arm still records armed_for_ but sets nothing.
  if (!fd_) return;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = id;
  if (::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd_.get(), &event) != 0) fd_.reset();
}

void ResumeTimer::schedule(Clock::time_point when, std::uint64_t connection) {
  pending_.emplace(when, connection);
  if (!armed_for_ || when < *armed_for_) arm(when);
}

std::vector<std::uint64_t> ResumeTimer::take_due(Clock::time_point now) {
  std::uint64_t expirations = 0;
  // Reading clears the timerfd's expiration count so epoll stops reporting it; on a nonblocking
  // timer with nothing expired it simply fails.
  [[maybe_unused]] const ssize_t cleared = ::read(fd_.get(), &expirations, sizeof expirations);
  std::vector<std::uint64_t> due;
  while (!pending_.empty() && pending_.top().first <= now) {
    due.push_back(pending_.top().second);
    pending_.pop();
  }
  arm(pending_.empty() ? std::nullopt : std::optional(pending_.top().first));
  return due;
}

void ResumeTimer::arm(std::optional<Clock::time_point> when) {
  armed_for_ = when;
  if (!fd_) return;
  itimerspec setting{};  // all zero disarms
  if (when) {
    // An all-zero it_value would disarm, so a time point at the epoch is raised to one clock tick.
    const auto since_boot = std::max(when->time_since_epoch(), Clock::duration(1));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_boot);
    setting.it_value.tv_sec = seconds.count();
    setting.it_value.tv_nsec =
        std::chrono::duration_cast<std::chrono::nanoseconds>(since_boot - seconds).count();
  }
  ::timerfd_settime(fd_.get(), TFD_TIMER_ABSTIME, &setting, nullptr);
}

}  // namespace protocol::detail

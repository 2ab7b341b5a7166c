#pragma once
// When connections paused over their read budget may be read again, earliest first. The server
// keeps one timer armed for earliest(), however many connections wait.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
#include <utility>
#include <vector>

namespace protocol::detail {

class ResumeSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  void add(Clock::time_point when, std::uint64_t connection);
  // The connections whose moment has come by `now`, earliest first; they leave the schedule.
  std::vector<std::uint64_t> take_due(Clock::time_point now);
  std::optional<Clock::time_point> earliest() const;

 private:
  using Entry = std::pair<Clock::time_point, std::uint64_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> pending_;
};

}  // namespace protocol::detail

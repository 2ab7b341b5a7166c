/*
 * A min-heap of (time, connection) pairs: add pushes, and take_due pops every entry at or before
 * now, earliest first.
 */
#include "resume_schedule.h"

namespace protocol::detail {

void ResumeSchedule::add(Clock::time_point when, std::uint64_t connection) {
  pending_.emplace(when, connection);
}

std::vector<std::uint64_t> ResumeSchedule::take_due(Clock::time_point now) {
  std::vector<std::uint64_t> due;
  // Entries with equal times pop in ascending connection id, by pair comparison.
  while (!pending_.empty() && pending_.top().first <= now) {
    due.push_back(pending_.top().second);
    pending_.pop();
  }
  return due;
}

std::optional<ResumeSchedule::Clock::time_point> ResumeSchedule::earliest() const {
  if (pending_.empty()) return std::nullopt;
  return pending_.top().first;
}

}  // namespace protocol::detail

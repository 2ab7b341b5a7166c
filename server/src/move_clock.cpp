/*
 * Keeps one move deadline per player in two indexes that each change updates together: deadlines_
 * keyed by player, and by_deadline_ ordered by deadline, which finds the earliest and the overdue
 * ones. A deadline of never marks a move with no time limit.
 */
#include <server/move_clock.h>

namespace server {

void MoveClock::give_move(Player player, Clock::time_point now, std::optional<Duration> allowance) {
  // Any earlier deadline is removed first, so each player has at most one entry.
  take_move(player);
  const Duration granted = allowance.value_or(limit_);
  // With no allowance and a zero or negative limit, the move is untimed. Otherwise, for example,
  // now at 10 s with a limit of 30 s gives a deadline of 40 s.
  const Clock::time_point deadline = allowance || limit_ > Duration::zero() ? now + granted : never;
  deadlines_.emplace(player, deadline);
  by_deadline_.emplace(deadline, player);
}

void MoveClock::take_move(Player player) {
  const auto found = deadlines_.find(player);
  if (found == deadlines_.end()) return;
  by_deadline_.erase({found->second, player});
  deadlines_.erase(found);
}

std::optional<MoveClock::Duration> MoveClock::remaining(Player player,
                                                        Clock::time_point now) const {
  const auto found = deadlines_.find(player);
  if (found == deadlines_.end() || found->second == never) return std::nullopt;
  // This is negative once the deadline has passed.
  return std::chrono::duration_cast<Duration>(found->second - now);
}

std::optional<MoveClock::Clock::time_point> MoveClock::next_deadline() const {
  if (by_deadline_.empty() || by_deadline_.begin()->first == never) return std::nullopt;
  return by_deadline_.begin()->first;
}

std::vector<MoveClock::Player> MoveClock::take_overdue(Clock::time_point now) {
  std::vector<Player> overdue;
  // The loop stops at the first deadline still ahead or at never; each player taken loses its
  // entry in both indexes.
  while (!by_deadline_.empty() && by_deadline_.begin()->first != never &&
         by_deadline_.begin()->first <= now) {
    const Player player = by_deadline_.begin()->second;
    by_deadline_.erase(by_deadline_.begin());
    deadlines_.erase(player);
    overdue.push_back(player);
  }
  return overdue;
}

}  // namespace server

#pragma once
// Who has the move, and until when. The server knows nothing of the board: a player has the
// move from its pairing as white, or from the moment its rival's move was relayed to it, until
// it moves itself, its game ends or it leaves. Whoever holds the move past its deadline is
// overdue, and the server ends its connection. Time is given to every call, so the clock is
// plain data and the caller decides how it learns the time.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace server {

class MoveClock {
 public:
  using Clock = std::chrono::steady_clock;
  using Player = std::uint64_t;  // a connection's number
  using Duration = std::chrono::milliseconds;

  // A casual game's longest thought is a minute or two; five minutes leaves room for a break
  // without letting a vanished player hold its rival for long.
  static constexpr std::chrono::seconds default_limit{300};

  explicit MoveClock(Duration limit = default_limit) : limit_(limit) {}

  // Zero or less: the move has no deadline unless one is given with it.
  void set_limit(Duration limit) { limit_ = limit; }
  Duration limit() const { return limit_; }

  // `player` has the move from `now`, for the limit or for `allowance` when given (a clock that
  // keeps a bank of time per player gives what is left of it). Replaces its earlier deadline.
  void give_move(Player player, Clock::time_point now, std::optional<Duration> allowance = {});
  // `player` no longer has the move.
  void take_move(Player player);
  bool has_move(Player player) const { return deadlines_.contains(player); }

  // The time left to `player` at `now` (negative once overdue); nothing when it does not have
  // the move or its move has no deadline.
  std::optional<Duration> remaining(Player player, Clock::time_point now) const;
  // The earliest deadline of all, for a timer to wake at.
  std::optional<Clock::time_point> next_deadline() const;
  // The players whose deadline has come by `now`, earliest first; they no longer have the move.
  std::vector<Player> take_overdue(Clock::time_point now);

 private:
  static constexpr Clock::time_point never = Clock::time_point::max();

  Duration limit_;
  std::map<Player, Clock::time_point> deadlines_;
  std::set<std::pair<Clock::time_point, Player>> by_deadline_;
};

}  // namespace server

#pragma once
// How much of what one connection sends may reach the log: a steady rate of entry bytes with a
// burst allowance, counted per connection. Entries beyond it are left out and counted, and the
// count is handed back once, to be written as a note, when the connection's next entry is
// admitted or when it leaves.
#include <protocol/text_hash.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server {

struct LogRate {
  // An honest player's entries come to a few hundred bytes a move; a pair flooding at the
  // transport's read budget (64 KiB/s each) then adds at most about 2 x 8 KiB a second to the
  // log instead of the half megabyte its messages would make.
  std::size_t bytes_per_second = 8 * 1024;
  std::size_t burst = 16 * 1024;
};

// Counted for every entry on top of its text: the date and time, the category's label and the
// two line ends the log writer adds.
inline constexpr std::size_t log_entry_overhead = 48;

struct LeftOut {
  std::size_t entries = 0;
  std::size_t bytes = 0;
  bool operator==(const LeftOut&) const = default;
};

class LogAllowance {
 public:
  using Clock = std::chrono::steady_clock;

  explicit LogAllowance(LogRate rate = {}) : rate_(rate) {}

  // Whether an entry of `bytes` (its text; the overhead is added here) about `client_id` may be
  // written at `now`. A refused entry is counted as left out.
  bool admit(std::string_view client_id, std::size_t bytes, Clock::time_point now);
  // What was left out since the connection's last admitted entry, once; then nothing.
  std::optional<LeftOut> take_left_out(std::string_view client_id);
  void forget(std::string_view client_id);

 private:
  struct Account {
    double tokens;
    Clock::time_point filled_at;
    LeftOut left_out;
  };

  LogRate rate_;
  std::unordered_map<std::string, Account, protocol::TextHash, std::equal_to<>> accounts_;
};

}  // namespace server

/*
 * Rations log text for each client with a token bucket. A new account starts full at rate_.burst
 * and refills at bytes_per_second up to burst, and each admitted entry pays its bytes plus
 * log_entry_overhead. Refused entries are tallied until take_left_out hands the tally over and
 * clears it, and forget drops the account, so a later admit starts it full again.
 */
#include <server/log_allowance.h>

#include <algorithm>
#include <utility>

namespace server {

bool LogAllowance::admit(std::string_view client_id, std::size_t bytes, Clock::time_point now) {
  auto found = accounts_.find(client_id);
  if (found == accounts_.end()) {
    found = accounts_
                .emplace(std::string(client_id), Account{static_cast<double>(rate_.burst), now, {}})
                .first;
  }
  Account& account = found->second;
  const std::chrono::duration<double> elapsed = now - account.filled_at;
  // A time earlier than filled_at adds nothing and leaves filled_at as it was. For example, 200
  // tokens at 100 per second, 2.5 s later, become 450, capped at burst.
  if (elapsed.count() > 0) {
    account.tokens = std::min(static_cast<double>(rate_.burst),
                              account.tokens + elapsed.count() * rate_.bytes_per_second);
    account.filled_at = now;
  }
  const auto cost = static_cast<double>(bytes + log_entry_overhead);
  if (account.tokens >= cost) {
    account.tokens -= cost;
    return true;
  }
  ++account.left_out.entries;
  // The tally counts the entry's bytes without the overhead.
  account.left_out.bytes += bytes;
  return false;
}

std::optional<LeftOut> LogAllowance::take_left_out(std::string_view client_id) {
  const auto found = accounts_.find(client_id);
  if (found == accounts_.end() || found->second.left_out.entries == 0) return std::nullopt;
  return std::exchange(found->second.left_out, LeftOut{});
}

void LogAllowance::forget(std::string_view client_id) {
  const auto found = accounts_.find(client_id);
  if (found != accounts_.end()) accounts_.erase(found);
}

}  // namespace server

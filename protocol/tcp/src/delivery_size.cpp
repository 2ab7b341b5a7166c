/*
 * Steps one connection's read size after each delivery, by how long its handling took.
 */
#include "delivery_size.h"

#include <algorithm>

namespace protocol::detail {

DeliverySize next_delivery_size(DeliverySize current, std::chrono::steady_clock::duration took) {
  if (took > turn_share) return {std::max(min_delivery, current.bytes / 2), 0};
  if (took >= turn_share / 4) return {current.bytes, 0};
  // Streak 3 reaches cheap_turns 4 here, so bytes double, capped, and the streak resets.
  if (current.cheap_streak + 1 < cheap_turns) return {current.bytes, current.cheap_streak + 1};
  return {std::min(max_delivery, current.bytes * 2), 0};
}

}  // namespace protocol::detail

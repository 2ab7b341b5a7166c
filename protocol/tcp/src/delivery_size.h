#pragma once
// How much one read of a connection may take next, sized by what its deliveries cost to handle.
// A connection starts at first_delivery; one whose delivery kept the window thread longer than
// turn_share gets half as much next time, down to min_delivery, and one whose last cheap_turns
// deliveries were each handled in under a quarter of it gets twice as much, up to max_delivery.
// So bytes that are expensive to handle (thousands of moves, each relayed and logged) come in
// small pieces between everybody else's turns, even when cheap bytes are mixed in; cheap bytes
// soon come in large deliveries; and an honest message of up to first_delivery bytes arrives whole.
#include "socket_ops.h"  // max_delivery

#include <chrono>
#include <cstddef>

namespace protocol::detail {

inline constexpr std::chrono::steady_clock::duration turn_share = std::chrono::milliseconds(2);
inline constexpr std::size_t first_delivery = 4 * 1024;
inline constexpr std::size_t min_delivery = 1024;
inline constexpr int cheap_turns = 4;

struct DeliverySize {
  std::size_t bytes = first_delivery;
  int cheap_streak = 0;  // deliveries in a row handled well within turn_share
  bool operator==(const DeliverySize&) const = default;
};

// The size after a delivery whose handling took `took`.
DeliverySize next_delivery_size(DeliverySize current, std::chrono::steady_clock::duration took);

}  // namespace protocol::detail

#pragma once
// The POSIX socket calls both components share: reads capped per delivery, whole-or-queued
// writes, and the options every connection gets.
#include <protocol/liveness.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sockaddr_in;

namespace protocol::detail {

// One delivery holds at most this much; the rest stays in the socket for the next turn, so a
// peer that never stops sending can neither hold the window thread nor grow memory.
inline constexpr std::size_t max_delivery = 64 * 1024;

struct ReadResult {
  std::size_t count = 0;  // bytes placed in the caller's buffer
  bool closed = false;    // the peer closed or reset the connection
};

// One recv of up to `capacity` bytes from a non-blocking socket. Nothing more is asked of the
// socket: what the peer sent beyond it makes the socket readable again for the next turn.
ReadResult read_once(int fd, char* buffer, std::size_t capacity);

// Result of one non-blocking write attempt.
struct WriteResult {
  std::size_t taken = 0;
  bool failed = false;  // a real error, not a full buffer
};
WriteResult write_some(int fd, std::string_view bytes);

// A socket option the system refused, and its reason (an errno value).
struct OptionRefused {
  const char* option;
  int error;
};

// SO_REUSEADDR: a listening socket takes its port again while connections accepted on it
// earlier are still open.
std::optional<OptionRefused> reuse_address(int fd);

// TCP_NODELAY, so each text leaves at once instead of waiting to be joined with the next.
std::optional<OptionRefused> set_no_delay(int fd);

// TCP keepalive and the user timeout, so that a peer that vanished is noticed: the socket then
// reports ETIMEDOUT (or the unreachable host) to the next read, as a reset would. Sockets
// accepted on a listening socket inherit them. All are tried; the first refused is answered.
std::optional<OptionRefused> keep_alive(int fd, const Liveness& liveness);

// A socket works without any of these, only less well, so a refusal is no reason to give up the
// socket; it goes to standard error the first time each option is refused in this process, as
// every socket of a server gets the same options.
void report_once(const std::optional<OptionRefused>& refused);

// Grows the process's descriptor table to hold `descriptors` at once. The kernel grows it by
// doubling as descriptor numbers climb, and in a process with threads (Qt starts some) every
// growth waits for an RCU grace period: during a join storm each doubling held the window thread
// while the listen queue overflowed (docs/performance.md). Grown once up
// front, it never waits again.
void reserve_descriptor_table(int any_open_fd, int descriptors);

// "dotted-address:port", the port in host order without padding.
std::string client_id_of(const sockaddr_in& peer);

}  // namespace protocol::detail

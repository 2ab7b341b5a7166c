/*
 * Thin wrappers over recv, send, setsockopt, fcntl and inet_ntop that fold errno into small result
 * types: EINTR is retried, EAGAIN counts as no progress rather than failure, and refused options
 * become OptionRefused values that report_once prints at most once per option name.
 */
#include "socket_ops.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace protocol::detail {

ReadResult read_once(int fd, char* buffer, std::size_t capacity) {
  ssize_t got;
  do {
    got = ::recv(fd, buffer, capacity, 0);
  } while (got < 0 && errno == EINTR);
  if (got > 0) return {static_cast<std::size_t>(got), false};
  // Zero from recv means an orderly close; EAGAIN means nothing is waiting, so closed stays false
  // and count is zero.
  return {0, got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)};
}

WriteResult write_some(int fd, std::string_view bytes) {
  WriteResult result;
  while (result.taken < bytes.size()) {
    const ssize_t sent = ::send(fd, bytes.data() + result.taken, bytes.size() - result.taken,
                                MSG_NOSIGNAL);  // a departed peer must not end the program
    if (sent > 0) {
      result.taken += static_cast<std::size_t>(sent);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else {
      // Zero bytes sent or a full buffer ends the loop without failure; taken tells the caller how
      // much is left to queue.
      result.failed = sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
      break;
    }
  }
  return result;
}

namespace {

std::optional<OptionRefused> set_option(int fd, int level, int option, const char* name,
                                        int value) {
  if (::setsockopt(fd, level, option, &value, sizeof value) == 0) return std::nullopt;
  return OptionRefused{name, errno};
}

}  // namespace

std::optional<OptionRefused> reuse_address(int fd) {
  return set_option(fd, SOL_SOCKET, SO_REUSEADDR, "SO_REUSEADDR", 1);
}

std::optional<OptionRefused> set_no_delay(int fd) {
  return set_option(fd, IPPROTO_TCP, TCP_NODELAY, "TCP_NODELAY", 1);
}

std::optional<OptionRefused> keep_alive(int fd, const Liveness& liveness) {
  // Every option is set before any result is inspected, so one refusal does not skip the rest; the
  // first refusal in this order is returned.
  const std::optional<OptionRefused> results[] = {
      set_option(fd, SOL_SOCKET, SO_KEEPALIVE, "SO_KEEPALIVE", 1),
      set_option(fd, IPPROTO_TCP, TCP_KEEPIDLE, "TCP_KEEPIDLE",
                 static_cast<int>(liveness.idle.count())),
      set_option(fd, IPPROTO_TCP, TCP_KEEPINTVL, "TCP_KEEPINTVL",
                 static_cast<int>(liveness.probe_interval.count())),
      set_option(fd, IPPROTO_TCP, TCP_KEEPCNT, "TCP_KEEPCNT", liveness.probes),
      set_option(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, "TCP_USER_TIMEOUT",
                 static_cast<int>(liveness.give_up_after().count())),
  };
  for (const auto& result : results) {
    if (result) return result;
  }
  return std::nullopt;
}

void report_once(const std::optional<OptionRefused>& refused) {
  if (!refused) return;
  static std::mutex guard;
  static std::set<std::string> reported;
  const std::lock_guard<std::mutex> lock(guard);
  // insert returns false for a name already present, so each option warns once; the mutex guards
  // the set across threads.
  if (!reported.insert(refused->option).second) return;
  std::fprintf(stderr,
               "warning: the system refused the socket option %s (%s); going on without it\n",
               refused->option, std::strerror(refused->error));
}

void reserve_descriptor_table(int any_open_fd, int descriptors) {
  if (descriptors <= 1) return;
  // Duplicating onto the lowest free number at or above descriptors - 1 forces the table to that
  // size; closing the copy frees the slot while the table stays grown.
  const int high = ::fcntl(any_open_fd, F_DUPFD_CLOEXEC, descriptors - 1);
  if (high >= 0) ::close(high);
}

std::string client_id_of(const sockaddr_in& peer) {
  char dotted[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof dotted);
  return std::string(dotted) + ":" + std::to_string(ntohs(peer.sin_port));
}

}  // namespace protocol::detail

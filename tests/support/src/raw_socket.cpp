/*
 * Non-blocking IPv4 TCP sockets for tests that need control over bytes, timing and closes.
 * RawSocket owns one descriptor and hands it over on move; every wait polls against a deadline
 * taken from the timeout, so no call waits past it. RawListener binds and listens, reading back
 * the kernel's choice when port 0 is given, and accept returns a RawSocket for a new connection.
 * reset closes with a zero linger so the peer sees a reset rather than a normal close.
 */
#include <test_support/raw_socket.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;

// False when `dotted` is no dotted IPv4 address.
bool ipv4(std::string_view dotted, std::uint16_t port, sockaddr_in& address) {
  // Cleared so fields not set here, sin_zero among them, are zero.
  address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  return ::inet_pton(AF_INET, std::string(dotted).c_str(), &address.sin_addr) == 1;
}

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // A deadline already passed gives 0, so poll returns at once.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// True when fd shows `events` before the deadline.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  pollfd watched{fd, events, 0};
  int ready;
  do {
    // A signal restarts the poll with the time still left.
    ready = ::poll(&watched, 1, remaining_ms(deadline));
  } while (ready < 0 && errno == EINTR);
  // poll also returns 1 for an error or hangup on fd, so true means something happened, not only
  // the asked events; timeout and failure give false.
  return ready == 1;
}

}  // namespace

RawSocket::~RawSocket() { close(); }

RawSocket::RawSocket(RawSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

RawSocket& RawSocket::operator=(RawSocket&& other) noexcept {
  // Guards self-move, which would otherwise close the socket's own descriptor.
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool RawSocket::connect(std::uint16_t port, std::chrono::milliseconds timeout) {
  return connect("127.0.0.1", port, timeout);
}

bool RawSocket::connect(std::string_view address_text, std::uint16_t port,
                        std::chrono::milliseconds timeout) {
  // An empty source means no bind, so the kernel picks the local address.
  return connect_from({}, address_text, port, timeout);
}

bool RawSocket::connect_from(std::string_view source, std::string_view address_text,
                             std::uint16_t port, std::chrono::milliseconds timeout) {
  // Any earlier connection is closed first; on failure fd_ ends at -1.
  close();
  sockaddr_in address{}, local{};
  if (!ipv4(address_text, port, address)) return false;
  // Port 0 lets the kernel choose the source port.
  if (!source.empty() && !ipv4(source, 0, local)) return false;
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  if (!source.empty() &&
      ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    close();
    return false;
  }
  // A non-blocking connect can finish at once, as it may on loopback.
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  int error = errno;
  // If the wait times out, error stays EINPROGRESS and the socket is closed; otherwise SO_ERROR
  // gives the connect's result.
  if (error == EINPROGRESS && wait_for(fd_, POLLOUT, Clock::now() + timeout)) {
    socklen_t length = sizeof error;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  }
  if (error == 0) return true;
  close();
  return false;
}

std::uint16_t RawSocket::local_port() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // 0 when there is no socket or no address yet.
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

bool RawSocket::send_all(std::string_view bytes, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!bytes.empty()) {
    // Sends what the kernel takes now and waits for room for the rest; false when the deadline
    // comes first.
    bytes.remove_prefix(send_available(bytes));
    if (!bytes.empty() && !wait_for(fd_, POLLOUT, deadline)) return false;
  }
  return true;
}

std::size_t RawSocket::send_available(std::string_view bytes) {
  std::size_t taken = 0;
  while (taken < bytes.size()) {
    const ssize_t sent = ::send(fd_, bytes.data() + taken, bytes.size() - taken, MSG_NOSIGNAL);
    // A full buffer or an error stops here, and the bytes not taken are left to the caller.
    if (sent <= 0) break;
    taken += static_cast<std::size_t>(sent);
  }
  return taken;
}

std::string RawSocket::read_some(std::chrono::milliseconds timeout) {
  if (!wait_for(fd_, POLLIN, Clock::now() + timeout)) return {};
  // At most 64 KiB per call; timeout, peer close and error all give an empty string.
  std::string bytes(64 * 1024, '\0');
  const ssize_t got = ::recv(fd_, bytes.data(), bytes.size(), 0);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

std::string RawSocket::read_exactly(std::size_t n, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string bytes;
  // May return fewer than n bytes when the deadline passes or the peer closes.
  while (bytes.size() < n && wait_for(fd_, POLLIN, deadline)) {
    std::string piece(n - bytes.size(), '\0');
    const ssize_t got = ::recv(fd_, piece.data(), piece.size(), 0);
    if (got <= 0) break;
    bytes.append(piece, 0, static_cast<std::size_t>(got));
  }
  return bytes;
}

bool RawSocket::wait_closed(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  char discard[4096];
  while (wait_for(fd_, POLLIN, deadline)) {
    const ssize_t got = ::recv(fd_, discard, sizeof discard, 0);
    // Zero means an orderly close, and a hard error such as a reset also counts as closed; data
    // that arrives is discarded and the wait goes on.
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return true;
  }
  return false;
}

void RawSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void RawSocket::reset() {
  if (fd_ < 0) return;
  // Linger on with zero time makes close send a reset and drop unsent data.
  const linger abort_on_close{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
  close();
}

// Port 0 lets the kernel choose, read back through getsockname into port_; on any failure fd_ ends
// at -1.
RawListener::RawListener(std::uint16_t port, std::string_view address_text, int backlog) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (!ipv4(address_text, port, address) ||
      ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd_, backlog) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  port_ = ntohs(address.sin_port);
}

RawListener::~RawListener() {
  if (fd_ >= 0) ::close(fd_);
}

RawSocket RawListener::accept(std::chrono::milliseconds timeout) {
  if (fd_ < 0 || !wait_for(fd_, POLLIN, Clock::now() + timeout)) return RawSocket();
  // A failed accept4 gives -1, which is handed to RawSocket unchanged.
  return RawSocket(::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
}

}  // namespace test_support

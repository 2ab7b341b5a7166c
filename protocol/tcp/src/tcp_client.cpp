#include <protocol/tcp_client.h>

#include "current_event.h"
#include "send_queue.h"
#include "socket_ops.h"

#include <posix/unique_fd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <vector>

namespace protocol {

using namespace detail;

namespace {

// A dotted IPv4 address as it is, otherwise the first IPv4 address the name resolves to.
std::optional<in_addr> resolve(const std::string& host) {
  in_addr address{};
  if (::inet_pton(AF_INET, host.c_str(), &address) == 1) return address;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* answer = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &answer) != 0 || !answer) return std::nullopt;
  address = reinterpret_cast<const sockaddr_in*>(answer->ai_addr)->sin_addr;
  ::freeaddrinfo(answer);
  return address;
}

// Waits for a non-blocking connect to end, for up to `limit`. The wait runs a local event loop
// that handles no user input, so the window is painted and repainted while the system tries the
// address but the player cannot act on it; without an application there is no loop and the wait
// is a plain poll.
ConnectFailure failure_of(int error) {
  switch (error) {
    case 0:
      return ConnectFailure::none;
    case ECONNREFUSED:
      return ConnectFailure::refused;
    case ETIMEDOUT:
      return ConnectFailure::no_answer;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
      return ConnectFailure::unreachable;
    default:
      return ConnectFailure::other;
  }
}

ConnectFailure wait_connected(int fd, std::chrono::milliseconds limit) {
  int poll_timeout = static_cast<int>(limit.count());
  if (QCoreApplication::instance()) {
    QEventLoop loop;
    QSocketNotifier writable(fd, QSocketNotifier::Write);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&writable, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(limit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    poll_timeout = 0;  // the loop has waited; only ask whether the connect has ended
  }
  pollfd watched{fd, POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&watched, 1, poll_timeout);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return ConnectFailure::no_answer;  // given up like a refusal
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return ConnectFailure::other;
  return failure_of(error);
}

ConnectFailure connect_waiting(int fd, const sockaddr_in& address,
                               std::chrono::milliseconds limit) {
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
    return ConnectFailure::none;
  // An interrupted connect goes on in the background, like one in progress.
  if (errno == EINPROGRESS || errno == EINTR) return wait_connected(fd, limit);
  return failure_of(errno);
}

}  // namespace

class TcpClient::Impl {
 public:
  Impl(TcpClient* owner, Liveness liveness) : owner_(owner), liveness_(liveness) {}
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  bool connect(std::string_view address, std::int32_t port);
  ConnectFailure try_connect(std::string_view address, std::int32_t port);
  bool send(std::string_view data);

  CurrentEvents current;
  ConnectFailure last_failure = ConnectFailure::none;

 private:
  void close_socket();
  static void retire(QSocketNotifier*& notifier);
  void on_readable();
  void on_writable();
  bool raise(void (TcpClient::*event)(), std::string data);

  TcpClient* owner_;
  Liveness liveness_;
  posix::UniqueFd fd_;
  bool connected_ = false;
  bool broken_ = false;  // reported once; the socket then stays as it is until destruction
  SendQueue queue_;
  // Children of the component; a retired one is deleted by the event loop, since it may be the
  // very notifier whose signal is being handled.
  QSocketNotifier* reader_ = nullptr;
  QSocketNotifier* writer_ = nullptr;
  std::vector<char> buffer_ = std::vector<char>(max_delivery);
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

TcpClient::Impl::~Impl() {
  *alive_ = false;
  // The notifiers are children of the component and go with it.
  if (reader_) reader_->setEnabled(false);
  if (writer_) writer_->setEnabled(false);
}

bool TcpClient::Impl::connect(std::string_view address, std::int32_t port) {
  last_failure = try_connect(address, port);
  return last_failure == ConnectFailure::none;
}

ConnectFailure TcpClient::Impl::try_connect(std::string_view address, std::int32_t port) {
  port = std::max<std::int32_t>(port, 1);
  close_socket();
  const std::string host(address);
  if (host.empty()) return ConnectFailure::no_address;
  const std::optional<in_addr> resolved = resolve(host);
  if (!resolved) return ConnectFailure::unknown_host;
  posix::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return ConnectFailure::other;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr = *resolved;
  target.sin_port = htons(static_cast<std::uint16_t>(port));
  if (const ConnectFailure failure = connect_waiting(fd.get(), target, liveness_.connect_within);
      failure != ConnectFailure::none)
    return failure;
  report_once(set_no_delay(fd.get()));
  report_once(keep_alive(fd.get(), liveness_));
  fd_ = std::move(fd);
  reader_ = new QSocketNotifier(fd_.get(), QSocketNotifier::Read, owner_);
  writer_ = new QSocketNotifier(fd_.get(), QSocketNotifier::Write, owner_);
  writer_->setEnabled(false);  // only while queued bytes wait
  QObject::connect(reader_, &QSocketNotifier::activated, owner_, [this] { on_readable(); });
  QObject::connect(writer_, &QSocketNotifier::activated, owner_, [this] { on_writable(); });
  connected_ = true;
  return ConnectFailure::none;
}

void TcpClient::Impl::close_socket() {
  retire(reader_);
  retire(writer_);
  fd_.reset();
  connected_ = false;
  broken_ = false;
  queue_ = SendQueue();
}

void TcpClient::Impl::retire(QSocketNotifier*& notifier) {
  if (!notifier) return;
  notifier->setEnabled(false);
  QObject::disconnect(notifier, nullptr, nullptr, nullptr);
  notifier->deleteLater();
  notifier = nullptr;
}

bool TcpClient::Impl::send(std::string_view data) {
  if (!fd_ || !connected_) return false;
  if (!queue_.send(fd_.get(), data)) return false;
  if (!queue_.empty()) writer_->setEnabled(true);
  return true;
}

// Data is delivered first; the close behind it stays readable and comes on the next turn.
void TcpClient::Impl::on_readable() {
  if (broken_) return;
  const ReadResult got = read_once(fd_.get(), buffer_.data(), buffer_.size());
  if (got.count > 0) {
    raise(&TcpClient::on_data_arrived, std::string(buffer_.data(), got.count));
  } else if (got.closed) {
    broken_ = true;
    reader_->setEnabled(false);  // a closed socket stays readable; report it once
    writer_->setEnabled(false);
    raise(&TcpClient::on_connection_broken, {});
  }
}

void TcpClient::Impl::on_writable() {
  queue_.flush(fd_.get());
  if (queue_.empty()) writer_->setEnabled(false);
}

bool TcpClient::Impl::raise(void (TcpClient::*event)(), std::string data) {
  TcpClient* owner = owner_;
  return current.raise({{}, std::move(data)}, alive_, [owner, event] { (owner->*event)(); });
}

TcpClient::TcpClient(QObject* parent, Liveness liveness)
    : QObject(parent), impl_(std::make_unique<Impl>(this, liveness)) {}

TcpClient::~TcpClient() = default;

bool TcpClient::connect(std::string_view address, std::int32_t port) {
  return impl_->connect(address, port);
}

bool TcpClient::send(std::string_view data) { return impl_->send(data); }

ConnectFailure TcpClient::last_failure() const { return impl_->last_failure; }

std::string TcpClient::received_data() const { return impl_->current.data(); }

}  // namespace protocol

#include <protocol/tcp_client.h>

#include "current_event.h"
#include "send_queue.h"
#include "socket_ops.h"

#include <posix/unique_fd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostInfo>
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

ConnectFailure connect_ended(int fd, int poll_timeout);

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
  return connect_ended(fd, poll_timeout);
}

// How a connect in progress has ended, waiting up to `poll_timeout` ms for it.
ConnectFailure connect_ended(int fd, int poll_timeout) {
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

std::optional<in_addr> first_ipv4(const QHostInfo& info) {
  if (info.error() != QHostInfo::NoError) return std::nullopt;
  for (const QHostAddress& address : info.addresses()) {
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
      return in_addr{htonl(address.toIPv4Address())};
  }
  return std::nullopt;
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
  void connect_async(std::string_view address, std::int32_t port);
  bool connecting() const { return attempt_fd_.valid() || lookup_ >= 0; }
  bool send(std::string_view data);

  CurrentEvents current;
  ConnectFailure last_failure = ConnectFailure::none;

 private:
  void close_socket();
  void abandon_attempt();
  void start_attempt(std::uint64_t attempt, in_addr host, std::int32_t port);
  void settle_attempt(std::uint64_t attempt);
  void finish_later(std::uint64_t attempt, ConnectFailure failure);
  void finish(ConnectFailure failure);
  void adopt(posix::UniqueFd fd);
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
  // The attempt under way without waiting: its number (results of older ones are dropped), its
  // host lookup, then its socket, watched for the end of the connect against a deadline.
  std::uint64_t attempt_ = 0;
  int lookup_ = -1;
  posix::UniqueFd attempt_fd_;
  QSocketNotifier* attempt_watch_ = nullptr;
  QTimer attempt_deadline_;
};

TcpClient::Impl::~Impl() {
  *alive_ = false;
  abandon_attempt();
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
  adopt(std::move(fd));
  return ConnectFailure::none;
}

void TcpClient::Impl::adopt(posix::UniqueFd fd) {
  report_once(set_no_delay(fd.get()));
  report_once(keep_alive(fd.get(), liveness_));
  fd_ = std::move(fd);
  reader_ = new QSocketNotifier(fd_.get(), QSocketNotifier::Read, owner_);
  writer_ = new QSocketNotifier(fd_.get(), QSocketNotifier::Write, owner_);
  writer_->setEnabled(false);  // only while queued bytes wait
  QObject::connect(reader_, &QSocketNotifier::activated, owner_, [this] { on_readable(); });
  QObject::connect(writer_, &QSocketNotifier::activated, owner_, [this] { on_writable(); });
  connected_ = true;
}

// A dotted address is used as it is; a name goes to Qt's resolver, which looks it up on its own
// threads and drops the answer if the component is gone by then.
void TcpClient::Impl::connect_async(std::string_view address, std::int32_t port) {
  port = std::max<std::int32_t>(port, 1);
  close_socket();
  const std::uint64_t attempt = attempt_;
  const std::string host(address);
  in_addr literal{};
  if (host.empty()) {
    finish_later(attempt, ConnectFailure::no_address);
  } else if (::inet_pton(AF_INET, host.c_str(), &literal) == 1) {
    start_attempt(attempt, literal, port);
  } else {
    lookup_ = QHostInfo::lookupHost(QString::fromStdString(host), owner_,
                                    [this, attempt, port](const QHostInfo& info) {
                                      if (attempt != attempt_) return;
                                      lookup_ = -1;
                                      const std::optional<in_addr> found = first_ipv4(info);
                                      if (!found) return finish(ConnectFailure::unknown_host);
                                      start_attempt(attempt, *found, port);
                                    });
  }
}

void TcpClient::Impl::start_attempt(std::uint64_t attempt, in_addr host, std::int32_t port) {
  posix::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return finish_later(attempt, ConnectFailure::other);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr = host;
  target.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
    adopt(std::move(fd));
    return finish_later(attempt, ConnectFailure::none);
  }
  if (errno != EINPROGRESS && errno != EINTR) return finish_later(attempt, failure_of(errno));
  attempt_fd_ = std::move(fd);
  attempt_watch_ = new QSocketNotifier(attempt_fd_.get(), QSocketNotifier::Write, owner_);
  QObject::connect(attempt_watch_, &QSocketNotifier::activated, owner_,
                   [this, attempt] { settle_attempt(attempt); });
  QObject::disconnect(&attempt_deadline_, nullptr, nullptr, nullptr);
  QObject::connect(&attempt_deadline_, &QTimer::timeout, owner_,
                   [this, attempt] { settle_attempt(attempt); });
  attempt_deadline_.setSingleShot(true);
  attempt_deadline_.start(liveness_.connect_within);
}

// The socket became writable or the deadline passed: a connect not ended by now has no answer.
void TcpClient::Impl::settle_attempt(std::uint64_t attempt) {
  if (attempt != attempt_ || !attempt_fd_) return;
  const ConnectFailure failure = connect_ended(attempt_fd_.get(), 0);
  posix::UniqueFd fd = std::move(attempt_fd_);
  abandon_attempt();
  if (failure == ConnectFailure::none) adopt(std::move(fd));
  finish(failure);
}

void TcpClient::Impl::finish_later(std::uint64_t attempt, ConnectFailure failure) {
  QTimer::singleShot(0, owner_, [this, attempt, failure] {
    if (attempt == attempt_) finish(failure);
  });
}

// Last in every path: the handler may start another attempt or delete the component.
void TcpClient::Impl::finish(ConnectFailure failure) {
  ++attempt_;  // answered: nothing more comes from this one
  last_failure = failure;
  emit owner_->on_connect_finished();
}

void TcpClient::Impl::abandon_attempt() {
  ++attempt_;
  if (lookup_ >= 0) QHostInfo::abortHostLookup(lookup_);
  lookup_ = -1;
  attempt_deadline_.stop();
  retire(attempt_watch_);
  attempt_fd_.reset();
}

void TcpClient::Impl::close_socket() {
  abandon_attempt();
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

void TcpClient::connect_async(std::string_view address, std::int32_t port) {
  impl_->connect_async(address, port);
}

bool TcpClient::connecting() const { return impl_->connecting(); }

bool TcpClient::send(std::string_view data) { return impl_->send(data); }

ConnectFailure TcpClient::last_failure() const { return impl_->last_failure; }

std::string TcpClient::received_data() const { return impl_->current.data(); }

}  // namespace protocol

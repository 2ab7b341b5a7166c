#include <protocol/tcp_server.h>

#include "current_event.h"
#include "delivery_size.h"
#include "idle_roster.h"
#include "resume_schedule.h"
#include "send_queue.h"
#include "socket_ops.h"
#include "token_bucket.h"
#include "vector_state.h"

#include <posix/unique_fd.h>
#include <protocol/text_hash.h>

#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace protocol {

using namespace detail;
using posix::UniqueFd;
using Clock = std::chrono::steady_clock;

namespace {

// epoll data of the listening socket; connections get ids from 1 up, never reused, so an event
// collected for a connection that has gone meanwhile finds nothing.
constexpr std::uint64_t listener_id = 0;
constexpr int events_per_wake = 256;
// How long one wake of the window thread may keep relaying before the window gets its turn.
constexpr std::chrono::microseconds wake_share{4000};
// Connections accepted on one readiness of the listening socket; the rest come on the next turn,
// so a join storm neither overflows the listen queue nor holds the window thread.
constexpr int accepts_per_turn = 64;
// Descriptors never given to connections: the event loop and the log need some of their own.
// With fewer left, further connections wait in the listen queue until one leaves.
constexpr int descriptor_reserve = 32;
// The descriptor table is grown up front to hold this many (or the limit, if lower): 512 KiB
// of kernel memory for ten thousand players and room to spare.
constexpr int reserved_descriptors = 64 * 1024;
// How long accepting pauses when a pending connection cannot be taken off the queue.
constexpr std::chrono::milliseconds accept_pause{100};

}  // namespace

struct TcpServer::Peer {
  Peer(std::uint64_t id, UniqueFd fd, std::string client_id, ReadBudget budget)
      : id(id), fd(std::move(fd)), client_id(std::move(client_id)), budget(budget, Clock::now()) {}

  std::uint64_t id;
  UniqueFd fd;
  std::string client_id;
  SendQueue queue;
  TokenBucket budget;
  DeliverySize read_size;
  bool reading = true;              // false while over its read budget
  std::uint32_t watched = EPOLLIN;  // what epoll is asked to report now
  bool awaiting_dispatch = false;
  bool player = false;   // readied: never let go to make room
  bool closing = false;  // ended by the server; its departure is on the way
};

namespace {

using Connection = TcpServer::Peer;

int descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur > std::numeric_limits<int>::max()) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<int>(limit.rlim_cur);
}

}  // namespace

class TcpServer::Impl {
 public:
  Impl(TcpServer* owner, std::int32_t port, ReadBudget budget, Liveness liveness,
       std::uint32_t address);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  std::int32_t port() const { return port_; }
  void set_port(std::int32_t port);
  bool is_listening() const { return listen_fd_.valid(); }
  bool send(std::string_view client_id, std::string_view data);
  bool send(Connection& connection, std::string_view data);
  int connection_count() const { return static_cast<int>(connections_.size()); }
  void set_per_address(int limit) { per_address_ = limit; }
  int per_address() const { return per_address_; }
  void mark_player(Connection* connection);
  void close(Connection* connection);
  Connection* first_named(std::string_view client_id);

  CurrentEvents current;

 private:
  void listen();
  void close_listener();
  void on_ready();
  int collect();
  bool dispatch();
  bool handle(std::uint64_t id);
  bool accept_pending();
  bool accept_one(int limit, bool& accepted);
  void accept_failed(int error);
  bool make_room(IdleRoster::Address address, UniqueFd& fd, int limit, bool& admitted);
  bool let_go(std::uint64_t id);
  bool connection_pending() const;
  void update_listener();
  void resume_accepting();
  bool receive(Connection& connection);
  void after_delivery(std::uint64_t id, std::size_t bytes, Clock::time_point started);
  void resume_due();
  void arm_resume_timer();
  bool depart(Connection& connection);
  void flush(Connection& connection);
  void update_watch(Connection& connection);
  Connection* find(std::uint64_t id);
  std::unique_ptr<Connection> forget(const Connection& connection);
  bool raise(void (TcpServer::*event)(), std::string client, std::string data,
             Connection* connection);

  TcpServer* owner_;
  std::int32_t port_;
  ReadBudget budget_;
  Liveness liveness_;
  std::uint32_t address_;  // host order
  UniqueFd epoll_fd_;
  UniqueFd listen_fd_;
  UniqueFd spare_fd_;  // given up to accept and drop a connection when descriptors run out
  ResumeSchedule resume_schedule_;
  QTimer resume_timer_;  // armed for the schedule's earliest moment
  bool listener_awaiting_dispatch_ = false;
  // The last turn accepted a full batch, so more connections are likely waiting: the listener
  // then gets a turn on every wake, not only when epoll happens to report it among thousands.
  bool accept_backlog_ = false;
  bool accepting_paused_ = false;      // briefly, after the system refused an accept
  bool descriptors_reserved_ = false;  // until a connection leaves
  bool listener_watched_ = false;
  QSocketNotifier* notifier_ = nullptr;  // a child of the component
  std::uint64_t next_id_ = listener_id + 1;
  std::vector<char> buffer_ = std::vector<char>(max_delivery);
  std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections_;
  // Connections by client_id in order of acceptance; send goes to the first.
  std::unordered_map<std::string, std::vector<Connection*>, TextHash, std::equal_to<>>
      by_client_id_;
  // Ready sockets not yet handled, in the order epoll reported them. A nested event loop
  // inside a handler appends to and drains the same queue, which keeps each connection's order.
  std::deque<std::uint64_t> ready_;
  IdleRoster roster_;
  int per_address_ = TcpServer::default_per_address;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

TcpServer::Impl::Impl(TcpServer* owner, std::int32_t port, ReadBudget budget, Liveness liveness,
                      std::uint32_t address)
    : owner_(owner),
      port_(std::max<std::int32_t>(port, 1)),
      budget_(budget),
      liveness_(liveness),
      address_(address) {
  epoll_fd_.reset(::epoll_create1(EPOLL_CLOEXEC));
  if (!epoll_fd_) return;  // without it no socket is ever opened
  reserve_descriptor_table(epoll_fd_.get(), std::min(descriptor_limit(), reserved_descriptors));
  spare_fd_.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  resume_timer_.setSingleShot(true);
  resume_timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&resume_timer_, &QTimer::timeout, owner_, [this] { resume_due(); });
  notifier_ = new QSocketNotifier(epoll_fd_.get(), QSocketNotifier::Read, owner_);
  QObject::connect(notifier_, &QSocketNotifier::activated, owner_, [this] { on_ready(); });
  listen();
}

TcpServer::Impl::~Impl() {
  *alive_ = false;
  if (notifier_) notifier_->setEnabled(false);  // deleted with its parent, the component
}

void TcpServer::Impl::set_port(std::int32_t port) {
  port = std::max<std::int32_t>(port, 1);
  if (port == port_) return;
  port_ = port;
  listen();
}

void TcpServer::Impl::close_listener() {
  if (!listen_fd_) return;
  ::epoll_ctl(epoll_fd_.get(), EPOLL_CTL_DEL, listen_fd_.get(), nullptr);
  listen_fd_.reset();
  listener_watched_ = false;
  accepting_paused_ = false;
  descriptors_reserved_ = false;
}

// Open connections are not touched; failures leave the component without a listening socket.
void TcpServer::Impl::listen() {
  if (!epoll_fd_) return;
  close_listener();
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return;
  report_once(reuse_address(fd.get()));
  // Accepted sockets inherit these, which saves system calls on every accept of a join storm.
  report_once(set_no_delay(fd.get()));
  report_once(keep_alive(fd.get(), liveness_));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(address_);
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = listener_id;
  // The system cuts the backlog down to the largest it allows.
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.get(), std::numeric_limits<int>::max()) != 0 ||
      ::epoll_ctl(epoll_fd_.get(), EPOLL_CTL_ADD, fd.get(), &event) != 0) {
    return;
  }
  listen_fd_ = std::move(fd);
  listener_watched_ = true;
}

// Keeps collecting and dispatching while sockets are ready, for up to wake_share: under load a
// peer answers while the last batch is handled, and each return to the window's event loop costs
// a poll and a wake of its own.
void TcpServer::Impl::on_ready() {
  clear_upper_vector_state();
  const Clock::time_point until = Clock::now() + wake_share;
  while (collect() > 0) {
    if (!dispatch()) return;  // the component was destroyed by a handler
    if (Clock::now() >= until) return;
  }
  dispatch();
}

// Takes what epoll reports now; sockets already waiting for dispatch are not queued twice.
// Returns how many events epoll reported.
int TcpServer::Impl::collect() {
  epoll_event events[events_per_wake];
  int count;
  do {
    count = ::epoll_wait(epoll_fd_.get(), events, events_per_wake, 0);
  } while (count < 0 && errno == EINTR);
  if (accept_backlog_ && !listener_awaiting_dispatch_) {
    ready_.push_back(listener_id);
    listener_awaiting_dispatch_ = true;
  }
  for (int i = 0; i < count; ++i) {
    const std::uint64_t id = events[i].data.u64;
    if (id == listener_id) {
      if (!listener_awaiting_dispatch_) ready_.push_back(id);
      listener_awaiting_dispatch_ = true;
      continue;
    }
    Connection* connection = find(id);
    if (!connection) continue;
    if (events[i].events & EPOLLOUT) flush(*connection);
    if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) && !connection->awaiting_dispatch) {
      connection->awaiting_dispatch = true;
      ready_.push_back(id);
    }
  }
  return std::max(count, 0);
}

// False when a handler destroyed the component.
bool TcpServer::Impl::dispatch() {
  while (!ready_.empty()) {
    const std::uint64_t id = ready_.front();
    ready_.pop_front();
    if (!handle(id)) return false;
  }
  return true;
}

// False when a handler destroyed the component.
bool TcpServer::Impl::handle(std::uint64_t id) {
  if (id == listener_id) {
    listener_awaiting_dispatch_ = false;
    return accept_pending();
  }
  Connection* connection = find(id);
  if (!connection) return true;  // closed while it waited
  connection->awaiting_dispatch = false;
  return receive(*connection);
}

// Up to accepts_per_turn connections, each raising its own event in the order of acceptance.
bool TcpServer::Impl::accept_pending() {
  const int limit = descriptor_limit();
  accept_backlog_ = false;
  for (int i = 0; i < accepts_per_turn; ++i) {
    bool accepted = false;
    if (!accept_one(limit, accepted)) return false;
    if (!accepted) return true;
  }
  accept_backlog_ = true;
  return true;
}

// `accepted` tells whether a connection came off the queue; false when a handler destroyed the
// component.
bool TcpServer::Impl::accept_one(int limit, bool& accepted) {
  if (!listen_fd_ || accepting_paused_ || descriptors_reserved_) return true;
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  UniqueFd fd(::accept4(listen_fd_.get(), reinterpret_cast<sockaddr*>(&peer), &length,
                        SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (!fd) {
    const int error = errno;
    if (error == ECONNABORTED || error == EINTR) accepted = true;  // try the next one
    // Out of descriptors: a connection that never readied makes room, and the next try takes
    // the waiting one.
    // The system says so even with nobody waiting, so the queue is asked first.
    const std::optional<std::uint64_t> victim =
        (error == EMFILE || error == ENFILE) && connection_pending() ? roster_.longest_idle()
                                                                     : std::nullopt;
    if (victim) {
      accepted = true;
      return let_go(*victim);
    }
    accept_failed(error);
    return true;
  }
  accepted = true;
  if (length != sizeof peer || peer.sin_family != AF_INET) return true;
  const IdleRoster::Address address = peer.sin_addr.s_addr;
  // Room is made before the newcomer is announced, so no handler ever sees the limits passed.
  bool admitted = true;
  if (!make_room(address, fd, limit, admitted)) return false;
  if (!admitted) return true;  // closed at once, without events
  const std::uint64_t id = next_id_++;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = id;
  if (!listen_fd_ || ::epoll_ctl(epoll_fd_.get(), EPOLL_CTL_ADD, fd.get(), &event) != 0) {
    return true;
  }
  auto connection = std::make_unique<Connection>(id, std::move(fd), client_id_of(peer), budget_);
  roster_.add(id, address);
  Connection* entered = connection.get();
  std::string client_id = connection->client_id;
  by_client_id_[client_id].push_back(entered);
  connections_.emplace(id, std::move(connection));
  return raise(&TcpServer::on_client_entered, std::move(client_id), {}, entered);
}

// The newcomer's descriptor moves down into the lowest free one, which a connection let go has
// just freed: otherwise each newcomer past the reserve line would stay above it while the one let
// go made room below it for the next, and connections would creep into the reserve.
namespace {
void move_lower(UniqueFd& fd) {
  UniqueFd lower(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
  if (lower && lower.get() < fd.get()) fd = std::move(lower);
}
}  // namespace

// The address's own longest-silent unready connection makes way for a newcomer over its limit;
// when descriptors run short, the longest-silent unready one of all does. Only when every
// connection in question belongs to a player is the newcomer refused, or accepting paused until
// one leaves. False when a handler destroyed the component.
bool TcpServer::Impl::make_room(IdleRoster::Address address, UniqueFd& fd, int limit,
                                bool& admitted) {
  if (per_address_ > 0 && roster_.count(address) >= per_address_) {
    const std::optional<std::uint64_t> victim = roster_.longest_idle_of(address);
    admitted = victim.has_value();
    if (!victim) return true;
    if (!let_go(*victim)) return false;
    move_lower(fd);
  }
  // Descriptors are handed out lowest first, so this one's number tells how few are left.
  if (fd.get() < limit - descriptor_reserve) return true;
  if (const std::optional<std::uint64_t> victim = roster_.longest_idle()) {
    if (!let_go(*victim)) return false;
    move_lower(fd);
    return true;
  }
  descriptors_reserved_ = true;
  update_listener();
  return true;
}

bool TcpServer::Impl::connection_pending() const {
  pollfd listener{listen_fd_.get(), POLLIN, 0};
  return ::poll(&listener, 1, 0) == 1;
}

// Ends a connection to make room, reporting it as a departure. False when a handler destroyed
// the component.
bool TcpServer::Impl::let_go(std::uint64_t id) {
  Connection* connection = find(id);
  if (!connection) {
    roster_.remove(id);
    return true;
  }
  return depart(*connection);
}

// A connection left pending would make the listening socket ready again at once, for ever.
void TcpServer::Impl::accept_failed(int error) {
  if (error == EMFILE || error == ENFILE) {
    if (spare_fd_) {
      spare_fd_.reset();
      UniqueFd dropped(::accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      spare_fd_.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
    if (!spare_fd_) accepting_paused_ = true;
  } else if (error == ENOBUFS || error == ENOMEM) {
    accepting_paused_ = true;
  }
  if (accepting_paused_) {
    update_listener();
    QTimer::singleShot(accept_pause, owner_, [this] { resume_accepting(); });
  }
}

void TcpServer::Impl::resume_accepting() {
  if (!accepting_paused_) return;
  if (!spare_fd_) spare_fd_.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  accepting_paused_ = false;
  update_listener();
}

// The listening socket is watched unless accepting waits for the system or for descriptors.
void TcpServer::Impl::update_listener() {
  const bool on = !accepting_paused_ && !descriptors_reserved_;
  if (!listen_fd_ || on == listener_watched_) return;
  epoll_event event{};
  event.events = on ? static_cast<std::uint32_t>(EPOLLIN) : 0u;
  event.data.u64 = listener_id;
  ::epoll_ctl(epoll_fd_.get(), EPOLL_CTL_MOD, listen_fd_.get(), &event);
  listener_watched_ = on;
}

// One read per turn. Data is delivered first; a close behind it comes on the next turn.
bool TcpServer::Impl::receive(Connection& connection) {
  const ReadResult got = read_once(connection.fd.get(), buffer_.data(), connection.read_size.bytes);
  if (got.count == 0) return got.closed ? depart(connection) : true;
  if (!connection.player) roster_.touch(connection.id);
  const std::uint64_t id = connection.id;
  const Clock::time_point started = Clock::now();
  if (!raise(&TcpServer::on_data_arrived, connection.client_id,
             std::string(buffer_.data(), got.count), &connection)) {
    return false;
  }
  after_delivery(id, got.count, started);
  return true;
}

// Charges the delivery to its connection, which a nested loop in the handler may have closed.
void TcpServer::Impl::after_delivery(std::uint64_t id, std::size_t bytes,
                                     Clock::time_point started) {
  Connection* connection = find(id);
  if (!connection) return;
  const Clock::time_point now = Clock::now();
  connection->read_size = next_delivery_size(connection->read_size, now - started);
  if (connection->budget.spend(bytes, now)) return;
  connection->reading = false;
  update_watch(*connection);
  resume_schedule_.add(connection->budget.ready_at(), id);
  arm_resume_timer();
}

void TcpServer::Impl::resume_due() {
  for (const std::uint64_t id : resume_schedule_.take_due(Clock::now())) {
    Connection* connection = find(id);
    if (!connection || connection->reading) continue;
    connection->reading = true;
    update_watch(*connection);
  }
  arm_resume_timer();
}

// Rounded up to the millisecond, so the timer never fires before the earliest moment has come.
void TcpServer::Impl::arm_resume_timer() {
  const std::optional<Clock::time_point> earliest = resume_schedule_.earliest();
  if (!earliest) return;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*earliest - Clock::now());
  resume_timer_.start(std::max(wait, std::chrono::milliseconds(0)));
}

// The connection is gone before the handler runs, so a send to it inside finds nothing.
bool TcpServer::Impl::depart(Connection& connection) {
  ::epoll_ctl(epoll_fd_.get(), EPOLL_CTL_DEL, connection.fd.get(), nullptr);
  // The socket is closed, and the connection freed, once the handler has returned: until then
  // a handler may still hold it, and a send to it finds it closed.
  UniqueFd fd = std::move(connection.fd);
  std::string client_id = connection.client_id;
  const std::unique_ptr<Connection> gone = forget(connection);
  if (descriptors_reserved_) {
    descriptors_reserved_ = false;
    update_listener();
  }
  return raise(&TcpServer::on_client_left, std::move(client_id), {}, nullptr);
}

std::unique_ptr<Connection> TcpServer::Impl::forget(const Connection& connection) {
  roster_.remove(connection.id);
  const auto named = by_client_id_.find(connection.client_id);
  if (named != by_client_id_.end()) {
    std::erase(named->second, &connection);
    if (named->second.empty()) by_client_id_.erase(named);
  }
  return std::move(connections_.extract(connection.id).mapped());
}

Connection* TcpServer::Impl::first_named(std::string_view client_id) {
  const auto named = by_client_id_.find(client_id);
  return named == by_client_id_.end() ? nullptr : named->second.front();
}

void TcpServer::Impl::mark_player(Connection* connection) {
  if (!connection || connection->player) return;
  connection->player = true;
  roster_.settle(connection->id);
}

// The departure is raised from the event loop: raised inside the caller, it would run the
// departure's handler in the middle of whatever handler asked for it.
void TcpServer::Impl::close(Connection* connection) {
  if (!connection || connection->closing) return;
  connection->closing = true;
  ::shutdown(connection->fd.get(), SHUT_RDWR);
  const std::uint64_t id = connection->id;
  QTimer::singleShot(0, owner_, [this, id] {
    if (Connection* closed = find(id)) depart(*closed);
  });
}

bool TcpServer::Impl::send(std::string_view client_id, std::string_view data) {
  if (client_id.empty()) return false;
  Connection* named = first_named(client_id);
  return named != nullptr && send(*named, data);
}

bool TcpServer::Impl::send(Connection& connection, std::string_view data) {
  if (connection.closing) return false;
  if (!connection.fd || !connection.queue.send(connection.fd.get(), data)) return false;
  if (!connection.queue.empty()) update_watch(connection);
  return true;
}

// A failed flush drops the queue; the error itself comes as a departure through reading.
void TcpServer::Impl::flush(Connection& connection) {
  connection.queue.flush(connection.fd.get());
  if (connection.queue.empty()) update_watch(connection);
}

// Reading while within the budget, writing while bytes wait; epoll is asked only on a change.
void TcpServer::Impl::update_watch(Connection& connection) {
  std::uint32_t wanted = 0;
  if (connection.reading) wanted |= EPOLLIN;
  if (!connection.queue.empty()) wanted |= EPOLLOUT;
  if (wanted == connection.watched) return;
  epoll_event event{};
  event.events = wanted;
  event.data.u64 = connection.id;
  ::epoll_ctl(epoll_fd_.get(), EPOLL_CTL_MOD, connection.fd.get(), &event);
  connection.watched = wanted;
}

Connection* TcpServer::Impl::find(std::uint64_t id) {
  const auto found = connections_.find(id);
  return found == connections_.end() ? nullptr : found->second.get();
}

bool TcpServer::Impl::raise(void (TcpServer::*event)(), std::string client, std::string data,
                            Connection* connection) {
  TcpServer* owner = owner_;
  return current.raise({std::move(client), std::move(data), connection}, alive_,
                       [owner, event] { (owner->*event)(); });
}

TcpServer::TcpServer(std::int32_t port, QObject* parent, ReadBudget budget, Liveness liveness,
                     std::uint32_t address)
    : QObject(parent), impl_(std::make_unique<Impl>(this, port, budget, liveness, address)) {}

TcpServer::~TcpServer() = default;

std::int32_t TcpServer::port() const { return impl_->port(); }
void TcpServer::set_port(std::int32_t port) { impl_->set_port(port); }
bool TcpServer::is_listening() const { return impl_->is_listening(); }

bool TcpServer::send(std::string_view client_id, std::string_view data) {
  return impl_->send(client_id, data);
}

bool TcpServer::send(Peer* peer, std::string_view data) {
  return peer != nullptr && impl_->send(*peer, data);
}

std::string TcpServer::received_data() const { return impl_->current.data(); }
std::string TcpServer::current_client() const { return impl_->current.client(); }
TcpServer::Peer* TcpServer::current_peer() const {
  return static_cast<Peer*>(impl_->current.peer());
}
int TcpServer::connection_count() const { return impl_->connection_count(); }
void TcpServer::set_per_address(int limit) { impl_->set_per_address(limit); }
int TcpServer::per_address() const { return impl_->per_address(); }
void TcpServer::mark_player(std::string_view client_id) {
  impl_->mark_player(impl_->first_named(client_id));
}
void TcpServer::mark_player(Peer* peer) { impl_->mark_player(peer); }
void TcpServer::close(std::string_view client_id) { impl_->close(impl_->first_named(client_id)); }
void TcpServer::close(Peer* peer) { impl_->close(peer); }

}  // namespace protocol

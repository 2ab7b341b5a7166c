// reference_relay: the least work a server of this protocol must do, as a yardstick for
// match_server. One epoll loop; first-come pairing; "XQ" relayed as "DSXQ"; the same log entries
// as match_server, each with its own open, write and close of Log.txt beside the executable.
// No table, no window, no ids kept beyond what a relay needs.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chronicle/log_category.h>
#include <posix/unique_fd.h>
#include <protocol/messages.h>
#include <protocol/text.h>
#include <server/server_texts.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include <chronicle/entry.h>

namespace {

namespace texts = server::texts;

// Resolves the log's path once, when constructed; each entry is then opened, appended and closed
// again, so no descriptor stays open between entries.
class LogFile {
 public:
  LogFile() {
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe);
    if (n <= 0) return;
    path_.assign(exe, static_cast<std::size_t>(n));
    // readlink does not add a terminating NUL, hence the assign with `n`; cutting after the last
    // slash keeps the directory, so "/opt/relay/reference_relay" becomes "/opt/relay/Log.txt".
    path_.resize(path_.rfind('/') + 1);
    path_ += "Log.txt";
  }
  // Stamps the entry with the local time of the call. O_APPEND puts every entry at the file's end;
  // a failed open or write drops the entry without a report.
  void write(std::string_view text, int category) const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const std::string entry = chronicle::format_entry(text, category, local);
    posix::UniqueFd fd(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (fd) (void)!::write(fd.get(), entry.data(), entry.size());
  }

 private:
  std::string path_;
};

// One accepted socket, keyed in `connections_` by its descriptor.
struct Connection {
  posix::UniqueFd fd;
  std::string id;             // "address:port", as match_server names a client
  int rival = -1;             // descriptor of the last rival
  // Lets `leave` reach every connection that may still name this one as its rival, without
  // scanning the whole map.
  std::vector<int> named_by;  // descriptors whose last rival is (or was) this connection
  // While this is non-empty, EPOLLOUT is registered for the descriptor and `send` appends here, so
  // messages keep their order.
  std::string pending;        // bytes the socket did not take yet
};

class Relay {
 public:
  Relay(int epoll_fd, int listen_fd) : epoll_(epoll_fd), listen_(listen_fd) {}

  // Epoll is level-triggered here, so one read of at most 64 KiB per event is enough: bytes left
  // unread are reported again by the next wait. Pending output is flushed before reading. A read
  // of 0, or a failure other than EAGAIN, closes the connection.
  void run() {
    epoll_event events[256];
    char buffer[65536];
    for (;;) {
      const int n = ::epoll_wait(epoll_, events, 256, -1);
      for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == listen_) {
          accept_all();
          continue;
        }
        if (events[i].events & EPOLLOUT) flush(fd);
        if (!(events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) continue;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
          for (const std::string& message : protocol::cut_delivery(
                   {buffer, static_cast<std::size_t>(got)}, protocol::Receiver::server))
            handle(fd, message);
        } else if (got == 0 || errno != EAGAIN) {
          leave(fd);
        }
      }
    }
  }

 private:
  std::string online_count() const {
    return std::string(texts::online_count) +
           protocol::int_to_text(static_cast<int>(connections_.size())) +
           std::string(texts::persons);
  }

  // The listener is non-blocking, so the loop ends when accept4 fails once the backlog is empty.
  // The online count it logs already includes the new connection.
  void accept_all() {
    for (;;) {
      sockaddr_in peer{};
      socklen_t size = sizeof peer;
      const int fd = ::accept4(listen_, reinterpret_cast<sockaddr*>(&peer), &size,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      char address[INET_ADDRSTRLEN];
      ::inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
      Connection& c = connections_[fd];
      c.fd.reset(fd);
      c.id = std::string(address) + ":" + std::to_string(ntohs(peer.sin_port));
      epoll_event event{EPOLLIN, {.fd = fd}};
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
      log_.write(online_count(), chronicle::number_of(chronicle::LogCategory::other));
    }
  }

  // Every message is logged before it is parsed. Messages with fewer than three fields are
  // ignored.
  void handle(int fd, const std::string& message) {
    log_.write(std::string(texts::received) + message,
               chronicle::number_of(chronicle::LogCategory::other));
    const protocol::Fields fields = protocol::fields_of(message);
    if (fields.size() < 3) return;
    if (fields[0] == protocol::verb::ready && fields[2] == protocol::ready_mark) {
      ready(fd);
    } else if (fields[0] == protocol::verb::move) {
      Connection& sender = connections_[fd];
      send(sender.rival, protocol::make_rival_move(fields[1], fields[2]));
      log_.write(sender.id + std::string(texts::position) + fields[1] + ":" + fields[2],
                 chronicle::number_of(chronicle::LogCategory::play));
    }
  }

  // Pairing is first-come. The first ready connection waits; the next one pairs with it, and the
  // one that waited plays white. For example, A ready and then B ready gives A white and B black.
  void ready(int fd) {
    if (waiting_ < 0) {
      waiting_ = fd;
      return;
    }
    const int white = std::exchange(waiting_, -1);
    Connection& w = connections_[white];
    Connection& b = connections_[fd];
    w.rival = fd;
    b.rival = white;
    w.named_by.push_back(fd);
    b.named_by.push_back(white);
    send(white, protocol::make_start(true));
    log_.write(w.id + std::string(texts::versus) + b.id,
               chronicle::number_of(chronicle::LogCategory::opponents));
    send(fd, protocol::make_start(false));
  }

  // The connection is moved out and erased before anyone is notified, so the online count it logs
  // excludes it. Only connections whose current rival is still `fd` are told; one that has since
  // paired again keeps its new rival.
  void leave(int fd) {
    auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    Connection gone = std::move(it->second);
    connections_.erase(it);
    gone.fd.reset();
    for (int other : gone.named_by) {
      auto rival = connections_.find(other);
      if (rival != connections_.end() && rival->second.rival == fd) {
        rival->second.rival = -1;
        send(other, protocol::make_rival_left());
      }
    }
    log_.write(gone.id, chronicle::number_of(chronicle::LogCategory::connection_out));
    log_.write(online_count(), chronicle::number_of(chronicle::LogCategory::other));
    if (waiting_ == fd) waiting_ = -1;
  }

  // A send that fails (done = 0) or takes only part of the message stores the rest in `pending`
  // and adds EPOLLOUT, so `flush` completes it when the socket can take more.
  void send(int fd, const std::string& message) {
    auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    Connection& c = it->second;
    if (!c.pending.empty()) {
      c.pending += message;
      return;
    }
    const ssize_t sent = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
    const std::size_t done = sent > 0 ? static_cast<std::size_t>(sent) : 0;
    if (done == message.size()) return;
    c.pending = message.substr(done);
    epoll_event event{EPOLLIN | EPOLLOUT, {.fd = fd}};
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
  }

  // Once `pending` is empty, EPOLLOUT is dropped; otherwise level-triggered epoll would keep
  // reporting the socket as writable.
  void flush(int fd) {
    auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    std::string& pending = it->second.pending;
    const ssize_t sent = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
    if (sent > 0) pending.erase(0, static_cast<std::size_t>(sent));
    if (!pending.empty()) return;
    epoll_event event{EPOLLIN, {.fd = fd}};
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
  }

  int epoll_;
  int listen_;
  LogFile log_;
  std::unordered_map<int, Connection> connections_;
  // Descriptor of the ready connection still waiting for a partner, or -1 if none.
  int waiting_ = -1;
};

}  // namespace

// Listens on every address at the port given, 19730 by default. `run` never returns.
int main(int argc, char** argv) {
  const int port = argc > 1 ? std::atoi(argv[1]) : 19730;
  posix::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  const int yes = 1;
  ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), SOMAXCONN) != 0) {
    std::perror("reference_relay: listen");
    return 1;
  }
  posix::UniqueFd epoll_fd(::epoll_create1(EPOLL_CLOEXEC));
  epoll_event event{EPOLLIN, {.fd = listener.get()}};
  ::epoll_ctl(epoll_fd.get(), EPOLL_CTL_ADD, listener.get(), &event);
  Relay(epoll_fd.get(), listener.get()).run();
}

#include <server/match_server.h>

namespace server {

MatchServer::MatchServer(const ServerOptions& options,
                         ChronicleLog::MissingHandler on_missing_library)
    : MatchServer(options,
                  std::make_unique<ChronicleLog>(ChronicleLog::default_candidates(),
                                                 std::move(on_missing_library)),
                  nullptr) {}

MatchServer::MatchServer(const ServerOptions& options, LogSink& log)
    : MatchServer(options, nullptr, &log) {}

MatchServer::MatchServer(const ServerOptions& options, std::unique_ptr<ChronicleLog> own_log,
                         LogSink* log)
    : own_log_(std::move(own_log)),
      logic_(table_, *this, log != nullptr ? *log : *own_log_, *this),
      online_count_(logic_.online_count_text()),
      tcp_server_(std::make_unique<protocol::TcpServer>(options.port, this, protocol::ReadBudget{},
                                                        protocol::Liveness{},
                                                        options.listen_address)) {
  tcp_server_->setObjectName(QStringLiteral("服务器1"));
  tcp_server_->set_per_address(options.per_address);
  logic_.set_move_limit(std::chrono::seconds(options.move_limit_seconds));
  // A move is overdue at most this long before its player's connection is ended.
  move_timer_.setInterval(std::chrono::milliseconds(250));
  connect_events();
  // A quarter of a second is well inside the slack a player allows a clock.
  extension_clock_.setInterval(250);
  connect(&extension_clock_, &QTimer::timeout, this, [this] {
    logic_.games().expire();
    keep_time();
  });
  if (options.redis) {
    shared_queue_ =
        std::make_unique<SharedQueue>(logic_, log != nullptr ? *log : *own_log_, *options.redis);
    shared_queue_->start();
  }
  // A server bound to loopback is for this machine alone.
  announced_ = (options.listen_address >> 24) != 127;
  announce();
}

void MatchServer::keep_time() {
  if (logic_.games().any_seated() == extension_clock_.isActive()) return;
  if (extension_clock_.isActive()) {
    extension_clock_.stop();
  } else {
    extension_clock_.start();
  }
}

void MatchServer::announce() {
  announcer_.announce(
      announced_ && tcp_server_->is_listening() ? static_cast<quint16>(port() & 0xFFFF) : 0);
}

void MatchServer::take_leave(std::function<void()> done) {
  if (shared_queue_)
    shared_queue_->leave(std::move(done));
  else
    done();
}

MatchServer::~MatchServer() = default;

// Each event reaches the rules with what they need of it; a connection's link comes with it.
void MatchServer::connect_events() {
  protocol::TcpServer* events = tcp_server_.get();
  connect(events, &protocol::TcpServer::on_client_entered, this, [this, events] {
    logic_.client_entered(events->current_client(), events->current_peer());
  });
  connect(events, &protocol::TcpServer::on_data_arrived, this, [this, events] {
    logic_.data_arrived(events->current_client(), events->received_data());
    keep_time();
    watch_the_move_clock();
  });
  connect(events, &protocol::TcpServer::on_client_left, this, [this, events] {
    logic_.client_left(events->current_client());
    keep_time();
  });
  connect(&move_timer_, &QTimer::timeout, this, [this] {
    logic_.end_overdue_moves();
    watch_the_move_clock();
  });
}

void MatchServer::send(Link to, std::string_view text) {
  tcp_server_->send(static_cast<protocol::TcpServer::Peer*>(to), text);
}

void MatchServer::set_port(std::int32_t port) {
  tcp_server_->set_port(port);
  announce();
}

// The timer runs while somebody has a move with a deadline, so an idle server never wakes.
void MatchServer::watch_the_move_clock() {
  if (logic_.next_move_deadline().has_value() != move_timer_.isActive()) {
    move_timer_.isActive() ? move_timer_.stop() : move_timer_.start();
  }
}

void MatchServer::mark_player(Link player) {
  tcp_server_->mark_player(static_cast<protocol::TcpServer::Peer*>(player));
}

void MatchServer::close(Link connection) {
  tcp_server_->close(static_cast<protocol::TcpServer::Peer*>(connection));
}

// A window shows the count when it next catches up with the table.
void MatchServer::show_online_count(std::string_view text) { online_count_ = text; }

}  // namespace server

#pragma once
// The match server without a window: 服务器1, the rules, the connection table and the log, run
// by the event loop of a QCoreApplication. A window is an observer that a person may open over
// it: it reads the table and the count and changes the port through it.
#include <server/chronicle_log.h>
#include <server/command_line.h>
#include <server/connection_table.h>
#include <server/seams.h>
#include <server/server_logic.h>
#include <server/service_announcer.h>
#include <server/shared/shared_queue.h>

#include <protocol/tcp_server.h>

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace server {

class MatchServer : public QObject, private Transport, private CountDisplay {
  Q_OBJECT

 public:
  // The program's: the log library, bound at the first entry; `on_missing_library` is told when
  // it cannot be.
  MatchServer(const ServerOptions& options, ChronicleLog::MissingHandler on_missing_library);
  // With a log of the caller's own.
  MatchServer(const ServerOptions& options, LogSink& log);
  ~MatchServer() override;

  const ConnectionTable& table() const { return table_; }
  ConnectionTable& table() { return table_; }  // for a view that follows its changes
  std::int32_t port() const { return tcp_server_->port(); }
  // The text of the port box (GBK), read and logged as the change button does.
  void change_port(std::string_view port_text) { logic_.change_port(port_text); }
  // "当前在线人数：" n " 人" (GBK) for the players connected now.
  const std::string& online_count() const { return online_count_; }
  // Before the program ends when asked to stop: with a shared queue, the rivals of its players on
  // other servers are told at once and it leaves the queue; `done` runs then.
  void take_leave(std::function<void()> done);

 private:
  // `log` when given, else `own_log`.
  MatchServer(const ServerOptions& options, std::unique_ptr<ChronicleLog> own_log, LogSink* log);
  void connect_events();
  // Runs the extension's clocks, held seats and rematch offers while any game of it is on.
  void keep_time();
  void watch_the_move_clock();

  void send(Link to, std::string_view text) override;
  void set_port(std::int32_t port) override;
  void mark_player(Link player) override;
  void close(Link connection) override;
  void show_online_count(std::string_view text) override;
  // Players on the local network find the server on the port it listens on now.
  void announce();

  std::unique_ptr<ChronicleLog> own_log_;  // empty with a log of the caller's
  ConnectionTable table_;
  ServerLogic logic_;
  std::string online_count_;
  QTimer extension_clock_;
  std::unique_ptr<SharedQueue> shared_queue_;  // with --redis
  QTimer move_timer_;                          // looks for overdue moves
  // Goes first, without events, so no handler runs on a table that is going.
  std::unique_ptr<protocol::TcpServer> tcp_server_;
  bool announced_ = false;  // listening on an address other hosts can reach
  ServiceAnnouncer announcer_;
};

}  // namespace server

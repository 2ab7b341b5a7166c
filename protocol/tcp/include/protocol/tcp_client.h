#pragma once
// 客户1: the client's one connection to the match server, its events raised on the window thread.
#include <protocol/liveness.h>

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace protocol {

// Why the last connect failed, for a player who wants to know what to change.
enum class ConnectFailure {
  none,          // the last connect succeeded, or none has been made
  no_address,    // the address was empty
  unknown_host,  // the name resolves to no IPv4 address
  refused,       // the host answered that nothing listens on the port
  no_answer,     // nothing answered within Liveness::connect_within
  unreachable,   // the system knows no way to the host
  other,
};

class TcpClient : public QObject {
  Q_OBJECT

 public:
  // A server that stops answering is given up after `liveness` and reported by
  // on_connection_broken, as if it had closed the connection.
  explicit TcpClient(QObject* parent = nullptr, Liveness liveness = {});
  ~TcpClient() override;

  // Blocks until connected or failed; a connect without an answer fails after
  // Liveness::connect_within. `address` is a dotted IPv4 address or a host name;
  // a port below 1 is taken as 1 and only its low 16 bits are used.
  bool connect(std::string_view address, std::int32_t port);
  // The same attempt without waiting: it returns at once and on_connect_finished tells how it
  // ended (last_failure()), always on a later turn of the event loop. A host name is looked up
  // off the thread. A new attempt, a blocking connect or destruction abandons one under way.
  void connect_async(std::string_view address, std::int32_t port);
  bool connecting() const;
  ConnectFailure last_failure() const;

  // The whole text or nothing, as for TcpServer::send.
  bool send(std::string_view data);

  // Valid only while on_data_arrived is being handled; empty otherwise.
  std::string received_data() const;

 signals:
  void on_data_arrived();
  void on_connection_broken();
  void on_connect_finished();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace protocol

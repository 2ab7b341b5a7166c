#pragma once
// 服务器1: listens on a port, names each connection by "dotted-address:port" and raises its
// events on the window thread. Readiness of every socket comes through one epoll descriptor.
#include <protocol/liveness.h>

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace protocol {

// How much one connection may have read: a steady rate with a burst allowance. A connection
// over its budget is simply not read for a while; TCP holds its sender back and nothing is lost.
// The defaults are far above an honest player (a few dozen bytes a move) and above the busiest
// connection of the load benchmark, and bound what one peer can make the window thread, the
// relay and the log do.
struct ReadBudget {
  std::size_t bytes_per_second = 64 * 1024;
  std::size_t burst = 256 * 1024;
};

class TcpServer : public QObject {
  Q_OBJECT

 public:
  static constexpr std::int32_t default_port = 19730;
  // Connections one source address may hold at once. A LAN behind one NAT shows the server one
  // address for all its machines: an IPv4 /24 holds at most 254 hosts, one game window each,
  // so a whole such LAN fits. One address can then hold at most 1/512 of the 131,072
  // descriptors the service gets.
  static constexpr int default_per_address = 256;

  // A connection whose peer stops answering is given up after `liveness` and reported by
  // on_client_left, as if the peer had closed it.
  // `address` is the IPv4 address to listen on, in host order; 0 is every local address.
  explicit TcpServer(std::int32_t port = default_port, QObject* parent = nullptr,
                     ReadBudget budget = {}, Liveness liveness = {}, std::uint32_t address = 0);
  ~TcpServer() override;  // closes every connection without raising events

  std::int32_t port() const;
  // Below 1 becomes 1; the same value does nothing; another value moves the listening socket.
  void set_port(std::int32_t port);
  bool is_listening() const;

  // One connection as a handler may keep it: valid from its on_client_entered until its
  // on_client_left, so that sending to it needs no search by `client_id`.
  struct Peer;

  // The whole text or nothing: bytes the socket cannot take now are queued (up to 1 MiB).
  bool send(std::string_view client_id, std::string_view data);
  bool send(Peer* peer, std::string_view data);

  // Valid only while an event handler runs; empty otherwise.
  std::string received_data() const;
  std::string current_client() const;
  Peer* current_peer() const;

  int connection_count() const;

  // A connection beyond the limit from its address lets go the address's connection that never
  // readied and has been silent longest; when there is none, the newcomer is closed at once,
  // without events. Below 1 means no limit.
  void set_per_address(int limit);
  int per_address() const;
  // The connection's player has declared itself ready: it is never let go to make room, neither
  // for its address's limit nor when descriptors run short (then the longest-silent connection
  // that never readied goes first).
  void mark_player(std::string_view client_id);
  void mark_player(Peer* peer);
  // Ends the connection as if its peer had closed it: the peer sees the close at once and
  // on_client_left follows on the next turn of the event loop, never inside the caller.
  void close(std::string_view client_id);
  void close(Peer* peer);

 signals:
  void on_client_entered();
  void on_data_arrived();
  void on_client_left();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace protocol

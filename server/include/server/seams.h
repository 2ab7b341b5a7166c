#pragma once
// What the server's rules need from the outside world, kept small so the rules run without a
// window, sockets or the log library.
#include <cstdint>
#include <string_view>

namespace server {

// How 服务器1 knows one connection: given when the connection enters, valid until it leaves,
// and handed back with every send to it, so that a send needs no search. Opaque to the rules;
// nullptr is nobody.
using Link = void*;

// 服务器1 as the rules see it. Sends are fire-and-forget; a send to nobody sends nothing.
class Transport {
 public:
  virtual void send(Link to, std::string_view text) = 0;
  virtual void set_port(std::int32_t port) = 0;
  // The connection's player has declared itself ready: it is never let go to make room for
  // others. A transport that never makes room ignores it.
  virtual void mark_player(Link /*player*/) {}
  // Ends the connection; its departure is reported later, as any other.
  virtual void close(Link /*connection*/) {}

 protected:
  ~Transport() = default;
};

// One log entry: a GBK text and its category.
class LogSink {
 public:
  virtual void log(std::string_view text, int category) = 0;

 protected:
  ~LogSink() = default;
};

// 标签_在线人数.
class CountDisplay {
 public:
  virtual void show_online_count(std::string_view text) = 0;

 protected:
  ~CountDisplay() = default;
};

}  // namespace server

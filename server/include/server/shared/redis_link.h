#pragma once
// One connection to Redis, driven by hiredis on the thread's event loop, that connects again
// whenever it is lost. A link that stops answering (commands outstanding and no reply for
// `answer_time`) is taken as lost as well, so a vanished Redis host is noticed.
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct redisAsyncContext;
struct redisReply;
class RedisQtAdapter;

namespace server {

class RedisLink : public QObject {
  Q_OBJECT

 public:
  // The reply, or nullptr when the link was lost before it came.
  using OnReply = std::function<void(const redisReply*)>;

  struct Timing {
    std::chrono::milliseconds retry{250};          // between attempts to connect
    std::chrono::milliseconds connect_time{2000};  // an attempt given up after this
    std::chrono::milliseconds answer_time{3000};   // silence with commands outstanding
  };

  RedisLink(std::string host, int port, Timing timing, QObject* parent = nullptr);
  RedisLink(std::string host, int port, QObject* parent = nullptr)
      : RedisLink(std::move(host), port, Timing{}, parent) {}
  ~RedisLink() override;
  RedisLink(const RedisLink&) = delete;
  RedisLink& operator=(const RedisLink&) = delete;

  // Connects, and keeps connecting until destroyed.
  void start();
  bool up() const { return up_; }
  // Sends a command (binary-safe arguments). False, and `on_reply` is never called, when the
  // link is down.
  bool command(const std::vector<std::string>& arguments, OnReply on_reply = {});

 signals:
  void came_up();
  void went_down();

 private:
  static void on_connect(const redisAsyncContext* context, int status);
  static void on_disconnect(const redisAsyncContext* context, int status);
  static void on_reply(redisAsyncContext* context, void* reply, void* data);

  void connect_now();
  // The address to connect to now: the host itself when it is numeric; for a name, what a lookup
  // on a thread of its own found (empty while it runs), so that a slow name service never holds
  // the event thread.
  std::string address_now();
  void lost();
  void drop();  // gives up the current context
  void check_answers();

  std::string host_;
  struct Lookup;
  std::shared_ptr<Lookup> lookup_;  // shared with the thread that runs it
  int port_;
  Timing timing_;
  redisAsyncContext* context_ = nullptr;
  std::unique_ptr<RedisQtAdapter> adapter_;
  bool up_ = false;
  bool closing_ = false;
  int outstanding_ = 0;
  std::chrono::steady_clock::time_point last_answer_;
  QTimer retry_timer_;
  QTimer connect_timer_;
  QTimer answer_timer_;
};

}  // namespace server

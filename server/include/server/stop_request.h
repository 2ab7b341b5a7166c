#pragma once
// SIGTERM (systemctl stop) and SIGINT (Ctrl+C) as an event of the event loop, so that the server
// can take its leave before it ends. The handler only writes a byte to a pipe of its own, the one
// thing a signal handler may safely do; the loop reads it. While it lives the signals no longer
// end the program by themselves; their earlier handling comes back when it goes. One at a time.
#include <QObject>

#include <csignal>
#include <memory>

class QSocketNotifier;

namespace server {

class MatchServer;

class StopRequest : public QObject {
  Q_OBJECT

 public:
  explicit StopRequest(QObject* parent = nullptr);
  ~StopRequest() override;
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

 signals:
  // Once for every signal that came.
  void arrived();

 private:
  static void on_signal(int);
  void take_bytes();

  int pipe_[2] = {-1, -1};
  struct sigaction old_term_ {};
  struct sigaction old_int_ {};
  std::unique_ptr<QSocketNotifier> notifier_;
};

// Asked to stop, `server` takes its leave of the other servers first and the event loop ends with
// 0; asked again, it ends at once. With or without the window alike.
void end_when_asked(const StopRequest& request, MatchServer& server);

}  // namespace server

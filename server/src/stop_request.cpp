/*
 * Turns SIGTERM and SIGINT into a Qt signal through a pipe. The handler writes one byte to the
 * pipe. A QSocketNotifier on the read end wakes the event loop, and take_bytes emits arrived once
 * for each byte. end_when_asked links arrival to the server: the first request asks the server to
 * take leave and then exit, and a second request exits at once.
 */
#include <server/stop_request.h>

#include <server/match_server.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace server {

namespace {

// Shared with the static handler, which cannot reach the object; -1 makes the handler write
// nothing.
std::atomic<int> write_end{-1};

}  // namespace

StopRequest::StopRequest(QObject* parent) : QObject(parent) {
  // When the pipe cannot be made, neither the notifier nor the handlers are set up.
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  write_end = pipe_[1];
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &StopRequest::take_bytes);
  struct sigaction action {};
  action.sa_handler = &StopRequest::on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &old_term_);
  ::sigaction(SIGINT, &action, &old_int_);
}

StopRequest::~StopRequest() {
  if (pipe_[0] < 0) return;
  ::sigaction(SIGTERM, &old_term_, nullptr);
  ::sigaction(SIGINT, &old_int_, nullptr);
  // The old handlers are restored first, so no handler writes to a descriptor that is about to
  // close.
  write_end = -1;
  notifier_.reset();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void StopRequest::on_signal(int) {
  const int saved = errno;
  const char byte = 1;
  const int fd = write_end;
  // Nothing to do when it fails: a full pipe holds requests enough.
  [[maybe_unused]] const ssize_t written = fd >= 0 ? ::write(fd, &byte, 1) : 0;
  errno = saved;
}

void StopRequest::take_bytes() {
  char bytes[16];
  ssize_t got = 0;
  while ((got = ::read(pipe_[0], bytes, sizeof bytes)) > 0)
    for (ssize_t i = 0; i < got; ++i) emit arrived();
}

void end_when_asked(const StopRequest& request, MatchServer& server) {
  QObject::connect(&request, &StopRequest::arrived, &server, [&server, asked = false]() mutable {
    // The first call sets asked and falls through; any later request exits without waiting for
    // take_leave.
    if (std::exchange(asked, true)) return QCoreApplication::exit(EXIT_SUCCESS);
    server.take_leave([] { QCoreApplication::exit(EXIT_SUCCESS); });
  });
}

}  // namespace server

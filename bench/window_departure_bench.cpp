// window_departure_bench: what departures cost the match server with many players connected,
// the window included: one player leaving among N (median of 21, for a row out of sight and for
// one on screen), then 500 leaving one every 2 ms (CPU per departure), then all the others at
// once. No log is written: this is the rest.
// The real window on the offscreen platform; its clients are plain loopback sockets held by a
// child process, which connects them all and then closes them when told.
//
//   window_departure_bench [PLAYERS]      PLAYERS defaults to 10000
#include <server/match_server.h>
#include <server/qt/server_window.h>

#include <posix/unique_fd.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

class NoLog : public server::LogSink {
 public:
  void log(std::string_view, int) override {}
};

double thread_cpu_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::uint16_t free_port() {
  posix::UniqueFd probe(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(probe.get(), reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

posix::UniqueFd connect_to(std::uint16_t port) {
  posix::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fd.reset();
  return fd;
}

// Sleeps in the event loop, so only the work done for events costs CPU time.
void run_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The time from now until `done`, looked at every millisecond from inside the event loop.
template <typename Done>
double ms_until(Done done, int limit_ms) {
  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (done() || clock.elapsed() > limit_ms) loop.quit();
  });
  look.start(1);
  loop.exec();
  return static_cast<double>(clock.elapsed());
}

// The clients: connects `players` sockets, then for every byte read closes the next one of
// `order`, and all the rest when the pipe closes.
// 21 players from the middle of the table, whose rows are out of sight, then the first 21,
// whose rows are on screen and move up, then a stream of players from the first quarter.
constexpr int singles = 21;
constexpr int streamed = 500;
constexpr int stream_gap_ms = 2;
std::vector<int> leaving_order(int players) {
  std::vector<int> order;
  for (int i = 0; i < singles; ++i) order.push_back(players / 2 + i);
  for (int i = 0; i < singles; ++i) order.push_back(i);
  for (int i = 0; i < streamed; ++i) order.push_back(singles + i);
  return order;
}

[[noreturn]] void run_clients(int players, std::uint16_t port, int commands) {
  std::vector<posix::UniqueFd> clients;
  for (int i = 0; i < players; ++i) {
    clients.push_back(connect_to(port));
    if (!clients.back()) std::_Exit(1);
  }
  char command;
  for (const int next : leaving_order(players)) {
    if (::read(commands, &command, 1) != 1) break;
    clients[static_cast<std::size_t>(next)].reset();
  }
  while (::read(commands, &command, 1) == 1) {
  }
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const int players = argc > 1 ? std::atoi(argv[1]) : 10000;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::uint16_t port = free_port();
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return 1;
  posix::UniqueFd tell(pipe_ends[1]);
  const pid_t child = ::fork();
  if (child == 0) {
    tell.reset();
    ::usleep(300000);  // the window is listening by then
    run_clients(players, port, pipe_ends[0]);
  }
  ::close(pipe_ends[0]);

  QApplication app(argc, argv);
  NoLog log;
  server::MatchServer server({.port = port}, log);
  server::ServerWindow window(server);
  if (!qEnvironmentVariableIsSet("BENCH_HIDDEN")) window.show();
  const QAbstractItemModel* shown =
      window.findChild<QAbstractItemView*>(QStringLiteral("超级列表框1"))->model();
  if (ms_until([&] { return shown->rowCount() == players; }, 60000) > 60000) {
    std::fprintf(stderr, "the window shows %d of %d players\n", shown->rowCount(), players);
    return 1;
  }
  run_for(100);

  std::vector<double> costs_us;
  for (int i = 0; i < 2 * singles; ++i) {
    const double before = thread_cpu_ms();
    if (::write(tell.get(), "c", 1) != 1) return 1;
    run_for(40);  // the departure, the update and the repaint are done within this
    costs_us.push_back((thread_cpu_ms() - before) * 1000.0);
    if (shown->rowCount() != players - i - 1) {
      std::fprintf(stderr, "the window did not show departure %d within 40 ms\n", i);
      return 1;
    }
  }
  const auto median = [](auto from, auto to) {
    std::nth_element(from, from + (to - from) / 2, to);
    return *(from + (to - from) / 2);
  };
  const double out_of_sight_us = median(costs_us.begin(), costs_us.begin() + singles);
  const double on_screen_us = median(costs_us.begin() + singles, costs_us.end());

  // One every 2 ms: many departures per frame, so the repaints are shared.
  const double stream_start = thread_cpu_ms();
  int sent = 0;
  QEventLoop stream;
  QTimer next;
  QObject::connect(&next, &QTimer::timeout, [&] {
    if (sent == streamed || ::write(tell.get(), "c", 1) != 1) {
      stream.quit();
      return;
    }
    ++sent;
  });
  next.start(stream_gap_ms);
  stream.exec();
  run_for(40);
  const double streamed_us = (thread_cpu_ms() - stream_start) * 1000.0 / streamed;
  if (shown->rowCount() != players - 2 * singles - streamed) {
    std::fprintf(stderr, "the window did not follow the stream of departures\n");
    return 1;
  }

  const double before = thread_cpu_ms();
  tell.reset();
  const double shown_after_ms = ms_until([&] { return shown->rowCount() == 0; }, 20000);
  run_for(40);
  const double cpu_ms = thread_cpu_ms() - before;
  ::waitpid(child, nullptr, 0);

  std::printf(
      "players=%d one_departure_us: row out of sight %.0f, row on screen %.0f, "
      "one every %d ms %.0f; all leaving: shown after %.0f ms, CPU %.0f ms\n",
      players, out_of_sight_us, on_screen_us, stream_gap_ms, streamed_us, shown_after_ms, cpu_ms);
  return 0;
}

// window_departure_bench: how soon a person watching the server window sees a player leave, with
// many players connected: the time from the server's handling of a departure until the window's
// next frame that shows it (the count and the rows) has been drawn and put on the screen. For a
// row out of sight, for a row on screen (the rows below it move up), and for a stream of players
// leaving one every 2 ms: there the time until each is first counted on screen, the time from the
// last one to the window's last frame, and the longest time the window went without a frame.
// Each view in view_kinds is measured in turns over the same server and players, and the medians
// are printed side by side. No log is written.
// The real server in-process on the offscreen platform; its clients are plain loopback sockets
// held by a child process, which connects them all and then closes them when told.
//
//   window_departure_bench [PLAYERS [ROUNDS]]      defaults: 10000 players, 4 rounds per view
#include <server/match_server.h>
#include <server/qt/connection_table_model.h>

#include <posix/unique_fd.h>
#include <protocol/qt_text.h>
#include <protocol/tcp_server.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double frame_ms = 1000.0 / 60;  // a common screen's refresh
constexpr int singles = 15;               // per kind of row, per round
constexpr int streamed = 100;             // per round
constexpr int stream_gap_ms = 2;

class NoLog : public server::LogSink {
 public:
  void log(std::string_view, int) override {}
};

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

// The clients: connects `players` sockets, then for every byte read closes the next one, taken
// from the end of the table (out of sight) or its start (on screen) as the byte says.
[[noreturn]] void run_clients(int players, std::uint16_t port, int commands) {
  std::vector<posix::UniqueFd> clients;
  for (int i = 0; i < players; ++i) {
    clients.push_back(connect_to(port));
    if (!clients.back()) std::_Exit(1);
  }
  int first = 0, last = players - 1;
  char command;
  while (::read(commands, &command, 1) == 1) {
    if (first > last) break;
    clients[static_cast<std::size_t>(command == 'e' ? last-- : first++)].reset();
  }
  std::_Exit(0);
}

// Tells when the window has drawn a frame and put it on the screen: the widgets paint and flush
// while their top-level window handles its update request.
class FrameWatch : public QApplication {
 public:
  using QApplication::QApplication;
  QWidget* window = nullptr;
  std::function<void()> frame_shown;

  bool notify(QObject* receiver, QEvent* event) override {
    const bool frame = receiver == window && event->type() == QEvent::UpdateRequest;
    const bool handled = QApplication::notify(receiver, event);
    if (frame && frame_shown) frame_shown();
    return handled;
  }
};

// The server window as a person sees it: the count and the list over the table's model, placed
// as the window places them, with the view under test.
struct Window {
  QWidget widget;
  QLabel* count = new QLabel(&widget);
  server::ConnectionTableModel model;
  QAbstractItemView* view;

  Window(server::MatchServer& server, const std::function<QAbstractItemView*(QWidget*)>& make)
      : model(server.table()), view(make(&widget)) {
    widget.resize(500, 600);
    count->setGeometry(344, 8, 144, 24);
    view->setGeometry(2, 42, 495, 525);
    view->setModel(&model);
    QObject::connect(&model, &server::ConnectionTableModel::caught_up, count, [this, &server] {
      count->setText(protocol::from_gbk(server.online_count()));
    });
    count->setText(protocol::from_gbk(server.online_count()));
  }
};

template <class View>
void set_up_header(View* view) {
  view->header()->setStretchLastSection(false);
  view->header()->setSectionsMovable(false);
  for (int column = 0; column < server::column_count; ++column)
    view->header()->resizeSection(column, server::ConnectionTableModel::column_widths[column]);
}

struct ViewKind {
  const char* name;
  std::function<QAbstractItemView*(QWidget*)> make;
};

// The window's own view; a candidate to compare it with goes beside it.
const ViewKind view_kinds[] = {
    {"tree view",
     [](QWidget* parent) {
       auto* view = new QTreeView(parent);
       view->setRootIsDecorated(false);
       view->setItemsExpandable(false);
       view->setUniformRowHeights(true);
       view->setAllColumnsShowFocus(true);
       set_up_header(view);
       return view;
     }},
};

void run_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

struct Figures {
  std::vector<double> out_of_sight_ms, on_screen_ms, stream_ms, stream_settled_ms, longest_gap_ms;
};

// Departures in flight: when each was handled, and the number of rows the window shows once it
// is on screen.
class Departures {
 public:
  Departures(FrameWatch& app, Window& window, int& rows) : window_(window), rows_(rows) {
    clock_.start();
    app.frame_shown = [this] { frame(); };
  }
  void handled() {
    last_handled_ = clock_.nsecsElapsed() / 1e6;
    pending_.push_back({last_handled_, --rows_});
  }
  // Once nothing more is pending: the time from the last departure to the last frame since.
  double settled_after() const { return last_frame_ - last_handled_; }
  void frame() {
    const double now = clock_.nsecsElapsed() / 1e6;
    if (last_frame_ >= 0) longest_gap_ = std::max(longest_gap_, now - last_frame_);
    last_frame_ = now;
    const int shown_rows = window_.model.rowCount();
    while (!pending_.empty() && pending_.front().rows >= shown_rows) {
      shown_ms_.push_back(now - pending_.front().at_ms);
      pending_.erase(pending_.begin());
    }
  }
  bool all_shown() const { return pending_.empty(); }
  std::vector<double> take_shown() { return std::exchange(shown_ms_, {}); }
  double take_longest_gap() {
    last_frame_ = -1;
    return std::exchange(longest_gap_, 0.0);
  }

 private:
  struct Pending {
    double at_ms;
    int rows;
  };
  Window& window_;
  int& rows_;
  QElapsedTimer clock_;
  std::vector<Pending> pending_;
  std::vector<double> shown_ms_;
  double last_frame_ = -1, longest_gap_ = 0, last_handled_ = 0;
};

bool wait_shown(const Departures& departures) {
  for (int i = 0; i < 200 && !departures.all_shown(); ++i) run_for(5);
  return departures.all_shown();
}

}  // namespace

int main(int argc, char** argv) {
  const int players = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 4;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::uint16_t port = free_port();
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return 1;
  posix::UniqueFd tell(pipe_ends[1]);
  const pid_t child = ::fork();
  if (child == 0) {
    tell.reset();
    ::usleep(300000);  // the server is listening by then
    run_clients(players, port, pipe_ends[0]);
  }
  ::close(pipe_ends[0]);

  FrameWatch app(argc, argv);
  NoLog log;
  // Every player comes from 127.0.0.1: no limit per address.
  server::MatchServer server({.port = static_cast<std::int32_t>(port), .per_address = 0}, log);
  for (int i = 0; i < 6000 && server.table().row_count() < players; ++i) run_for(10);
  if (server.table().row_count() != players) {
    std::fprintf(stderr, "%d of %d players connected\n", server.table().row_count(), players);
    return 1;
  }
  int rows = players;
  std::map<std::string, Figures> figures;
  for (int round = 0; round < rounds; ++round) {
    for (const ViewKind& kind : view_kinds) {
      Window window(server, kind.make);
      app.window = &window.widget;
      window.widget.show();
      run_for(200);  // shown and settled
      Departures departures(app, window, rows);
      auto* events = server.findChild<protocol::TcpServer*>(QStringLiteral("服务器1"));
      const QMetaObject::Connection watching = QObject::connect(
          events, &protocol::TcpServer::on_client_left, [&] { departures.handled(); });
      Figures& f = figures[kind.name];
      // One at a time, so every frame until the next one is the departure's: it is on screen
      // with the last of them.
      for (const char where : {'e', 's'}) {  // the end of the table, then its start
        for (int i = 0; i < singles; ++i) {
          if (::write(tell.get(), &where, 1) != 1) return 1;
          if (!wait_shown(departures)) {
            std::fprintf(stderr, "%s: a departure was not shown within a second\n", kind.name);
            return 1;
          }
          run_for(100);
          (where == 'e' ? f.out_of_sight_ms : f.on_screen_ms).push_back(departures.settled_after());
        }
        departures.take_shown();
      }
      departures.take_longest_gap();
      QEventLoop stream;
      QTimer next;
      int sent = 0;
      QObject::connect(&next, &QTimer::timeout, [&] {
        if (sent == streamed || ::write(tell.get(), "s", 1) != 1) {
          stream.quit();
          return;
        }
        ++sent;
      });
      next.start(stream_gap_ms);
      stream.exec();
      if (!wait_shown(departures)) {
        std::fprintf(stderr, "%s: the stream was not shown within a second\n", kind.name);
        return 1;
      }
      run_for(100);
      f.stream_settled_ms.push_back(departures.settled_after());
      const std::vector<double> stream_ms = departures.take_shown();
      f.stream_ms.insert(f.stream_ms.end(), stream_ms.begin(), stream_ms.end());
      f.longest_gap_ms.push_back(departures.take_longest_gap());
      QObject::disconnect(watching);
      app.frame_shown = nullptr;
      app.window = nullptr;
    }
  }
  tell.reset();
  ::waitpid(child, nullptr, 0);

  std::printf(
      "players=%d rounds=%d; ms from the server's handling to the frame on screen, "
      "median (max); a frame is %.1f ms\n",
      players, rounds, frame_ms);
  std::printf("%-12s %18s %18s %18s %18s %18s\n", "view", "row out of sight", "row on screen",
              "one every 2 ms", "stream settled", "longest gap");
  for (const ViewKind& kind : view_kinds) {
    const Figures& f = figures[kind.name];
    const auto cell = [](const std::vector<double>& v) {
      char text[64];
      std::snprintf(text, sizeof text, "%.1f (%.1f)", median(v),
                    *std::max_element(v.begin(), v.end()));
      return std::string(text);
    };
    std::printf("%-12s %18s %18s %18s %18s %18s\n", kind.name, cell(f.out_of_sight_ms).c_str(),
                cell(f.on_screen_ms).c_str(), cell(f.stream_ms).c_str(),
                cell(f.stream_settled_ms).c_str(), cell(f.longest_gap_ms).c_str());
  }
  return 0;
}

// match_server: pairs ready players, relays their moves and tells them when a rival leaves.
#include <server/chronicle_log.h>
#include <server/qt/server_window.h>

#include <protocol/tcp_server.h>

#include <QApplication>

#include <sys/resource.h>

#include <cstdlib>

namespace {

// Each player holds a descriptor, and the usual soft limit of 1,024 would turn players away
// beyond about a thousand while the system allows many more: the server takes what the hard
// limit allows.
void allow_as_many_players_as_the_system_does() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// Without a display (a service, a session over ssh) the window is drawn off screen, so the
// server runs anyway; an explicit platform choice is left as it is.
void draw_off_screen_without_a_display() {
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM"))
    return;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

}  // namespace

int main(int argc, char** argv) {
  allow_as_many_players_as_the_system_does();
  draw_off_screen_without_a_display();
  QApplication app(argc, argv);
  server::ChronicleLog log(server::ChronicleLog::default_candidates(),
                           server::report_missing_library);
  server::ServerWindow window(log, protocol::TcpServer::default_port);
  window.show();
  return QApplication::exec();
}

// match_server: pairs ready players, relays their moves and tells them when a rival leaves.
#include <server/command_line.h>
#include <server/match_server.h>
#include <server/stop_request.h>
#include <server/window_library.h>

#include <posix/run_directory.h>
#include <protocol/qt_text.h>

#include <QCoreApplication>

#include <dlfcn.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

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

// A window where a person can see it: on a display, unless the off-screen platform is chosen.
bool has_display() {
  if (const char* platform = std::getenv("QT_QPA_PLATFORM"))
    return std::strcmp(platform, "offscreen") != 0 && std::strcmp(platform, "minimal") != 0;
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// Without a window nobody could close a box, so the message goes to standard error.
void report_missing_library(std::string_view gbk_message) {
  std::fprintf(stderr, "%s\n", protocol::from_gbk(gbk_message).toUtf8().constData());
  QCoreApplication::exit(EXIT_FAILURE);
}

// The server with its window, from the window's library beside the program; nothing when that
// library cannot be loaded, which the operator is told of.
std::optional<int> run_with_window(int& argc, char** argv, const server::ServerOptions& options) {
  const std::string path = (posix::run_directory() / server::window_library).string();
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const auto entry = library == nullptr ? nullptr
                                        : reinterpret_cast<server::WindowEntry>(::dlsym(
                                              library, std::string(server::window_entry).c_str()));
  if (entry == nullptr) {
    std::fprintf(stderr, "match_server: no window, running without one: %s\n", ::dlerror());
    return std::nullopt;
  }
  return entry(&argc, argv, &options);  // the library stays loaded until the program ends
}

QStringList arguments_of(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  const server::CommandLine line = server::read_command_line(arguments_of(argc, argv));
  if (!line.options) {
    std::fputs(line.output.c_str(), line.exit_status == 0 ? stdout : stderr);
    return line.exit_status;
  }
  allow_as_many_players_as_the_system_does();
  if (has_display()) {
    if (const std::optional<int> status = run_with_window(argc, argv, *line.options))
      return *status;
  }
  QCoreApplication app(argc, argv);
  server::MatchServer server(*line.options, report_missing_library);
  const server::StopRequest stop_request;
  server::end_when_asked(stop_request, server);
  return QCoreApplication::exec();
}

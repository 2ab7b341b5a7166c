// log_growth_bench: how fast one pair that sends moves flat out makes the match server's log
// grow. Both players of the pair write "XQ:1:1" as fast as the server reads (it reads each
// connection at its read budget, 64 KiB/s after a burst); the figure is the growth of Log.txt
// per second after the first WARMUP seconds, median of the rounds. Given more than one server
// program, the rounds alternate between them.
//
//   log_growth_bench [SECONDS [PROGRAM...]]   defaults: 10 s, the match_server built beside it
// Needs root: it runs in a network namespace of its own, so port 19730 is free.
#include <posix/unique_fd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int rounds = 3;
constexpr auto warmup = 5s;  // the read budget's burst is spent by then

bool isolate_network() {
  if (::unshare(CLONE_NEWNET) != 0) return false;
  const posix::UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  ifreq request{};
  std::snprintf(request.ifr_name, IFNAMSIZ, "lo");
  if (::ioctl(socket.get(), SIOCGIFFLAGS, &request) != 0) return false;
  request.ifr_flags |= IFF_UP;
  return ::ioctl(socket.get(), SIOCSIFFLAGS, &request) == 0;
}

posix::UniqueFd connect_to_server() {
  for (int attempt = 0; attempt < 200; ++attempt) {
    posix::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(19730);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    std::this_thread::sleep_for(50ms);
  }
  return {};
}

void send_all(int fd, const std::string& text) {
  for (std::size_t sent = 0; sent < text.size();) {
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// Keeps the socket's send buffer full until `until`; what comes back is read and dropped.
void flood(int fd, Clock::time_point until) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string moves;
  while (moves.size() < 4096) moves += "XQ:1:1";
  char sink[65536];
  while (Clock::now() < until) {
    while (::recv(fd, sink, sizeof sink, 0) > 0) {
    }
    if (::send(fd, moves.data(), moves.size(), MSG_NOSIGNAL) <= 0) {
      std::this_thread::sleep_for(1ms);
    }
  }
}

std::uintmax_t size_of(const fs::path& file) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  return error ? 0 : size;
}

// One round against `program`: the log's growth in bytes per second after the warm-up.
double one_round(const fs::path& program, std::chrono::seconds seconds) {
  const fs::path dir = fs::temp_directory_path() / ("log-growth-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(program, dir / "match_server");
  fs::copy_file(program.parent_path() / "libChronicle.so", dir / "libChronicle.so");
  const pid_t server = ::fork();
  if (server == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string path = (dir / "match_server").string();
    ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  posix::UniqueFd white = connect_to_server(), black = connect_to_server();
  send_all(white.get(), "NC:w:OK");
  std::this_thread::sleep_for(100ms);
  send_all(black.get(), "NC:b:OK");
  std::this_thread::sleep_for(100ms);

  const Clock::time_point start = Clock::now(), until = start + warmup + seconds;
  std::thread other([&] { flood(black.get(), until); });
  std::uintmax_t at_warmup = 0;
  std::thread watch([&] {
    std::this_thread::sleep_until(start + warmup);
    at_warmup = size_of(dir / "Log.txt");
  });
  flood(white.get(), until);
  other.join();
  watch.join();
  const double grown = static_cast<double>(size_of(dir / "Log.txt") - at_warmup);
  ::kill(server, SIGKILL);
  ::waitpid(server, nullptr, 0);
  fs::remove_all(dir);
  return grown / static_cast<double>(seconds.count());
}

}  // namespace

int main(int argc, char** argv) {
  const std::chrono::seconds seconds(argc > 1 ? std::atoi(argv[1]) : 10);
  std::vector<fs::path> programs;
  for (int i = 2; i < argc; ++i) programs.emplace_back(fs::absolute(argv[i]));
  if (programs.empty()) {
    programs.push_back(fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin" /
                       "match_server");
  }
  if (!isolate_network()) {
    std::fprintf(stderr, "log_growth_bench: needs root for a network namespace of its own\n");
    return 1;
  }
  std::vector<std::vector<double>> figures(programs.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      figures[p].push_back(one_round(programs[p], seconds));
    }
  }
  std::printf("| server | log growth, KiB/s (median of %d rounds of %lld s) |\n", rounds,
              static_cast<long long>(seconds.count()));
  std::printf("|---|---|\n");
  for (std::size_t p = 0; p < programs.size(); ++p) {
    std::sort(figures[p].begin(), figures[p].end());
    std::printf("| %s | %.1f |\n", programs[p].c_str(), figures[p][rounds / 2] / 1024);
  }
  return 0;
}

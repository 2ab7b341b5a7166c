/*
 * AvahiHost starts a dbus-daemon of its own from a config that lets any user own and send
 * anything, listening on a socket in directory_. It then starts avahi-daemon inside the named
 * network namespace, under a private mount namespace with a fresh tmpfs at /run, and points both
 * daemons at that bus through DBUS_SYSTEM_BUS_ADDRESS. Each failed step leaves why_not_ holding a
 * reason and the captured output. stop_daemon and start_daemon can stop and restart avahi-daemon
 * alone, and the destructor ends avahi-daemon before the bus it uses.
 */
#include <test_support/avahi_host.h>
#include <test_support/wait.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace test_support {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Everyone may own and call anything: the bus exists for one test.
constexpr char bus_config[] =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=@BUS@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
)";

// IPv4 only, on the namespace's links (loopback carries no multicast), with the host's own name.
constexpr char daemon_config[] = R"([server]
host-name=@HOST@
use-ipv4=yes
use-ipv6=no
deny-interfaces=lo
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
)";

// Replaces only the first occurrence of mark, which must be present: when find returns npos,
// replace throws std::out_of_range.
std::string with(std::string text, const std::string& mark, const std::string& value) {
  text.replace(text.find(mark), mark.size(), value);
  return text;
}

// The child appends its standard output and error to the output file, finds the program on PATH,
// and exits with 127 if exec fails; the parent gets the child's pid.
pid_t spawn(const std::vector<std::string>& argv, const std::string& output,
            const std::string& bus_address) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  ::dup2(out, 1);
  ::dup2(out, 2);
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus_address.c_str(), 1);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

// Sends SIGTERM, allows 5 s for the process to exit, then sends SIGKILL and reaps it. pid is set
// to -1, so a second call, as from the destructor after stop_daemon, does nothing.
void end(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  if (!wait_for([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 5s)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  pid = -1;
}

}  // namespace

AvahiHost::AvahiHost(const std::string& network_namespace, const std::string& host_name)
    : network_namespace_(network_namespace), host_name_(host_name) {
  if (::geteuid() != 0) {
    why_not_ = "network namespaces and private mounts need root";
    return;
  }
  if (std::system("command -v dbus-daemon avahi-daemon unshare >/dev/null 2>&1") != 0) {
    why_not_ = "dbus-daemon, avahi-daemon or unshare is not installed";
    return;
  }
  write_file(directory_ / "bus.conf", with(bus_config, "@BUS@", (directory_ / "bus").string()));
  write_file(directory_ / "avahi-daemon.conf", with(daemon_config, "@HOST@", host_name));
  bus_pid_ =
      spawn({"dbus-daemon", "--nofork", "--config-file=" + (directory_ / "bus.conf").string()},
            (directory_ / "bus.out").string(), bus_address());
  // The socket file appears once dbus-daemon listens, so its existence serves as the sign that the
  // bus is ready.
  if (!wait_for([&] { return fs::exists(directory_ / "bus"); }, 5s)) {
    why_not_ = "dbus-daemon did not start: " + read_file(directory_ / "bus.out");
    return;
  }
  if (!start_daemon()) why_not_ = "avahi-daemon did not start: " + daemon_output();
}

bool AvahiHost::start_daemon() {
  // avahi.out is appended to across restarts, so the search for the startup line begins at the old
  // size; an earlier start's line must not count as this one's.
  const std::size_t before = daemon_output().size();
  // ip netns exec, unshare and sh each exec the next: the pid is the daemon's.
  daemon_pid_ = spawn({"ip", "netns", "exec", network_namespace_, "unshare", "--mount", "sh", "-c",
                       "mount -t tmpfs tmpfs /run && mkdir -p /run/avahi-daemon && exec "
                       "avahi-daemon --no-drop-root --no-chroot --no-rlimits --no-proc-title "
                       "-f " +
                           (directory_ / "avahi-daemon.conf").string()},
                      (directory_ / "avahi.out").string(), bus_address());
  return wait_for(
      [&] { return daemon_output().find("Server startup complete", before) != std::string::npos; },
      10s);
}

void AvahiHost::stop_daemon() { end(daemon_pid_); }

AvahiHost::~AvahiHost() {
  end(daemon_pid_);
  end(bus_pid_);
}

std::string AvahiHost::daemon_output() const { return read_file(directory_ / "avahi.out"); }

}  // namespace test_support

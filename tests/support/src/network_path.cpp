/*
 * Builds two network namespaces joined by a veth pair using the `ip` tool, each end with a fixed
 * IPv4 and MAC address, so tests can run code on two hosts and cut or mend the link between them.
 * Names carry the pid and a per-process counter, so objects in one process or in concurrent
 * processes do not collide. Without root, or when any command fails, why_not_ says why; the
 * destructor deletes both namespaces either way. enter switches the calling thread into one
 * namespace until the returned Inside is destroyed, and cut and mend take one end down or up.
 */
#include <test_support/network_path.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace test_support {

namespace {

bool run(const std::string& command) {
  // Command output is discarded; true only when the command exits with 0.
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

const char* suffix(NetworkPath::Host host) { return host == NetworkPath::Host::a ? "a" : "b"; }

}  // namespace

NetworkPath::NetworkPath() {
  static std::atomic<int> made_so_far{0};
  // Pid 4321 and a third object give "fiar4321n2", namespaces "fiar4321n2-a" and "fiar4321n2-b",
  // and link ends "fiar4321n2a" and "fiar4321n2b".
  prefix_ = "fiar" + std::to_string(::getpid()) + "n" + std::to_string(made_so_far++);
  if (::geteuid() != 0) {
    why_not_ = "network namespaces need root";
    return;
  }
  const std::string a = namespace_name(Host::a), b = namespace_name(Host::b);
  const std::string link_a = prefix_ + "a", link_b = prefix_ + "b";
  const std::string mac_a(mac_of(Host::a)), mac_b(mac_of(Host::b));
  // The chain stops at the first failing command; namespaces already made are still removed by the
  // destructor.
  const bool ok = run("ip netns add " + a) && run("ip netns add " + b) &&
                  run("ip link add " + link_a + " address " + mac_a + " netns " + a +
                      " type veth peer name " + link_b + " address " + mac_b + " netns " + b) &&
                  run("ip -n " + a + " addr add " + address(Host::a) + "/24 dev " + link_a) &&
                  run("ip -n " + b + " addr add " + address(Host::b) + "/24 dev " + link_b) &&
                  run("ip -n " + a + " link set lo up") && run("ip -n " + b + " link set lo up") &&
                  run("ip -n " + a + " link set " + link_a + " up") &&
                  run("ip -n " + b + " link set " + link_b + " up") && know_each_other();
  if (!ok) why_not_ = "`ip` could not make network namespaces joined by a veth link";
}

NetworkPath::~NetworkPath() {
  // Deleting a namespace takes its end of the link, and the other end goes with it.
  run("ip netns delete " + namespace_name(Host::a));
  run("ip netns delete " + namespace_name(Host::b));
}

const char* NetworkPath::address(Host host) {
  return host == Host::a ? "10.200.0.1" : "10.200.0.2";
}

const char* NetworkPath::mac_of(Host host) {
  return host == Host::a ? "02:00:0a:c8:00:01" : "02:00:0a:c8:00:02";
}

std::string NetworkPath::namespace_name(Host host) const { return prefix_ + "-" + suffix(host); }

NetworkPath::Inside NetworkPath::enter(Host host) const {
  // The current namespace is opened before switching, so Inside can return the thread to it.
  const int original = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  const int target =
      ::open(("/var/run/netns/" + namespace_name(host)).c_str(), O_RDONLY | O_CLOEXEC);
  const bool entered = original >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
  // The target descriptor is closed in every case; a namespace already joined stays joined.
  if (target >= 0) ::close(target);
  if (!entered) {
    if (original >= 0) ::close(original);
    throw std::runtime_error("could not enter network namespace " + namespace_name(host));
  }
  // Inside takes the original descriptor and closes it when destroyed.
  return Inside(original);
}

NetworkPath::Inside::~Inside() {
  ::setns(original_, CLONE_NEWNET);
  ::close(original_);
}

bool NetworkPath::cut(Host host) const {
  // Takes only this host's end of the link down; true when `ip` succeeds.
  return run("ip -n " + namespace_name(host) + " link set " + prefix_ + suffix(host) + " down");
}

bool NetworkPath::mend(Host host) const {
  // Both hosts' entries are written again after the end comes up, not only this host's.
  return run("ip -n " + namespace_name(host) + " link set " + prefix_ + suffix(host) + " up") &&
         know_each_other();
}

// Each host knows the other's hardware address for good, as a host knows its router's: a cut
// link then swallows packets without a word instead of failing address resolution. A link that
// went down forgot it, so a mended one learns it again.
bool NetworkPath::know_each_other() const {
  const auto knows = [this](Host host, Host other) {
    // `neigh replace` adds or overwrites, so it succeeds both on first setup and after a mend.
    return run("ip -n " + namespace_name(host) + " neigh replace " + address(other) + " lladdr " +
               mac_of(other) + " dev " + prefix_ + suffix(host) + " nud permanent");
  };
  return knows(Host::a, Host::b) && knows(Host::b, Host::a);
}

}  // namespace test_support

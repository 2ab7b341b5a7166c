/*
 * Lets test servers use the machine's fixed port without clashing with other test processes. As
 * root, isolate_network moves the process once into a fresh network namespace whose loopback is
 * brought up, keeping the starting namespace in original_network; otherwise ShippedPortClaim takes
 * an exclusive file lock that serializes users of the port. OutsideIsolation switches the calling
 * thread back to the starting namespace for its lifetime.
 */
#include <test_support/network_isolation.h>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace test_support {

namespace {

bool bring_loopback_up() {
  const posix::UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket) return false;
  ifreq request{};
  // Copying at most IFNAMSIZ - 1 keeps the zeroed last byte as the terminator.
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  // Current flags are read first so that adding IFF_UP keeps the others; a fresh namespace's
  // loopback starts down.
  if (::ioctl(socket.get(), SIOCGIFFLAGS, &request) != 0) return false;
  request.ifr_flags |= IFF_UP;
  return ::ioctl(socket.get(), SIOCSIFFLAGS, &request) == 0;
}

// Shared by every user of the machine's port; ctest's own timeout bounds the wait.
posix::UniqueFd lock_shipped_port() {
  posix::UniqueFd file(
      ::open("/tmp/five-in-a-row-tests.port.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (!file) return file;
  // Retries only when a signal interrupts the wait; any other failure returns the file unlocked.
  while (::flock(file.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  return file;
}

}  // namespace

// The namespace the process started in, kept open once the process leaves it.
posix::UniqueFd& original_network() {
  static posix::UniqueFd original;
  return original;
}

bool isolate_network() {
  // Runs once per process; later calls return the first result, a false one included.
  static const bool isolated = [] {
    if (::geteuid() != 0) return false;
    // Opened before unshare, so this descriptor keeps referring to the starting namespace.
    posix::UniqueFd original(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC));
    if (!original || ::unshare(CLONE_NEWNET) != 0) return false;
    original_network() = std::move(original);
    return bring_loopback_up();
  }();
  return isolated;
}

OutsideIsolation::OutsideIsolation() {
  if (!original_network()) return;
  isolated_.reset(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC));
  // If switching back fails, isolated_ is dropped so the destructor does not switch again.
  if (isolated_ && ::setns(original_network().get(), CLONE_NEWNET) != 0) isolated_.reset();
}

OutsideIsolation::~OutsideIsolation() {
  if (isolated_) ::setns(isolated_.get(), CLONE_NEWNET);
}

ShippedPortClaim::ShippedPortClaim() : isolated_(isolate_network()) {
  // The lock is taken only without isolation and is held as long as lock_ lives.
  if (!isolated_) lock_ = lock_shipped_port();
}

}  // namespace test_support

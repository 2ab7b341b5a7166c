/*
 * Moves the test process into a network namespace of its own, once, and brings its loopback up so
 * a server can listen there; this needs root, and any failed step yields false.
 */
#include "faults.h"

#include <posix/unique_fd.h>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace faults {

namespace {

bool bring_loopback_up() {
  const posix::UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  if (::ioctl(socket.get(), SIOCGIFFLAGS, &request) != 0) return false;
  request.ifr_flags |= IFF_UP;
  return ::ioctl(socket.get(), SIOCSIFFLAGS, &request) == 0;
}

}  // namespace

bool isolate_network() {
  static const bool isolated =
      ::geteuid() == 0 && ::unshare(CLONE_NEWNET) == 0 && bring_loopback_up();
  return isolated;
}

}  // namespace faults

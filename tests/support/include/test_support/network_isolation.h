#pragma once
// Test processes run side by side, and several start the server on its shipped port. These give
// each one that port to itself.
#include <posix/unique_fd.h>

namespace test_support {

// Gives the calling thread, and the processes it starts from then on, a network namespace of its
// own with loopback up, so that the server's fixed port is free whatever else runs on the
// machine. Done once per process; false where that is not permitted (not root).
bool isolate_network();

// Puts the calling thread back into the machine's network namespace while it lives, for what
// must be seen from every namespace: an X server chooses its display number by the socket names
// it can take, and names taken in another namespace are not seen from this one. Does nothing in
// a process that was not isolated.
class OutsideIsolation {
 public:
  OutsideIsolation();
  ~OutsideIsolation();
  OutsideIsolation(const OutsideIsolation&) = delete;
  OutsideIsolation& operator=(const OutsideIsolation&) = delete;

 private:
  posix::UniqueFd isolated_;
};

// Holds the shipped port for this test process: by a network namespace of its own where that is
// permitted, otherwise by a lock on a file that every other holder waits for while it lives.
class ShippedPortClaim {
 public:
  ShippedPortClaim();
  bool isolated() const { return isolated_; }

 private:
  bool isolated_;
  posix::UniqueFd lock_;
};

}  // namespace test_support

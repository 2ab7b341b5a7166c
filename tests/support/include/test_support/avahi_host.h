#pragma once
// A host's own system bus and mDNS daemon (dbus-daemon and avahi-daemon), made for one test in a
// network namespace (as NetworkPath names one), as on a machine of a local network: what the
// programs announce or find there goes over the namespace's links. Each daemon gets a private
// /run, so several hosts and the machine's own daemon never meet. Needs root and both daemons;
// where that fails, made() is false and why_not() says why. Both daemons end with the object.
#include <test_support/files.h>

#include <sys/types.h>

#include <chrono>
#include <string>

namespace test_support {

class AvahiHost {
 public:
  AvahiHost(const std::string& network_namespace, const std::string& host_name);
  ~AvahiHost();
  AvahiHost(const AvahiHost&) = delete;
  AvahiHost& operator=(const AvahiHost&) = delete;

  bool made() const { return why_not_.empty(); }
  const std::string& why_not() const { return why_not_; }
  // For DBUS_SYSTEM_BUS_ADDRESS or QDBusConnection::connectToBus.
  std::string bus_address() const { return "unix:path=" + (directory_ / "bus").string(); }
  std::string daemon_output() const;
  // Ends the mDNS daemon, and starts it again, as a package upgrade does.
  void stop_daemon();
  bool start_daemon();

 private:
  TempDir directory_{"avahi-host"};
  std::string network_namespace_, host_name_;
  pid_t bus_pid_ = -1, daemon_pid_ = -1;
  std::string why_not_;
};

}  // namespace test_support

#pragma once
// Two hosts joined by a veth link, each in a network namespace of its own, as a server and a
// player on a real network are: made with `ip` when the path is made and removed when it goes.
// The link can be cut without a FIN or a reset, as when a laptop's Wi-Fi drops or a machine loses
// power. Making namespaces needs root; where that fails, made() is false and why_not() says why.
#include <string>

namespace test_support {

class NetworkPath {
 public:
  enum class Host { a, b };

  NetworkPath();
  ~NetworkPath();
  NetworkPath(const NetworkPath&) = delete;
  NetworkPath& operator=(const NetworkPath&) = delete;

  bool made() const { return why_not_.empty(); }
  const std::string& why_not() const { return why_not_; }

  static const char* address(Host host);        // the host's IPv4 address on the link
  std::string namespace_name(Host host) const;  // for `ip netns exec`

  // While it lives, the sockets the calling thread makes belong to the host; the thread goes back
  // to its own namespace when it ends.
  class Inside {
   public:
    explicit Inside(int original) : original_(original) {}
    ~Inside();
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

   private:
    int original_;
  };
  [[nodiscard]] Inside enter(Host host) const;

  // The host's end of the link goes down: from then on nothing leaves or reaches it, and its
  // sockets say nothing to their peers.
  bool cut(Host host) const;
  // The host's end of the link comes back up, as when a laptop's Wi-Fi returns.
  bool mend(Host host) const;

 private:
  static const char* mac_of(Host host);
  bool know_each_other() const;

  std::string prefix_;
  std::string why_not_;
};

}  // namespace test_support

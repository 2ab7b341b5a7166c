#pragma once
// Who holds the server's connections: how many each source address has, and which of them never
// declared a player ready, in the order of their last sign of life. When room must be made, the
// connection let go is one that never readied and has said nothing for longest, taken from the
// address that holds the most such connections: a crowd from one address that keeps coming
// makes room from itself, never from the players of other addresses who are still choosing a
// nickname. Only where no address holds more than one does the longest-silent of all go. A
// player who has readied is never chosen.
#include <cstdint>
#include <list>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

namespace protocol::detail {

class IdleRoster {
 public:
  using Id = std::uint64_t;
  using Address = std::uint32_t;  // IPv4, network order

  // A new connection: not ready, active now.
  void add(Id id, Address address);
  // Bytes arrived: the connection is the most recently active again.
  void touch(Id id);
  // Its player declared itself ready: never let go to make room.
  void settle(Id id);
  void remove(Id id);

  // Every open connection of the address, ready or not.
  int count(Address address) const;
  // The unready connection to let go first (above), and the one idle longest of one address.
  std::optional<Id> longest_idle() const;
  std::optional<Id> longest_idle_of(Address address) const;

 private:
  using Order = std::list<Id>;
  struct Entry {
    Address address;
    bool settled = false;
    Order::iterator everywhere;  // in idle_, while unready
    Order::iterator at_address;  // in its address's order, while unready
  };
  struct Holder {
    int connections = 0;
    Order idle;  // its unready connections, idle longest first
  };

  void unlist(Entry& entry);
  // Moves the address's place among the crowded as it gains or loses an unready connection.
  void recount(Address address, Holder& holder, bool gains);

  Order idle_;  // every unready connection, idle longest first
  std::unordered_map<Address, Holder> addresses_;
  // (unready connections, address) of every address that has any, fewest first.
  std::set<std::pair<std::size_t, Address>> crowded_;
  std::unordered_map<Id, Entry> entries_;
};

}  // namespace protocol::detail

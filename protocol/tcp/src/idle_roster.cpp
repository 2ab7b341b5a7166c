/*
 * Keeps unready connections in two recency lists, one overall and one per address, plus a set of
 * addresses ordered by their unready count, so longest_idle finds its choice without scanning.
 * Each entry holds iterators into both lists; settle drops the entry from them, and remove also
 * lowers the address's connection count and forgets the address when that reaches zero.
 */
#include "idle_roster.h"

namespace protocol::detail {

void IdleRoster::add(Id id, Address address) {
  Holder& holder = addresses_[address];
  ++holder.connections;
  Entry entry{address, false, {}, {}};
  entry.everywhere = idle_.insert(idle_.end(), id);
  // recount must run before the address's list grows, since it reads the current size to find the
  // old crowded_ key.
  recount(address, holder, true);
  entry.at_address = holder.idle.insert(holder.idle.end(), id);
  entries_.insert_or_assign(id, entry);
}

// Called before the address's own list gains or loses one, with its size as it is.
void IdleRoster::recount(Address address, Holder& holder, bool gains) {
  const std::size_t before = holder.idle.size();
  if (before > 0) crowded_.erase({before, address});
  const std::size_t after = gains ? before + 1 : before - 1;
  if (after > 0) crowded_.emplace(after, address);
}

void IdleRoster::touch(Id id) {
  const auto found = entries_.find(id);
  if (found == entries_.end() || found->second.settled) return;
  Entry& entry = found->second;
  // splice moves the node to the back without invalidating the iterators stored in the entry.
  idle_.splice(idle_.end(), idle_, entry.everywhere);
  Order& local = addresses_[entry.address].idle;
  local.splice(local.end(), local, entry.at_address);
}

void IdleRoster::settle(Id id) {
  const auto found = entries_.find(id);
  if (found == entries_.end() || found->second.settled) return;
  unlist(found->second);
  found->second.settled = true;
}

void IdleRoster::remove(Id id) {
  const auto found = entries_.find(id);
  if (found == entries_.end()) return;
  Entry& entry = found->second;
  if (!entry.settled) unlist(entry);
  const auto holder = addresses_.find(entry.address);
  if (--holder->second.connections == 0) addresses_.erase(holder);
  entries_.erase(found);
}

void IdleRoster::unlist(Entry& entry) {
  idle_.erase(entry.everywhere);
  Holder& holder = addresses_[entry.address];
  // Same order as in add: recount reads the size before the erase.
  recount(entry.address, holder, false);
  holder.idle.erase(entry.at_address);
}

int IdleRoster::count(Address address) const {
  const auto holder = addresses_.find(address);
  return holder == addresses_.end() ? 0 : holder->second.connections;
}

std::optional<IdleRoster::Id> IdleRoster::longest_idle() const {
  if (idle_.empty()) return std::nullopt;
  // The set's last pair is the address with the most unready connections; a nonempty idle_ means
  // crowded_ is nonempty too.
  const auto& [count, address] = *crowded_.rbegin();
  if (count < 2) return idle_.front();
  return addresses_.at(address).idle.front();
}

std::optional<IdleRoster::Id> IdleRoster::longest_idle_of(Address address) const {
  const auto holder = addresses_.find(address);
  if (holder == addresses_.end() || holder->second.idle.empty()) return std::nullopt;
  return holder->second.idle.front();
}

}  // namespace protocol::detail

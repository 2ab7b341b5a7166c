#pragma once
// Scores of positions already searched, by Zobrist hash; one entry a slot, deeper results kept.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {

enum class Bound : std::uint8_t { none, exact, lower, upper };

struct TableEntry {
  std::uint32_t check = 0;  // the hash's upper half
  std::int16_t score = 0;
  std::int16_t move = -1;
  std::int8_t depth = 0;
  Bound bound = Bound::none;
};

class TranspositionTable {
 public:
  explicit TranspositionTable(std::size_t bytes) {
    std::size_t slots = 1;
    while (slots * 2 * sizeof(TableEntry) <= bytes) slots *= 2;
    entries_.resize(slots);
  }
  const TableEntry* find(std::uint64_t hash) const {
    const TableEntry& e = entries_[hash & (entries_.size() - 1)];
    return e.bound != Bound::none && e.check == std::uint32_t(hash >> 32) ? &e : nullptr;
  }
  void store(std::uint64_t hash, int score, int move, int depth, Bound bound) {
    TableEntry& e = entries_[hash & (entries_.size() - 1)];
    const auto check = std::uint32_t(hash >> 32);
    if (e.check == check && e.depth > depth && bound != Bound::exact) return;
    e = {check, std::int16_t(score), std::int16_t(move), std::int8_t(depth), bound};
  }
  void clear() { std::fill(entries_.begin(), entries_.end(), TableEntry{}); }

 private:
  std::vector<TableEntry> entries_;
};

}  // namespace engine

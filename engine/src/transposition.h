#pragma once
// Scores of positions already searched, by Zobrist hash: buckets of five entries, one cache line
// each. A new result replaces the same position's, else the bucket's least useful entry: the
// shallowest, counting entries of earlier thinks as shallower the older they are.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace engine {

enum class Bound : std::uint8_t { none, exact, lower, upper };

struct TableEntry {
  std::uint32_t check = 0;  // the hash's upper half
  std::int16_t score = 0;
  std::int16_t move = -1;
  std::int8_t depth = 0;
  Bound bound = Bound::none;
  std::uint8_t generation = 0;  // the think that stored it
};

class TranspositionTable {
 public:
  // Calloc'd so that a large table costs no time until its pages are used: it is made when the
  // manager names the memory, not when the first move's clock runs.
  explicit TranspositionTable(std::size_t bytes) {
    std::size_t count = 1;
    while (count * 2 * sizeof(Bucket) <= bytes) count *= 2;
    buckets_.reset(static_cast<Bucket*>(std::calloc(count, sizeof(Bucket))));
    if (!buckets_) throw std::bad_alloc();
    mask_ = count - 1;
  }
  const TableEntry* find(std::uint64_t hash) const {
    const Bucket& b = buckets_[hash & mask_];
    const auto check = std::uint32_t(hash >> 32);
    for (const TableEntry& e : b.entries)
      if (e.check == check && e.bound != Bound::none) return &e;
    return nullptr;
  }
  void store(std::uint64_t hash, int score, int move, int depth, Bound bound) {
    Bucket& b = buckets_[hash & mask_];
    const auto check = std::uint32_t(hash >> 32);
    TableEntry* victim = &b.entries[0];
    for (TableEntry& e : b.entries) {
      if (e.check == check && e.bound != Bound::none) {
        // A deeper result of this think stays unless the new one is exact.
        if (e.generation == generation_ && e.depth > depth && bound != Bound::exact) return;
        victim = &e;
        break;
      }
      if (worth(e) < worth(*victim)) victim = &e;
    }
    used_ = true;
    *victim = {check, std::int16_t(score), std::int16_t(move), std::int8_t(depth),
               bound, generation_};
  }
  // A new think: what earlier ones stored ages.
  void next_generation() { ++generation_; }
  // A table never written keeps its pages untouched.
  void clear() {
    if (used_) std::memset(static_cast<void*>(buckets_.get()), 0, (mask_ + 1) * sizeof(Bucket));
    used_ = false;
    generation_ = 0;
  }

 private:
  struct alignas(64) Bucket {
    TableEntry entries[5];
  };
  struct Free {
    void operator()(Bucket* b) const { std::free(b); }
  };
  int worth(const TableEntry& e) const {
    if (e.bound == Bound::none) return -1000;
    return e.depth - 4 * std::uint8_t(generation_ - e.generation);
  }

  std::unique_ptr<Bucket[], Free> buckets_;
  std::size_t mask_ = 0;
  std::uint8_t generation_ = 0;
  bool used_ = false;
};

}  // namespace engine

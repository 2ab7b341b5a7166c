#pragma once
// Scores of positions already searched, by Zobrist hash: buckets of four entries, one cache line
// each. A new result replaces the same position's, else the bucket's least useful entry: the
// shallowest, counting entries of earlier thinks as shallower the older they are.
//
// Two search threads share the table without a lock: an entry is two atomic words, the second
// holding a check of the first, so that an entry half written by one thread while the other reads
// it shows as no entry rather than as a wrong one (the words are plain, read and written through
// std::atomic_ref, so that the calloc'd zeros are an empty table).
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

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
  // manager names the memory, not when the first move's clock runs. All zero is an empty table.
  explicit TranspositionTable(std::size_t bytes) {
    std::size_t count = 1;
    while (count * 2 * sizeof(Bucket) <= bytes) count *= 2;
    buckets_.reset(static_cast<Bucket*>(std::calloc(count, sizeof(Bucket))));
    if (!buckets_) throw std::bad_alloc();
    mask_ = count - 1;
  }
  std::optional<TableEntry> find(std::uint64_t hash) const {
    const Bucket& b = buckets_[hash & mask_];
    const auto check = std::uint32_t(hash >> 32);
    for (const Slot& slot : b.slots) {
      const TableEntry e = slot.load();
      if (e.check == check && e.bound != Bound::none) return e;
    }
    return std::nullopt;
  }
  void store(std::uint64_t hash, int score, int move, int depth, Bound bound) {
    Bucket& b = buckets_[hash & mask_];
    const auto check = std::uint32_t(hash >> 32);
    Slot* victim = &b.slots[0];
    int victim_worth = 1 << 30;
    for (Slot& slot : b.slots) {
      const TableEntry e = slot.load();
      if (e.check == check && e.bound != Bound::none) {
        // A deeper result of this think stays unless the new one is exact.
        if (e.generation == generation_ && e.depth > depth && bound != Bound::exact) return;
        victim = &slot;
        break;
      }
      if (const int w = worth(e); w < victim_worth) victim = &slot, victim_worth = w;
    }
    victim->save(
        {check, std::int16_t(score), std::int16_t(move), std::int8_t(depth), bound, generation_});
  }
  // A new think: what earlier ones stored ages. Called with no search running.
  void next_generation() {
    ++generation_;
    used_ = true;
  }
  // A table no think has used keeps its pages untouched. Called with no search running.
  void clear() {
    if (used_) std::memset(static_cast<void*>(buckets_.get()), 0, (mask_ + 1) * sizeof(Bucket));
    used_ = false;
    generation_ = 0;
  }

 private:
  // The entry's fields in `data`; `guard` holds depth, bound and generation beside a fold of
  // `data`, which a torn write breaks.
  struct Slot {
    alignas(std::atomic_ref<std::uint64_t>::required_alignment) std::uint64_t data;
    std::uint64_t guard;

    static std::uint32_t fold(std::uint64_t d) {
      return std::uint32_t(d ^ (d >> 32) ^ 0x9E3779B9u);
    }
    TableEntry load() const {
      const std::uint64_t d =
          std::atomic_ref(const_cast<std::uint64_t&>(data)).load(std::memory_order_relaxed);
      const std::uint64_t g =
          std::atomic_ref(const_cast<std::uint64_t&>(guard)).load(std::memory_order_relaxed);
      if (g == 0 || std::uint32_t(g >> 32) != fold(d)) return {};
      return {std::uint32_t(d >> 32), std::int16_t(d & 0xFFFF), std::int16_t(d >> 16 & 0xFFFF),
              std::int8_t(g & 0xFF),  Bound(g >> 8 & 0xFF),     std::uint8_t(g >> 16 & 0xFF)};
    }
    void save(const TableEntry& e) {
      const std::uint64_t d = std::uint64_t{e.check} << 32 |
                              std::uint64_t(std::uint16_t(e.move)) << 16 | std::uint16_t(e.score);
      const std::uint64_t g = std::uint64_t{fold(d)} << 32 | std::uint64_t{e.generation} << 16 |
                              std::uint64_t(e.bound) << 8 | std::uint8_t(e.depth);
      std::atomic_ref(data).store(d, std::memory_order_relaxed);
      std::atomic_ref(guard).store(g, std::memory_order_relaxed);
    }
  };
  struct alignas(64) Bucket {
    Slot slots[4];
  };
  static_assert(sizeof(Bucket) == 64);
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

#pragma once
// When a think must stop: its deadline, its node budget or the caller's cancel flag.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace engine {

class Limits {
 public:
  using clock = std::chrono::steady_clock;

  Limits(clock::time_point deadline, std::uint64_t max_nodes, const std::atomic<bool>* cancel)
      : deadline_(deadline), max_nodes_(max_nodes), cancel_(cancel) {}

  // Counts a node; true once the think must stop. The clock and the cancel flag are read every
  // 256 nodes, a fraction of a millisecond apart.
  bool visit() {
    ++nodes_;
    if (stopped_) return true;
    if ((nodes_ & 255) == 0) check();
    return stopped_;
  }
  bool stopped() const { return stopped_; }
  std::uint64_t nodes() const { return nodes_; }
  clock::time_point deadline() const { return deadline_; }
  // Limits for a part of the think: ending by `until` at the latest, stopped by the same flag.
  Limits share(clock::time_point until, std::uint64_t max_nodes = 0) const {
    return Limits(std::min(until, deadline_), max_nodes, cancel_);
  }
  // A think without a deadline (a node budget) never reads the clock.
  void check() {
    stopped_ = stopped_ || (max_nodes_ && nodes_ >= max_nodes_) ||
               (cancel_ && cancel_->load(std::memory_order_relaxed)) ||
               (deadline_ != clock::time_point::max() && clock::now() >= deadline_);
  }

 private:
  clock::time_point deadline_;
  std::uint64_t max_nodes_;
  const std::atomic<bool>* cancel_;
  std::uint64_t nodes_ = 0;
  bool stopped_ = false;
};

}  // namespace engine

/*
 * Point p sits at bit p & 63 of word p >> 6, in sixteen 64-bit words. Each member works word by
 * word. None checks its argument, so p must lie in [0, max_cells).
 */
#pragma once
// A set of board points (padded indices below 1024), walked in index order.
#include <bit>
#include <cstdint>

namespace engine {

inline constexpr int max_cells = 1024;

class PointSet {
 public:
  void insert(int p) { words_[p >> 6] |= std::uint64_t{1} << (p & 63); }
  void erase(int p) { words_[p >> 6] &= ~(std::uint64_t{1} << (p & 63)); }
  bool contains(int p) const { return words_[p >> 6] >> (p & 63) & 1; }
  bool empty() const {
    for (auto w : words_)
      if (w) return false;
    return true;
  }
  // Two or more points, without counting them all.
  bool many() const {
    bool one = false;
    for (auto w : words_) {
      if (!w) continue;
      // w & (w - 1) clears the lowest set bit, so it is nonzero only when one word holds two
      // points. A second nonzero word also proves two.
      if (one || (w & (w - 1))) return true;
      one = true;
    }
    return false;
  }
  int size() const {
    int n = 0;
    for (auto w : words_) n += std::popcount(w);
    return n;
  }
  int first() const {
    for (int i = 0; i < words; ++i)
      if (words_[i]) return i * 64 + std::countr_zero(words_[i]);
    return -1;
  }
  template <class F>
  void for_each(F&& f) const {
    for (int i = 0; i < words; ++i)
      for (std::uint64_t w = words_[i]; w; w &= w - 1) f(i * 64 + std::countr_zero(w));
  }
  PointSet& operator|=(const PointSet& o) {
    for (int i = 0; i < words; ++i) words_[i] |= o.words_[i];
    return *this;
  }

 private:
  static constexpr int words = max_cells / 64;
  std::uint64_t words_[words] = {};
};

}  // namespace engine

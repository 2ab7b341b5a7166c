// The table keeps what is worth keeping: five positions share a bucket, a deeper result of this
// think stays, and results of earlier thinks give way first.
#include <gtest/gtest.h>

#include "transposition.h"

namespace {

using engine::Bound;
using engine::TranspositionTable;

// A hash of bucket 0 of a one-bucket table, told apart by its upper half.
std::uint64_t position(std::uint32_t n) { return std::uint64_t{n} << 32; }

TEST(Table, FiveEntriesShareABucket) {
  TranspositionTable table(64);  // one bucket
  for (std::uint32_t n = 1; n <= 5; ++n) table.store(position(n), int(n), int(n), 3, Bound::exact);
  for (std::uint32_t n = 1; n <= 5; ++n) {
    const auto* e = table.find(position(n));
    ASSERT_NE(e, nullptr) << n;
    EXPECT_EQ(e->score, int(n));
  }
  EXPECT_EQ(table.find(position(6)), nullptr);
}

TEST(Table, TheShallowestGivesWayAndADeeperResultStays) {
  TranspositionTable table(64);
  for (std::uint32_t n = 1; n <= 5; ++n) table.store(position(n), 0, 0, int(n), Bound::lower);
  table.store(position(6), 0, 0, 4, Bound::lower);
  EXPECT_EQ(table.find(position(1)), nullptr);  // depth 1 went
  EXPECT_NE(table.find(position(6)), nullptr);
  // A shallower bound of a position does not overwrite its deeper one of this think.
  table.store(position(5), 9, 9, 2, Bound::upper);
  EXPECT_EQ(table.find(position(5))->depth, 5);
  EXPECT_EQ(table.find(position(5))->score, 0);
}

TEST(Table, EarlierThinksGiveWayFirstAndClearForgetsAll) {
  TranspositionTable table(64);
  for (std::uint32_t n = 1; n <= 5; ++n) table.store(position(n), 0, 0, 8, Bound::exact);
  table.next_generation();
  table.next_generation();
  table.next_generation();
  table.store(position(10), 0, 0, 8, Bound::exact);  // a fresh result, as deep
  table.store(position(11), 0, 0, 2, Bound::exact);  // and a shallow one: old depth 8 ages below it
  EXPECT_NE(table.find(position(10)), nullptr);
  EXPECT_NE(table.find(position(11)), nullptr);
  // An old entry of a position is replaced even by a shallower result.
  table.store(position(3), 5, 5, 1, Bound::upper);
  EXPECT_EQ(table.find(position(3))->depth, 1);
  table.clear();
  for (std::uint32_t n : {3u, 10u, 11u}) EXPECT_EQ(table.find(position(n)), nullptr);
}

}  // namespace

/*
 * Checks ConnectionTable: rows of four text columns, named by the client address in column zero,
 * each with a connection number and a rival. Reads of a missing row or column return empty, and
 * writes to one change nothing. Removing a row shifts later rows up. Lookup by name returns the
 * first match. Two seeded random runs compare find_row and paired_with with plain scans after
 * every step, so the table's lookups must stay right through any mix of appends, removals and
 * rewrites.
 */
#include <server/connection_table.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using server::ConnectionTable;

// Appends one row per id, in the given order.
ConnectionTable table_of(std::initializer_list<const char*> ids) {
  ConnectionTable table;
  for (const char* id : ids) table.append_row(id);
  return table;
}

TEST(ConnectionTable, RowsAreAppendedAtTheEndWithEmptyColumns) {
  ConnectionTable table = table_of({"10.0.0.5:1234", "10.0.0.6:99"});
  ASSERT_EQ(table.row_count(), 2);
  EXPECT_EQ(table.cell(1, server::Column::client_ip), "10.0.0.6:99");
  for (int column = 1; column < server::column_count; ++column) {
    EXPECT_EQ(table.cell(1, static_cast<server::Column>(column)), "");
  }
  // append_row returns the new row's index.
  EXPECT_EQ(table.append_row("10.0.0.7:1"), 2);
}

TEST(ConnectionTable, MissingRowsAndColumnsReadEmptyAndIgnoreWrites) {
  ConnectionTable table = table_of({"a:1"});
  // Negative and past-the-end positions on both axes; column 4 is one past the last of four.
  for (const auto& [row, column] : {std::pair{-1, 0}, {1, 0}, {7, 3}, {0, -1}, {0, 4}}) {
    EXPECT_EQ(table.cell(row, static_cast<server::Column>(column)), "") << row << "," << column;
    table.set_cell(row, static_cast<server::Column>(column), "x");
  }
  // Row 1 does not exist with one row, so both removals are ignored.
  table.remove_row(1);
  table.remove_row(-1);
  ASSERT_EQ(table.row_count(), 1);
  EXPECT_EQ(table.cell(0, server::Column::client_ip), "a:1");
}

TEST(ConnectionTable, RemovingARowMovesTheLaterRowsUpAndKeepsFindingThem) {
  ConnectionTable table = table_of({"a:1", "b:2", "c:3"});
  table.set_cell(2, server::Column::nickname, "c-name");
  table.remove_row(0);
  ASSERT_EQ(table.row_count(), 2);
  EXPECT_EQ(table.find_row("a:1"), ConnectionTable::no_row);
  EXPECT_EQ(table.find_row("b:2"), 0);
  EXPECT_EQ(table.find_row("c:3"), 1);
  EXPECT_EQ(table.cell(1, server::Column::nickname), "c-name");
}

TEST(ConnectionTable, FindingGivesTheFirstMatchingRow) {
  ConnectionTable table = table_of({"a:1", "dup:2", "dup:2"});
  // Of two equal names, the earlier row wins; once row 1 is removed, the other moves up to row 1
  // and is found there.
  EXPECT_EQ(table.find_row("dup:2"), 1);
  table.remove_row(1);
  EXPECT_EQ(table.find_row("dup:2"), 1);
  // Matching is exact: an empty name or a prefix finds nothing.
  EXPECT_EQ(table.find_row(""), ConnectionTable::no_row);
  EXPECT_EQ(table.find_row("a:"), ConnectionTable::no_row);
}

TEST(ConnectionTable, RewritingColumnZeroMovesTheRowsName) {
  ConnectionTable table = table_of({"a:1", "b:2"});
  table.set_cell(0, server::Column::client_ip, "z:9");
  EXPECT_EQ(table.find_row("a:1"), ConnectionTable::no_row);
  EXPECT_EQ(table.find_row("z:9"), 0);
  table.set_cell(1, server::Column::client_ip, "z:9");
  // A second row taking the same name leaves the first match at row 0.
  EXPECT_EQ(table.find_row("z:9"), 0);
}

// The index must answer exactly what a linear scan from row 0 answers, whatever happened before.
TEST(ConnectionTable, LookupAgreesWithALinearScanAfterAnyChanges) {
  const std::string names[] = {"a:1", "b:2", "c:3", "d:4"};  // few names, so duplicates occur
  // A fixed seed makes a failing step repeat exactly.
  std::mt19937 random(7);
  ConnectionTable table;
  for (int step = 0; step < 3000; ++step) {
    const std::string& name = names[random() % 4];
    switch (random() % 3) {
      case 0:
        table.append_row(name);
        break;
      case 1:
        // Indices up to 7 often exceed the row count, exercising ignored removals and writes.
        table.remove_row(static_cast<int>(random() % 8));
        break;
      case 2:
        table.set_cell(static_cast<int>(random() % 8), server::Column::client_ip, name);
        break;
    }
    for (const std::string& wanted : names) {
      int scanned = ConnectionTable::no_row;
      for (int row = 0; row < table.row_count() && scanned == ConnectionTable::no_row; ++row) {
        // Stopping at the first hit gives the first-match rule that find_row must keep.
        if (table.cell(row, server::Column::client_ip) == wanted) scanned = row;
      }
      ASSERT_EQ(table.find_row(wanted), scanned) << "step " << step << ", " << wanted;
    }
  }
}

// Whom a departure tells must be what a scan of every row's rival number would find.
TEST(ConnectionTable, PairedWithAgreesWithAScanOfTheRivalsAfterAnyChanges) {
  std::mt19937 random(11);
  ConnectionTable table;
  for (int step = 0; step < 3000; ++step) {
    const int rows = table.row_count();
    switch (random() % 3) {
      case 0:
        table.append_row("n:" + std::to_string(step));
        break;
      case 1:
        // On an empty table this removes row 0, which does not exist and is ignored.
        table.remove_row(rows == 0 ? 0 : static_cast<int>(random() % rows));
        break;
      case 2:
        if (rows > 0)
          table.set_rival(static_cast<int>(random() % rows), static_cast<int>(random() % rows));
        break;
    }
    for (int row = 0; row < table.row_count(); ++row) {
      std::vector<server::ConnectionNumber> scanned;
      for (int other = 0; other < table.row_count(); ++other) {
        // Rows are scanned in order, and vector equality makes paired_with's order count too.
        if (table.rival_connection(other) == table.connection(row))
          scanned.push_back(table.connection(other));
      }
      ASSERT_EQ(table.paired_with(table.connection(row)), scanned)
          << "step " << step << ", row " << row;
      // find_connection must lead back to the same row, so the connection index follows every
      // shift.
      ASSERT_EQ(table.find_connection(table.connection(row)), row);
    }
  }
}

}  // namespace

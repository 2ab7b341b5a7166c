/*
 * Checks ConnectionTableModel, a Qt item model over a ConnectionTable. The model shows the table's
 * GBK cells decoded to UTF-8, and it gathers the table's changes into one view update on the next
 * event-loop turn, with updates that follow each other kept a frame apart. The fixture records the
 * four model signals with QSignalSpy, so each case can count the notifications a burst produced.
 * expect_current compares every visible cell with the table. Cases cover insertions, change
 * ranges, removals one row at a time with persistent indexes following, resets after many
 * removals, reads made before an update, and a table that outlives its model.
 */
#include <server/qt/connection_table_model.h>

#include <protocol/gbk_codec.h>

#include <test_support/event_loop.h>
#include <test_support/widget_application.h>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <string>
#include <thread>

namespace {

using server::Column;
using server::ConnectionTable;
using server::ConnectionTableModel;
using namespace std::chrono_literals;

// The model shows cells decoded through the same codec, so expectations are decoded the same way.
QString utf8(std::string_view gbk) { return QString::fromStdString(protocol::gbk_to_utf8(gbk)); }

// One turn of the event loop: whatever the burst queued runs, nothing else is waited for.
void one_turn() { QCoreApplication::processEvents(); }

// Without events: a frame after an update, the next burst is shown on the next turn again.
void let_a_frame_pass() { std::this_thread::sleep_for(ConnectionTableModel::frame + 5ms); }

std::string id_of(int i) { return "127.0.0.1:" + std::to_string(10000 + i); }

QString shown(const ConnectionTableModel& model, int row, Column column) {
  return model.data(model.index(row, static_cast<int>(column))).toString();
}

// Every row and text the views can see equals the table's.
void expect_current(const ConnectionTableModel& model, const ConnectionTable& table) {
  ASSERT_EQ(model.rowCount(), table.row_count());
  for (int row = 0; row < table.row_count(); ++row) {
    for (int column = 0; column < server::column_count; ++column) {
      ASSERT_EQ(shown(model, row, static_cast<Column>(column)),
                utf8(table.cell(row, static_cast<Column>(column))))
          << row << "," << column;
    }
  }
}

class ConnectionTableModelTest : public test_support::WithApplication, public ::testing::Test {
 protected:
  // The rows reach the views as one insertion, and the pause lets each case's own burst be shown
  // on its next turn.
  void fill(int rows) {
    for (int i = 0; i < rows; ++i) table.append_row(id_of(i));
    one_turn();
    let_a_frame_pass();
  }

  ConnectionTable table;
  // Members initialise in order, so the table exists before the model that observes it, and the
  // model exists before the spies on it.
  ConnectionTableModel model{table};
  QSignalSpy inserted{&model, &QAbstractItemModel::rowsInserted};
  QSignalSpy removed{&model, &QAbstractItemModel::rowsRemoved};
  QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
  QSignalSpy reset{&model, &QAbstractItemModel::modelReset};

  // The sum of every kind of notification; cases compare it with a value taken after fill.
  int updates() const {
    return inserted.count() + removed.count() + changed.count() + reset.count();
  }
};

TEST_F(ConnectionTableModelTest, ShowsTheFourTitledColumns) {
  ASSERT_EQ(model.columnCount(), 4);
  const char* titles[] = {"\xBF\xCD\xBB\xA7IP", "\xD7\xB4\xCC\xAC", "\xEA\xC7\xB3\xC6",
                          "\xB6\xD4\xCA\xD6IP"};  // 客户IP 状态 昵称 对手IP
  for (int column = 0; column < 4; ++column) {
    EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString(), utf8(titles[column])) << column;
  }
  // The widths the views use, one for each of the four columns.
  EXPECT_EQ((std::vector<int>(std::begin(ConnectionTableModel::column_widths),
                              std::end(ConnectionTableModel::column_widths))),
            (std::vector<int>{120, 50, 80, 120}));
}

TEST_F(ConnectionTableModelTest, CellsShowTheirTextsDecodedFromGbk) {
  // The texts run from empty through control bytes to multibyte ones. Each is compared with the
  // codec's own decoding, so the model must use that decoding, whatever it yields.
  const char* texts[] = {"",         "127.0.0.1:50001", "OK",   "\x01\x7F ~",
                         "\xBC\xD7", "Tom\xA1\xA1",     "x\x80"};
  for (const char* text : texts) table.append_row(text);
  one_turn();
  for (int row = 0; row < table.row_count(); ++row) {
    EXPECT_EQ(shown(model, row, Column::client_ip),
              QString::fromStdString(protocol::gbk_to_utf8(texts[row])))
        << row;
  }
}

TEST_F(ConnectionTableModelTest, ABurstOfArrivalsIsOneInsertionOnTheNextTurn) {
  for (int i = 0; i < 1000; ++i) {
    table.append_row(id_of(i));
    table.set_cell(i, Column::nickname, "\xBC\xD7");  // 甲
    table.set_cell(i, Column::status, "OK");
  }
  EXPECT_EQ(updates(), 0) << "nothing reaches the views during the burst";
  EXPECT_EQ(model.rowCount(), 0);

  one_turn();
  ASSERT_EQ(inserted.count(), 1);
  // rowsInserted carries parent, first and last, so rows 0 to 999 arrive in one signal.
  EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
  EXPECT_EQ(inserted.at(0).at(2).toInt(), 999);
  EXPECT_EQ(updates(), 1);
  expect_current(model, table);
}

TEST_F(ConnectionTableModelTest, ABurstOfChangedTextsIsOneChangeSpanningThem) {
  fill(1000);
  const int before = updates();
  table.set_cell(500, Column::status, "OK");
  table.set_cell(10, Column::nickname, "\xBC\xD7");  // 甲
  table.set_rival(700, 10);
  one_turn();
  ASSERT_EQ(changed.count(), 1);
  // Rows 10, 500 and 700 changed, and one dataChanged covers them from row 10, column 0 to row
  // 700, last column.
  EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), model.index(10, 0));
  EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>(), model.index(700, server::column_count - 1));
  EXPECT_EQ(updates(), before + 1);
  expect_current(model, table);
}

TEST_F(ConnectionTableModelTest, AFewDeparturesReachTheViewsRowByRowAndPlacesFollowTheirPlayers) {
  fill(10);
  // A persistent index moves with its row when rows above it are removed.
  const QPersistentModelIndex selected = model.index(8, 0);  // as a view's selection holds it
  const int before = updates();
  table.append_row("late:1");
  // Trace: row 2 goes, old row 7 becomes 6 and changes, old row 6 (now 5) goes, late:1 arrives and
  // leaves unseen, and later:2 arrives.
  table.remove_row(2);
  table.set_cell(6, Column::nickname, "\xBC\xD7");  // 甲, on the row that was 7
  table.remove_row(5);                              // the row that was 6
  table.remove_row(table.find_row("late:1"));       // never shown
  table.append_row("later:2");
  EXPECT_EQ(updates(), before);

  one_turn();
  ASSERT_EQ(removed.count(), 2);
  EXPECT_EQ(removed.at(0).at(1).toInt(), 6) << "the last first, so the first keeps its place";
  EXPECT_EQ(removed.at(1).at(1).toInt(), 2);
  EXPECT_EQ(reset.count(), 0);
  ASSERT_EQ(changed.count(), 1);
  // Old row 7 sits below both removed rows, so it ends at row 5.
  EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), model.index(5, 0));
  ASSERT_EQ(inserted.count(), 2) << "the first came with fill()";
  // Eight rows remain, so later:2 is inserted at row 8.
  EXPECT_EQ(inserted.last().at(1).toInt(), 8);
  // Old row 8 lost the two rows above it and is now 6, still showing its own id.
  EXPECT_EQ(selected.row(), 6);
  EXPECT_EQ(selected.data().toString(), QString::fromStdString(id_of(8)));
  expect_current(model, table);
}

// A view that paints before the update (a scroll, an expose) finds every row it knows with its
// own player's texts, and the rows gone since empty.
TEST_F(ConnectionTableModelTest, BeforeTheUpdateEachKnownRowShowsItsOwnPlayer) {
  fill(6);
  table.set_cell(3, Column::nickname, "\xBC\xD7");  // 甲
  table.remove_row(1);
  table.remove_row(3);  // the row that was 4
  table.append_row("late:1");
  // The views still know six rows, because no update has run yet.
  ASSERT_EQ(model.rowCount(), 6);
  const QString expected[] = {
      QString::fromStdString(id_of(0)), "", QString::fromStdString(id_of(2)),
      QString::fromStdString(id_of(3)), "", QString::fromStdString(id_of(5))};
  for (int row = 0; row < 6; ++row)
    EXPECT_EQ(shown(model, row, Column::client_ip), expected[row]) << row;
  // A known row shows its player's newest text even before the update.
  EXPECT_EQ(shown(model, 3, Column::nickname), utf8("\xBC\xD7"));

  // The first update also applies the earlier changes, giving 5 rows plus 70, and the pause lets
  // the removals below be shown on the next turn.
  for (int i = 0; i < 70; ++i) table.append_row("crowd:" + std::to_string(i));
  one_turn();
  let_a_frame_pass();
  for (int i = 0; i < 70; ++i) table.remove_row(table.find_row("crowd:" + std::to_string(i)));
  EXPECT_EQ(shown(model, 4, Column::client_ip), "late:1") << "more gone than the views are told of";
  EXPECT_EQ(shown(model, 5, Column::client_ip), "") << "empty, never a neighbour";
  one_turn();
  expect_current(model, table);
}

TEST_F(ConnectionTableModelTest, ABurstOfManyDeparturesIsOneResetOnTheNextTurn) {
  fill(1000);
  const int before = updates();
  // i*10/9 picks 900 different ids below 1000: 0, 1 ... 8, then 10 for i=9, up to 998 for i=899.
  for (int i = 0; i < 900; ++i) table.remove_row(table.find_row(id_of(i * 10 / 9)));
  table.append_row("late:1");  // an arrival inside the burst is shown with it
  EXPECT_EQ(updates(), before);
  EXPECT_EQ(model.rowCount(), 1000) << "the views keep the rows they were told of until the update";

  one_turn();
  // Nine hundred removals become one reset rather than row signals, and the arrival inside the
  // burst is part of it.
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(updates(), before + 1);
  expect_current(model, table);
}

TEST_F(ConnectionTableModelTest, BurstsFollowingEachOtherAreShownAFrameApart) {
  fill(10);
  const int before = updates();
  table.set_cell(1, Column::status, "OK");
  // The clock starts before the first update, so the elapsed time since it bounds the gap between
  // the two updates from above.
  QElapsedTimer clock;
  clock.start();
  one_turn();
  ASSERT_EQ(updates(), before + 1);

  table.set_cell(2, Column::status, "OK");
  // This turn falls within the frame of the last update, so nothing is shown. The next change
  // joins the pending update, which then spans rows 2 to 3.
  one_turn();
  table.set_cell(3, Column::status, "OK");
  EXPECT_EQ(updates(), before + 1) << "a second update within the frame";
  ASSERT_TRUE(test_support::wait_until([&] { return updates() == before + 2; }));
  EXPECT_GE(clock.elapsed(), ConnectionTableModel::frame.count());
  EXPECT_EQ(changed.last().at(0).value<QModelIndex>(), model.index(2, 0));
  EXPECT_EQ(changed.last().at(1).value<QModelIndex>(), model.index(3, server::column_count - 1));
  expect_current(model, table);
}

TEST_F(ConnectionTableModelTest, ATurnWithoutChangesUpdatesNothing) {
  fill(3);
  const int before = updates();
  one_turn();
  // There are only three rows, so the removal changes nothing and queues nothing.
  table.remove_row(7);  // no such row: no change
  one_turn();
  EXPECT_EQ(updates(), before);
}

TEST(ConnectionTableModel, TableOutlivingTheModelStopsTellingIt) {
  ConnectionTable table;
  {
    ConnectionTableModel model(table);
    table.append_row("a:1");  // queues an update for a model about to go
  }
  // Whatever the earlier append queued runs after the model is gone, and the model must not be
  // reached by it.
  one_turn();
  table.append_row("b:2");  // would reach a destroyed model if it were still observing
  EXPECT_EQ(table.row_count(), 2);
}

}  // namespace

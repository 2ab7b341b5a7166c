// 超级列表框1's view on its own, over a plain item model, on the offscreen platform: it must look
// as the tree view it replaced looked, keep the screen right while rows go, and select as before.
#include <server/qt/report_list_view.h>

#include <test_support/event_loop.h>
#include <test_support/paint_recorder.h>
#include <test_support/widget_application.h>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <array>
#include <functional>

namespace {

using server::ReportListView;
using test_support::wait_until;
using namespace std::chrono_literals;

// Widths in pixels given to both views; together they take 370 pixels, less than the view is wide,
// which leaves the empty strip that the last click test aims at.
constexpr std::array<int, 4> widths = {120, 50, 80, 120};
// Too long for the 80-pixel nickname column, so both views must elide it the same way.
const QString long_nickname = QStringLiteral("一个非常非常长的昵称用来看省略号");

// Rows as the server shows them: an address, then for a ready player "OK", a nickname and the
// rival's address; row 3 has a nickname too long for its column.
void fill(QStandardItemModel& model, int rows) {
  // clear() removes the header labels as well, so the columns are set up again; fill can then be
  // called again on the same model.
  model.clear();
  model.setColumnCount(4);
  model.setHorizontalHeaderLabels({"客户IP", "状态", "昵称", "对手IP"});
  for (int row = 0; row < rows; ++row) {
    QList<QStandardItem*> cells;
    cells << new QStandardItem(QStringLiteral("127.0.0.1:%1").arg(40000 + row));
    // Rows 2, 5, 8 and so on are not ready and have an empty status, nickname and rival; row 3 is
    // ready and holds the long nickname.
    const bool ready = row % 3 != 2;
    cells << new QStandardItem(ready ? QStringLiteral("OK") : QString());
    cells << new QStandardItem(row == 3 ? long_nickname
                               : ready  ? QStringLiteral("玩家%1").arg(row)
                                        : QString());
    cells << new QStandardItem(ready ? QStringLiteral("127.0.0.1:%1").arg(50000 + row) : QString());
    model.appendRow(cells);
  }
}

// Both views set up as the server window sets up its list.
template <typename View>
void set_up(View& view, QStandardItemModel& model) {
  // Both views get the same geometry, so their pictures are the same size and can be compared
  // pixel by pixel.
  view.setGeometry(50, 50, 495, 525);
  view.setModel(&model);
  // Without stretching or moving, each column keeps exactly the width it is given.
  view.header()->setStretchLastSection(false);
  view.header()->setSectionsMovable(false);
  for (int column = 0; column < 4; ++column) view.header()->resizeSection(column, widths[column]);
}

// These settings make the tree draw its rows as a flat list, with no branch indent and focus drawn
// across the whole row.
void set_up_tree(QTreeView& tree, QStandardItemModel& model) {
  set_up(tree, model);
  tree.setRootIsDecorated(false);
  tree.setItemsExpandable(false);
  // The tree takes the height of every row from a single row.
  tree.setUniformRowHeights(true);
  tree.setAllColumnsShowFocus(true);
}

// Converted to one format so that pixel values from different grabs compare directly.
QImage picture(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int differing_pixels(const QImage& a, const QImage& b) {
  // Pictures of different sizes count every pixel as different, so a size mismatch can never pass
  // as zero.
  if (a.size() != b.size()) return a.width() * a.height();
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
  }
  return count;
}

// The application base is built before the model and view members and destroyed after them.
class ReportListViewTest : public test_support::WithApplication, public ::testing::Test {
 protected:
  QStandardItemModel model;
  ReportListView view;
};

TEST_F(ReportListViewTest, LooksAsTheTreeViewWithoutBranchesLooked) {
  // Row 0 holds Chinese text, so that the tree's rows, measured on it, are as high as the list's.
  fill(model, 60);
  set_up(view, model);
  QTreeView tree;
  set_up_tree(tree, model);
  const struct {
    const char* what;
    std::function<void(QAbstractItemView&)> change;
  } cases[] = {
      {"as filled, the long nickname elided", [](QAbstractItemView&) {}},
      {"a row selected",
       [&](QAbstractItemView& v) {
         v.selectionModel()->select(
             model.index(3, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
       }},
      {"scrolled down", [&](QAbstractItemView& v) { v.scrollTo(model.index(59, 0)); }},
      {"a text changed",
       [&](QAbstractItemView&) { model.item(58, 2)->setText(QStringLiteral("改名了")); }},
      {"a narrower column",
       [](QAbstractItemView& v) { v.findChild<QHeaderView*>()->resizeSection(0, 70); }},
      {"scrolled across a column wider than the view",
       [](QAbstractItemView& v) {
         v.findChild<QHeaderView*>()->resizeSection(3, 600);
         QCoreApplication::processEvents();  // the tree view takes its new width a turn later
         v.horizontalScrollBar()->setValue(250);
       }},
  };
  // The changes are never undone, so each case builds on the ones before; the narrower column is
  // drawn while the view is still scrolled down.
  for (const auto& c : cases) {
    c.change(view);
    // The model is shared, so a model change such as the text case is made twice, and the second
    // call sets the same text again.
    c.change(tree);
    EXPECT_EQ(differing_pixels(picture(view), picture(tree)), 0) << c.what;
  }
}

// What the screen shows: the window's backing store, where moved rows were moved, not repainted.
QImage on_screen(QAbstractItemView& view) {
  QWidget* rows = view.viewport();
  const QPoint at = rows->mapTo(&view, QPoint(0, 0));
  // grabWindow reads what the window really shows, unlike grab, which paints afresh; a difference
  // means a scrolled area was left stale.
  return view.screen()
      ->grabWindow(view.winId(), at.x(), at.y(), rows->width(), rows->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// 80 rows, row 12 selected and row 4 at the top; like the cases above, each removal acts on what
// the previous ones left.
TEST_F(ReportListViewTest, TheScreenShowsTheRowsLeftAfterRowsGoOrChange) {
  fill(model, 80);
  set_up(view, model);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.selectionModel()->select(model.index(12, 0),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view.scrollTo(model.index(4, 0), QAbstractItemView::PositionAtTop);
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"a row in sight", [&] { model.removeRow(8); }},
      {"the first row in sight", [&] { model.removeRow(4); }},
      {"a row above the view", [&] { model.removeRow(1); }},
      {"a row below the view", [&] { model.removeRow(70); }},
      {"several rows in one turn",
       [&] {
         // The rows go one after another in a single turn, each removal shifting the rows below it
         // before the next.
         for (int row : {20, 9, 6, 30}) model.removeRow(row);
       }},
      {"the selected row",
       [&] { model.removeRow(view.selectionModel()->selectedRows().value(0).row()); }},
      {"a text in sight", [&] { model.item(10, 2)->setText(QStringLiteral("新名字")); }},
      {"rows at the end while scrolled to it",
       [&] {
         view.scrollToBottom();
         // Removes the second- and third-last rows while the view is at the bottom, so the rows
         // above have to come down into sight.
         model.removeRows(model.rowCount() - 3, 2);
       }},
  };
  for (const auto& c : cases) {
    c.change();
    // Gives queued scrolls and repaints time to land before the screen is read.
    test_support::run_for(30ms);
    EXPECT_EQ(differing_pixels(on_screen(view), picture(*view.viewport())), 0) << c.what;
  }
}

TEST_F(ReportListViewTest, ARowGoneOutOfSightRepaintsNoRowAndOneInSightOnlyTheRowThatComesUp) {
  fill(model, 200);
  set_up(view, model);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  test_support::run_for(30ms);
  // One row's height, the most that the second removal may repaint.
  const int row_height = view.visualRect(model.index(0, 0)).height();

  // Made after the view has settled, so only paints caused by the removal are counted.
  test_support::PaintRecorder out_of_sight(view.viewport());
  model.removeRow(150);
  test_support::run_for(30ms);
  // Row 150 lies below the visible rows, so nothing on screen changes.
  EXPECT_EQ(out_of_sight.paints, 0);

  test_support::PaintRecorder in_sight(view.viewport());
  model.removeRow(5);
  test_support::run_for(30ms);
  // Removing row 5 moves the rows below it up, and only the single row that comes up at the bottom
  // is painted.
  EXPECT_EQ(in_sight.paints, 1);
  EXPECT_LE(in_sight.area.height(), row_height);
}

TEST_F(ReportListViewTest, TheScrollBarIsRepaintedOnlyWhenItsSliderMoves) {
  const struct {
    int rows;
    bool repainted;
  } cases[] = {
      {2000, false},  // the slider is as short as it gets and stays where it is
      {45, true},     // the slider grows as a row goes
  };
  // The same view and model are used for both cases; fill and set_up start them afresh.
  for (const auto& c : cases) {
    fill(model, c.rows);
    set_up(view, model);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    test_support::run_for(30ms);
    test_support::PaintRecorder scroll_bar(view.verticalScrollBar());
    // The last row goes.
    model.removeRow(c.rows - 1);
    test_support::run_for(30ms);
    EXPECT_EQ(scroll_bar.paints > 0, c.repainted) << c.rows << " rows";
  }
}

TEST_F(ReportListViewTest, SelectsWholeRowsByMouseAndKeysAndKeepsTheSelectionOnItsRow) {
  fill(model, 80);
  set_up(view, model);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QItemSelectionModel* selection = view.selectionModel();
  // The first column's text of the only selected row, or an empty text when the number of selected
  // rows is not one.
  const auto selected_address = [&] {
    const QModelIndexList rows = selection->selectedRows();
    return rows.size() == 1 ? rows[0].data().toString() : QString();
  };

  // A click in the nickname column of row 3 selects the whole row.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                    view.visualRect(model.index(3, 2)).center());
  EXPECT_TRUE(selection->isRowSelected(3));
  EXPECT_EQ(selected_address(), QStringLiteral("127.0.0.1:40003"));

  QTest::keyClick(&view, Qt::Key_Down);
  EXPECT_EQ(selected_address(), QStringLiteral("127.0.0.1:40004"));

  // Rows 0 and 1 go, so the selected row moves from index 4 to 2 and stays selected.
  model.removeRows(0, 2);
  EXPECT_EQ(selected_address(), QStringLiteral("127.0.0.1:40004"));

  // End selects the last row, now at index 77 after the two removals, and scrolls it into sight.
  QTest::keyClick(&view, Qt::Key_End);
  EXPECT_EQ(selected_address(), QStringLiteral("127.0.0.1:40079"));
  EXPECT_TRUE(view.verticalScrollBar()->isVisible());
  EXPECT_TRUE(view.viewport()->rect().contains(view.visualRect(model.index(77, 0))));

  // Home selects the new first row, which came in as row 2, and scrolls to the top.
  QTest::keyClick(&view, Qt::Key_Home);
  EXPECT_EQ(selected_address(), QStringLiteral("127.0.0.1:40002"));
  EXPECT_EQ(view.verticalScrollBar()->value(), 0);

  // This point lies to the right of the 370 pixels that the columns take.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(view.viewport()->width() - 5, 5));
  EXPECT_TRUE(selection->selectedRows().isEmpty()) << "a click beside the columns selects nothing";
}

}  // namespace

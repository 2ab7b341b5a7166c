#pragma once
// 超级列表框1's kind: a report list of a flat model, one row per model row, all rows of one
// height, titled columns in a header, whole rows selected. It looks and behaves as a tree view
// without branches would, but a row that comes or goes costs what it changes on screen: nothing
// when the row is out of sight, moving the rows below it up when it is in sight. A tree view lays
// out every row and repaints every visible cell after any change of the rows, which with
// thousands of players was most of the cost of one leaving (README and bench/results/views-*.md
// compare them).
#include <QAbstractItemView>

class QHeaderView;

namespace server {

class CellTextDelegate;

class ReportListView : public QAbstractItemView {
  Q_OBJECT

 public:
  explicit ReportListView(QWidget* parent = nullptr);
  ~ReportListView() override;

  QHeaderView* header() const { return header_; }

  void setModel(QAbstractItemModel* model) override;
  void setSelectionModel(QItemSelectionModel* selection_model) override;
  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;
  void dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                   const QList<int>& roles = QList<int>()) override;

 protected:
  QModelIndex moveCursor(CursorAction cursor_action, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex& index) const override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void updateGeometries() override;
  void paintEvent(QPaintEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void rowsInserted(const QModelIndex& parent, int first, int last) override;
  void changeEvent(QEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void rows_removed(const QModelIndex& parent, int first, int last);
  void column_resized(int column, int old_size, int new_size);
  void fit_column_to_contents(int column);
  void update_scroll_bars();
  void update_rows_from(int first_row);

  int row_count() const;
  int row_height() const;
  int first_shown_row() const;
  int rows_in_view() const;        // partly shown ones included
  int whole_rows_in_view() const;  // at least one
  int row_at(int y) const;         // may be past the last row
  int row_top(int row) const;
  void draw_row(QPainter& painter, QStyleOptionViewItem option, int row) const;
  void draw_focus(QPainter& painter, const QStyleOptionViewItem& option, int row) const;

  QHeaderView* header_;
  CellTextDelegate* cells_;
  QMetaObject::Connection removals_;
  mutable int row_height_ = 0;      // 0 until measured for the present font and style
  bool moved_since_paint_ = false;  // rows were moved on screen since the last paint
  bool laying_out_ = false;         // the header's move may ask for the layout again
};

}  // namespace server

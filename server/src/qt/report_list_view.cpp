/*
 * Draws a flat item view whose rows all share one height, scrolled a whole row at a time downwards
 * and by pixels across, with a horizontal header laid out above the viewport. Row numbers map to
 * pixels through first_shown_row, which is the vertical scroll bar's value, and row_height; the
 * geometry, hit-testing, selection and painting methods all work through these two. The header
 * owns column order, widths and horizontal offset, and the view follows its signals to lay out and
 * repaint again. Model removals are watched through a stored connection so rows sliding up can be
 * moved on screen rather than repainted, and moved_since_paint_ allows only one such pixel move
 * between paints.
 */
#include <server/qt/report_list_view.h>

#include <server/qt/cell_text_delegate.h>

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStyleOptionSlider>

#include <algorithm>
#include <vector>

namespace server {

namespace {

// A scroll bar that repaints only when what it shows changes. With thousands of rows the slider
// is at its least length, and a row coming or going changes the range but not one pixel of it;
// the plain scroll bar repainted itself for every change all the same.
class SteadyScrollBar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;

 protected:
  // Range, value and step changes reach the base class, and its repaint, only when the slider's
  // rectangle or either end state differs from what was last painted; an orientation change always
  // passes.
  void sliderChange(SliderChange change) override {
    if (change == SliderOrientationChange || look() != painted_) QScrollBar::sliderChange(change);
  }

  // Recording the look at each paint gives sliderChange what it compares against.
  void paintEvent(QPaintEvent* event) override {
    painted_ = look();
    QScrollBar::paintEvent(event);
  }

 private:
  // The parts of the scroll bar's appearance that range and value decide: the slider's rectangle
  // as the style places it, and whether the value sits at either end.
  struct Look {
    QRect slider;
    bool at_minimum = false;  // the arrows of either end look disabled there
    bool at_maximum = false;
    friend bool operator==(const Look&, const Look&) = default;
  };

  // Asks the current style for the slider's rectangle with the bar's present options, so it
  // matches what a paint would draw.
  Look look() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        value() == minimum(), value() == maximum()};
  }

  Look painted_;
};

}  // namespace

// The header is a child of the view but is placed by hand in updateGeometries. Its signals drive a
// new layout on resize, count change and geometry change, a repaint when sections move, and
// fitting a column on a handle double-click.
ReportListView::ReportListView(QWidget* parent)
    : QAbstractItemView(parent),
      header_(new QHeaderView(Qt::Horizontal, this)),
      cells_(new CellTextDelegate(this)) {
  setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical));
  setSelectionBehavior(SelectRows);
  setSelectionMode(SingleSelection);
  // Only the horizontal mode is set; vertical offsets are computed here as rows times row height.
  setHorizontalScrollMode(ScrollPerPixel);
  setItemDelegate(cells_);
  header_->setSectionsMovable(true);
  header_->setFirstSectionMovable(false);
  header_->setStretchLastSection(true);
  header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  connect(header_, &QHeaderView::sectionResized, this, &ReportListView::column_resized);
  connect(header_, &QHeaderView::sectionMoved, viewport(), qOverload<>(&QWidget::update));
  connect(header_, &QHeaderView::sectionCountChanged, this, &ReportListView::updateGeometries);
  connect(header_, &QHeaderView::geometriesChanged, this, &ReportListView::updateGeometries);
  connect(header_, &QHeaderView::sectionHandleDoubleClicked, this,
          &ReportListView::fit_column_to_contents);
}

// The header and the model outlive this part of the view (the header goes with the widget's
// children, later): what they signal on their way out must not reach a view already half gone.
ReportListView::~ReportListView() {
  disconnect(header_, nullptr, this, nullptr);
  disconnect(removals_);
}

void ReportListView::setModel(QAbstractItemModel* model) {
  // The old model's removal connection goes first, so a replaced model no longer reaches
  // rows_removed.
  disconnect(removals_);
  header_->setModel(model);  // first: the view hands the header its new selection model
  QAbstractItemView::setModel(model);
  // A null model leaves removals_ unconnected, and row_count then reports zero.
  if (model) {
    removals_ =
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ReportListView::rows_removed);
  }
}

// The header gets the same selection model as the view, in the same order as in setModel.
void ReportListView::setSelectionModel(QItemSelectionModel* selection_model) {
  header_->setSelectionModel(selection_model);
  QAbstractItemView::setSelectionModel(selection_model);
}

// Counts only the root's direct children; without a model every caller sees zero rows.
int ReportListView::row_count() const { return model() ? model()->rowCount(rootIndex()) : 0; }

// All rows are as high as a cell of Latin letters and Chinese characters, whose fallback font is
// the taller one: the rows keep one height whatever texts come and go.
int ReportListView::row_height() const {
  // Zero means not yet measured, and changeEvent sets it back to zero. The max with 1 keeps the
  // divisions by row_height in the row arithmetic from dividing by zero.
  if (row_height_ == 0) {
    QStyleOptionViewItem probe;
    initViewItemOption(&probe);
    probe.features |= QStyleOptionViewItem::HasDisplay;
    probe.text = QStringLiteral("Ag0:玩家");
    row_height_ = std::max(
        1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &probe, QSize(), this).height());
  }
  return row_height_;
}

int ReportListView::first_shown_row() const { return verticalScrollBar()->value(); }

int ReportListView::rows_in_view() const {
  // Counts a partly shown bottom row: a 100-pixel viewport with 22-pixel rows gives (100 + 21) /
  // 22 = 5.
  return (viewport()->height() + row_height() - 1) / row_height();
}

int ReportListView::whole_rows_in_view() const {
  // Counts fully shown rows only, at least one: 100 / 22 gives 4, and a viewport shorter than a
  // row still counts 1, so page moves are never zero rows.
  return std::max(1, viewport()->height() / row_height());
}

int ReportListView::row_at(int y) const {
  const int height = row_height();
  // Rounds towards minus infinity so a point above the viewport falls in the row above: with
  // 22-pixel rows, y = -1 gives (-1 - 21) / 22 = -1, where plain division would give 0.
  return first_shown_row() + (y >= 0 ? y / height : (y - height + 1) / height);
}

// Negative for rows scrolled above the view, and at or past the viewport's height for rows below
// it.
int ReportListView::row_top(int row) const { return (row - first_shown_row()) * row_height(); }

QRect ReportListView::visualRect(const QModelIndex& index) const {
  // Only cells of the root's direct children have a place; hidden columns have no rectangle.
  if (!index.isValid() || index.parent() != rootIndex()) return {};
  const int column = index.column();
  if (header_->isSectionHidden(column)) return {};
  // The x is the header's viewport position, which already takes off its horizontal offset.
  return {header_->sectionViewportPosition(column), row_top(index.row()),
          header_->sectionSize(column), row_height()};
}

QModelIndex ReportListView::indexAt(const QPoint& point) const {
  const int row = row_at(point.y());
  const int column = header_->logicalIndexAt(point.x());
  // y below zero is checked here because row_at maps it to the row above the first shown one,
  // which exists once the list is scrolled.
  if (point.y() < 0 || row >= row_count() || column < 0) return {};
  return model()->index(row, column, rootIndex());
}

void ReportListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid() || index.parent() != rootIndex()) return;
  const int row = index.row();
  // All positions count whole rows only, so the target row is not left half hidden at the bottom.
  const int page = whole_rows_in_view();
  int top = first_shown_row();
  switch (hint) {
    case EnsureVisible:
      if (row < top) {
        top = row;
      } else if (row >= top + page) {
        // Scrolling down puts the row on the last whole line: with top 10 and page 4, row 20 gives
        // top 17.
        top = row - page + 1;
      }
      break;
    case PositionAtTop:
      top = row;
      break;
    case PositionAtBottom:
      top = row - page + 1;
      break;
    case PositionAtCenter:
      // With an even page the spare row goes below: page 4 and row 20 give top 19, showing rows 19
      // to 22.
      top = row - (page - 1) / 2;
      break;
  }
  // The scroll bar clamps the value into its range, so a negative or too large top from the cases
  // above ends at either end.
  verticalScrollBar()->setValue(top);

  const int left = header_->sectionPosition(index.column());
  const int width = header_->sectionSize(index.column());
  const int view_width = viewport()->width();
  QScrollBar* across = horizontalScrollBar();
  // The column's left edge is brought into view when it lies left of the view or the column is
  // wider than the view; otherwise its right edge is brought to the view's right edge if it sticks
  // out.
  if (left < across->value() || width > view_width) {
    across->setValue(left);
  } else if (left - across->value() + width > view_width) {
    across->setValue(left - view_width + width);
  }
}

// A change of the texts repaints the rows it touches that are in sight, not the whole list.
void ReportListView::dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                                 const QList<int>& roles) {
  // A single cell, an invalid index or a change under another parent goes to the base class.
  if (top_left == bottom_right || !top_left.isValid() || top_left.parent() != rootIndex()) {
    QAbstractItemView::dataChanged(top_left, bottom_right, roles);
    return;
  }
  // Clips the changed rows to those in sight and repaints whole rows, whatever the columns or
  // roles: rows 5 to 40 changed with rows 10 to 24 shown repaints rows 10 to 24.
  const int first = std::max(top_left.row(), first_shown_row());
  const int last = std::min(bottom_right.row(), first_shown_row() + rows_in_view() - 1);
  if (first <= last) {
    viewport()->update(0, row_top(first), viewport()->width(), (last - first + 1) * row_height());
  }
}

QModelIndex ReportListView::moveCursor(CursorAction cursor_action, Qt::KeyboardModifiers) {
  const int rows = row_count();
  // An empty list has no cursor; with no current index the first cell becomes current whatever the
  // action.
  if (rows == 0) return {};
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return model()->index(0, 0, rootIndex());
  int row = current.row();
  switch (cursor_action) {
    case MoveUp:
    case MovePrevious:
      --row;
      break;
    case MoveDown:
    case MoveNext:
      ++row;
      break;
    case MovePageUp:
      row -= whole_rows_in_view();
      break;
    case MovePageDown:
      row += whole_rows_in_view();
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = rows - 1;
      break;
    // Left and right scroll across instead of moving between cells, and the current index stays as
    // it is.
    case MoveLeft:
      horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
      return current;
    case MoveRight:
      horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      return current;
  }
  // Each row move is clamped into the list and keeps the current column: Page Down by 4 from row
  // 98 of 100 lands on row 99.
  return model()->index(std::clamp(row, 0, rows - 1), current.column(), rootIndex());
}

int ReportListView::horizontalOffset() const { return horizontalScrollBar()->value(); }

// In pixels, as the base class expects, though the bar counts rows.
int ReportListView::verticalOffset() const { return first_shown_row() * row_height(); }

// The base class is never told of hidden cells; visualRect and draw_row skip hidden columns
// themselves.
bool ReportListView::isIndexHidden(const QModelIndex&) const { return false; }

// The rows the rectangle touches; a corner off the rows stands for the first or the last row.
void ReportListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  const QRect area = rect.normalized();
  QModelIndex top_left = indexAt(area.topLeft());
  QModelIndex bottom_right = indexAt(area.bottomRight());
  // A rectangle entirely off the rows selects nothing, but still clears the selection when the
  // command asks for it.
  if (!top_left.isValid() && !bottom_right.isValid()) {
    if (command & QItemSelectionModel::Clear) selectionModel()->clearSelection();
    return;
  }
  const QModelIndex root = rootIndex();
  if (!top_left.isValid()) top_left = model()->index(0, 0, root);
  if (!bottom_right.isValid()) {
    // A bottom corner past the rows or columns stands for the last row and the visually last
    // column.
    bottom_right =
        model()->index(row_count() - 1, header_->logicalIndex(header_->count() - 1), root);
  }
  // The lesser and greater of the rows and logical columns are taken, because moved columns can
  // put the visually right corner on a lower logical column.
  const QModelIndex first =
      model()->index(std::min(top_left.row(), bottom_right.row()),
                     std::min(top_left.column(), bottom_right.column()), root);
  const QModelIndex last = model()->index(std::max(top_left.row(), bottom_right.row()),
                                          std::max(top_left.column(), bottom_right.column()), root);
  selectionModel()->select(QItemSelection(first, last), command);
}

QRegion ReportListView::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  const int top = first_shown_row();
  // Only rows in sight count, each as a band across the whole viewport, since a selected row is
  // drawn filled across.
  const int bottom = top + rows_in_view() - 1;
  for (const QItemSelectionRange& range : selection) {
    if (!range.isValid() || range.parent() != rootIndex()) continue;
    const int first = std::max(range.top(), top);
    const int last = std::min(range.bottom(), bottom);
    if (first <= last) {
      region += QRect(0, row_top(first), viewport()->width(), (last - first + 1) * row_height());
    }
  }
  return region;
}

// The header sits above the rows, as high as it asks to be.
void ReportListView::updateGeometries() {
  // The flag stops re-entry while the margins, header and scroll bars change; the base class's
  // work runs after it is cleared.
  if (laying_out_) return;
  laying_out_ = true;
  // A hidden header takes no room; a shown one gets its size hint, bounded by its minimum and
  // maximum height.
  const int height =
      header_->isHidden()
          ? 0
          : std::min(std::max(header_->sizeHint().height(), header_->minimumHeight()),
                     header_->maximumHeight());
  if (viewportMargins().top() != height) setViewportMargins(0, height, 0, 0);
  // The header spans the viewport's width in the top margin just set.
  const QRect rows = viewport()->geometry();
  header_->setGeometry(rows.left(), rows.top() - height, rows.width(), height);
  // updateGeometries is a protected slot of the header, so it is reached by name through the
  // meta-object system.
  QMetaObject::invokeMethod(header_, "updateGeometries");
  update_scroll_bars();
  laying_out_ = false;
  QAbstractItemView::updateGeometries();
}

// Scrolled by whole rows downwards, by pixels across.
void ReportListView::update_scroll_bars() {
  // A page is the whole rows that fit, and the maximum is the first row of the last full page: 100
  // rows with a page of 4 give a range of 0 to 96.
  QSize view = viewport()->size();
  const int rows = row_count();
  const int page = rows == 0 ? 0 : whole_rows_in_view();
  QScrollBar* down = verticalScrollBar();
  down->setRange(0, std::max(0, rows - page));
  if (down->pageStep() != page) down->setPageStep(page);
  if (down->singleStep() != 1) down->setSingleStep(1);

  const int length = header_->length();
  const QSize most = maximumViewportSize();
  // With no vertical scrolling and room for every column, the width without scroll bars is used,
  // so the horizontal bar is not kept only to make room for the vertical one.
  if (most.width() >= length && down->maximum() <= 0) view = most;
  int columns_in_view = 0;
  // Counts how many columns, from the visually last one leftwards, fit side by side in the view.
  for (int visual = header_->count() - 1, width = 0; visual >= 0; --visual) {
    width += header_->sectionSize(header_->logicalIndex(visual));
    if (width > view.width()) break;
    ++columns_in_view;
  }
  QScrollBar* across = horizontalScrollBar();
  if (across->pageStep() != view.width()) across->setPageStep(view.width());
  across->setRange(0, std::max(0, length - view.width()));
  // One step across is the view width split into one more part than the columns that fit, at least
  // 2 pixels: a 400-pixel view fitting 3 columns steps 100 pixels.
  const int step = std::max(view.width() / (std::max(1, columns_in_view) + 1), 2);
  if (across->singleStep() != step) across->setSingleStep(step);
}

// dy comes in scroll bar units, here rows, so it is turned into pixels; dx is already in pixels.
void ReportListView::scrollContentsBy(int dx, int dy) {
  if (dx != 0) header_->setOffset(horizontalScrollBar()->value());
  const int down = dy * row_height();
  // Pixels are moved only once between paints; a second move, or a jump of a whole view or more,
  // repaints everything instead.
  if (moved_since_paint_ || std::abs(dx) >= viewport()->width() ||
      std::abs(down) >= viewport()->height()) {
    viewport()->update();
  } else {
    viewport()->scroll(dx, down);
    moved_since_paint_ = true;
  }
}

// Repaints from the given row, or from the top of the view if that row is above it, down to the
// bottom of the viewport; nothing when the row is below the view.
void ReportListView::update_rows_from(int first_row) {
  const int top = row_top(std::max(first_row, first_shown_row()));
  if (top < viewport()->height())
    viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
}

void ReportListView::rowsInserted(const QModelIndex& parent, int first, int last) {
  QAbstractItemView::rowsInserted(parent, first, last);
  if (parent != rootIndex()) return;
  // Inserted rows push the ones below them down, so everything from the first new row on is
  // repainted rather than moved.
  update_rows_from(first);
  update_scroll_bars();
}

// The rows below the gone ones move up on screen: the pixels they had are moved rather than
// painted anew, and only the rows that come into sight at the bottom are painted. A row gone out
// of sight changes nothing on screen but the scroll bar's range.
void ReportListView::rows_removed(const QModelIndex& parent, int first, int last) {
  if (parent != rootIndex()) return;
  const int from = std::max(first, first_shown_row());
  const int from_top = row_top(from);
  // Beside the columns there is only background, which moving would leave as it is.
  const int columns_end = std::min(viewport()->width(), header_->length() - header_->offset());
  // Nothing moves when the view is hidden, the removal lies below the viewport or no column is in
  // sight.
  if (isVisible() && from_top < viewport()->height() && columns_end > 0) {
    const QRect moving(0, from_top, columns_end, viewport()->height() - from_top);
    // Two removed rows of 22 pixels move the rest up 44 pixels; the strip this leaves open at the
    // bottom is what gets painted.
    const int shift = (last - first + 1) * row_height();
    // A shift as tall as the moving area or taller, or a second move before a paint, repaints the
    // area instead.
    if (moved_since_paint_ || shift >= moving.height()) {
      viewport()->update(moving);
    } else {
      viewport()->scroll(0, -shift, moving);
      moved_since_paint_ = true;
    }
  }
  update_scroll_bars();
}

// A width change shifts every column to its right, so the whole viewport repaints after the
// layout.
void ReportListView::column_resized(int, int, int) {
  updateGeometries();
  viewport()->update();
}

void ReportListView::fit_column_to_contents(int column) {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  // Starts from the header's own hint for the section and widens it to the widest cell in sight;
  // rows out of view are not measured.
  int width = header_->sectionSizeHint(column);
  const int last = std::min(row_count(), first_shown_row() + rows_in_view()) - 1;
  for (int row = first_shown_row(); row <= last; ++row) {
    const QModelIndex cell = model()->index(row, column, rootIndex());
    width = std::max(width, itemDelegateForIndex(cell)->sizeHint(option, cell).width());
  }
  header_->resizeSection(column, width);
}

void ReportListView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    // Zero makes row_height measure again with the new font or style before the layout uses it.
    row_height_ = 0;
    updateGeometries();
    viewport()->update();
  }
  QAbstractItemView::changeEvent(event);
}

void ReportListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QAbstractItemView::currentChanged(current, previous);
  // The focus frame runs along the whole row.
  for (const QModelIndex& index : {previous, current}) {
    if (index.isValid())
      viewport()->update(0, row_top(index.row()), viewport()->width(), row_height());
  }
}

void ReportListView::paintEvent(QPaintEvent* event) {
  // Clearing the flag lets the next scroll or removal move pixels again.
  moved_since_paint_ = false;
  const int top = first_shown_row();
  // The last rows may not fill the view: top 97 of 100 rows gives 3 shown.
  const int shown = std::min(rows_in_view(), row_count() - top);
  if (shown <= 0 || header_->count() == 0) return;
  // The rows any part of the damaged region touches, each once.
  std::vector<bool> damaged(static_cast<std::size_t>(shown), false);
  for (const QRect& rect : event->region()) {
    // A damaged rectangle from y 30 to 50 with 22-pixel rows marks the rows one and two below top.
    const int first = std::max(row_at(rect.top()), top);
    const int last = std::min(row_at(rect.bottom()), top + shown - 1);
    for (int row = first; row <= last; ++row) damaged[static_cast<std::size_t>(row - top)] = true;
  }
  QPainter painter(viewport());
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.showDecorationSelected = true;  // a selected row is filled across, as in a tree view
  for (int row = top; row < top + shown; ++row) {
    // draw_row takes the option by value, so each row starts from the same base state.
    if (damaged[static_cast<std::size_t>(row - top)]) draw_row(painter, option, row);
  }
}

void ReportListView::draw_row(QPainter& painter, QStyleOptionViewItem option, int row) const {
  // The row's base state, restored for each cell, since cells add selected bits or take away the
  // enabled bit.
  const QStyle::State row_state = option.state;
  const int top = row_top(row);
  const int height = row_height();
  const int columns = header_->count();
  // Odd model rows alternate whichever row is first in view, so the colours do not swap while
  // scrolling.
  const bool alternate = alternatingRowColors() && row % 2 == 1;
  for (int visual = 0; visual < columns; ++visual) {
    const int column = header_->logicalIndex(visual);
    if (header_->isSectionHidden(column)) continue;
    const QModelIndex cell = model()->index(row, column, rootIndex());
    option.rect =
        QRect(header_->sectionViewportPosition(column), top, header_->sectionSize(column), height);
    option.state = row_state;
    if (selectionModel()->isSelected(cell)) option.state |= QStyle::State_Selected;
    // The position is by visual column, so the style draws the ends of a row at its left and right
    // edges.
    option.viewItemPosition = columns == 1            ? QStyleOptionViewItem::OnlyOne
                              : visual == 0           ? QStyleOptionViewItem::Beginning
                              : visual == columns - 1 ? QStyleOptionViewItem::End
                                                      : QStyleOptionViewItem::Middle;
    // Only an enabled view picks a colour group: a disabled cell gets Disabled, otherwise Active
    // when the window is active, else Inactive.
    if (row_state & QStyle::State_Enabled) {
      QPalette::ColorGroup group = QPalette::Inactive;
      if (!(model()->flags(cell) & Qt::ItemIsEnabled)) {
        option.state &= ~QStyle::State_Enabled;
        group = QPalette::Disabled;
      } else if (option.state & QStyle::State_Active) {
        group = QPalette::Active;
      }
      option.palette.setCurrentColorGroup(group);
    }
    if (alternate) {
      option.features |= QStyleOptionViewItem::Alternate;
      // The alternate background is drawn without the selected state before the delegate paints
      // the cell over it.
      QStyleOptionViewItem background = option;
      background.state &= ~QStyle::State_Selected;
      style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &background, &painter, this);
    } else {
      option.features &= ~QStyleOptionViewItem::Alternate;
    }
    itemDelegateForIndex(cell)->paint(&painter, option, cell);
  }
  // Only the focused view draws the frame, after all the row's cells, from the row's base state.
  if (hasFocus() && currentIndex().row() == row) {
    option.state = row_state;
    draw_focus(painter, option, row);
  }
}

// The focus frame around the current row, across every column.
void ReportListView::draw_focus(QPainter& painter, const QStyleOptionViewItem& option,
                                int row) const {
  QStyleOptionFocusRect frame;
  // Copies only the fields common to every style option, such as state, palette, rect and
  // direction.
  frame.QStyleOption::operator=(option);
  frame.state |= QStyle::State_KeyboardFocusChange;
  const QPalette::ColorGroup group =
      (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  // Whether the row counts as selected is judged by its first logical column.
  const bool selected = selectionModel()->isSelected(model()->index(row, 0, rootIndex()));
  frame.backgroundColor =
      option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
  // Spans every column from their start scrolled off to the left, so the frame may reach past the
  // viewport; visualRect mirrors it for right-to-left layouts.
  const QRect across(-header_->offset(), row_top(row), header_->length(), row_height());
  frame.rect = style()->visualRect(layoutDirection(), viewport()->rect(), across);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter);
}

}  // namespace server

#include <server/qt/connection_table_model.h>

#include <protocol/qt_text.h>

#include <algorithm>
#include <string_view>

namespace server {

using protocol::from_gbk;

namespace {

constexpr std::string_view column_titles[column_count] = {
    "\xBF\xCD\xBB\xA7IP",  // 客户IP
    "\xD7\xB4\xCC\xAC",    // 状态
    "\xEA\xC7\xB3\xC6",    // 昵称
    "\xB6\xD4\xCA\xD6IP",  // 对手IP
};

// Most cells (addresses, "OK", empty rival columns) are ASCII, which GBK leaves as it is: they
// skip the converter, which every repaint would otherwise open once per cell.
QString shown_text(std::string_view gbk) {
  const bool ascii = std::all_of(gbk.begin(), gbk.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size()))
               : from_gbk(gbk);
}

}  // namespace

ConnectionTableModel::ConnectionTableModel(ConnectionTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table), shown_rows_(table.row_count()) {
  catch_up_timer_.setSingleShot(true);
  catch_up_timer_.setTimerType(Qt::PreciseTimer);
  connect(&catch_up_timer_, &QTimer::timeout, this, &ConnectionTableModel::catch_up);
  table_.set_observer(this);
}

ConnectionTableModel::~ConnectionTableModel() { table_.set_observer(nullptr); }

int ConnectionTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_rows_;
}

int ConnectionTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : column_count;
}

// Until the next update the views paint the rows they were told of, so each of those rows shows
// its own player's texts: a view that moves painted rows when a removal reaches it would
// otherwise keep a neighbour's texts that it painted in between.
QVariant ConnectionTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const int row = table_row(index.row());
  if (row == ConnectionTable::no_row) return QString();  // gone since the last update
  return shown_text(table_.cell(row, static_cast<Column>(index.column())));
}

QVariant ConnectionTableModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  if (section < 0 || section >= column_count) return {};
  return from_gbk(column_titles[section]);
}

// Rows are only appended at the end, so an insertion moves no row the views know.
void ConnectionTableModel::before_insert(int) {}
void ConnectionTableModel::after_insert() { mark_stale(); }

// Rows the views know are told gone one by one, so that a selection stays on its player; past
// `removals_per_update` in one update the views start afresh instead.
void ConnectionTableModel::before_remove(int row) {
  if (row <= last_changed_) {  // the changed rows below move up by one
    if (row < first_changed_) --first_changed_;
    --last_changed_;
  }
  if (views_start_afresh_) return;
  const int known_left = shown_rows_ - static_cast<int>(removed_.size());
  if (row >= known_left) return;  // arrived in this burst: the views never saw it
  if (removed_.size() == removals_per_update) {
    views_start_afresh_ = true;
    removed_.clear();
    return;
  }
  const int gone = shown_row(row);
  removed_.insert(std::upper_bound(removed_.begin(), removed_.end(), gone), gone);
}

void ConnectionTableModel::after_remove() { mark_stale(); }

// Where a row of the table now stands among the rows the views know.
int ConnectionTableModel::shown_row(int row) const {
  for (const int gone : removed_) {
    if (gone > row) break;
    ++row;
  }
  return row;
}

// The inverse of shown_row: where a row the views know stands in the table now.
int ConnectionTableModel::table_row(int shown) const {
  if (views_start_afresh_) return ConnectionTable::no_row;  // too many gone to tell
  int gone_before = 0;
  for (const int gone : removed_) {
    if (gone == shown) return ConnectionTable::no_row;
    if (gone > shown) break;
    ++gone_before;
  }
  return shown - gone_before;
}

void ConnectionTableModel::cell_changed(int row, int) {
  if (first_changed_ > last_changed_) {
    first_changed_ = last_changed_ = row;
  } else {
    first_changed_ = std::min(first_changed_, row);
    last_changed_ = std::max(last_changed_, row);
  }
  mark_stale();
}

// A zero wait runs the update once the handlers of this turn are done.
void ConnectionTableModel::mark_stale() {
  if (catch_up_timer_.isActive()) return;
  const std::chrono::milliseconds since_last{since_catch_up_.isValid() ? since_catch_up_.elapsed()
                                                                       : frame.count()};
  catch_up_timer_.start(std::max(std::chrono::milliseconds::zero(), frame - since_last));
}

void ConnectionTableModel::catch_up() {
  const int rows = table_.row_count();
  if (views_start_afresh_) {
    beginResetModel();
    shown_rows_ = rows;
    views_start_afresh_ = false;
    endResetModel();
  } else {
    // Last first, so that the rows still to go keep their places.
    for (auto gone = removed_.rbegin(); gone != removed_.rend(); ++gone) {
      beginRemoveRows({}, *gone, *gone);
      --shown_rows_;
      endRemoveRows();
    }
    const int last_known = std::min(last_changed_, shown_rows_ - 1);
    if (first_changed_ <= last_known) {
      emit dataChanged(index(std::max(first_changed_, 0), 0), index(last_known, column_count - 1),
                       {Qt::DisplayRole});
    }
    if (rows > shown_rows_) {
      beginInsertRows({}, shown_rows_, rows - 1);
      shown_rows_ = rows;
      endInsertRows();
    }
  }
  removed_.clear();
  first_changed_ = 0;
  last_changed_ = -1;
  since_catch_up_.start();
  emit caught_up();
}

}  // namespace server

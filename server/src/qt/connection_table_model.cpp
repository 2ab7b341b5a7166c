#include <server/qt/connection_table_model.h>

#include <server/server_texts.h>

#include <protocol/qt_text.h>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace server {

using protocol::from_gbk;

namespace {

static_assert(std::size(texts::column_titles) == column_count);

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
    : QAbstractTableModel(parent), table_(table), known_(table.connections()) {
  catch_up_timer_.setSingleShot(true);
  catch_up_timer_.setTimerType(Qt::PreciseTimer);
  connect(&catch_up_timer_, &QTimer::timeout, this, &ConnectionTableModel::catch_up);
  table_.set_observer(this);
}

ConnectionTableModel::~ConnectionTableModel() { table_.set_observer(nullptr); }

int ConnectionTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(known_.size());
}

int ConnectionTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : column_count;
}

// Until the next update the views paint the rows they were told of, so each of those rows shows
// its own player's texts: a view that moves painted rows when a removal reaches it would
// otherwise keep a neighbour's texts that it painted in between.
QVariant ConnectionTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const int row = table_.find_connection(known_[static_cast<std::size_t>(index.row())]);
  if (row == ConnectionTable::no_row) return QString();  // gone since the last update
  return shown_text(table_.cell(row, static_cast<Column>(index.column())));
}

QVariant ConnectionTableModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  if (section < 0 || section >= column_count) return {};
  return from_gbk(texts::column_titles[section]);
}

// The update compares the connections themselves, so the rows' places need no following here.
void ConnectionTableModel::before_insert(int) {}
void ConnectionTableModel::after_insert() { mark_stale(); }
void ConnectionTableModel::before_remove(int) {}
void ConnectionTableModel::after_remove() { mark_stale(); }

void ConnectionTableModel::cell_changed(int row, int) {
  const ConnectionNumber changed = table_.connection(row);
  first_changed_ = std::min(first_changed_, changed);
  last_changed_ = std::max(last_changed_, changed);
  mark_stale();
}

// A zero wait runs the update once the handlers of this turn are done.
void ConnectionTableModel::mark_stale() {
  if (catch_up_timer_.isActive()) return;
  const std::chrono::milliseconds since_last{since_catch_up_.isValid() ? since_catch_up_.elapsed()
                                                                       : frame.count()};
  catch_up_timer_.start(std::max(std::chrono::milliseconds::zero(), frame - since_last));
}

// The places, ascending, of the rows the views know whose connections the table no longer has.
// Both lists ascend and the table only adds connections newer than any the views know.
std::vector<int> ConnectionTableModel::rows_gone() const {
  const std::vector<ConnectionNumber>& now = table_.connections();
  std::vector<int> gone;
  auto still = now.begin();
  for (std::size_t place = 0; place < known_.size(); ++place) {
    if (still != now.end() && *still == known_[place]) {
      ++still;
    } else {
      gone.push_back(static_cast<int>(place));
    }
  }
  return gone;
}

// Rows the views know are told gone one by one, last first so that the others keep their places
// and a selection stays on its player; past `removals_per_update` the views start afresh.
void ConnectionTableModel::catch_up() {
  const std::vector<int> gone = rows_gone();
  if (gone.size() > removals_per_update) {
    beginResetModel();
    known_ = table_.connections();
    endResetModel();
  } else {
    for (auto place = gone.rbegin(); place != gone.rend(); ++place) {
      beginRemoveRows({}, *place, *place);
      known_.erase(known_.begin() + *place);
      endRemoveRows();
    }
    tell_changed_texts();
    const std::vector<ConnectionNumber>& now = table_.connections();
    if (now.size() > known_.size()) {  // arrivals, all after the rows the views know
      beginInsertRows({}, static_cast<int>(known_.size()), static_cast<int>(now.size()) - 1);
      known_ = now;
      endInsertRows();
    }
  }
  first_changed_ = std::numeric_limits<ConnectionNumber>::max();
  last_changed_ = no_connection;
  since_catch_up_.start();
  emit caught_up();
}

void ConnectionTableModel::tell_changed_texts() {
  const auto first = std::lower_bound(known_.begin(), known_.end(), first_changed_);
  const auto last = std::upper_bound(first, known_.end(), last_changed_);
  if (first == last) return;
  emit dataChanged(index(static_cast<int>(first - known_.begin()), 0),
                   index(static_cast<int>(last - known_.begin()) - 1, column_count - 1),
                   {Qt::DisplayRole});
}

}  // namespace server

/*
 * A list model of the moves, over the game record or over an opened file's moves. It listens to
 * the record for new moves and clears, announces new rows only while no file is shown, and emits
 * record_changed for each record change either way.
 */
#include <client/qt/move_list_model.h>

#include <protocol/qt_text.h>

namespace client {

MoveListModel::MoveListModel(GameRecord& record, QObject* parent)
    : QAbstractListModel(parent), record_(record) {
  record_.set_listener(this);
}

// The record is told to stop calling this model once it is gone.
MoveListModel::~MoveListModel() { record_.set_listener(nullptr); }

int MoveListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(moves().size());
}

QVariant MoveListModel::data(const QModelIndex& index, int role) const {
  // Any other role, or a row outside the list, gives no data.
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  // Rows count from 1 in the text: row 0 is shown as move 1.
  return protocol::from_gbk(move_entry(row + 1, moves()[row]));
}

void MoveListModel::move_added(std::size_t index) {
  if (!file_) {
    // The record has already grown; the views learn of the row now.
    const int row = static_cast<int>(index);
    beginInsertRows({}, row, row);
    endInsertRows();
  }
  emit record_changed();
}

void MoveListModel::cleared() {
  if (!file_) {
    beginResetModel();
    endResetModel();
  }
  emit record_changed();
}

void MoveListModel::show_file(const std::vector<RecordedMove>* moves) {
  // Only null to null is skipped; showing the same file again still resets the views.
  if (moves == file_ && !moves) return;
  beginResetModel();
  file_ = moves;
  endResetModel();
}

}  // namespace client

#include <client/qt/move_list_model.h>

#include <protocol/qt_text.h>

namespace client {

MoveListModel::MoveListModel(GameRecord& record, QObject* parent)
    : QAbstractListModel(parent), record_(record) {
  record_.set_listener(this);
}

MoveListModel::~MoveListModel() { record_.set_listener(nullptr); }

int MoveListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(record_.moves().size());
}

QVariant MoveListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  return protocol::from_gbk(record_.entry(static_cast<std::size_t>(index.row())));
}

void MoveListModel::move_added(std::size_t index) {
  // The record has already grown; the views learn of the row now.
  const int row = static_cast<int>(index);
  beginInsertRows({}, row, row);
  endInsertRows();
}

void MoveListModel::cleared() {
  beginResetModel();
  endResetModel();
}

}  // namespace client

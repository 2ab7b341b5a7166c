#pragma once
// Shows the connection table in 超级列表框1: four titled columns, texts converted from GBK.
// The model follows the table once per turn of the event loop, not once per change: a burst of
// thousands of arrivals or departures costs the view one update, made as soon as the loop is
// free again. Until then the views see the rows as they were at the last update.
#include <server/connection_table.h>

#include <QAbstractTableModel>

namespace server {

class ConnectionTableModel : public QAbstractTableModel, private ConnectionTable::Observer {
  Q_OBJECT

 public:
  static constexpr int column_widths[column_count] = {120, 50, 80, 120};

  explicit ConnectionTableModel(ConnectionTable& table, QObject* parent = nullptr);
  ~ConnectionTableModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  void before_insert(int row) override;
  void after_insert() override;
  void before_remove(int row) override;
  void after_remove() override;
  void cell_changed(int row, int column) override;

  void mark_stale();
  void catch_up();

  ConnectionTable& table_;
  int shown_rows_ = 0;         // the rows the views were last told of
  bool catching_up_ = false;   // an update is queued
  bool rows_removed_ = false;  // rows moved up since the last update: the views start afresh
  // Rows whose texts changed since the last update, an empty range when first > last.
  int first_changed_ = 0;
  int last_changed_ = -1;
};

}  // namespace server

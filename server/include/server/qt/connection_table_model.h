#pragma once
// Shows the connection table in 超级列表框1: four titled columns, texts converted from GBK.
// The model follows the table in one update per burst, not once per change: thousands of
// arrivals or departures cost the views one update. The update comes on the next turn of the
// event loop, or, while bursts keep coming, a frame after the previous one, so the views never
// lag the table by more than about a frame. Until then they see the rows of the last update, each
// with its own player's texts; a row gone since shows empty. The model keeps the connection
// numbers of the rows the views know and, at each update, merges them with the table's.
#include <server/connection_table.h>

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <limits>
#include <vector>

namespace server {

class ConnectionTableModel : public QAbstractTableModel, private ConnectionTable::Observer {
  Q_OBJECT

 public:
  static constexpr int column_widths[column_count] = {120, 50, 80, 120};
  // Updates come at most this often: well within the 40 ms a viewer reads as live.
  static constexpr std::chrono::milliseconds frame{20};

  explicit ConnectionTableModel(ConnectionTable& table, QObject* parent = nullptr);
  ~ConnectionTableModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 signals:
  // After each update: the views show the table as it is now.
  void caught_up();

 private:
  void before_insert(int row) override;
  void after_insert() override;
  void before_remove(int row) override;
  void after_remove() override;
  void cell_changed(int row, int column) override;

  void mark_stale();
  void catch_up();
  std::vector<int> rows_gone() const;
  void tell_changed_texts();

  ConnectionTable& table_;
  // The connections of the rows the views were last told of, ascending as the table's rows are.
  std::vector<ConnectionNumber> known_;
  QTimer catch_up_timer_;
  QElapsedTimer since_catch_up_;  // invalid before the first update
  // More rows gone than this in one update and the views start afresh instead of being told
  // of each.
  static constexpr std::size_t removals_per_update = 64;
  // The connections whose rows' texts changed since the last update, an empty range when
  // first > last.
  ConnectionNumber first_changed_ = std::numeric_limits<ConnectionNumber>::max();
  ConnectionNumber last_changed_ = no_connection;
};

}  // namespace server

#pragma once
// The moves of the game in progress for 列表框_着法, one row per move ("12. 黑 H8"), following
// the game record.
#include <client/game_record.h>

#include <QAbstractListModel>

namespace client {

class MoveListModel : public QAbstractListModel, public GameRecord::Listener {
  Q_OBJECT

 public:
  explicit MoveListModel(GameRecord& record, QObject* parent = nullptr);
  ~MoveListModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  void move_added(std::size_t index) override;
  void cleared() override;

 private:
  GameRecord& record_;
};

}  // namespace client

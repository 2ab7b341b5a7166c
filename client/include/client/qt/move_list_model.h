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

  // The moves of a game read from a file instead of the record's; none: the record's again.
  void show_file(const std::vector<RecordedMove>* moves);

 signals:
  // The game on the board changed: a move, a take-back or a clearing.
  void record_changed();

 private:
  const std::vector<RecordedMove>& moves() const { return file_ ? *file_ : record_.moves(); }

  GameRecord& record_;
  const std::vector<RecordedMove>* file_ = nullptr;
};

}  // namespace client

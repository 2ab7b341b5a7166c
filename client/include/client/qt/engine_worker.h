#pragma once
// The computer of a practice game: the engine thinks on a pool thread while the window goes on;
// its move comes back on the window thread as `moved`.
#include <client/practice.h>

#include <QFutureWatcher>
#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

namespace client {

class EngineWorker : public QObject, public ComputerPlayer {
  Q_OBJECT

 public:
  explicit EngineWorker(QObject* parent = nullptr);
  // Stops a think in flight and waits for its thread to let go of the engine.
  ~EngineWorker() override;

  // While an earlier think is still winding down, this one waits for it: the engine thinks about
  // one position at a time.
  void think(const ThinkRequest& request) override;
  void cancel() override;

 signals:
  // The computer's move for request `id`, columns and rows from 0 at the top left.
  void moved(quint64 id, int x, int y);

 private:
  void run(ThinkRequest request);
  void finished();

  std::unique_ptr<engine::Engine> engine_;  // made at the first think: its table is large
  std::atomic<bool> cancel_{false};
  QFutureWatcher<engine::Move> watcher_;
  std::uint64_t running_ = 0;  // the request being thought about
  std::optional<ThinkRequest> waiting_;
};

}  // namespace client

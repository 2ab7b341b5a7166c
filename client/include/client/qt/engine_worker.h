#pragma once
// The computer of a practice game: the engine thinks on a pool thread while the window goes on;
// its move comes back on the window thread as `moved`. Between its answers it may think on the
// player's time, which any question or cancel stops at once.
#include <client/pondering.h>
#include <client/practice.h>

#include <QFutureWatcher>
#include <QObject>

#include <atomic>
#include <memory>
#include <optional>
#include <variant>

namespace client {

class EngineWorker : public QObject, public ComputerPlayer {
  Q_OBJECT

 public:
  explicit EngineWorker(QObject* parent = nullptr);
  // Stops a think in flight and waits for its thread to let go of the engine.
  ~EngineWorker() override;

  // While an earlier think (or pondering) is still winding down, this one waits for it: the
  // engine thinks about one position at a time.
  void think(const ThinkRequest& request) override;
  void cancel() override;
  void ponder(const PonderRequest& request) override;

 signals:
  // The computer's move for request `id`, columns and rows from 0 at the top left.
  void moved(quint64 id, int x, int y);

 private:
  using Job = std::variant<ThinkRequest, PonderRequest>;

  void ask(Job job);
  void run(Job job);
  void finished();

  std::unique_ptr<engine::Engine> engine_;  // made at the first think: its table is large
  Pondering pondering_;                     // used on the pool thread only, one job at a time
  std::atomic<bool> cancel_{false};
  QFutureWatcher<engine::Move> watcher_;
  std::optional<std::uint64_t> answering_;  // the request being thought about; none: pondering
  std::optional<Job> waiting_;
};

}  // namespace client

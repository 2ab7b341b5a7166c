#include <client/qt/engine_worker.h>

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace client {

EngineWorker::EngineWorker(QObject* parent) : QObject(parent) {
  connect(&watcher_, &QFutureWatcher<engine::Move>::finished, this, &EngineWorker::finished);
}

EngineWorker::~EngineWorker() {
  cancel_ = true;
  watcher_.waitForFinished();
}

void EngineWorker::think(const ThinkRequest& request) {
  if (watcher_.isRunning()) {
    cancel_ = true;
    waiting_ = request;
    return;
  }
  run(request);
}

void EngineWorker::cancel() {
  cancel_ = true;
  waiting_.reset();
}

void EngineWorker::run(ThinkRequest request) {
  if (!engine_) engine_ = std::make_unique<engine::Engine>();
  cancel_ = false;
  running_ = request.id;
  watcher_.setFuture(QtConcurrent::run([this, request = std::move(request)] {
    return engine_->think(request.position, request.side, request.budget, request.level,
                          request.seed, &cancel_);
  }));
}

void EngineWorker::finished() {
  const engine::Move move = watcher_.result();
  const std::uint64_t id = running_;
  if (waiting_) run(*std::exchange(waiting_, std::nullopt));
  // An answer nobody waits for any more is told all the same: the practice knows its own.
  emit moved(id, move.x, move.y);
}

}  // namespace client

/*
 * Runs the game engine on Qt's thread pool one job at a time, watched by a future watcher. A
 * request that comes while a job runs raises the cancel flag and waits, only the latest being
 * kept. When a job finishes, the waiting job starts first, and then an answer to a think request
 * is emitted as moved with its id; pondering emits nothing.
 */
#include <client/qt/engine_worker.h>

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace client {

EngineWorker::EngineWorker(QObject* parent) : QObject(parent) {
  connect(&watcher_, &QFutureWatcher<engine::Move>::finished, this, &EngineWorker::finished);
}

EngineWorker::~EngineWorker() {
  cancel_ = true;
  // Waits so that no running job still uses the engine once the worker is gone.
  watcher_.waitForFinished();
}

void EngineWorker::think(const ThinkRequest& request) { ask(request); }

void EngineWorker::ponder(const PonderRequest& request) { ask(request); }

void EngineWorker::ask(Job job) {
  if (watcher_.isRunning()) {
    cancel_ = true;
    // A request already waiting is replaced, so only the latest runs next.
    waiting_ = std::move(job);
    return;
  }
  run(std::move(job));
}

void EngineWorker::cancel() {
  cancel_ = true;
  waiting_.reset();
}

void EngineWorker::run(Job job) {
  // The engine is made on first use and kept for all later jobs.
  if (!engine_) engine_ = std::make_unique<engine::Engine>();
  cancel_ = false;
  if (const auto* request = std::get_if<PonderRequest>(&job)) {
    // No id while pondering, so its end emits nothing.
    answering_.reset();
    watcher_.setFuture(QtConcurrent::run([this, request = *request] {
      pondering_.run(*engine_, request, &cancel_);
      return engine::Move{};
    }));
    return;
  }
  const ThinkRequest& request = std::get<ThinkRequest>(job);
  answering_ = request.id;
  watcher_.setFuture(QtConcurrent::run([this, request] {
    return engine_->think(request.position, request.side, pondering_.budget_for(request),
                          request.level, request.seed, &cancel_);
  }));
}

void EngineWorker::finished() {
  const engine::Move move = watcher_.result();
  // Copied before run, which would overwrite answering_ with the waiting job's id.
  const std::optional<std::uint64_t> id = answering_;
  if (waiting_) run(*std::exchange(waiting_, std::nullopt));
  // An answer nobody waits for any more is told all the same: the practice knows its own.
  // Pondering tells nothing.
  if (id) emit moved(*id, move.x, move.y);
}

}  // namespace client

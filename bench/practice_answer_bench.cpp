// How long the computer of a practice game takes to answer, per level, as the window sees it:
// from the question to the answer's arrival on the window thread, through the pool thread and the
// event loop. The player's side is played by the engine at full strength on a node budget.
//
//   build/bench/practice_answer_bench [games per level, default 2] [moves per game, default 20]
#include <client/practice.h>
#include <client/qt/engine_worker.h>

#include <engine/engine.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using engine::Level;

struct Figures {
  std::vector<double> answers_ms;
};

// One game: the computer (white) through the worker, the player (black) in-process.
void play_game(client::EngineWorker& worker, Level level, int max_moves, std::uint64_t seed,
               Figures& figures) {
  engine::Engine player(std::size_t{4} << 20);
  engine::Position position;
  std::uint64_t id = seed << 16;
  for (int move = 0; move < max_moves; ++move) {
    QEventLoop loop;
    engine::Move answer;
    const auto connection =
        QObject::connect(&worker, &client::EngineWorker::moved, [&](quint64 got, int x, int y) {
          if (got != id) return;
          answer = {x, y};
          loop.quit();
        });
    QElapsedTimer clock;
    clock.start();
    worker.think({position, engine::Side::white, level, client::practice_budget(level),
                  seed + static_cast<std::uint64_t>(move), ++id});
    loop.exec();
    figures.answers_ms.push_back(clock.nsecsElapsed() / 1e6);
    QObject::disconnect(connection);
    if (!answer.valid() || !position.place(answer, engine::Side::white)) return;
    if (engine::makes_five(position, answer, engine::Side::white) || position.full()) return;
    const engine::Move reply = player.think(position, engine::Side::black,
                                            {std::chrono::seconds(10), 30000}, Level::hard, seed);
    if (!reply.valid() || !position.place(reply, engine::Side::black)) return;
    if (engine::makes_five(position, reply, engine::Side::black) || position.full()) return;
  }
}

double at(std::vector<double> values, double quantile) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(quantile * (values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int games = argc > 1 ? std::atoi(argv[1]) : 2;
  const int moves = argc > 2 ? std::atoi(argv[2]) : 20;
  client::EngineWorker worker;
  std::printf("| level | budget (ms) | answers | median (ms) | 90%% (ms) | slowest (ms) |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const Level level : {Level::easy, Level::medium, Level::hard}) {
    Figures figures;
    for (int game = 0; game < games; ++game)
      play_game(worker, level, moves, static_cast<std::uint64_t>(game + 1), figures);
    std::printf("| %s | %lld | %zu | %.1f | %.1f | %.1f |\n", engine::level_name(level).data(),
                static_cast<long long>(client::practice_budget(level).time.count()),
                figures.answers_ms.size(), at(figures.answers_ms, 0.5), at(figures.answers_ms, 0.9),
                at(figures.answers_ms, 1.0));
  }
  return 0;
}

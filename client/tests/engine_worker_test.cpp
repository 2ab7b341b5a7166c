#include <client/qt/engine_worker.h>

#include <test_support/event_loop.h>
#include <test_support/widget_application.h>

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace client {
namespace {

using namespace std::chrono_literals;
using engine::Level;
using engine::Side;

// A middle game, black (the player) to move.
engine::Position middle_game() {
  engine::Position position;
  const engine::Move white[] = {{7, 7}, {8, 8}, {6, 8}, {9, 6}};
  const engine::Move black[] = {{8, 7}, {7, 8}, {9, 9}};
  for (const engine::Move m : white) position.place(m, Side::white);
  for (const engine::Move m : black) position.place(m, Side::black);
  return position;
}

class EngineWorkerTest : public test_support::WithApplication, public ::testing::Test {
 protected:
  EngineWorker worker;
  QSignalSpy moved{&worker, &EngineWorker::moved};
};

// The player's move must never wait for the pondering: the question returns at once, and its
// answer, the only one, is a legal move of the computer's.
TEST_F(EngineWorkerTest, APonderingAnswersNothingAndAQuestionTakesItsPlaceAtOnce) {
  const engine::Position position = middle_game();
  worker.ponder({position, Side::black, Level::hard, 1});
  test_support::run_for(400ms);
  engine::Position next = position;
  next.place({10, 10}, Side::black);
  QElapsedTimer asked;
  asked.start();
  worker.think({next, Side::white, Level::hard, {300ms}, 2, 42});
  EXPECT_LT(asked.elapsed(), 50);  // a generous bound for a call that never waits
  ASSERT_TRUE(test_support::wait_until([&] { return !moved.isEmpty(); }, 5s));
  EXPECT_LT(asked.elapsed(), 2000);
  test_support::run_for(200ms);
  ASSERT_EQ(moved.size(), 1);
  EXPECT_EQ(moved[0][0].toULongLong(), 42u);
  const engine::Move answer{moved[0][1].toInt(), moved[0][2].toInt()};
  EXPECT_TRUE(next.place(answer, Side::white));
}

// Undo, a new game, leaving or a pairing cancel: the pondering ends and nothing comes of it;
// the next question is answered as usual.
TEST_F(EngineWorkerTest, ACancelledPonderingEndsWithoutAnAnswer) {
  const engine::Position position = middle_game();
  worker.ponder({position, Side::black, Level::hard, 1});
  test_support::run_for(300ms);
  worker.cancel();
  test_support::run_for(500ms);
  EXPECT_TRUE(moved.isEmpty());
  worker.think({position, Side::black, Level::hard, {200ms}, 2, 7});
  ASSERT_TRUE(test_support::wait_until([&] { return !moved.isEmpty(); }, 5s));
  EXPECT_EQ(moved[0][0].toULongLong(), 7u);
}

}  // namespace
}  // namespace client

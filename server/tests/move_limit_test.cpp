// The move limit: whoever has the move and sends nothing for the limit has its connection ended,
// with time as data.
#include <server/move_clock.h>
#include <server/server_logic.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "rules_recorder.h"

namespace {

using namespace std::chrono_literals;
using server::MoveClock;
using server_test::closed;
using server_test::Event;
using server_test::logged;
using Clock = MoveClock::Clock;

const Clock::time_point t0{};

TEST(MoveClock, OverdueComeEarliestFirstAndLeaveTheClock) {
  MoveClock clock(60s);
  EXPECT_EQ(clock.next_deadline(), std::nullopt);
  clock.give_move(1, t0);
  clock.give_move(2, t0 + 10s);
  clock.give_move(3, t0 + 5s, 100s);  // an allowance of its own
  EXPECT_EQ(clock.next_deadline(), t0 + 60s);
  EXPECT_EQ(clock.remaining(2, t0 + 30s), 40s);
  EXPECT_EQ(clock.take_overdue(t0 + 59s), std::vector<MoveClock::Player>{});
  EXPECT_EQ(clock.take_overdue(t0 + 70s), (std::vector<MoveClock::Player>{1, 2}));
  EXPECT_FALSE(clock.has_move(1));
  EXPECT_EQ(clock.next_deadline(), t0 + 105s);

  clock.give_move(3, t0 + 100s);  // given again: the new deadline replaces the old
  EXPECT_EQ(clock.take_overdue(t0 + 105s), std::vector<MoveClock::Player>{});
  clock.take_move(3);
  EXPECT_EQ(clock.take_overdue(t0 + 1000s), std::vector<MoveClock::Player>{});
  EXPECT_EQ(clock.next_deadline(), std::nullopt);
}

TEST(MoveClock, WithoutALimitTheMoveIsHeldButNeverOverdue) {
  MoveClock clock(0s);
  clock.give_move(1, t0);
  EXPECT_TRUE(clock.has_move(1));
  EXPECT_EQ(clock.remaining(1, t0), std::nullopt);
  EXPECT_EQ(clock.next_deadline(), std::nullopt);
  EXPECT_EQ(clock.take_overdue(t0 + 1000h), std::vector<MoveClock::Player>{});
}

const std::string A = "10.0.0.1:1000", B = "10.0.0.2:2000", C = "10.0.0.3:3000";
const std::string overdue_note =
    " \xD7\xDF\xC6\xE5\xB3\xAC\xCA\xB1\xA3\xAC\xB7\xFE\xCE\xF1\xC6\xF7\xB6\xCF\xBF\xAA\xC6\xE4\xC1"
    "\xAC\xBD\xD3";  // 走棋超时，服务器断开其连接
const std::string rival_left = "DSLK:\xB6\xD4\xCA\xD6\xD2\xD1\xC0\xEB\xBF\xAA";  // DSLK:对手已离开

// A paired with B at t0: A is white and has the move; the limit is a minute.
class MoveLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    logic.set_time_source([this] { return now; });
    logic.set_move_limit(60s);
    for (const std::string& id : {A, B, C}) logic.client_entered(id, recorder.link_for(id));
    logic.data_arrived(A, "NC:a:OK");
    logic.data_arrived(B, "NC:b:OK");
  }
  // The connections the rules end when their timer runs at t0 + `at`.
  std::vector<Event> closes_at(std::chrono::seconds at) {
    now = t0 + at;
    recorder.events.clear();
    logic.end_overdue_moves();
    return recorder.of_kind(Event::close);
  }
  void say(std::chrono::seconds at, const std::string& id, const std::string& delivery) {
    now = t0 + at;
    logic.data_arrived(id, delivery);
  }

  Clock::time_point now = t0;
  server::ConnectionTable table;
  server_test::Recorder recorder;
  server::ServerLogic logic{table, recorder, recorder, recorder};
};

TEST_F(MoveLimit, SilentWhiteLosesItsConnectionAtTheLimitAndItsRivalIsToldAsForAnyDeparture) {
  EXPECT_EQ(logic.next_move_deadline(), t0 + 60s);
  EXPECT_TRUE(closes_at(59s).empty());
  EXPECT_EQ(closes_at(60s), std::vector<Event>{closed(A)});
  EXPECT_EQ(recorder.events, (std::vector<Event>{logged(A + overdue_note, 8), closed(A)}))
      << "said in the log before the connection goes";
  EXPECT_TRUE(closes_at(600s).empty()) << "ended once";
  recorder.events.clear();
  logic.client_left(A);  // the transport reports the departure
  EXPECT_EQ(recorder.of_kind(Event::send), std::vector<Event>{server_test::sent(B, rival_left)});
}

TEST_F(MoveLimit, TheMovePassesWithEachRelayedMoveAndStopsWithTheLastMoversGameOver) {
  say(50s, A, "XQ:400:400");
  EXPECT_TRUE(closes_at(100s).empty()) << "A moved in time; B has had the move since 50 s";
  EXPECT_EQ(closes_at(110s), std::vector<Event>{closed(B)});

  logic.client_left(B);
  logic.data_arrived(C, "NC:c:OK");
  logic.data_arrived(A, "NC:a:OK");  // C waited: C is white now
  say(200s, C, "XQ:50:50");
  say(230s, A, "XQ:100:50");
  say(240s, C, "XQ:150:50JS:\xB0\xD7\xC9\xAB:\xD5\xE6");  // a winning move and its game over
  EXPECT_TRUE(closes_at(10000s).empty());
}

TEST_F(MoveLimit, GameOverFromThePlayerWithTheMoveDoesNotStopItsClock) {
  say(10s, A, "JS:\xB0\xD7\xC9\xAB:\xD5\xE6");  // A has the move and claims a win instead
  EXPECT_EQ(closes_at(60s), std::vector<Event>{closed(A)});
}

TEST_F(MoveLimit, ARivalsDepartureEndsTheGameAndItsClock) {
  say(10s, A, "XQ:400:400");  // B has the move
  logic.client_left(A);
  EXPECT_TRUE(closes_at(1000s).empty());
}

TEST_F(MoveLimit, ZeroMeansNoLimit) {
  logic.set_move_limit(0s);
  logic.data_arrived(C, "NC:c:OK");
  logic.data_arrived(A, "NC:a:OK");  // a new game under no limit
  EXPECT_EQ(logic.next_move_deadline(), std::nullopt);
  EXPECT_TRUE(closes_at(100000s).empty());
}

TEST_F(MoveLimit, OnlyAPlayersReadyMessageMarksItsConnection) {
  logic.data_arrived(C, "NC:c:NO");
  EXPECT_EQ(recorder.marked, (std::vector<std::string>{A, B}));
}

}  // namespace

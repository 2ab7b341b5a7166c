// Several servers in one process, each its rules and its shared queue, against a real
// redis-server: players on different servers find each other, play and learn of departures, a
// server that stops is noticed, and Redis can go and come back.
#include <server/shared/shared_queue.h>

#include <protocol/messages.h>

#include <test_support/event_loop.h>
#include <test_support/free_port.h>
#include <test_support/redis_server_process.h>
#include <test_support/server_messages.h>
#include <test_support/tcp_forwarder.h>

#include <gtest/gtest.h>
#include <hiredis/hiredis.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rules_recorder.h"

namespace {

using namespace std::chrono_literals;
using server_test::Event;
using server_test::sent;
using test_support::wait_until;

using test_support::server_messages::rival_left;
using test_support::server_messages::st_black;
using test_support::server_messages::st_white;
const std::string alone = "\xB5\xA5\xB6\xC0\xC5\xE4\xB6\xD4";  // 单独配对
const std::string joined = "\xD2\xD1\xBC\xD3\xC8\xEB";         // 已加入

// Short times, so that the tests of a stopped server and of Redis' return take little time.
server::SharedQueue::Timing quick() {
  server::SharedQueue::Timing timing;
  timing.heartbeat = 100ms;
  timing.alive_for = 400ms;
  timing.link.retry = 50ms;
  timing.link.connect_time = 500ms;
  timing.link.answer_time = 1000ms;
  return timing;
}

struct Server {
  // `redis_port`: Redis itself, or a forwarder in front of it.
  explicit Server(std::uint16_t redis_port, std::string redis_host = "127.0.0.1",
                  server::SharedQueue::Timing timing = quick())
      : queue(logic, recorder, server::RedisAddress{std::move(redis_host), redis_port}, timing) {
    queue.start();
  }
  void enter(const std::string& id) { logic.client_entered(id, recorder.link_for(id)); }
  void ready(const std::string& id) { logic.data_arrived(id, "NC:nick:OK"); }
  void move(const std::string& id, const std::string& xy) { logic.data_arrived(id, "XQ:" + xy); }
  void leave(const std::string& id) { logic.client_left(id); }
  // What `id` has been sent, in order.
  std::vector<std::string> to(const std::string& id) const {
    std::vector<std::string> texts;
    for (const Event& e : recorder.events)
      if (e.kind == Event::send && e.a == id) texts.push_back(e.b);
    return texts;
  }
  // Everything sent and logged, readable, for a failure's message.
  std::string story() const {
    std::string told;
    for (const Event& e : recorder.events) {
      std::ostringstream line;
      server_test::PrintTo(e, &line);
      told += line.str() + "\n";
    }
    return told;
  }
  int logged(const std::string& part) const {
    int n = 0;
    for (const Event& e : recorder.events)
      if (e.kind == Event::log && e.a.find(part) != std::string::npos) ++n;
    return n;
  }

  server::ConnectionTable table;
  server_test::Recorder recorder;
  server::ServerLogic logic{table, recorder, recorder, recorder};
  server::SharedQueue queue;
};

class SharedQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::RedisServerProcess::installed())
      GTEST_SKIP() << "redis-server is not installed (scripts/setup.sh)";
    test_support::ensure_application();
    ASSERT_TRUE(redis.start());
  }
  Server& add_server() {
    servers.push_back(std::make_unique<Server>(redis.port()));
    Server& added = *servers.back();
    EXPECT_TRUE(wait_until([&] { return added.queue.shared(); }, 5s));
    return added;
  }
  // Waits until `id` on `server` has been sent `count` texts.
  static bool receives(const Server& server, const std::string& id, std::size_t count) {
    return wait_until([&] { return server.to(id).size() >= count; }, 5s);
  }
  // Waits until both players have been told of their game, and checks that this is all they
  // were told: the first as white, the second as black.
  static testing::AssertionResult told_of_game(const Server& white_side, const std::string& white,
                                               const Server& black_side, const std::string& black) {
    if (!receives(white_side, white, 1) || !receives(black_side, black, 1))
      return testing::AssertionFailure() << "not both told:\n"
                                         << white_side.story() << "--\n"
                                         << black_side.story();
    if (white_side.to(white) != std::vector<std::string>{st_white} ||
        black_side.to(black) != std::vector<std::string>{st_black})
      return testing::AssertionFailure() << "not told as white and black:\n"
                                         << white_side.story() << "--\n"
                                         << black_side.story();
    return testing::AssertionSuccess();
  }
  // Waits until Redis itself holds `count` players in the shared queue.
  bool queue_holds(long long count) {
    std::unique_ptr<redisContext, decltype(&redisFree)> context(
        redisConnect("127.0.0.1", redis.port()), &redisFree);
    if (context == nullptr || context->err != 0) return false;
    return wait_until(
        [&] {
          std::unique_ptr<redisReply, decltype(&freeReplyObject)> reply(
              static_cast<redisReply*>(redisCommand(context.get(), "ZCARD fiar:queue")),
              &freeReplyObject);
          return reply != nullptr && reply->type == REDIS_REPLY_INTEGER && reply->integer == count;
        },
        5s);
  }

  test_support::RedisServerProcess redis{test_support::free_port()};
  std::vector<std::unique_ptr<Server>> servers;
};

TEST_F(SharedQueue, PlayersOnTwoServersArePairedPlayAndLearnOfTheDeparture) {
  Server& first = add_server();
  Server& second = add_server();
  first.enter("alice:1");
  first.enter("bob:2");
  second.enter("carol:3");
  first.ready("alice:1");
  test_support::run_for(100ms);
  EXPECT_TRUE(first.to("alice:1").empty()) << "nobody else was ready";
  second.ready("carol:3");

  // Alice waited: white. Bob, connected and not ready, is left out.
  ASSERT_TRUE(told_of_game(first, "alice:1", second, "carol:3"));
  EXPECT_EQ(first.table.cell(0, server::Column::rival_ip), "carol:3");
  EXPECT_EQ(second.table.cell(0, server::Column::rival_ip), "alice:1");
  EXPECT_EQ(first.logged("alice:1   VS   carol:3"), 1);
  EXPECT_EQ(second.logged("alice:1   VS   carol:3"), 1);

  first.move("alice:1", "100:200");
  ASSERT_TRUE(receives(second, "carol:3", 2));
  second.move("carol:3", "150:250:extra");
  ASSERT_TRUE(receives(first, "alice:1", 2));
  EXPECT_EQ(second.to("carol:3")[1], "DSXQ:100:200");
  EXPECT_EQ(first.to("alice:1")[1], "DSXQ:150:250");

  second.leave("carol:3");
  ASSERT_TRUE(receives(first, "alice:1", 3));
  test_support::run_for(200ms);
  EXPECT_EQ(first.to("alice:1"), (std::vector<std::string>{st_white, "DSXQ:150:250", rival_left}));
  EXPECT_TRUE(first.to("bob:2").empty());
  // After its rival has gone, a player's moves go nowhere.
  first.move("alice:1", "1:2");
  test_support::run_for(200ms);
  EXPECT_EQ(second.to("carol:3").size(), 2u);
}

// The oldest entry on any server is taken, and two players of one server meet through the
// shared queue as well, their moves then going straight from one to the other.
TEST_F(SharedQueue, TheLongestWaitingPlayerOnAnyServerIsTakenFirst) {
  Server& first = add_server();
  Server& second = add_server();
  first.enter("a:1");
  first.enter("b:2");
  second.enter("c:3");
  first.ready("a:1");
  ASSERT_TRUE(receives(first, "a:1", 0));
  test_support::run_for(100ms);
  first.ready("b:2");
  ASSERT_TRUE(receives(first, "b:2", 1));
  EXPECT_EQ(first.to("a:1"), std::vector<std::string>{st_white});
  EXPECT_EQ(first.to("b:2"), std::vector<std::string>{st_black});
  first.move("b:2", "7:8");
  EXPECT_EQ(first.to("a:1").back(), "DSXQ:7:8");  // at once, without Redis

  second.ready("c:3");
  test_support::run_for(100ms);
  first.leave("a:1");
  first.enter("d:4");
  first.ready("d:4");
  ASSERT_TRUE(told_of_game(second, "c:3", first, "d:4"));
}

// The server that relays no move between them still keeps each player's clock: a move from the
// other server gives the player the move, and the end of the game said over there stops it.
TEST_F(SharedQueue, ClocksFollowMovesAndTheEndOfTheGameAcrossServers) {
  Server& first = add_server();
  Server& second = add_server();
  first.enter("a:1");
  second.enter("c:3");
  first.ready("a:1");
  test_support::run_for(50ms);
  second.ready("c:3");
  ASSERT_TRUE(receives(first, "a:1", 1));
  ASSERT_TRUE(receives(second, "c:3", 1));
  const server::ConnectionNumber a = first.table.connection(0);
  const server::ConnectionNumber c = second.table.connection(0);
  EXPECT_TRUE(first.logic.move_clock().has_move(a)) << "white moves first";
  EXPECT_FALSE(second.logic.move_clock().has_move(c));

  first.move("a:1", "375:375");
  ASSERT_TRUE(receives(second, "c:3", 2));
  EXPECT_FALSE(first.logic.move_clock().has_move(a));
  EXPECT_TRUE(second.logic.move_clock().has_move(c));

  first.logic.data_arrived("a:1", "JS:\xB0\xD7\xC9\xAB:\xD5\xE6");  // JS:白色:真
  EXPECT_TRUE(wait_until([&] { return !second.logic.move_clock().has_move(c); }, 5s))
      << "the loser's clock ran on after the game";
}

// A host name is looked up away from the event thread, and the servers meet as with an address.
TEST_F(SharedQueue, RedisNamedByItsHostNameIsFound) {
  servers.push_back(std::make_unique<Server>(redis.port(), "localhost"));
  Server& named = *servers.back();
  ASSERT_TRUE(wait_until([&] { return named.queue.shared(); }, 5s));
  Server& other = add_server();
  named.enter("a:1");
  other.enter("b:2");
  named.ready("a:1");
  test_support::run_for(50ms);
  other.ready("b:2");
  ASSERT_TRUE(receives(named, "a:1", 1));
  EXPECT_EQ(named.to("a:1"), std::vector<std::string>{st_white});
}

TEST_F(SharedQueue, AWaitingPlayerWhoLeavesIsTakenOutOfTheQueue) {
  Server& first = add_server();
  Server& second = add_server();
  first.enter("a:1");
  first.ready("a:1");
  test_support::run_for(100ms);
  first.leave("a:1");
  second.enter("b:2");
  second.ready("b:2");
  test_support::run_for(300ms);
  EXPECT_EQ(second.to("b:2"), std::vector<std::string>{}) << "paired with a player who had left\n"
                                                          << first.story() << "--\n"
                                                          << second.story();
  second.enter("c:3");
  second.ready("c:3");
  ASSERT_TRUE(receives(second, "c:3", 1));
  EXPECT_EQ(second.to("b:2"), std::vector<std::string>{st_white});
}

// The server goes without a word: its players' rivals are told within its word's lapse and a
// check, and its waiting players are passed over.
TEST_F(SharedQueue, AServerThatStopsIsNoticedAndItsPlayersRivalsAreTold) {
  Server& first = add_server();
  add_server();
  Server& third = add_server();
  first.enter("a:1");
  servers[1]->enter("b:2");
  first.ready("a:1");
  test_support::run_for(50ms);
  servers[1]->ready("b:2");
  ASSERT_TRUE(receives(first, "a:1", 1));
  servers[1]->enter("w:9");
  servers[1]->ready("w:9");  // waits on the server that is about to stop
  test_support::run_for(100ms);

  const auto stopped = std::chrono::steady_clock::now();
  servers[1].reset();
  ASSERT_TRUE(receives(first, "a:1", 2));
  const auto told = std::chrono::steady_clock::now() - stopped;
  EXPECT_EQ(first.to("a:1"), (std::vector<std::string>{st_white, rival_left}));
  // Lapse 400 ms, a check every 100 ms, grace of 500 ms after joining long passed.
  EXPECT_LT(told, 3s);
  std::printf(
      "rival told %lld ms after its server stopped\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(told).count()));

  third.enter("c:3");
  third.ready("c:3");
  test_support::run_for(300ms);
  EXPECT_TRUE(third.to("c:3").empty()) << "paired with a player of a stopped server";
}

// Redis goes: each server pairs its own players, says so once, keeps the games between servers
// (moves wait and arrive once Redis is back) and rejoins the shared queue when it returns, its
// waiting player with it.
TEST_F(SharedQueue, WithoutRedisEachServerPairsAloneAndRejoinsWhenItReturns) {
  Server& first = add_server();
  Server& second = add_server();
  first.enter("a:1");
  second.enter("b:2");
  first.ready("a:1");
  test_support::run_for(50ms);
  second.ready("b:2");
  ASSERT_TRUE(receives(second, "b:2", 1));
  second.enter("w:5");
  second.ready("w:5");  // waits in the shared queue
  test_support::run_for(100ms);

  redis.kill();
  ASSERT_TRUE(wait_until([&] { return !first.queue.shared() && !second.queue.shared(); }, 5s));
  first.enter("c:3");
  first.enter("d:4");
  first.ready("c:3");
  first.ready("d:4");
  EXPECT_EQ(first.to("c:3"), std::vector<std::string>{st_white});
  EXPECT_EQ(first.to("d:4"), std::vector<std::string>{st_black});
  first.move("a:1", "300:300");  // for a rival on the other server: kept
  first.enter("e:6");
  first.ready("e:6");  // waits on its server
  test_support::run_for(300ms);
  EXPECT_EQ(first.logged(alone), 1);
  EXPECT_EQ(second.logged(alone), 1);

  const auto back = std::chrono::steady_clock::now();
  ASSERT_TRUE(redis.start());
  ASSERT_TRUE(wait_until([&] { return first.queue.shared() && second.queue.shared(); }, 5s));
  std::printf("shared again %lld ms after Redis returned\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - back)
                                         .count()));
  ASSERT_TRUE(receives(second, "b:2", 2));
  EXPECT_EQ(second.to("b:2")[1], "DSXQ:300:300");
  // w waited longer (on the second server), e on the first: whichever server is back first, w is
  // white.
  ASSERT_TRUE(told_of_game(second, "w:5", first, "e:6"));
  second.move("b:2", "310:310");
  ASSERT_TRUE(receives(first, "a:1", 2));
  EXPECT_EQ(first.to("a:1")[1], "DSXQ:310:310");
  EXPECT_EQ(first.logged(joined), 2);
}

// Redis is not there when the server starts: it pairs its own players, says so once, and
// joins when Redis comes.
TEST_F(SharedQueue, AServerStartedBeforeItsRedisPairsAloneUntilItComes) {
  redis.kill();
  servers.push_back(std::make_unique<Server>(redis.port()));
  Server& server = *servers.back();
  test_support::run_for(quick().link.connect_time + 200ms);
  EXPECT_FALSE(server.queue.shared());
  server.enter("a:1");
  server.enter("b:2");
  server.ready("a:1");
  server.ready("b:2");
  EXPECT_EQ(server.to("a:1"), std::vector<std::string>{st_white});
  EXPECT_EQ(server.to("b:2"), std::vector<std::string>{st_black});
  EXPECT_EQ(server.logged(alone), 1) << server.story();

  ASSERT_TRUE(redis.start());
  ASSERT_TRUE(wait_until([&] { return server.queue.shared(); }, 5s));
  Server& other = add_server();
  server.enter("c:3");
  server.ready("c:3");
  test_support::run_for(100ms);
  other.enter("d:4");
  other.ready("d:4");
  ASSERT_TRUE(receives(server, "c:3", 1));
  EXPECT_EQ(server.to("c:3"), std::vector<std::string>{st_white});
  EXPECT_EQ(server.logged(alone), 1);
}

// Redis stops answering without closing anything, as a host gone from the network: the servers
// notice by the silence, pair alone, and rejoin when it answers again.
TEST_F(SharedQueue, ARedisThatStopsAnsweringIsTakenAsGone) {
  Server& first = add_server();
  Server& second = add_server();
  redis.pause();
  const auto paused = std::chrono::steady_clock::now();
  ASSERT_TRUE(wait_until([&] { return !first.queue.shared() && !second.queue.shared(); }, 5s));
  std::printf("taken as gone %lld ms after Redis fell silent\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - paused)
                                         .count()));
  first.enter("a:1");
  first.enter("b:2");
  first.ready("a:1");
  first.ready("b:2");
  EXPECT_EQ(first.to("b:2"), std::vector<std::string>{st_black});
  redis.resume();
  ASSERT_TRUE(wait_until([&] { return first.queue.shared() && second.queue.shared(); }, 5s));
  first.enter("c:3");
  first.ready("c:3");
  test_support::run_for(100ms);
  second.enter("d:4");
  second.ready("d:4");
  ASSERT_TRUE(receives(second, "d:4", 1));
  EXPECT_EQ(second.to("d:4"), std::vector<std::string>{st_black});
}

// One server alone loses its way to Redis while the others keep theirs: they take it as gone
// and tell its players' rivals. When it comes back it learns so, tells its own players the same,
// drops what it kept for the others, and plays on under a new name.
TEST_F(SharedQueue, AServerCutOffLongerThanItsWordHoldsComesBackAsANewOne) {
  test_support::TcpForwarder path(redis.port());
  servers.push_back(std::make_unique<Server>(path.port()));
  Server& cut_off = *servers.back();
  ASSERT_TRUE(wait_until([&] { return cut_off.queue.shared(); }, 5s));
  Server& other = add_server();
  cut_off.enter("a:1");
  other.enter("b:2");
  cut_off.ready("a:1");
  test_support::run_for(50ms);
  other.ready("b:2");
  ASSERT_TRUE(receives(other, "b:2", 1));
  // Both sides know of the game before the cut; a pairing still in the inbox would go with it.
  ASSERT_TRUE(receives(cut_off, "a:1", 1));
  const std::string old_name = cut_off.queue.server_name();

  path.cut();
  ASSERT_TRUE(wait_until([&] { return !cut_off.queue.shared(); }, 5s));
  cut_off.move("a:1", "400:400");  // kept for a rival that will be told first
  ASSERT_TRUE(receives(other, "b:2", 2)) << other.story();
  EXPECT_EQ(other.to("b:2")[1], rival_left);

  ASSERT_TRUE(wait_until([&] { return path.mend(); }, 5s));
  ASSERT_TRUE(wait_until([&] { return cut_off.queue.shared(); }, 5s));
  ASSERT_TRUE(receives(cut_off, "a:1", 2));
  EXPECT_EQ(cut_off.to("a:1")[1], rival_left);
  EXPECT_NE(cut_off.queue.server_name(), old_name);
  test_support::run_for(200ms);
  EXPECT_EQ(other.to("b:2").size(), 2u) << "the kept move reached a player told its rival left";

  // And it plays on with the others.
  cut_off.ready("a:1");
  test_support::run_for(50ms);
  other.ready("b:2");
  ASSERT_TRUE(receives(other, "b:2", 3));
  ASSERT_TRUE(receives(cut_off, "a:1", 3));
  EXPECT_EQ(other.to("b:2")[2], st_black);
  EXPECT_EQ(cut_off.to("a:1")[2], st_white);
  cut_off.move("a:1", "1:1");
  ASSERT_TRUE(receives(other, "b:2", 4));
  EXPECT_EQ(other.to("b:2")[3], "DSXQ:1:1");
}

// The reply to a ready player's script is lost with the link to Redis after the script ran.
// Where the script paired it with a player of another server, who was told and may have moved,
// its server finds the pairing in its inbox when the link is back; where the script queued it,
// the server learns from its own mark in the inbox that no pairing came and offers it again.
class LostReply : public SharedQueue {
 protected:
  // A server whose way to Redis can be cut, whose word holds long enough that the others do not
  // take it as gone while it is cut off, and the player "a:1" there, whose reply is lost.
  Server& cut_off_server() {
    server::SharedQueue::Timing timing = quick();
    timing.alive_for = 3s;
    servers.push_back(std::make_unique<Server>(path.port(), "127.0.0.1", timing));
    Server& cut_off = *servers.back();
    EXPECT_TRUE(wait_until([&] { return cut_off.queue.shared(); }, 5s));
    cut_off.enter("a:1");
    return cut_off;
  }
  void ready_and_lose_the_reply(Server& cut_off) {
    path.drop_answers();
    cut_off.ready("a:1");
  }
  void cut(Server& cut_off) {
    path.cut();
    ASSERT_TRUE(wait_until([&] { return !cut_off.queue.shared(); }, 5s));
  }
  bool mend() {
    return wait_until([&] { return path.mend(); }, 5s);
  }

  test_support::TcpForwarder path{redis.port()};
};

TEST_F(LostReply, ThePairingIsFoundInTheInboxAndTheGameGoesOn) {
  Server& cut_off = cut_off_server();
  Server& other = add_server();
  other.enter("b:2");
  other.ready("b:2");
  ASSERT_TRUE(queue_holds(1));
  ready_and_lose_the_reply(cut_off);
  ASSERT_TRUE(receives(other, "b:2", 1)) << "the script ran";
  other.move("b:2", "7:7");
  const std::string name = cut_off.queue.server_name();
  cut(cut_off);

  // Meanwhile the server pairs alone, but not the player whose pairing is out there.
  cut_off.enter("c:3");
  cut_off.ready("c:3");
  cut_off.enter("d:4");
  cut_off.ready("d:4");
  EXPECT_EQ(cut_off.to("c:3"), std::vector<std::string>{st_white});
  EXPECT_TRUE(cut_off.to("a:1").empty()) << cut_off.story();

  ASSERT_TRUE(mend());
  ASSERT_TRUE(receives(cut_off, "a:1", 2)) << cut_off.story();
  EXPECT_EQ(cut_off.to("a:1"), (std::vector<std::string>{st_black, "DSXQ:7:7"}));
  EXPECT_EQ(cut_off.queue.server_name(), name) << "taken as gone";
  cut_off.move("a:1", "8:8");
  ASSERT_TRUE(receives(other, "b:2", 2));
  test_support::run_for(200ms);
  EXPECT_EQ(other.to("b:2"), (std::vector<std::string>{st_white, "DSXQ:8:8"}));
  EXPECT_EQ(cut_off.to("a:1").size(), 2u) << "the pairing was taken twice";
}

TEST_F(LostReply, ARivalIsToldWhenThePlayerLeftBeforeItsPairingWasFound) {
  Server& cut_off = cut_off_server();
  Server& other = add_server();
  other.enter("b:2");
  other.ready("b:2");
  ASSERT_TRUE(queue_holds(1));
  ready_and_lose_the_reply(cut_off);
  ASSERT_TRUE(receives(other, "b:2", 1));
  cut(cut_off);
  cut_off.leave("a:1");
  ASSERT_TRUE(mend());
  ASSERT_TRUE(receives(other, "b:2", 2));
  EXPECT_EQ(other.to("b:2"), (std::vector<std::string>{st_white, rival_left}));
}

TEST_F(LostReply, AQueuedPlayerIsOfferedAgainAndKeepsItsPlace) {
  Server& cut_off = cut_off_server();
  Server& other = add_server();
  ready_and_lose_the_reply(cut_off);
  ASSERT_TRUE(queue_holds(1)) << "the script queued the player";
  cut(cut_off);
  ASSERT_TRUE(mend());
  ASSERT_TRUE(wait_until([&] { return cut_off.queue.shared(); }, 5s));
  other.enter("b:2");
  other.ready("b:2");
  ASSERT_TRUE(told_of_game(cut_off, "a:1", other, "b:2"));
}

// A player waits in the shared queue when its server is cut off, and a player of another server
// takes it before the server is back and its entries leave the queue: the two play that game.
TEST_F(LostReply, AQueuedPlayerTakenWhileItsServerIsCutOffPlaysThatGame) {
  Server& cut_off = cut_off_server();
  Server& other = add_server();
  cut_off.ready("a:1");
  ASSERT_TRUE(queue_holds(1));
  cut(cut_off);
  other.enter("b:2");
  other.ready("b:2");
  ASSERT_TRUE(receives(other, "b:2", 1));
  EXPECT_EQ(other.to("b:2"), std::vector<std::string>{st_black});

  ASSERT_TRUE(mend());
  ASSERT_TRUE(receives(cut_off, "a:1", 1)) << cut_off.story();
  EXPECT_EQ(cut_off.to("a:1"), std::vector<std::string>{st_white});
  cut_off.move("a:1", "9:9");
  ASSERT_TRUE(receives(other, "b:2", 2));
  test_support::run_for(200ms);
  EXPECT_EQ(other.to("b:2"), (std::vector<std::string>{st_black, "DSXQ:9:9"}));
  EXPECT_EQ(cut_off.to("a:1").size(), 1u);
}

// A Redis that keeps nothing (as this one) and restarts loses the copy of the pairing with
// everything else: the rival, told of the game, learns with its first move that it is over.
TEST_F(LostReply, ARivalWhosePairingRedisForgotIsToldWithItsFirstMove) {
  Server& cut_off = cut_off_server();
  Server& other = add_server();
  other.enter("b:2");
  other.ready("b:2");
  ASSERT_TRUE(queue_holds(1));
  ready_and_lose_the_reply(cut_off);
  ASSERT_TRUE(receives(other, "b:2", 1));
  cut(cut_off);
  redis.kill();
  ASSERT_TRUE(redis.start());
  ASSERT_TRUE(mend());
  ASSERT_TRUE(wait_until([&] { return cut_off.queue.shared() && other.queue.shared(); }, 5s));
  ASSERT_TRUE(queue_holds(1)) << "offered again";

  other.move("b:2", "5:5");
  ASSERT_TRUE(receives(other, "b:2", 2)) << other.story();
  EXPECT_EQ(other.to("b:2"), (std::vector<std::string>{st_white, rival_left}));
  EXPECT_TRUE(cut_off.to("a:1").empty());
}

}  // namespace

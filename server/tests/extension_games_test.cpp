// The extension's games as the server's rules run them: two players who negotiated it get names,
// resignations, draw and rematch offers, a clock and their seat back after a drop; a player of
// the six messages never gets a byte of it.
#include <server/server_logic.h>

#include <protocol/extension.h>
#include <protocol/gbk_literals.h>
#include <protocol/messages.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "rules_recorder.h"

namespace {

namespace ext = protocol::extension;
namespace gbk = protocol::gbk;
using server_test::Event;
using server_test::sent;
using namespace std::string_literals;
using Ms = std::chrono::milliseconds;

const std::string white(gbk::white), black(gbk::black), yes(gbk::yes), no(gbk::no);
const std::string draw_text(gbk::draw);
const std::string A = "127.0.0.1:40001", B = "127.0.0.1:40002", C = "127.0.0.1:40003",
                  D = "127.0.0.1:40004";

class FakeClock : public server::extension::Clock {
 public:
  Ms now() const override { return at; }
  Ms at{1'000'000};
};

class ExtensionGames : public ::testing::Test {
 protected:
  ExtensionGames() {
    logic.games().set_clock(clock);
    for (const std::string& id : {A, B, C, D}) enter(id);
  }
  void enter(const std::string& id) { logic.client_entered(id, recorder.link_for(id)); }
  void say(const std::string& id, const std::string& delivery) { logic.data_arrived(id, delivery); }
  // A readies first and is white.
  void pair_speakers(const std::string& a = A, const std::string& b = B) {
    say(a, ext::make_ready("alice"));
    say(b, ext::make_ready("bob"));
    game = start_to(a).game;
  }
  ext::Start start_to(const std::string& id) const {
    for (auto e = recorder.events.rbegin(); e != recorder.events.rend(); ++e) {
      if (e->kind != Event::send || e->a != id) continue;
      const std::optional<ext::Start> start = ext::start_of(protocol::fields_of(e->b));
      if (start) return *start;
    }
    ADD_FAILURE() << "no start for " << id;
    return {};
  }
  std::vector<std::string> sent_to(const std::string& id) const {
    std::vector<std::string> texts;
    for (const Event& e : recorder.of_kind(Event::send)) {
      if (e.a == id) texts.push_back(e.b);
    }
    return texts;
  }
  std::vector<Event> sends() const { return recorder.of_kind(Event::send); }
  void clear() { recorder.events.clear(); }
  void pass(Ms time) {
    clock.at += time;
    logic.games().expire();
  }
  std::string result(const std::string& winner, std::string_view reason) const {
    return ext::make_result({game, winner, std::string(reason)});
  }

  FakeClock clock;
  server::ConnectionTable table;
  server_test::Recorder recorder;
  server::ServerLogic logic{table, recorder, recorder, recorder};
  ext::GameNumber game = 0;
};

TEST_F(ExtensionGames, TwoSpeakersGetTheMarkedStartAndEachOthersName) {
  pair_speakers();
  const ext::Start a = start_to(A), b = start_to(B);
  EXPECT_EQ(a.game, b.game);
  EXPECT_NE(a.secret, b.secret);
  EXPECT_EQ(sent_to(A), (std::vector<std::string>{ext::make_start(true, a), "DSNC:1:bob"}));
  EXPECT_EQ(sent_to(B), (std::vector<std::string>{ext::make_start(false, b), "DSNC:1:alice"}));
}

TEST_F(ExtensionGames, SecretsAreFreshRandomHexForEverySeat) {
  std::set<std::string> secrets;
  for (int i = 0; i < 20; ++i) {
    pair_speakers();
    secrets.insert(start_to(A).secret);
    secrets.insert(start_to(B).secret);
    say(A, "RS:" + std::to_string(game));
  }
  EXPECT_EQ(secrets.size(), 40u);
  for (const std::string& s : secrets) EXPECT_TRUE(ext::is_secret(s)) << s;
}

// A player of the six paired with a speaker: both get the six messages' start, and nothing the
// speaker sends of the extension reaches the other.
TEST_F(ExtensionGames, PlayerOfTheSixGetsOnlyTheSixMessages) {
  say(A, protocol::make_ready("plain"));
  say(B, ext::make_ready("bob"));
  for (const std::string& text :
       {"XQ:100:100"s, "RS:1"s, "QH:1:" + yes, "ZL:1:" + yes, "CL:1:" + std::string(32, 'a')}) {
    say(B, text);
  }
  say(A, "XQ:125:150");
  pass(Ms{3'600'000});
  logic.client_left(B);
  EXPECT_EQ(sent_to(A), (std::vector<std::string>{protocol::make_start(true), "DSXQ:100:100",
                                                  protocol::make_rival_left()}));
  EXPECT_EQ(sent_to(B),
            (std::vector<std::string>{protocol::make_start(false), "HF:0", "DSXQ:125:150"}));
}

TEST_F(ExtensionGames, OnlyThePlayerToMoveIsRelayedWhileTheGameIsOn) {
  pair_speakers();
  clear();
  say(B, "XQ:100:100");  // black out of turn
  say(A, "XQ:100:100");
  say(A, "XQ:150:150");  // white twice
  say(B, "XQ:200:200HF");
  say(A, "XQ:-5:100");  // off every board
  say(A, "XQ:250:250JS:" + white + ":" + yes);
  say(B, "XQ:300:300");  // after the game is over
  EXPECT_EQ(sends(), (std::vector<Event>{sent(B, "DSXQ:100:100"), sent(A, "DSXQ:200:200"),
                                         sent(B, "DSXQ:250:250")}));
}

TEST_F(ExtensionGames, ResignationEndsOnlyTheSendersOwnGame) {
  pair_speakers(A, B);
  const ext::GameNumber first = game;
  pair_speakers(C, D);
  clear();
  say(A, "RS:" + std::to_string(game));  // the other game's number
  say(C, "RS:" + std::to_string(first));
  say(A, "RS:999");
  EXPECT_TRUE(sends().empty());
  say(D, "RS:" + std::to_string(game));
  EXPECT_EQ(sends(), (std::vector<Event>{sent(C, result(white, ext::reason::resigned)),
                                         sent(D, result(white, ext::reason::resigned))}));
  clear();
  say(D, "RS:" + std::to_string(game));  // over already
  say(C, "XQ:100:100");
  EXPECT_TRUE(sends().empty());
}

TEST_F(ExtensionGames, DrawOfferIsAcceptedDeclinedOrAnsweredByAMove) {
  pair_speakers();
  const std::string g = std::to_string(game);
  clear();
  say(A, "QH:" + g + ":" + yes);
  say(B, "QH:" + g + ":" + no);
  EXPECT_EQ(sends(), (std::vector<Event>{sent(B, "DSQH:" + g + ":" + yes),
                                         sent(A, "DSQH:" + g + ":" + no)}));
  clear();
  say(B, "QH:" + g + ":" + yes);
  say(A, "XQ:100:100");  // moving on answers no
  EXPECT_EQ(sends(),
            (std::vector<Event>{sent(A, "DSQH:" + g + ":" + yes), sent(B, "DSQH:" + g + ":" + no),
                                sent(B, "DSXQ:100:100")}));
  clear();
  say(B, "XQ:150:150");
  say(A, "QH:" + g + ":" + yes);  // too soon: A offered at move 0, two moves ago
  EXPECT_TRUE(sent_to(B).empty());
  say(A, "XQ:200:200");
  say(B, "XQ:250:250");
  say(A, "QH:" + g + ":" + yes);  // four moves since the first offer
  say(B, "QH:" + g + ":" + yes);  // offering back accepts
  EXPECT_EQ(sent_to(B).back(), result(draw_text, ext::reason::agreed));
  EXPECT_EQ(sent_to(A).back(), result(draw_text, ext::reason::agreed));
}

TEST_F(ExtensionGames, RematchSwapsColoursWithTheSameRival) {
  pair_speakers();
  const std::string g = std::to_string(game);
  say(A, "XQ:100:100");
  say(A, "JS:" + white + ":" + yes);
  clear();
  say(C, "ZL:" + g + ":" + yes);  // not in that game
  EXPECT_TRUE(sends().empty());
  say(A, "ZL:" + g + ":" + yes);
  EXPECT_EQ(sends(), (std::vector<Event>{sent(B, "DSZL:" + g + ":" + yes)}));
  clear();
  say(B, "ZL:" + g + ":" + yes);
  const ext::Start b = start_to(B), a = start_to(A);
  EXPECT_EQ(b.game, game + 1);
  EXPECT_EQ(sent_to(B), (std::vector<std::string>{ext::make_start(true, b), "DSNC:2:alice"}));
  EXPECT_EQ(sent_to(A), (std::vector<std::string>{ext::make_start(false, a), "DSNC:2:bob"}));
  clear();
  say(A, "XQ:100:100");  // black no longer moves first
  say(B, "XQ:100:100");
  EXPECT_EQ(sends(), (std::vector<Event>{sent(A, "DSXQ:100:100")}));
}

TEST_F(ExtensionGames, RematchOfferLapsesAfterAMinuteOrOnADecline) {
  pair_speakers();
  const std::string g = std::to_string(game);
  say(A, "RS:" + g);
  say(A, "ZL:" + g + ":" + yes);
  clear();
  pass(Ms{59'999});
  EXPECT_TRUE(sends().empty());
  pass(Ms{1});
  EXPECT_EQ(sends(), (std::vector<Event>{sent(A, "DSZL:" + g + ":" + no)}));
  clear();
  say(B, "ZL:" + g + ":" + yes);  // late: a fresh offer, which A turns down
  say(A, "ZL:" + g + ":" + no);
  EXPECT_EQ(sends(), (std::vector<Event>{sent(A, "DSZL:" + g + ":" + yes),
                                         sent(B, "DSZL:" + g + ":" + no)}));
}

TEST_F(ExtensionGames, ReadyingAgainAnswersARematchOfferNo) {
  pair_speakers();
  const std::string g = std::to_string(game);
  say(A, "RS:" + g);
  say(A, "ZL:" + g + ":" + yes);
  clear();
  say(B, ext::make_ready("bob"));
  EXPECT_EQ(sends(), (std::vector<Event>{sent(A, "DSZL:" + g + ":" + no)}));
  EXPECT_EQ(logic.waiting_players(), (std::vector<std::string>{B}));
}

// Found by fuzzing: a game was kept while its last seated player had gone, because the other
// player sat in a newer game.
TEST_F(ExtensionGames, GameGoesWithItsLastPlayerWhileTheOtherPlaysOn) {
  pair_speakers(A, B);
  say(B, ext::make_ready("bob"));  // gives up game 1 and waits
  say(C, ext::make_ready("carol"));
  EXPECT_EQ(sent_to(A).back(), result(white, ext::reason::resigned));
  EXPECT_EQ(logic.games().game_count(), 2u);
  logic.client_left(A);
  EXPECT_EQ(logic.games().game_count(), 1u);
}

TEST_F(ExtensionGames, ClockEndsTheGameOfAPlayerWhoStopsMoving) {
  logic.set_move_limit(std::chrono::seconds{10});
  pair_speakers();
  EXPECT_EQ(start_to(A).move_seconds, 10);
  say(A, "XQ:100:100");
  clear();
  pass(Ms{9'999});
  EXPECT_TRUE(sends().empty());
  EXPECT_EQ(logic.games().next_deadline(), clock.at + Ms{1});
  pass(Ms{1});
  EXPECT_EQ(sends(), (std::vector<Event>{sent(A, result(white, ext::reason::time_out)),
                                         sent(B, result(white, ext::reason::time_out))}));
  EXPECT_EQ(logic.games().next_deadline(), std::nullopt);
}

TEST_F(ExtensionGames, NoClockWhenTheLimitIsZero) {
  logic.set_move_limit(std::chrono::seconds{0});
  pair_speakers();
  EXPECT_EQ(start_to(A).move_seconds, 0);
  clear();
  pass(Ms{24 * 3'600'000});
  EXPECT_TRUE(sends().empty());
  EXPECT_EQ(logic.games().next_deadline(), std::nullopt);
}

// The limit that ends a staller's connection for everyone else loses the game on time here:
// the connection stays, for a rematch or the next game.
TEST_F(ExtensionGames, MoveLimitEndsNoConnectionOfTheExtension) {
  const auto start = server::MoveClock::Clock::now();
  auto offset = std::chrono::seconds{0};
  logic.set_time_source([&] { return start + offset; });
  logic.set_move_limit(std::chrono::seconds{10});
  pair_speakers();
  say(C, protocol::make_ready("plain"));
  say(D, ext::make_ready("dora"));  // beside a player of the six: the six's game and limit
  clear();
  offset = std::chrono::seconds{11};
  clock.at += Ms{11'000};
  logic.end_overdue_moves();
  logic.games().expire();
  EXPECT_EQ(recorder.of_kind(Event::close), (std::vector<Event>{server_test::closed(C)}));
  EXPECT_EQ(sent_to(A), (std::vector<std::string>{result(black, ext::reason::time_out)}));
}

TEST_F(ExtensionGames, DroppedPlayerTakesItsSeatBackWithTheMovesAndTheTurn) {
  logic.set_move_limit(std::chrono::seconds{30});
  pair_speakers();
  const std::string secret = start_to(B).secret;
  say(A, "XQ:100:100");
  say(B, "XQ:150:150");
  clear();
  logic.client_left(B);
  EXPECT_EQ(sent_to(A), (std::vector<std::string>{"DSDX:1:60"}));  // not "DSLK"
  clock.at += Ms{4'000};
  say(A, "XQ:200:200");  // kept for the one away
  enter("127.0.0.1:40099");
  clear();
  say("127.0.0.1:40099", ext::make_resume(game, secret));
  const std::vector<std::string> back = sent_to("127.0.0.1:40099");
  ASSERT_EQ(back.size(), 1u);
  const std::optional<ext::Resumed> resumed = ext::resumed_of(protocol::fields_of(back[0]));
  ASSERT_TRUE(resumed);
  EXPECT_EQ(resumed->colour, black);
  EXPECT_NE(resumed->secret, secret);
  EXPECT_EQ(resumed->left_ms, 30'000);  // black's clock started with white's last move
  EXPECT_EQ(resumed->moves, (std::vector<ext::Move>{{100, 100}, {150, 150}, {200, 200}}));
  EXPECT_EQ(sent_to(A), (std::vector<std::string>{"DSHF:1"}));
  clear();
  say("127.0.0.1:40099", "XQ:250:250");
  say(A, "XQ:300:300");
  EXPECT_EQ(sends(),
            (std::vector<Event>{sent(A, "DSXQ:250:250"), sent("127.0.0.1:40099", "DSXQ:300:300")}));
  // The returned player's departure is told as ever once the game is over.
  say(A, "RS:1");
  clear();
  logic.client_left("127.0.0.1:40099");
  EXPECT_EQ(sends(), (std::vector<Event>{sent(A, protocol::make_rival_left())}));
}

TEST_F(ExtensionGames, SecretIsGoodOnceForItsOwnGameAndSeatOnly) {
  pair_speakers(A, B);
  const ext::Start a = start_to(A), b = start_to(B);
  pair_speakers(C, D);
  logic.client_left(B);
  clear();
  const std::string guess(32, '0');
  say(C, ext::make_resume(b.game, b.secret));  // seated elsewhere
  say(D, ext::make_resume(game, b.secret));    // the other game's number
  say(D, ext::make_resume(b.game, guess));
  say(A, ext::make_resume(b.game, a.secret));  // A's seat is not away
  EXPECT_EQ(sends(), (std::vector<Event>{sent(C, "HF:0"), sent(D, "HF:0"), sent(D, "HF:0"),
                                         sent(A, "HF:0")}));
  enter("127.0.0.1:40099");
  enter("127.0.0.1:40098");
  say("127.0.0.1:40099", ext::make_resume(b.game, b.secret));
  clear();
  logic.client_left("127.0.0.1:40099");
  say("127.0.0.1:40098", ext::make_resume(b.game, b.secret));  // replayed
  EXPECT_EQ(sent_to("127.0.0.1:40098"), (std::vector<std::string>{"HF:0"}));
}

TEST_F(ExtensionGames, SeatHeldAMinuteThenTheRivalWinsByForfeit) {
  pair_speakers();
  logic.client_left(A);
  clear();
  pass(Ms{59'999});
  EXPECT_TRUE(sends().empty());
  pass(Ms{1});
  EXPECT_EQ(sends(), (std::vector<Event>{sent(B, result(black, ext::reason::forfeit))}));
  EXPECT_EQ(logic.games().game_count(), 0u);
  // B is free for the ordinary flow, and A's secret is worth nothing now.
  say(C, ext::make_ready("carol"));
  say(B, ext::make_ready("bob"));
  EXPECT_EQ(start_to(B).game, game + 1);
}

TEST_F(ExtensionGames, BothPlayersGoneLeavesNoGameBehind) {
  pair_speakers();
  logic.client_left(A);
  clear();
  logic.client_left(B);
  EXPECT_TRUE(sends().empty());
  EXPECT_EQ(logic.games().game_count(), 0u);
  EXPECT_EQ(logic.games().next_deadline(), std::nullopt);
}

}  // namespace

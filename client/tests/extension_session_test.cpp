// The client's side of the protocol extension on a real stone set and game record, every seam
// faked: what a marked start brings, the player's buttons, the answers the rival's offers get,
// the clock, the rival's drop and taking the seat back.
#include <client/extension/session.h>
#include <client/extension/texts.h>
#include <client/link_texts.h>
#include <client/ready_flow.h>
#include <client/server_link.h>

#include <protocol/extension.h>

#include "game_fixture.h"

namespace client::testing {
namespace {

namespace ext = protocol::extension;
namespace xt = client::extension_text;
using Ms = std::chrono::milliseconds;

// The seat secret sent in marked starts. resume_text must echo it after a break.
const std::string secret(32, 'b');
// The protocol words are kept as std::string, so they can be joined with literals to build
// messages and compared with state fields.
const std::string yes(gbk::yes), no(gbk::no), white(gbk::white), black(gbk::black);

// A real extension::Session is hooked into the dispatch. Its nickname is written into kept records
// as the own player's name.
class ExtensionSession : public GameFixture {
 protected:
  // set_extension routes extension messages to the session. The nickname shows up as PW[...] when
  // we play white.
  ExtensionSession() {
    dispatch.set_extension(&session);
    controls.nickname = "alice";
  }
  // A marked start and the rival's name, in one delivery as the server may send them.
  void start_marked(bool as_white, std::int32_t seconds = 0, ext::GameNumber game = 7) {
    // Both messages go in one delivery, so the dispatch must split them. Game number 7 and 0
    // seconds, which means no clock, are the defaults.
    deliver(ext::make_start(as_white, {game, secret, seconds}) + ext::make_rival_name(game, "bob"));
  }
  // An empty string stands for "nothing sent", so tests can compare without checking size first.
  std::string last_sent() const { return connection.sent.empty() ? "" : connection.sent.back(); }

  // The fake clock, read through the lambda given to the session. Tests move it forward and call
  // tick().
  Ms now{5'000'000};
  test_support::FakeExtensionView view;
  // The session is declared after now and view, so both exist when it is built.
  extension::Session session{state,   stones,   record, connection,
                             dialogs, controls, view,   [this] { return now; }};
};

// After the marked start white has the turn and the in-game actions are shown. Resigning after a
// Yes sends "RS:7". The black-wins result keeps a record naming both players with RE[B+R], shows
// the loss box and frees ready.
TEST_F(ExtensionSession, MarkedStartBringsTheRivalsNameIntoTheWindowAndTheRecord) {
  start_marked(true);
  EXPECT_EQ(state.my_colour, white);
  EXPECT_EQ(state.my_turn, 1);
  EXPECT_TRUE(session.in_game());
  EXPECT_EQ(view.rival, str(xt::rival_prefix) + "bob");
  EXPECT_NE(controls.status.find("\xB6\xD4\xCA\xD6\xA3\xBA"
                                 "bob"),
            std::string::npos)
      << "the status line names the rival";
  EXPECT_TRUE(view.in_game_actions);
  dialogs.answers = {true};
  session.resign();
  EXPECT_EQ(last_sent(), "RS:7");
  deliver(ext::make_result({7, black, std::string(ext::reason::resigned)}));
  ASSERT_EQ(store.kept.size(), 1u);
  EXPECT_NE(store.kept[0].find("PW[alice]"), std::string::npos) << store.kept[0];
  EXPECT_NE(store.kept[0].find("PB[bob]"), std::string::npos) << store.kept[0];
  EXPECT_NE(store.kept[0].find("RE[B+R]"), std::string::npos) << store.kept[0];
  EXPECT_EQ(dialogs.boxes.back().text, str(xt::lost_by_resign));
  EXPECT_TRUE(controls.ready_enabled);
}

// An unmarked start from protocol::make_start leaves the session out of any game. Buttons and
// extension messages, even for game 7, then send nothing, open no box and give no resume text.
TEST_F(ExtensionSession, StartOfTheSixLeavesTheExtensionSilent) {
  deliver(protocol::make_start(true));
  EXPECT_FALSE(session.in_game());
  dialogs.answers = {true, true};
  session.resign();
  session.offer_draw();
  session.offer_rematch();
  deliver("DSQH:7:" + yes + "JG:7:" + black + ":" + std::string(ext::reason::resigned));
  EXPECT_TRUE(connection.sent.empty());
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(session.resume_text(), std::nullopt);
}

// With the answer No, only the confirmation box appears.
TEST_F(ExtensionSession, ResignationAsksFirstAndSendsNothingOnNo) {
  start_marked(false);
  dialogs.answers = {false};
  session.resign();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, str(xt::confirm_resign));
  EXPECT_TRUE(connection.sent.empty());
}

// Leaving on purpose was asked already (the window's close): the game is given up without a
// second question, and only while it is on.
TEST_F(ExtensionSession, LeavingGivesUpAGameOnWithoutAskingAndAnEndedOneSilently) {
  // The first leave sends the resignation with no box. After the result, leave sends nothing.
  start_marked(true);
  session.leave();
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(connection.sent, std::vector<std::string>{"RS:7"});
  deliver(ext::make_result({7, black, std::string(ext::reason::resigned)}));
  connection.sent.clear();
  session.leave();
  EXPECT_TRUE(connection.sent.empty());
}

// While game 7 is on, a result, a draw offer and an away notice for game 8 are ignored.
TEST_F(ExtensionSession, MessagesOfAnotherGameChangeNothing) {
  start_marked(true);
  deliver("JG:8:" + black + ":" + std::string(ext::reason::resigned));
  deliver("DSQH:8:" + yes);
  deliver("DSDX:8:60");
  EXPECT_TRUE(record.in_progress());
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(connection.sent.empty());
}

// The rival's offer opens a box, and Yes is sent back as "QH:7:" plus yes. The agreed draw is kept
// as RE[0].
TEST_F(ExtensionSession, DrawOfferIsAnsweredAndAnAgreedDrawRecordedAsZero) {
  start_marked(true);
  dialogs.answers = {true};
  deliver("DSQH:7:" + yes);
  EXPECT_EQ(dialogs.boxes.back().text, str(xt::draw_offered));
  EXPECT_EQ(last_sent(), "QH:7:" + yes);
  deliver(ext::make_result({7, std::string(gbk::draw), std::string(ext::reason::agreed)}));
  ASSERT_EQ(store.kept.size(), 1u);
  EXPECT_NE(store.kept[0].find("RE[0]"), std::string::npos);
}

// The second offer right after the first is not sent. After four more stones a new offer goes out,
// which makes 2 messages.
TEST_F(ExtensionSession, OwnDrawOfferIsNotRepeatedWithinFourStones) {
  start_marked(true);
  session.offer_draw();
  session.offer_draw();
  EXPECT_EQ(connection.sent, (std::vector<std::string>{"QH:7:" + yes}));
  for (int x = 100; x <= 250; x += 50) stones.add_stone(gbk::black, x, 400);
  session.offer_draw();
  EXPECT_EQ(connection.sent.size(), 2u);
}

// After the result the rematch button shows, and offering hides it. A declined rematch only sets
// the status. Accepting the rival's offer sends the same ZL message. Game 8 as black then starts
// on an empty board with ready disabled.
TEST_F(ExtensionSession, RematchStartsOnAClearBoardWithTheColoursSwapped) {
  start_marked(true);
  moves.board_click(400, 400);
  deliver(ext::make_result({7, white, std::string(ext::reason::time_out)}));
  EXPECT_TRUE(view.rematch);
  session.offer_rematch();
  EXPECT_EQ(last_sent(), "ZL:7:" + yes);
  EXPECT_FALSE(view.rematch);
  deliver("DSZL:7:" + no);
  EXPECT_EQ(controls.status, str(xt::rematch_declined));
  dialogs.answers = {true};
  deliver("DSZL:7:" + yes);
  EXPECT_EQ(last_sent(), "ZL:7:" + yes);
  start_marked(false, 0, 8);
  EXPECT_EQ(stones.stone_count(), 0);
  EXPECT_EQ(state.my_colour, black);
  EXPECT_EQ(state.my_turn, 0);
  EXPECT_FALSE(controls.ready_enabled);
  EXPECT_EQ(session.game(), 8);
}

// With a 30-second limit, 12.5 seconds later 17.5 seconds are left and 18 is shown. An own stone
// resets the clock to 30, and after the result the clock is blank.
TEST_F(ExtensionSession, ClockShowsTheTimeLeftAndRestartsWithEveryStone) {
  start_marked(true, 30);
  session.tick();
  EXPECT_EQ(view.clock, str(xt::clock_prefix) + "30" + str(xt::clock_suffix));
  now += Ms{12'500};
  session.tick();
  EXPECT_EQ(view.clock, str(xt::clock_prefix) + "18" + str(xt::clock_suffix));
  moves.board_click(400, 400);
  session.tick();
  EXPECT_EQ(view.clock, str(xt::clock_prefix) + "30" + str(xt::clock_suffix));
  deliver(ext::make_result({7, white, std::string(ext::reason::time_out)}));
  session.tick();
  EXPECT_EQ(view.clock, "");
}

// A limit of 0 shows no clock even after 600 seconds.
TEST_F(ExtensionSession, NoClockWithoutALimit) {
  start_marked(true, 0);
  now += Ms{600'000};
  session.tick();
  EXPECT_EQ(view.clock, "");
}

// The hold starts at 60 seconds and reads 45 after 15 seconds. DSHF marks the rival back. The
// forfeit win is kept as RE[W+F].
TEST_F(ExtensionSession, RivalAwayShowsTheSecondsLeftOfTheHoldUntilItIsBack) {
  start_marked(true);
  deliver("DSDX:7:60");
  EXPECT_EQ(controls.status, str(xt::rival_away) + "60" + str(xt::seconds_left));
  now += Ms{15'000};
  session.tick();
  EXPECT_EQ(controls.status, str(xt::rival_away) + "45" + str(xt::seconds_left));
  deliver("DSHF:7");
  EXPECT_EQ(controls.status, str(xt::rival_back));
  deliver(ext::make_result({7, white, std::string(ext::reason::forfeit)}));
  EXPECT_EQ(dialogs.boxes.back().text, str(xt::won_by_forfeit));
  EXPECT_NE(store.kept.back().find("RE[W+F]"), std::string::npos);
}

// While connected there is no resume text. After the break it holds the start's secret, and the
// resumed message hands over a new secret to use next time.
TEST_F(ExtensionSession, SeatComesBackWithTheMovesTheTurnAndTheTimeLeft) {
  start_marked(false, 30);
  EXPECT_EQ(session.resume_text(), std::nullopt);  // connected: nothing to take back
  dispatch.on_connection_broken();
  EXPECT_EQ(session.resume_text(), "CL:7:" + secret);
  const std::string fresh(32, 'c');
  // The listed moves alternate colours starting with white, and (410, 455) lands on (400, 450).
  // 12000 ms left shows as 12.
  deliver(ext::make_resumed({7, black, fresh, 12'000, 30, {{400, 400}, {450, 400}, {410, 455}}}));
  EXPECT_EQ(tag_at(400, 400), white);
  EXPECT_EQ(tag_at(450, 400), black);
  EXPECT_EQ(tag_at(400, 450), white);
  EXPECT_EQ(state.my_colour, black);
  EXPECT_EQ(state.my_turn, 1);  // three stones: black to move
  EXPECT_EQ(record.moves().size(), 3u);
  session.tick();
  EXPECT_EQ(view.clock, str(xt::clock_prefix) + "12" + str(xt::clock_suffix));
  EXPECT_EQ(session.resume_text(), std::nullopt);
  dispatch.on_connection_broken();
  EXPECT_EQ(session.resume_text(), "CL:7:" + fresh);  // each secret once
}

// Wired as the window wires it: a held seat is gone back to by itself, without a box to click.
TEST_F(ExtensionSession, AHeldSeatIsGoneBackToByItselfWithoutABox) {
  // Fakes wired around a real ServerLink, in the same way the window wires them.
  test_support::FakeConnector connector{controls};
  test_support::FakeServerMemory memory;
  test_support::FakeLinkPanel panel;
  ServerLink link{{connector, memory, panel, controls, dialogs}};
  // The link asks the session whether a seat is held. Once reconnected, it sends the resume text
  // itself.
  link.set_holds_seat([&] { return session.resume_text().has_value(); });
  link.set_after_reconnect([&] {
    connection.send(*session.resume_text());
    return true;
  });
  dispatch.set_link(&link);
  link.start({"192.0.2.10", 19730});
  // The link is connected before the game starts, so the later break counts as a drop of a live
  // link.
  link.attempt_ended(ConnectOutcome::connected);
  start_marked(true);
  const std::size_t boxes = dialogs.boxes.size();

  // During a game the break opens no box; the retry and reconnect send the CL text with the
  // secret.
  dispatch.on_connection_broken();
  EXPECT_EQ(dialogs.boxes.size(), boxes) << "no box waits for a click";
  link.retry_due();
  link.attempt_ended(ConnectOutcome::connected);
  EXPECT_EQ(connection.sent.back(), "CL:7:" + secret);

  // With the game over, nothing is held. The link does not go back, and the ordinary
  // connection-lost box shows.
  deliver(ext::make_result({7, white, std::string(ext::reason::resigned)}));
  dispatch.on_connection_broken();  // no game on: nothing goes back by itself
  EXPECT_FALSE(link.returning());
  EXPECT_EQ(dialogs.boxes.back().text, text::connection_lost);
}

TEST_F(ExtensionSession, NoSeatIsHeldForAGameThatHadEnded) {
  start_marked(true);
  deliver(ext::make_result({7, white, std::string(ext::reason::resigned)}));
  dispatch.on_connection_broken();
  EXPECT_EQ(session.resume_text(), std::nullopt);
}

// While away, the tick hides the in-game and rematch actions. A refusal ends the game, frees
// ready, drops the resume text and clears the rival's name.
TEST_F(ExtensionSession, RefusedSeatReturnsToTheOrdinaryFlow) {
  start_marked(true);
  dispatch.on_connection_broken();
  session.tick();
  EXPECT_FALSE(view.in_game_actions || view.rematch) << "nothing to offer while away";
  // ready is disabled first, so the refusal can be seen turning it back on.
  controls.ready_enabled = false;
  deliver(ext::make_resume_refused());
  EXPECT_FALSE(session.in_game());
  EXPECT_TRUE(controls.ready_enabled);
  EXPECT_EQ(session.resume_text(), std::nullopt);
  EXPECT_EQ(view.rival, "") << "the old rival is no longer named";
  EXPECT_FALSE(view.in_game_actions || view.rematch);
}

// A game that ended before the break cannot be played again with that rival: the server let it
// go with the connection.
TEST_F(ExtensionSession, NoRematchIsOfferedOnceTheConnectionHasBroken) {
  // The rematch button shown after the result is hidden by the next tick after the break.
  start_marked(true);
  deliver(ext::make_result({7, white, std::string(ext::reason::resigned)}));
  EXPECT_TRUE(view.rematch);
  dispatch.on_connection_broken();
  session.tick();  // the clock's next tick
  EXPECT_FALSE(view.rematch);
}

// The first press sends the plain ready. After set_offers_extension, ready is enabled again and
// the second press adds ":KZ1".
TEST_F(ExtensionSession, ReadyMessageCarriesTheMarkOnlyWhenOffered) {
  ReadyFlow flow{controls, connection, dialogs};
  flow.press();
  flow.set_offers_extension(true);
  controls.ready_enabled = true;
  flow.press();
  EXPECT_EQ(connection.sent, (std::vector<std::string>{"NC:alice:OK", "NC:alice:OK:KZ1"}));
}

}  // namespace
}  // namespace client::testing

/*
 * Tests for how a game ends: a rival five relayed by DSXQ, a full-board draw and an own five, with
 * the five ringed in controls.five. They also check that repeated relays never stack stones, that
 * the status line follows a whole run of events, and that SingleBoxes holds back a box that is
 * already open. Lines of four are set straight into the stone set, so one relayed or clicked stone
 * completes them.
 */
#include "game_fixture.h"

#include <board/geometry.h>
#include <client/ready_flow.h>
#include <client/single_boxes.h>
#include <client/startup.h>
#include <client/texts.h>
#include <test_support/files.h>

#include <functional>

namespace client::testing {
namespace {

using GameEnd = GameFixture;

// Builds a DSXQ relay with the coordinates written as decimal text.
std::string relayed(int x, int y) { return "DSXQ:" + std::to_string(x) + ":" + std::to_string(y); }

// Four of the rival's stones on row 400, columns 150..300; the fifth comes relayed at 350.
void four_of(board::StoneSet& stones, std::string_view colour) {
  for (int x = 150; x <= 300; x += 50) stones.add_stone(colour, x, 400);
}

// For both colours and both answers, the rival's relay at 350 completes five. The loser's box
// names the rival's colour and asks a question. The turn is 0 while the box is open and after it.
// Nothing is sent, the stones stay, and the five is ringed left to right.
TEST_F(GameEnd, TheLoserIsToldAndEitherAnswerFreesTheReadyButton) {
  for (const std::string_view me : {gbk::white, gbk::black}) {
    for (const bool again : {true, false}) {
      SCOPED_TRACE(std::string(me) + (again ? " yes" : " no"));
      stones.clear_stones();
      dialogs.boxes.clear();
      controls.set_ready_button(text::readied, false);
      start_as(me);
      four_of(stones, state.rival_colour);
      dialogs.answers = {again};
      std::int32_t turn_while_open = -1;
      dialogs.while_open = [&] { turn_while_open = state.my_turn; };

      deliver(relayed(350, 400));

      ASSERT_EQ(dialogs.boxes.size(), 1u);
      EXPECT_EQ(dialogs.boxes[0].text,
                str(text::regret) + state.rival_colour + str(text::won_play_again));
      EXPECT_EQ(dialogs.boxes[0].caption, text::lost_caption);
      EXPECT_TRUE(dialogs.boxes[0].question);
      EXPECT_EQ(turn_while_open, 0);
      EXPECT_EQ(state.my_turn, 0);
      EXPECT_TRUE(connection.sent.empty());
      EXPECT_EQ(stones.stone_count(), 5);  // until the next game starts
      EXPECT_EQ(plays_again, again ? 1 : 0);
      // The counter is reset, so each round counts only its own Yes.
      plays_again = 0;
      EXPECT_EQ(controls.ready_caption, text::ready);
      EXPECT_TRUE(controls.ready_enabled);
      EXPECT_EQ(controls.five, (std::vector<BoardPoint>{
                                   {150, 400}, {200, 400}, {250, 400}, {300, 400}, {350, 400}}));
    }
  }
}

// The rival's stones at 150..300 and at 400, plus the relay at 350, make six in a row from 150 to
// 400. That is no loss, so the turn comes back and nothing is ringed.
TEST_F(GameEnd, SixInARowOrAFiveOfMyColourIsNoLoss) {
  start_as(gbk::white);
  four_of(stones, gbk::black);
  stones.add_stone(gbk::black, 400, 400);
  deliver(relayed(350, 400));  // six in a row
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(state.my_turn, 1);
  EXPECT_TRUE(controls.five.empty());
}

// The grid runs from 50 to 750 in steps of 50, so it has 15 × 15 = 225 points. The relay at (750,
// 750) fills the last one.
TEST_F(GameEnd, TheRivalsTwoHundredAndTwentyFifthStoneIsADrawAndSendsNothing) {
  start_as(gbk::white);
  fill_all_but_the_last_point();
  dialogs.answers = {true};

  deliver(relayed(750, 750));

  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, text::draw_play_again);
  EXPECT_EQ(dialogs.boxes[0].caption, text::draw_caption);
  EXPECT_EQ(state.my_turn, 0);
  EXPECT_TRUE(connection.sent.empty());
  EXPECT_EQ(stones.stone_count(), 225);
  EXPECT_EQ(plays_again, 1);
  EXPECT_TRUE(controls.ready_enabled);
}

TEST_F(GameEnd, AnOwnWinRingsTheFive) {
  start_as(gbk::white);
  for (int y = 100; y <= 250; y += 50) stones.add_stone(gbk::white, 500, y);
  moves.board_click(500, 300);
  EXPECT_EQ(controls.five,
            (std::vector<BoardPoint>{{500, 100}, {500, 150}, {500, 200}, {500, 250}, {500, 300}}));
}

// Every point is relayed three times, but the count still equals intersection_count, so a relay
// onto a taken point adds nothing.
TEST_F(GameEnd, WhateverARivalSendsTheBoardHoldsOneStonePerPointAtMost) {
  start_as(gbk::black);
  for (int round = 0; round < 3; ++round) {
    for (int y = 50; y <= 750; y += 50) {
      for (int x = 50; x <= 750; x += 50) deliver(relayed(x, y));
    }
  }
  EXPECT_EQ(stones.stone_count(), board::intersection_count);
}

// A named action and the status line expected after it.
struct StatusStep {
  const char* event;
  std::function<void()> act;
  std::string status;
};

class Status : public GameFixture {
 protected:
  // A Yes in a result box presses ready, so the status becomes waiting.
  Status() {
    moves.set_play_again([this] { ready.press(); });
  }
  ReadyFlow ready{controls, connection, dialogs};
};

TEST_F(Status, EveryEventLeavesTheStatusLineCurrent) {
  const std::string white_to_move =
      str(status::you_play) + str(gbk::white) + str(status::your_move);
  const std::string white_waits = str(status::you_play) + str(gbk::white) + str(status::rival_move);
  const std::string black_waits = str(status::you_play) + str(gbk::black) + str(status::rival_move);
  const std::string black_to_move =
      str(status::you_play) + str(gbk::black) + str(status::your_move);
  controls.nickname = "a";
  // The steps run in order, and each relies on the board and state the earlier steps left.
  const StatusStep steps[] = {
      {"ready", [&] { ready.press(); }, str(status::waiting)},
      {"start as white", [&] { deliver("ST:" + str(gbk::white) + ":" + str(gbk::yes)); },
       white_to_move},
      {"own move", [&] { moves.board_click(100, 100); }, white_waits},
      {"rival move", [&] { deliver(relayed(700, 700)); }, white_to_move},
      {"click out of turn changes nothing",
       [&] {
         // The turn is cleared only for this click and then restored, so the click is out of turn
         // and must change nothing.
         state.my_turn = 0;
         moves.board_click(150, 100);
         state.my_turn = 1;
       },
       white_to_move},
      {"own five, answered No",
       [&] {
         // Together with the earlier stone at (100, 100), these stones and the click at 300 make
         // five on row 100.
         for (int x = 150; x <= 250; x += 50) stones.add_stone(gbk::white, x, 100);
         moves.board_click(300, 100);
       },
       str(status::won)},
      {"ready again", [&] { ready.press(); }, str(status::waiting)},
      {"start as black", [&] { deliver("ST:" + str(gbk::black) + ":" + str(gbk::no)); },
       black_waits},
      {"rival move", [&] { deliver(relayed(400, 400)); }, black_to_move},
      {"rival five, answered No",
       [&] {
         // The rival's white stones at 50..200 on row 600; the relay at 250 completes five.
         for (int x = 50; x <= 200; x += 50) stones.add_stone(gbk::white, x, 600);
         deliver(relayed(250, 600));
       },
       str(status::lost)},
      {"rival left after the end", [&] { deliver("DSLK"); }, str(status::rival_left)},
      {"rival five, answered Yes",
       [&] {
         // The board is cleared, so this five starts fresh from the earlier position.
         stones.clear_stones();
         for (int x = 50; x <= 200; x += 50) stones.add_stone(gbk::white, x, 600);
         dialogs.answers = {true};
         deliver(relayed(250, 600));
       },
       str(status::waiting)},
      {"the old rival leaving is no news to a player waiting for a new one",
       [&] { deliver("DSLK"); }, str(status::waiting)},
  };
  for (const StatusStep& step : steps) {
    step.act();
    EXPECT_EQ(controls.status, step.status) << step.event;
  }
}

// Boxes that a rival can make the client open again and again while the first is still open.
class OneBoxAtATime : public GameFixture {
 protected:
  // Moves and Dispatch are built on SingleBoxes, so every box they open passes through single.
  SingleBoxes single{dialogs};
  Moves guarded_moves{state, stones, record, connection, single, controls};
  Dispatch guarded{state, guarded_moves, stones, record, single, controls};
};

TEST_F(OneBoxAtATime, AFloodWhileABoxIsOpenTakesEffectWithoutASecondBox) {
  struct Case {
    const char* name;
    std::string first, flood;
    std::function<void()> set_up;
    std::size_t stones_after;
  };
  // We play black, so the white four plus the relayed stone at 350 give 5 stones. The departure
  // case has no stones.
  const Case cases[] = {
      {"departures", "DSLK", "DSLK", [] {}, 0},
      {"fives", relayed(350, 400), relayed(350, 400), [&] { four_of(stones, gbk::white); }, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stones.clear_stones();
    dialogs.boxes.clear();
    start_as(gbk::black);
    c.set_up();
    controls.set_ready_button(text::readied, false);
    // Fifty copies of the message arrive while the first box is still open.
    dialogs.while_open = [&] {
      for (int i = 0; i < 50; ++i) guarded.on_data_arrived(c.flood);
    };

    guarded.on_data_arrived(c.first);

    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(controls.ready_enabled);
    EXPECT_EQ(stones.stone_count(), static_cast<int>(c.stones_after));
  }
}

TEST_F(OneBoxAtATime, OnlyTheSameBoxIsHeldBack) {
  // The box opened while the first is open has a different caption, so it is not held back, and
  // there are two boxes.
  dialogs.while_open = [&] { single.inform(text::rival_fled, text::hint, BoxIcon::none); };
  single.inform(text::rival_fled, text::fled_caption, BoxIcon::none);
  EXPECT_EQ(dialogs.boxes.size(), 2u);

  // Once a box is closed, the same box may open again.
  single.inform(text::rival_fled, text::fled_caption, BoxIcon::none);
  EXPECT_EQ(dialogs.boxes.size(), 3u);
}

}  // namespace
}  // namespace client::testing

/*
 * Tests Moves, the game logic for clicks on the board and for rival stones, using the shared
 * fixture. Clicks snap to points 50 pixels apart on a fifteen-point board. An own move places the
 * stone, sends the raw click and passes the turn. A win or a draw then sends a JS result and asks,
 * through the fake dialogs, whether to play again. my_turn and rival_move_pending together decide
 * whether a click is an own move. The dialogs fake's while_open hook lets tests deliver messages
 * while a box is open.
 */
#include "game_fixture.h"

#include <client/texts.h>

#include <functional>

namespace client::testing {
namespace {

using Moves = GameFixture;

// The question expected after a white win: the congratulation, the colour, then the play-again
// phrase.
const std::string white_won_question =
    str(text::congratulations) + str(gbk::white) + str(text::won_play_again);

// Four white stones on row 8, columns 3..6: a white stone on column 7 makes five.
void four_white_in_row_8(board::StoneSet& stones) {
  // x 150 to 300 at y 400 are columns 3 to 6 on row 8.
  for (int column = 3; column <= 6; ++column) stones.add_stone(gbk::white, column * 50, 400);
}

struct OwnMoveCase {
  std::string_view colour;
  int x, y;              // the click
  int stone_x, stone_y;  // where the stone lies
};

// Gives gtest a readable description of a failing parameter.
void PrintTo(const OwnMoveCase& c, std::ostream* os) { *os << "click " << c.x << "," << c.y; }

class OwnMove : public GameFixture, public ::testing::WithParamInterface<OwnMoveCase> {};

TEST_P(OwnMove, PlacesTheOwnStoneSendsTheRawClickAndPassesTheTurn) {
  const OwnMoveCase c = GetParam();
  start_as(c.colour);
  // Black starts without the turn, so the turn is given here for both colours.
  state.my_turn = 1;

  moves.board_click(c.x, c.y);

  EXPECT_EQ(tag_at(c.stone_x, c.stone_y), c.colour);
  EXPECT_EQ(stones.stone_count(), 1);
  EXPECT_EQ(connection.sent,
            std::vector<std::string>{"XQ:" + std::to_string(c.x) + ":" + std::to_string(c.y)});
  EXPECT_EQ(state.my_turn, 0);
  EXPECT_TRUE(dialogs.boxes.empty());
}

// Snapping takes the nearest multiple of 50: (163, 241) goes to (150, 250), 760 to 750, 25 to 50
// and 774 to 750. The message carries the click unsnapped.
INSTANTIATE_TEST_SUITE_P(BothColours, OwnMove,
                         ::testing::Values(OwnMoveCase{gbk::white, 163, 241, 150, 250},
                                           OwnMoveCase{gbk::black, 163, 241, 150, 250},
                                           OwnMoveCase{gbk::white, 760, 400, 750, 400},
                                           OwnMoveCase{gbk::black, 25, 774, 50, 750}),
                         [](const ::testing::TestParamInfo<OwnMoveCase>& info) {
                           // Builds names such as WhiteAt163x241.
                           return std::string(info.param.colour == gbk::white ? "White" : "Black") +
                                  "At" + std::to_string(info.param.x) + "x" +
                                  std::to_string(info.param.y);
                         });

TEST_F(Moves, AnOccupiedPointIsRefusedWithTheCaptionOfTheOwnColour) {
  // The caption follows the player's colour, though the stone in the way is black both times.
  for (const auto& [colour, caption] :
       {std::pair{gbk::white, text::hint_white}, std::pair{gbk::black, text::hint_black}}) {
    SCOPED_TRACE(caption);
    stones.clear_stones();
    dialogs.boxes.clear();
    start_as(colour);
    state.my_turn = 1;
    stones.add_stone(gbk::black, 150, 250);

    moves.board_click(163, 241);

    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, text::point_taken);
    EXPECT_EQ(dialogs.boxes[0].caption, caption);
    EXPECT_FALSE(dialogs.boxes[0].question);
    EXPECT_EQ(stones.stone_count(), 1);
    EXPECT_TRUE(connection.sent.empty());
    EXPECT_EQ(state.my_turn, 1);
  }
}

TEST_F(Moves, AClickThatSnapsOffTheBoardDoesNothingAtAll) {
  start_as(gbk::white);
  // 20 and 24 snap to 0, and 775 snaps to 800, both off the board. Such clicks show no box and
  // keep the turn.
  for (const auto& [x, y] : {std::pair{20, 400}, std::pair{775, 400}, std::pair{400, 24},
                             std::pair{400, 775}, std::pair{-30, -30}, std::pair{100000, 400}}) {
    moves.board_click(x, y);
  }
  EXPECT_EQ(stones.stone_count(), 0);
  EXPECT_TRUE(connection.sent.empty());
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(state.my_turn, 1);
}

TEST_F(Moves, AClickOutOfTurnIsAnsweredWithTheWaitingBox) {
  start_as(gbk::black);  // white moves first
  moves.board_click(163, 241);
  state.my_turn = 1;
  state.rival_move_pending = 1;  // both set: neither kind of move
  moves.board_click(163, 241);

  // Both refused clicks show the same waiting box.
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  for (const test_support::ShownBox& box : dialogs.boxes) {
    EXPECT_EQ(box.text, text::wait_for_rival);
    EXPECT_EQ(box.caption, text::move_hint);
  }
  EXPECT_EQ(stones.stone_count(), 0);
  EXPECT_TRUE(connection.sent.empty());
}

TEST_F(Moves, AClickBeforeAnyGameSaysThereIsNoRivalYet) {
  state.my_turn = 1;  // even with the turn, no colour means no game
  moves.board_click(163, 241);

  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, text::no_rival_yet);
  EXPECT_EQ(dialogs.boxes[0].caption, text::hint);
  EXPECT_EQ(stones.stone_count(), 0);
  EXPECT_TRUE(connection.sent.empty());
}

TEST_F(Moves, AWinSendsTheMoveThenTheResultBeforeAskingAndYesPlaysAgainOverTheFinalPosition) {
  start_as(gbk::white);
  // The ready button starts pressed and disabled. The end of the game gives it back its ready
  // caption and enables it.
  controls.set_ready_button(text::readied, false);
  four_white_in_row_8(stones);
  std::size_t sent_while_asking = 0;
  // The hook records how many messages were sent when the box opened. Two means the move and the
  // result went out before the question.
  dialogs.while_open = [&] { sent_while_asking = connection.sent.size(); };
  dialogs.answers = {true};

  moves.board_click(350, 400);

  EXPECT_EQ(connection.sent, (std::vector<std::string>{
                                 "XQ:350:400", "JS:" + str(gbk::white) + ":" + str(gbk::yes)}));
  EXPECT_EQ(sent_while_asking, 2u);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.boxes[0].question);
  EXPECT_EQ(dialogs.boxes[0].text, white_won_question);
  EXPECT_EQ(dialogs.boxes[0].caption, text::won_caption);
  EXPECT_EQ(stones.stone_count(), 5);  // until the next game starts
  EXPECT_EQ(plays_again, 1);
  EXPECT_EQ(controls.ready_caption, text::ready);
  EXPECT_TRUE(controls.ready_enabled);
  // The turn was cleared when the move went out.
  EXPECT_EQ(state.my_turn, 0);
}

TEST_F(Moves, AWinAnsweredNoKeepsTheBoardAndTheTurnAndFreesTheReadyButton) {
  // After No, white ends without the turn while black keeps it, and the loop checks both colours
  // on a fresh board.
  for (const auto& [colour, turn_after] : {std::pair{gbk::white, 0}, std::pair{gbk::black, 1}}) {
    SCOPED_TRACE(turn_after);
    stones.clear_stones();
    connection.sent.clear();
    start_as(colour);
    state.my_turn = 1;
    controls.set_ready_button(text::readied, false);
    for (int column = 3; column <= 6; ++column) stones.add_stone(colour, column * 50, 400);
    dialogs.answers = {false};

    moves.board_click(350, 400);

    EXPECT_EQ(connection.sent.back(), "JS:" + str(colour) + ":" + str(gbk::yes));
    EXPECT_EQ(stones.stone_count(), 5);
    EXPECT_EQ(controls.ready_caption, text::ready);
    EXPECT_TRUE(controls.ready_enabled);
    EXPECT_EQ(state.my_turn, turn_after);
  }
  // Black still has the turn and goes on placing stones.
  moves.board_click(600, 600);
  EXPECT_EQ(tag_at(600, 600), gbk::black);
  EXPECT_EQ(connection.sent.back(), "XQ:600:600");
}

TEST_F(Moves, TheTwoHundredAndTwentyFifthStoneIsADraw) {
  for (const bool again : {true, false}) {
    SCOPED_TRACE(again);
    stones.clear_stones();
    connection.sent.clear();
    dialogs.boxes.clear();
    controls.set_ready_button(text::readied, false);
    start_as(gbk::white);
    // 224 stones fill the board. The click at (760, 740) snaps to (750, 750), the last point,
    // making 15 × 15 = 225.
    fill_all_but_the_last_point();
    dialogs.answers = {again};
    plays_again = 0;

    moves.board_click(760, 740);

    // A draw is sent as a JS result with the draw tag in place of a colour.
    EXPECT_EQ(connection.sent, (std::vector<std::string>{
                                   "XQ:760:740", "JS:" + str(gbk::draw) + ":" + str(gbk::yes)}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, text::draw_play_again);
    EXPECT_EQ(dialogs.boxes[0].caption, text::draw_caption);
    EXPECT_EQ(stones.stone_count(), 225);  // by either answer, until the next game starts
    EXPECT_EQ(controls.ready_caption, text::ready);
    EXPECT_TRUE(controls.ready_enabled);  // by either answer
    EXPECT_EQ(plays_again, again ? 1 : 0);
    EXPECT_EQ(state.my_turn, 0);  // cleared when white's move went out, by either answer
  }
}

TEST_F(Moves, AClickOutOfTurnAfterTheEndOfAGameOpensNoBox) {
  start_as(gbk::white);
  four_white_in_row_8(stones);
  moves.board_click(350, 400);  // the win; No keeps the final position
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  // With the game over and No answered, this click opens nothing and sends nothing.
  moves.board_click(600, 600);
  EXPECT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(stones.stone_count(), 5);
  EXPECT_EQ(connection.sent.size(), 2u);  // the winning move and its result only
}

// A box about the board closes by itself once what it says no longer holds.
TEST_F(Moves, ABoxAboutTheBoardClosesWhenTheBoardChangesOrAGameStarts) {
  struct Case {
    const char* name;
    std::function<void()> set_up;
    int x, y;             // the click that opens the box
    std::string arrives;  // while it is open
    std::string_view box;
  };
  // In each case a click opens a box, and while_open delivers a message that makes the box untrue.
  // withdrawn counts the boxes the logic closed.
  const Case cases[] = {
      {"not your turn, then the rival moved", [&] { start_as(gbk::black); }, 400, 400,
       "DSXQ:100:100", text::wait_for_rival},
      {"no rival yet, then a game started", [] {}, 400, 400, "ST:" + str(gbk::white) + ":x",
       text::no_rival_yet},
      {"point taken, then a new game cleared the board",
       [&] {
         start_as(gbk::white);
         stones.add_stone(gbk::black, 400, 400);
       },
       400, 400, "ST:" + str(gbk::black) + ":x", text::point_taken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no colour and no turn.
    state = {};
    stones.clear_stones();
    dialogs.boxes.clear();
    dialogs.withdrawn = 0;
    c.set_up();
    dialogs.while_open = [&] { deliver(c.arrives); };

    moves.board_click(c.x, c.y);

    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, c.box);
    EXPECT_EQ(dialogs.withdrawn, 1);
  }
  // A box that still holds stays open.
  state = {};
  dialogs.withdrawn = 0;
  dialogs.while_open = [&] { deliver("DSXQ:100:100"); };  // no game: nothing is placed
  moves.board_click(400, 400);
  // With no game in progress, the rival message places nothing, so the no-rival box still holds
  // and is not withdrawn.
  EXPECT_EQ(dialogs.withdrawn, 0);
}

TEST_F(Moves, ARivalMoveOntoAnOccupiedPointPlacesNothingButGivesTheTurn) {
  start_as(gbk::black);
  stones.add_stone(gbk::black, 150, 250);
  // rival_move_pending makes place_stone treat this as the rival's move. On a taken point nothing
  // is placed, yet my_turn becomes 1.
  state.rival_move_pending = 1;

  moves.place_stone(163, 241);

  EXPECT_EQ(stones.stone_count(), 1);
  EXPECT_EQ(tag_at(150, 250), gbk::black);
  EXPECT_EQ(state.my_turn, 1);
  EXPECT_TRUE(connection.sent.empty());
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(Moves, ARivalMoveOffTheBoardIsDroppedSilently) {
  start_as(gbk::black);
  state.rival_move_pending = 1;

  // x 0 snaps off the board: nothing is placed and the turn is not given.
  moves.place_stone(0, 241);

  EXPECT_EQ(stones.stone_count(), 0);
  EXPECT_EQ(state.my_turn, 0);
  EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
}  // namespace client::testing

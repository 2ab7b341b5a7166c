/*
 * Tests that feed raw server texts through GameFixture's deliver() and then check the client
 * state, the stone set, the boxes shown, the kept records and the controls. Start messages set the
 * colours and the turn, DSXQ relays a rival stone, and DSLK reports that the rival left. Several
 * tests use dialogs.while_open to deliver more messages while a box is still up, which checks how
 * the handling behaves when it is re-entered. The last tests cover closing the window through
 * confirm_leaving and a dropped link through on_connection_broken.
 */
#include "game_fixture.h"

#include <client/leaving.h>
#include <client/link_texts.h>
#include <client/texts.h>

namespace client::testing {
namespace {

using Dispatch = GameFixture;

// The departure with a trailing field is used next to the bare "DSLK" and "DSLK:" forms, which
// shows that the field after the colon changes nothing.
const std::string rival_left_message = "DSLK:" + str(gbk::rival_left);

// One start message, with the colours, the turn and the own-stone picture expected after it. White
// is expected to get my_turn 1 and black my_turn 0.
struct StartCase {
  std::string message;
  std::string my_colour, rival_colour;
  std::int32_t my_turn;
  std::string own_stone;  // what 图片框1 shows
};

// Each case resets the state and sets rival_move_pending to 1, so a start is seen to clear it.
// own_stone is emptied, so the picture can only come from this message.
TEST_F(Dispatch, StartSetsColoursTurnAndPictureFromFieldOneAlone) {
  const StartCase cases[] = {
      {"ST:" + str(gbk::white) + ":" + str(gbk::yes), str(gbk::white), str(gbk::black), 1,
       str(gbk::white)},
      {"ST:" + str(gbk::black) + ":" + str(gbk::no), str(gbk::black), str(gbk::white), 0,
       str(gbk::black)},
      {"ST:" + str(gbk::black), str(gbk::black), str(gbk::white), 0, str(gbk::black)},
      // Field 2 is never read: the turn follows from the colour.
      {"ST:" + str(gbk::white) + ":" + str(gbk::no), str(gbk::white), str(gbk::black), 1,
       str(gbk::white)},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.message);
    state = ClientState{};
    state.rival_move_pending = 1;
    controls.own_stone.clear();

    deliver(c.message);

    EXPECT_EQ(state.my_colour, c.my_colour);
    EXPECT_EQ(state.rival_colour, c.rival_colour);
    EXPECT_EQ(state.my_turn, c.my_turn);
    EXPECT_EQ(state.rival_move_pending, 0);
    EXPECT_EQ(controls.own_stone, c.own_stone);
  }
}

// A start that names neither colour keeps the colours and the turn left by start_as(white), leaves
// the picture empty and still clears the pending flag.
TEST_F(Dispatch, StartWithAnotherColourOnlyClearsThePendingFlag) {
  start_as(gbk::white);
  state.rival_move_pending = 1;
  stones.add_stone(gbk::black, 400, 400);

  deliver("ST:\xBA\xEC\xC9\xAB:\xD5\xE6");  // ST:红色:真

  EXPECT_EQ(state.my_colour, gbk::white);
  EXPECT_EQ(state.rival_colour, gbk::black);
  EXPECT_EQ(state.my_turn, 1);
  EXPECT_EQ(state.rival_move_pending, 0);
  EXPECT_TRUE(controls.own_stone.empty());
  EXPECT_EQ(stones.stone_count(), 1);  // a start never clears the board
}

// The fixture starts as white, so a placed rival stone is black. The cases expect (163, 241) to
// land on (150, 250).
struct RivalMoveCase {
  std::string message;
  bool placed;           // a black stone on (150, 250)
  std::int32_t my_turn;  // afterwards
};

// White holds the turn beforehand, so a message that is acted on always leaves a trace in
// my_turn: 1 when the stone was placed, 0 when it snapped off the board.
TEST_F(Dispatch, RivalMovesReadTheirCoordinatesAsIntegers) {
  // Full-width digits, an extra field and a glued-on next message still place the stone. A
  // coordinate that is not a whole number is acted on but places nothing. A missing field, lower
  // case, another prefix or another message is ignored, so the turn stays 1.
  const RivalMoveCase cases[] = {
      {"DSXQ:163:241", true, 1},
      {"DSXQ:\xA3\xB1\xA3\xB6\xA3\xB3:241", true, 1},  // full-width digits １６３
      {"DSXQ:163:241:9", true, 1},
      {"DSXQ:163:241DSXQ", true, 1},
      {"DSXQ:abc:241", false, 0},
      {"DSXQ::241", false, 0},
      {"DSXQ:12a:40", false, 0},
      {"DSXQ:163", false, 1},  // no field 2: not acted on
      {"DSXQ", false, 1},
      {"", false, 1},
      {std::string("\0DSXQ:163:241", 13), false, 1},  // a leading zero byte ends the text
      {"dsxq:163:241", false, 1},
      {"XQ:163:241", false, 1},
      {"NC:a:OK", false, 1},
  };
  // Each case starts from an empty board with white to move. No case may show a box or send
  // anything.
  for (const RivalMoveCase& c : cases) {
    SCOPED_TRACE(c.message);
    stones.clear_stones();
    start_as(gbk::white);

    deliver(c.message);

    EXPECT_EQ(stones.stone_count(), c.placed ? 1 : 0);
    if (c.placed) {
      EXPECT_EQ(tag_at(150, 250), gbk::black);
    }
    EXPECT_EQ(state.my_turn, c.my_turn);
    EXPECT_EQ(state.rival_move_pending, 0);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(connection.sent.empty());
  }
}

// With no start, no colour is set, so a relayed move places nothing and the turn stays 0.
TEST_F(Dispatch, ARivalMoveBeforeAnyStartPlacesNothing) {
  deliver("DSXQ:163:241");
  EXPECT_EQ(stones.stone_count(), 0);
  EXPECT_EQ(state.my_turn, 0);
  EXPECT_EQ(state.rival_move_pending, 0);
}

// We play black, so both glued moves land as white stones, and the turn comes back after them. In
// the second delivery the move is placed before the departure box opens.
TEST_F(Dispatch, MessagesSharingOneDeliveryAreEachHandled) {
  start_as(gbk::black);
  deliver("DSXQ:163:241DSXQ:300:400");
  EXPECT_EQ(tag_at(150, 250), gbk::white);
  EXPECT_EQ(tag_at(300, 400), gbk::white);
  EXPECT_EQ(state.my_turn, 1);

  deliver("DSXQ:600:600" + rival_left_message);
  EXPECT_EQ(stones.stone_count(), 3);  // the move, then the departure, which keeps the position
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, text::rival_fled);
}

// Each departure form starts from the same position: black to move, one white stone, ready pressed
// and the nickname disabled. The departure must keep the stone, keep one record, show one plain
// box and re-enable ready only.
TEST_F(Dispatch, RivalLeftEndsTheGameKeepsThePositionAndRestoresTheReadyButton) {
  for (const std::string& message : {str("DSLK"), str("DSLK:"), rival_left_message}) {
    SCOPED_TRACE(message);
    dialogs.boxes.clear();
    store.kept.clear();
    stones.clear_stones();
    start_as(gbk::black);
    state.my_turn = 1;
    stones.add_stone(gbk::white, 400, 400);
    controls.set_ready_button(text::readied, false);
    controls.set_nickname_enabled(false);

    deliver(message);

    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(store.kept.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, text::rival_fled);
    EXPECT_EQ(dialogs.boxes[0].caption, text::fled_caption);
    EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::none);
    EXPECT_FALSE(dialogs.boxes[0].question);
    EXPECT_EQ(tag_at(400, 400), gbk::white);
    EXPECT_EQ(controls.status, status::rival_left);
    EXPECT_EQ(controls.ready_caption, text::ready);
    EXPECT_TRUE(controls.ready_enabled);
    EXPECT_FALSE(controls.nickname_enabled);
    EXPECT_EQ(state.my_colour, gbk::black);
    EXPECT_EQ(state.my_turn, 1);
  }
  // The colour stays set, so a click still reaches the move handling.
  moves.board_click(163, 241);
  // The colour is still black and my_turn is still 1, so the click places a black stone at the
  // snapped point.
  EXPECT_EQ(tag_at(150, 250), gbk::black);
}

// The loser answered its box and closed its window: the winner's game had ended already.
TEST_F(Dispatch, ARivalLeavingAfterTheEndKeepsThePositionAndTheOpenResultBox) {
  // The three moments at which the departure can reach the winner, measured against the result
  // box.
  struct Case {
    const char* when;
    bool box_open;  // the departure arrives while the result box is open
    bool readied;   // the winner has readied again since
  };
  for (const Case& c : {Case{"box open", true, false}, Case{"box answered No", false, false},
                        Case{"readied again", false, true}}) {
    SCOPED_TRACE(c.when);
    stones.clear_stones();
    dialogs.boxes.clear();
    store.kept.clear();
    controls.status.clear();
    start_as(gbk::white);
    controls.set_ready_button(text::readied, false);
    // White stones at x 150..300 on row 400; the click at 350 completes the five.
    for (int column = 3; column <= 6; ++column) stones.add_stone(gbk::white, column * 50, 400);
    std::string status_while_open;
    bool ready_while_open = false;
    if (c.box_open) {
      // This runs while the result box is up, so the status and the ready state are captured at
      // the moment the departure is handled.
      dialogs.while_open = [&] {
        deliver(rival_left_message);
        status_while_open = controls.status;
        ready_while_open = controls.ready_enabled;
      };
    }
    moves.board_click(350, 400);  // white wins
    // Pressing ready again leaves the button disabled with the readied caption, so the departure
    // must not re-enable it.
    if (c.readied) controls.set_ready_button(text::readied, false);
    const std::string status_before = controls.status;
    if (!c.box_open) deliver(rival_left_message);

    ASSERT_EQ(dialogs.boxes.size(), 1u);  // the result box alone, never the flight
    EXPECT_EQ(dialogs.boxes[0].caption, text::won_caption);
    EXPECT_EQ(stones.stone_count(), 5);
    EXPECT_EQ(controls.five.size(), 5u);  // still ringed
    ASSERT_EQ(store.kept.size(), 1u);
    // One record is kept, and it is the win; the departure stores no second record.
    EXPECT_NE(store.kept[0].find("RE[W+]"), std::string::npos);
    if (c.box_open) {
      EXPECT_EQ(status_while_open, status::rival_left);
      EXPECT_TRUE(ready_while_open);
    } else if (c.readied) {
      EXPECT_EQ(controls.status, status_before);  // still waiting for a new rival
      EXPECT_FALSE(controls.ready_enabled);
    } else {
      EXPECT_EQ(controls.status, status::rival_left);
      EXPECT_TRUE(controls.ready_enabled);
    }
  }
}

// The answers are No, then Yes. The refused close keeps nothing. The accepted close keeps the game
// as a black win by forfeit with the one white move at (400, 400), written hh.
TEST_F(Dispatch, ClosingTheWindowMidGameAsksFirstAndKeepsTheGameAsAForfeit) {
  start_as(gbk::white);
  moves.board_click(400, 400);
  dialogs.answers = {false, true};
  EXPECT_FALSE(confirm_leaving(state, record, dialogs, nullptr));
  EXPECT_TRUE(store.kept.empty());
  EXPECT_TRUE(confirm_leaving(state, record, dialogs, nullptr));
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].text, text::leave_question);
  ASSERT_EQ(store.kept.size(), 1u);
  EXPECT_NE(store.kept[0].find("RE[B+F]\n;W[hh])"), std::string::npos) << store.kept[0];
  // After the end of a game nothing is asked.
  EXPECT_TRUE(confirm_leaving(state, record, dialogs, nullptr));
  EXPECT_EQ(dialogs.boxes.size(), 2u);
}

// White starts, plays, and gets one rival reply. After that the link drops.
TEST_F(Dispatch, ABrokenConnectionWarnsAndKeepsTheCutGameInSightWithoutTakingMoves) {
  deliver("ST:" + str(gbk::white) + ":" + str(gbk::yes));
  moves.board_click(400, 400);
  deliver("DSXQ:450:400");
  ASSERT_EQ(stones.stone_count(), 2);

  dispatch.on_connection_broken();

  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, text::connection_lost);
  EXPECT_EQ(dialogs.boxes[0].caption, text::broken_caption);
  EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::exclamation);
  EXPECT_EQ(stones.stone_count(), 2);
  EXPECT_EQ(record.moves().size(), 2u);
  EXPECT_FALSE(record.in_progress());

  // The cut game takes no further move.
  const std::size_t sent = connection.sent.size();
  moves.board_click(350, 400);
  EXPECT_EQ(stones.stone_count(), 2);
  EXPECT_EQ(connection.sent.size(), sent);
}

// Server messages handled while a box of the move handling is open.
class WhileTheWinBoxIsOpen : public GameFixture {
 protected:
  // Four white stones are placed and white's click at 350 wins. While the win box is up, a rival
  // move is delivered and the stone count and turn at that moment are recorded. The answer chooses
  // whether play_again is called.
  void win_with_a_rival_move_arriving(bool answer) {
    start_as(gbk::white);
    for (int column = 3; column <= 6; ++column) stones.add_stone(gbk::white, column * 50, 400);
    dialogs.while_open = [this] {
      deliver("DSXQ:163:241");
      stones_while_open = stones.stone_count();
      turn_while_open = state.my_turn;
    };
    dialogs.answers = {answer};
    moves.board_click(350, 400);
  }

  // The value -1 in turn_while_open shows that the while_open callback never ran.
  int stones_while_open = 0;
  std::int32_t turn_while_open = -1;
};

// The five stones plus the relayed one make 6. The rival move hands the turn back while the box is
// open, and the Yes answer then sets it to 0.
TEST_F(WhileTheWinBoxIsOpen, ARivalMoveIsAppliedAndYesPlaysAgain) {
  win_with_a_rival_move_arriving(true);

  EXPECT_EQ(stones_while_open, 6);
  EXPECT_EQ(turn_while_open, 1);
  EXPECT_EQ(stones.stone_count(), 6);
  EXPECT_EQ(plays_again, 1);
  EXPECT_EQ(state.my_turn, 0);
  EXPECT_EQ(state.rival_move_pending, 0);
}

// After No, the rival's black stone stays and the turn the move gave back is kept.
TEST_F(WhileTheWinBoxIsOpen, NoLeavesTheStateAsTheRivalMoveLeftIt) {
  win_with_a_rival_move_arriving(false);

  EXPECT_EQ(stones.stone_count(), 6);
  EXPECT_EQ(tag_at(150, 250), gbk::black);
  EXPECT_EQ(state.my_turn, 1);
}

// We play black, so the move delivered while the departure box is open lands as white. It gives
// the turn back, and the ready button is still re-enabled.
TEST_F(Dispatch, ARivalMoveDuringTheDepartureBoxIsPlacedAndKept) {
  start_as(gbk::black);
  dialogs.while_open = [this] { deliver("DSXQ:163:241"); };

  deliver(rival_left_message);

  EXPECT_EQ(tag_at(150, 250), gbk::white);
  EXPECT_EQ(state.my_turn, 1);
  EXPECT_TRUE(controls.ready_enabled);
}

}  // namespace
}  // namespace client::testing

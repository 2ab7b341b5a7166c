#include "game_fixture.h"

#include <client/leaving.h>
#include <client/practice.h>
#include <client/ready_flow.h>
#include <client/texts.h>

#include <engine/engine.h>

#include <chrono>
#include <functional>

namespace client::testing {
namespace {

using namespace std::chrono_literals;
using engine::Level;

// A practice game on the fixture's board, beside the game on the server and its ready flow,
// with a computer the test answers for.
class PracticeGame : public GameFixture {
 protected:
  PracticeGame() {
    dispatch.set_practice(&practice);
    ready.set_practice(&practice);
    controls.nickname = "Tom";
  }

  // The player's click on the intersection of column `ix` and row `iy` (1..15, row 1 on top).
  void play(int ix, int iy) { practice.board_click(50 * ix, 50 * iy); }
  // The computer's answer to its latest question, in the engine's points (from 0).
  void answer(int x, int y) {
    ASSERT_FALSE(computer.requests.empty());
    practice.computer_moved(computer.requests.back().id, {x, y});
  }
  std::string kept() const { return store.kept.empty() ? std::string() : store.kept.back(); }
  std::string turn_status(std::string_view colour, std::string_view rest) const {
    return str(status::you_play) + str(colour) + str(rest);
  }

  test_support::FakeComputer computer;
  Practice practice{stones, record, dialogs, controls, computer, 7};
  ReadyFlow ready{controls, connection, dialogs};
};

TEST_F(PracticeGame, ThePlayerOpensAsWhiteAndTheComputersAnswerComesBackAsARivalsMove) {
  practice.start(Level::easy, ColourChoice::white);
  EXPECT_EQ(controls.own_stone, gbk::white);
  EXPECT_EQ(controls.status, turn_status(gbk::white, status::your_move));
  EXPECT_TRUE(computer.requests.empty());

  play(8, 8);
  ASSERT_EQ(computer.requests.size(), 1u);
  const ThinkRequest& asked = computer.requests[0];
  EXPECT_EQ(asked.side, engine::Side::black);
  EXPECT_EQ(asked.level, Level::easy);
  EXPECT_EQ(asked.budget.time, practice_budget(Level::easy).time);
  EXPECT_EQ(asked.position.stone_count(), 1);
  EXPECT_EQ(asked.position.at({7, 7}), engine::Side::white);
  EXPECT_EQ(controls.status, turn_status(gbk::white, status::computer_thinking));

  const int calls = controls.calls;
  // A click while the computer thinks is told to wait; the answer comes while that box is open.
  dialogs.while_open = [&] { answer(8, 7); };
  play(3, 3);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, text::wait_for_rival);
  EXPECT_EQ(stones.stone_count(), 2);
  EXPECT_EQ(computer.requests.size(), 1u);  // and the turn is the player's again
  EXPECT_EQ(tag_at(450, 400), gbk::black);
  EXPECT_EQ(controls.calls, calls + 1);  // the player is called back as for a rival's move
  EXPECT_EQ(controls.status, turn_status(gbk::white, status::your_move));
  EXPECT_EQ(record.moves(),
            (std::vector<RecordedMove>{{str(gbk::white), 8, 8}, {str(gbk::black), 9, 8}}));
  EXPECT_TRUE(connection.sent.empty());
}

TEST_F(PracticeGame, TheComputerOpensWhenThePlayerTakesBlack) {
  practice.start(Level::hard, ColourChoice::black);
  EXPECT_EQ(controls.own_stone, gbk::black);
  ASSERT_EQ(computer.requests.size(), 1u);
  EXPECT_EQ(computer.requests[0].side, engine::Side::white);
  EXPECT_EQ(computer.requests[0].position.stone_count(), 0);
  EXPECT_EQ(controls.status, turn_status(gbk::black, status::computer_thinking));
  answer(7, 7);
  EXPECT_EQ(tag_at(400, 400), gbk::white);
  play(9, 9);
  EXPECT_EQ(tag_at(450, 450), gbk::black);
  EXPECT_EQ(computer.requests.size(), 2u);
}

TEST_F(PracticeGame, ColoursInTurnChangeWithEveryGame) {
  const std::pair<ColourChoice, std::string_view> games[] = {
      {ColourChoice::in_turn, gbk::white}, {ColourChoice::in_turn, gbk::black},
      {ColourChoice::in_turn, gbk::white}, {ColourChoice::white, gbk::white},
      {ColourChoice::in_turn, gbk::black},
  };
  dialogs.answers = {true, true, true, true};  // yes, leave the game in play for the next
  for (const auto& [choice, colour] : games) {
    practice.start(Level::easy, choice);
    EXPECT_EQ(controls.own_stone, colour);
  }
}

TEST_F(PracticeGame, ThePlayersFiveIsJudgedAnnouncedAndKeptWithNothingSent) {
  controls.set_ready_button(text::ready, true);
  practice.start(Level::easy, ColourChoice::white);
  for (int ix = 3; ix <= 6; ++ix) {
    play(ix, 8);
    answer(ix - 1, 9);  // row 10
  }
  dialogs.answers = {false};  // No: the stones stay
  play(7, 8);

  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text,
            str(text::congratulations) + str(gbk::white) + str(text::won_play_again));
  EXPECT_EQ(dialogs.boxes[0].caption, text::won_caption);
  EXPECT_EQ(controls.status, status::won);
  EXPECT_EQ(controls.five.size(), 5u);
  EXPECT_EQ(computer.requests.size(), 4u);
  ASSERT_EQ(store.kept.size(), 1u);
  EXPECT_NE(kept().find("PW[Tom]PB[\xB5\xE7\xC4\xD4\xA3\xA8\xBC\xF2\xB5\xA5\xA3\xA9]RE[W+]"),
            std::string::npos)
      << kept();  // PB[电脑（简单）]
  EXPECT_NE(kept().find(";W[ch];B[cj];W[dh];B[dj];W[eh];B[ej];W[fh];B[fj];W[gh])"),
            std::string::npos)
      << kept();
  EXPECT_TRUE(connection.sent.empty());
  EXPECT_EQ(controls.ready_caption, text::ready);

  // The ended game stays on the board to be looked at; nothing more is played on it.
  play(10, 10);
  EXPECT_EQ(stones.stone_count(), 9);
  EXPECT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(practice.holds_board());
  EXPECT_FALSE(practice.playing());
}

TEST_F(PracticeGame, TheComputersFiveIsALossAndYesStartsTheNextPracticeGame) {
  controls.set_ready_button(text::readied, false);  // the player waits for a rival meanwhile
  practice.start(Level::medium, ColourChoice::black);
  for (int x = 2; x <= 5; ++x) {
    answer(x, 7);  // row 8
    play(x + 1, 10);
  }
  dialogs.answers = {true};
  answer(6, 7);

  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, str(text::regret) + str(gbk::white) + str(text::won_play_again));
  EXPECT_EQ(dialogs.boxes[0].caption, text::lost_caption);
  EXPECT_NE(kept().find("RE[W+]"), std::string::npos) << kept();
  // The next game, with the colour chosen: the computer, white, opens it on a cleared board.
  EXPECT_EQ(stones.stone_count(), 0);
  EXPECT_TRUE(practice.playing());
  EXPECT_EQ(controls.own_stone, gbk::black);
  EXPECT_EQ(computer.requests.size(), 6u);
  EXPECT_EQ(controls.status, turn_status(gbk::black, status::computer_thinking));
  EXPECT_EQ(controls.ready_caption, text::readied);  // still waiting: the button is the server's
  EXPECT_FALSE(controls.ready_enabled);
  answer(7, 7);
  EXPECT_EQ(tag_at(400, 400), gbk::white);
  EXPECT_EQ(store.kept.size(), 1u);
  EXPECT_TRUE(connection.sent.empty());
}

TEST_F(PracticeGame, TheTwoHundredAndTwentyFifthStoneIsADrawWhoeverPlacesIt) {
  for (const ColourChoice choice : {ColourChoice::white, ColourChoice::black}) {
    SCOPED_TRACE(choice == ColourChoice::white ? "the player's" : "the computer's");
    dialogs.boxes.clear();
    practice.start(Level::easy, choice);
    fill_all_but_the_last_point();
    if (choice == ColourChoice::white) {
      play(15, 15);
    } else {
      answer(14, 14);
    }
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, text::draw_play_again);
    EXPECT_EQ(dialogs.boxes[0].caption, text::draw_caption);
    EXPECT_NE(kept().find("RE[0]"), std::string::npos) << kept();
  }
  EXPECT_TRUE(connection.sent.empty());
}

TEST_F(PracticeGame, APairingEndsItAndALateAnswerIsDropped) {
  practice.start(Level::hard, ColourChoice::white);
  play(8, 8);
  ASSERT_EQ(computer.requests.size(), 1u);

  deliver("ST:\xB0\xD7\xC9\xAB:\xD5\xE6");  // ST:白色:真, while the computer thinks
  EXPECT_EQ(computer.cancels, 1);
  EXPECT_EQ(stones.stone_count(), 0);
  EXPECT_TRUE(record.moves().empty());
  EXPECT_FALSE(practice.holds_board());
  EXPECT_TRUE(store.kept.empty());  // one move of the player's: a stray press, not a game
  EXPECT_EQ(state.my_colour, gbk::white);
  EXPECT_EQ(controls.status, turn_status(gbk::white, status::your_move));

  answer(8, 7);
  EXPECT_EQ(stones.stone_count(), 0);
  // The board is the server game's now: a click goes out.
  moves.board_click(400, 400);
  EXPECT_EQ(connection.sent, std::vector<std::string>{"XQ:400:400"});
}

TEST_F(PracticeGame, ReadyingMeanwhileSendsOnlyTheNicknameAndThePracticeGoesOn) {
  practice.start(Level::easy, ColourChoice::white);
  play(8, 8);
  ready.press();
  EXPECT_EQ(connection.sent, std::vector<std::string>{"NC:Tom:OK"});
  EXPECT_EQ(controls.ready_caption, text::readied);
  EXPECT_EQ(stones.stone_count(), 1);
  EXPECT_EQ(controls.status, turn_status(gbk::white, status::computer_thinking));
  answer(8, 7);
  EXPECT_EQ(stones.stone_count(), 2);
  play(9, 9);
  EXPECT_EQ(stones.stone_count(), 3);

  deliver("ST:\xBA\xDA\xC9\xAB:\xBC\xD9");  // ST:黑色:假
  EXPECT_EQ(stones.stone_count(), 0);
  EXPECT_EQ(state.my_colour, gbk::black);
  EXPECT_EQ(controls.own_stone, gbk::black);
  EXPECT_EQ(connection.sent, std::vector<std::string>{"NC:Tom:OK"});
}

TEST_F(PracticeGame, ReadyAfterAnEndedPracticeGameClearsItsBoard) {
  practice.start(Level::easy, ColourChoice::white);
  for (int ix = 3; ix <= 6; ++ix) {
    play(ix, 8);
    answer(ix - 1, 9);
  }
  play(7, 8);  // a win, answered No
  ASSERT_TRUE(practice.holds_board());
  ready.press();
  EXPECT_EQ(stones.stone_count(), 0);
  EXPECT_FALSE(practice.holds_board());
  EXPECT_EQ(connection.sent, std::vector<std::string>{"NC:Tom:OK"});
}

TEST_F(PracticeGame, IsRefusedWhileAGameOnTheServerIsInProgress) {
  deliver("ST:\xB0\xD7\xC9\xAB:\xD5\xE6");
  moves.board_click(400, 400);
  practice.start(Level::easy, ColourChoice::white);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, text::no_practice_in_game);
  EXPECT_EQ(dialogs.boxes[0].caption, text::hint);
  EXPECT_FALSE(practice.holds_board());
  EXPECT_EQ(stones.stone_count(), 1);
  EXPECT_TRUE(record.in_progress());
}

TEST_F(PracticeGame, MovesAndDeparturesOfAnEndedServerGameLeaveItAlone) {
  practice.start(Level::easy, ColourChoice::white);
  play(8, 8);
  deliver("DSXQ:163:241");
  deliver("DSLK");
  EXPECT_EQ(stones.stone_count(), 1);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(practice.playing());
}

TEST_F(PracticeGame, ANewGameCancelsTheThinkAndItsLateAnswer) {
  practice.start(Level::hard, ColourChoice::black);
  ASSERT_EQ(computer.requests.size(), 1u);
  const std::uint64_t old = computer.requests[0].id;
  dialogs.answers = {true};
  practice.start(Level::easy, ColourChoice::white);
  EXPECT_GE(computer.cancels, 1);
  practice.computer_moved(old, {7, 7});
  EXPECT_EQ(stones.stone_count(), 0);
  EXPECT_EQ(controls.status, turn_status(gbk::white, status::your_move));
}

// Leaving a practice game in play on purpose: asked first; the game is kept, lost by forfeit,
// once the player has made two moves, and left without a file before that.
TEST_F(PracticeGame, LeavingAGameInPlayAsksFirstAndKeepsItAsAForfeit) {
  struct Case {
    const char* name;
    int own_moves;
    bool answer;
    bool left;
    const char* kept;  // the result kept, or nothing
  };
  const Case cases[] = {
      {"No: the game goes on", 3, false, false, nullptr},
      {"Yes after three moves", 3, true, true, "RE[B+F]"},
      {"Yes after one move", 1, true, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    practice.give_way();
    store.kept.clear();
    dialogs.boxes.clear();
    practice.start(Level::easy, ColourChoice::white);
    for (int i = 0; i < c.own_moves; ++i) {
      play(3 + i, 3);
      answer(2 + i, 12);
    }
    const int stones_before = stones.stone_count();
    dialogs.answers = {c.answer};

    const bool left = confirm_leaving(state, record, dialogs, &practice);

    EXPECT_EQ(left, c.left);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, text::leave_question);
    EXPECT_EQ(dialogs.boxes[0].caption, text::leave_caption);
    EXPECT_TRUE(dialogs.boxes[0].question);
    if (c.kept) {
      ASSERT_EQ(store.kept.size(), 1u);
      EXPECT_NE(kept().find(c.kept), std::string::npos) << kept();
    } else {
      EXPECT_TRUE(store.kept.empty()) << kept();
    }
    EXPECT_EQ(practice.playing(), !c.left);
    EXPECT_EQ(stones.stone_count(), stones_before);
  }
  // Nothing in play: no question.
  dialogs.boxes.clear();
  EXPECT_TRUE(confirm_leaving(state, record, dialogs, nullptr));
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(PracticeGame, ANewPracticeGameMidGameAsksFirst) {
  practice.start(Level::easy, ColourChoice::white);
  play(8, 8);
  answer(7, 6);
  play(9, 9);
  answer(2, 2);
  dialogs.answers = {false};
  practice.start(Level::easy, ColourChoice::black);
  EXPECT_EQ(stones.stone_count(), 4);  // No: the game goes on
  EXPECT_EQ(controls.own_stone, gbk::white);
  dialogs.answers = {true};
  practice.start(Level::easy, ColourChoice::black);
  EXPECT_EQ(controls.own_stone, gbk::black);
  ASSERT_EQ(store.kept.size(), 1u);
  EXPECT_NE(kept().find("RE[B+F]"), std::string::npos) << kept();
}

TEST_F(PracticeGame, UndoTakesBackThePlayersMoveAndTheComputersAnswer) {
  struct Case {
    const char* name;
    ColourChoice colour;
    int answered;      // player's moves the computer has answered
    bool thinking;     // one more move of the player's, the computer still thinking
    bool taken;        // whether anything is taken back
    std::size_t left;  // moves left
  };
  const Case cases[] = {
      {"after two answered moves", ColourChoice::white, 2, false, true, 2},
      {"while the computer thinks", ColourChoice::white, 1, true, true, 2},
      {"nothing played yet", ColourChoice::white, 0, false, false, 0},
      {"as black, after one answered move", ColourChoice::black, 1, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.answers = {true};
    practice.start(Level::easy, c.colour);
    if (c.colour == ColourChoice::black) answer(7, 7);
    for (int i = 0; i < c.answered; ++i) {
      play(2 + i, 2);
      answer(1 + i, 13);
    }
    if (c.thinking) play(12, 12);
    const std::size_t requests = computer.requests.size();

    EXPECT_EQ(practice.undo(), c.taken);

    EXPECT_EQ(record.moves().size(), c.left);
    EXPECT_EQ(stones.stone_count(), static_cast<int>(c.left));
    EXPECT_TRUE(practice.playing());
    EXPECT_EQ(
        controls.status,
        turn_status(c.colour == ColourChoice::white ? gbk::white : gbk::black, status::your_move));
    if (c.taken && c.thinking) {
      EXPECT_GE(computer.cancels, 1);
      answer(5, 5);  // the late answer to the think taken back
      EXPECT_EQ(stones.stone_count(), static_cast<int>(c.left));
    }
    EXPECT_EQ(computer.requests.size(), requests);
    // The player moves again and the computer answers the new position.
    play(9, 9);
    EXPECT_EQ(tag_at(450, 450), c.colour == ColourChoice::white ? gbk::white : gbk::black);
    EXPECT_EQ(computer.requests.size(), requests + 1);
  }
}

// 悔棋 answers while a practice game is played, 提示 only on the player's move; neither before,
// after its end, or once a pairing has taken the board.
TEST_F(PracticeGame, UndoAndHintAreEnabledOnlyWhileTheyCanAnswer) {
  struct Seen {
    const char* when;
    bool undo, hint;
  };
  std::vector<Seen> seen;
  auto note = [&](const char* when) {
    seen.push_back({when, controls.undo_enabled, controls.hint_enabled});
  };
  note("before any practice");
  practice.start(Level::easy, ColourChoice::white);
  note("the player to move");
  for (int ix = 3; ix <= 6; ++ix) {
    play(ix, 8);
    if (ix == 3) note("the computer thinks");
    answer(ix - 1, 9);
  }
  dialogs.answers = {false};  // No: the ended game stays in sight
  play(7, 8);
  note("the game ended");
  practice.start(Level::easy, ColourChoice::white);
  note("the next game");
  deliver("ST:\xB0\xD7\xC9\xAB:\xD5\xE6");  // ST:白色:真
  note("a pairing took the board");

  const std::vector<Seen> expected{
      {"before any practice", false, false}, {"the player to move", true, true},
      {"the computer thinks", true, false},  {"the game ended", false, false},
      {"the next game", true, true},         {"a pairing took the board", false, false}};
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].undo, expected[i].undo) << expected[i].when;
    EXPECT_EQ(seen[i].hint, expected[i].hint) << expected[i].when;
  }
}

TEST_F(PracticeGame, AHintIsAMarkForThePlayersSideAndNoStone) {
  practice.start(Level::easy, ColourChoice::white);
  play(8, 8);
  answer(7, 6);
  practice.ask_hint();
  ASSERT_EQ(computer.requests.size(), 2u);
  EXPECT_EQ(computer.requests.back().side, engine::Side::white);
  practice.computer_moved(computer.requests.back().id, {9, 8});
  EXPECT_EQ(controls.hints, (std::vector<BoardPoint>{{500, 450}}));
  EXPECT_EQ(stones.stone_count(), 2);
  EXPECT_EQ(record.moves().size(), 2u);
  EXPECT_EQ(controls.status, turn_status(gbk::white, status::your_move));

  // A hint that comes after the player has moved is no hint any more.
  practice.ask_hint();
  const std::uint64_t late = computer.requests.back().id;
  play(2, 2);
  practice.computer_moved(late, {3, 3});
  EXPECT_EQ(controls.hints.size(), 1u);
  EXPECT_EQ(stones.stone_count(), 3);
  // Nor is one asked while the computer thinks.
  practice.ask_hint();
  EXPECT_EQ(computer.requests.size(), 4u);
}

// Only the hard level uses its whole budget, so only it thinks on in the player's time: from the
// start when the player opens, and after every answer, about the board as the player sees it.
TEST_F(PracticeGame, TheHardLevelPondersOnThePlayersTimeAfterEachAnswer) {
  for (const Level level : {Level::easy, Level::medium, Level::hard}) {
    SCOPED_TRACE(static_cast<int>(level));
    dialogs.answers = {true};
    practice.start(level, ColourChoice::black);
    EXPECT_FALSE(computer.pondering);  // the computer opens: its own think
    answer(7, 7);
    ASSERT_EQ(computer.pondering.has_value(), ponders(level));
    if (!computer.pondering) continue;
    EXPECT_EQ(computer.pondering->player, engine::Side::black);
    EXPECT_EQ(computer.pondering->level, level);
    EXPECT_EQ(computer.pondering->position.at({7, 7}), engine::Side::white);
    EXPECT_EQ(computer.pondering->position.stone_count(), 1);

    play(9, 9);  // the player's move stops it: the real think follows
    EXPECT_FALSE(computer.pondering);
    EXPECT_EQ(computer.requests.back().position.stone_count(), 2);
    answer(6, 6);
    ASSERT_TRUE(computer.pondering);
    EXPECT_EQ(computer.pondering->position.stone_count(), 3);
  }
  EXPECT_TRUE(ponders(Level::hard));
}

// Whatever takes the board or the turn from the player stops the pondering, and an answer to a
// question asked before it is never placed. Pondering goes on afterwards only where the player
// is to move again, about the board then shown.
TEST_F(PracticeGame, EveryEventThatTakesTheBoardOrTheTurnStopsThePondering) {
  struct Case {
    const char* name;
    std::function<void()> event;
    int pondered_stones;  // the stones of the pondering after the event; -1: none
  };
  const Case cases[] = {
      {"the player's move", [&] { play(9, 9); }, -1},
      {"undo", [&] { EXPECT_TRUE(practice.undo()); }, 2},
      {"hint", [&] { practice.ask_hint(); }, -1},
      {"a new game",
       [&] {
         dialogs.answers = {true};
         practice.start(Level::hard, ColourChoice::black);
       },
       -1},
      {"leaving (as closing the window does)",
       [&] {
         dialogs.answers = {true};
         EXPECT_TRUE(confirm_leaving(state, record, dialogs, &practice));
       },
       -1},
      {"a pairing", [&] { deliver("ST:\xB0\xD7\xC9\xAB:\xD5\xE6"); }, -1},  // ST:白色:真
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    practice.give_way();
    practice.start(Level::hard, ColourChoice::white);
    play(3, 3);
    answer(2, 12);
    play(4, 3);
    answer(3, 12);
    ASSERT_TRUE(computer.pondering);
    const std::uint64_t answered = computer.requests.back().id;
    const int stones_before = stones.stone_count();

    c.event();

    if (c.pondered_stones < 0) {
      EXPECT_FALSE(computer.pondering);
    } else {
      ASSERT_TRUE(computer.pondering);
      EXPECT_EQ(computer.pondering->position.stone_count(), c.pondered_stones);
    }
    // The last answer again, as a late one: never a second stone.
    const int stones_after = stones.stone_count();
    practice.computer_moved(answered, {5, 5});
    EXPECT_EQ(stones.stone_count(), stones_after);
    EXPECT_LE(stones_after, stones_before + 1);
  }
}

TEST_F(PracticeGame, AfterAHintThePonderingGoesOnAboutTheSameBoard) {
  practice.start(Level::hard, ColourChoice::white);
  play(8, 8);
  answer(7, 6);
  practice.ask_hint();
  EXPECT_FALSE(computer.pondering);
  practice.computer_moved(computer.requests.back().id, {9, 8});
  EXPECT_EQ(controls.hints.size(), 1u);
  ASSERT_TRUE(computer.pondering);
  EXPECT_EQ(computer.pondering->position.stone_count(), 2);
  EXPECT_EQ(computer.pondering->player, engine::Side::white);
}

// A whole game with the real engine on both sides: the player's moves chosen by the hard level,
// the computer's by the easy one, each within a node budget so that the game repeats.
TEST_F(PracticeGame, AWholeGameAgainstTheEngineEndsJudgedAndKept) {
  engine::Engine player_engine(std::size_t{4} << 20), computer_engine(std::size_t{4} << 20);
  practice.start(Level::easy, ColourChoice::white);
  std::size_t answered = 0;
  for (int turn = 0; turn < 225 && practice.playing(); ++turn) {
    if (computer.requests.size() > answered) {
      const ThinkRequest& r = computer.requests[answered++];
      const engine::Move m =
          computer_engine.think(r.position, r.side, {60s, 20000}, r.level, r.seed);
      practice.computer_moved(r.id, m);
    } else {
      engine::Position position;
      for (const RecordedMove& move : record.moves())
        position.place({move.column - 1, move.row - 1},
                       move.colour == gbk::white ? engine::Side::white : engine::Side::black);
      const engine::Move m =
          player_engine.think(position, engine::Side::white, {60s, 50000}, Level::hard, 1);
      play(m.x + 1, m.y + 1);
    }
  }
  EXPECT_FALSE(practice.playing());
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  const std::string caption = dialogs.boxes[0].caption;
  EXPECT_TRUE(caption == text::won_caption || caption == text::lost_caption ||
              caption == text::draw_caption);
  ASSERT_EQ(store.kept.size(), 1u);
  const std::string sgf = kept();
  const std::string result = caption == text::won_caption    ? "RE[W+]"
                             : caption == text::lost_caption ? "RE[B+]"
                                                             : "RE[0]";
  EXPECT_NE(sgf.find(result), std::string::npos) << sgf;
  std::size_t recorded = 0;  // moves after the root node
  for (std::size_t at = sgf.find(';', 2); at != std::string::npos; at = sgf.find(';', at + 1))
    ++recorded;
  EXPECT_EQ(recorded, static_cast<std::size_t>(stones.stone_count()));
  EXPECT_TRUE(connection.sent.empty());
}

}  // namespace
}  // namespace client::testing

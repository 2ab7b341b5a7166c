// The window under a real window manager as a demanding player meets it: nicknames that travel,
// a rival leaving after the end, boxes that never lie or hide stones, play again, settings kept
// across a restart, and leaving a game on purpose.
#include <engine/engine.h>
#include <protocol/gbk_codec.h>
#include <test_support/files.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include "game_world.h"

namespace end_to_end {
namespace {

// Board coordinates in pixels on the 800-pixel board picture. Intersections fall on multiples of
// 50, from 50 to 750.
struct Move {
  int x, y;
};

// White makes five on row 8 while black answers on row 10.
const std::vector<Move> white_moves{{150, 400}, {200, 400}, {250, 400}, {300, 400}, {350, 400}};
// Black has one move fewer: play_to_white_win stops after white's fifth stone, so black never
// answers it.
const std::vector<Move> black_moves{{150, 500}, {200, 500}, {250, 500}, {300, 500}};

class CalmWindow : public GameWorld {
 protected:
  void SetUp() override {
    // The base setup runs first, so the screen and server are made inside the world it prepares.
    GameWorld::SetUp();
    // Room beside the board for the boxes, as on a desktop.
    ASSERT_NO_FATAL_FAILURE(use_screen(1920, 1080, true));
    ASSERT_NO_FATAL_FAILURE(start_server());
  }

  // Each click is followed by a wait until the rival sees the stone, so the next click never comes
  // before the previous move has been delivered.
  void play_to_white_win(Player& white, Player& black) {
    for (std::size_t i = 0; i < white_moves.size(); ++i) {
      click_board(white, white_moves[i].x, white_moves[i].y);
      ASSERT_TRUE(wait_for_point(black, white_moves[i].x, white_moves[i].y, Point::white)) << i;
      // When i is 4 (black_moves.size()), white has just placed its fifth stone and won, so the
      // loop ends before black would move.
      if (i == black_moves.size()) break;
      click_board(black, black_moves[i].x, black_moves[i].y);
      ASSERT_TRUE(wait_for_point(white, black_moves[i].x, black_moves[i].y, Point::black)) << i;
    }
  }

  bool board_intact(Player& player) {
    const std::vector<Point> points = board_points(player);
    // Maps pixels to a row-major index over 15 columns. For example, {150, 500} gives (10 - 1) *
    // 15 + 3 - 1 = 137. This relies on board_points returning all 225 points in that order.
    const auto at = [&](const Move& m) { return points[(m.y / 50 - 1) * 15 + m.x / 50 - 1]; };
    // Checks only the nine stones that were played, not whether the other points are empty.
    for (const Move& m : white_moves)
      if (at(m) != Point::white) return false;
    for (const Move& m : black_moves)
      if (at(m) != Point::black) return false;
    return true;
  }

  // Whether the box lies clear of the player's board as the screen shows it.
  bool beside_board(const Player& player, const WindowPlace& box) const {
    // The board picture's two corners, (0, 0) and (800, 800), are mapped to the screen.
    const auto [left, top] = board_on_screen(player, 0, 0);
    const auto [right, bottom] = board_on_screen(player, 800, 800);
    // The box counts as beside the board only if it lies entirely to one side of it; any overlap
    // fails the check.
    return box.x >= right || box.x + box.width <= left || box.y >= bottom ||
           box.y + box.height <= top;
  }
};

TEST_F(CalmWindow, AColonIsKeptOutOfTheNicknameAndTheLoserLeavingAfterTheEndChangesNothing) {
  Player& alice = start_player();
  Player& bob = start_player();
  click_control(alice, controls_of(alice).nickname_box);
  // The text typed contains a colon, but the server log expects DrWho. The colon must be dropped,
  // because the message that carries the nickname is itself separated by colons.
  x_->type("Dr:Who");
  keep_picture(alice, "nickname-colon-kept-out.png");
  press_ready(alice);
  ASSERT_TRUE(wait_for_log("收到的数据：NC:DrWho:OK")) << server_log();
  get_ready(bob, "Bob");
  // Alice readied first, so she plays white; play_to_white_win(alice, bob) depends on that order.
  ASSERT_TRUE(wait_for_log("   VS   ")) << "the player named with a colon was not paired";

  ASSERT_NO_FATAL_FAILURE(play_to_white_win(alice, bob));
  const auto won = x_->find_window(alice.process->pid(), "^赢了$");
  ASSERT_TRUE(won) << "no win box";
  EXPECT_TRUE(beside_board(alice, *won)) << "the win box covers the board";
  keep_screenshot("win-box-beside-the-board.png");

  // Escape answers the box with No.
  ASSERT_NO_FATAL_FAILURE(answer_box(bob, "输了", "Escape"));  // No
  x_->close_window(bob.window.id);                             // the game is over: no question
  EXPECT_EQ(bob.process->wait_for_exit(10s), 0);
  ASSERT_TRUE(wait_for_log("当前在线人数：1 人"));
  // Gives any late box time to appear before its absence is checked.
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(x_->has_window(alice.process->pid(), "^对手逃跑$"));
  EXPECT_TRUE(x_->has_window(alice.process->pid(), "^赢了$")) << "the win box was closed";
  EXPECT_TRUE(board_intact(alice)) << "the final position was not kept";
  keep_screenshot("rival-left-after-the-end.png");

  ASSERT_NO_FATAL_FAILURE(answer_box(alice, "赢了", "Escape"));  // No
  EXPECT_TRUE(board_intact(alice));
  keep_picture(alice, "rival-left-after-the-end-answered.png");
  press_ready(alice);
  // The second argument waits for a second such line, proving that the ready button worked again.
  EXPECT_TRUE(wait_for_log("收到的数据：NC:DrWho:OK", 2)) << "the ready button did not come back";
  const std::vector<std::string> kept = records();
  ASSERT_EQ(kept.size(), 2u);  // the winner's and the loser's, both a win for white
  for (const std::string& sgf : kept) EXPECT_NE(sgf.find("RE[W+]"), std::string::npos) << sgf;
}

TEST_F(CalmWindow, YesPlaysAgainAndABoxAboutTheBoardClosesWhenTheRivalMoves) {
  Player& alice = start_player();
  Player& bob = start_player();
  ASSERT_NO_FATAL_FAILURE(pair_players(alice, "Alice", bob, "Bob"));
  ASSERT_NO_FATAL_FAILURE(play_to_white_win(alice, bob));
  ASSERT_NO_FATAL_FAILURE(answer_box(alice, "赢了", "Return"));  // Yes
  ASSERT_NO_FATAL_FAILURE(answer_box(bob, "输了", "Return"));    // Yes
  // The second pairing line appears only after both Return answers have readied both players.
  ASSERT_TRUE(wait_for_log("   VS   ", 2)) << "Yes did not ready both players again";
  EXPECT_EQ(log_count("收到的数据：NC:Alice:OK"), 2);
  EXPECT_EQ(log_count("收到的数据：NC:Bob:OK"), 2);

  // Alice readied first again and plays white. She clicks out of turn; Bob's move makes the
  // box's words untrue, and it goes.
  click_board(alice, 400, 400);
  ASSERT_TRUE(wait_for_point(bob, 400, 400, Point::white));
  click_board(alice, 300, 300);
  const auto box = x_->find_window(alice.process->pid(), "^下棋提示$");
  ASSERT_TRUE(box) << "no box for a click out of turn";
  EXPECT_TRUE(beside_board(alice, *box));
  keep_screenshot("not-your-turn-box-beside-the-board.png");
  click_board(bob, 450, 450);
  EXPECT_TRUE(wait_until([&] { return !x_->has_window(alice.process->pid(), "^下棋提示$"); }))
      << "the box stayed after the rival moved";
  EXPECT_TRUE(wait_for_point(alice, 450, 450, Point::black));
  // The searched string is the nickname part followed by a second label. Finding it would mean the
  // title carries the label twice after a replay.
  EXPECT_EQ(x_->title_of(alice.window.id).find("我的昵称：Alice  我的昵称"), std::string::npos)
      << x_->title_of(alice.window.id);
}

TEST_F(CalmWindow, NicknameSoundAndSizeAreRememberedAcrossARestart) {
  Player& first = start_player();
  click_control(first, controls_of(first).nickname_box);
  x_->type("Carol");
  // Clicking the switch once toggles sound from its default to off, which the ini file is expected
  // to show as sound=false.
  click_control(first, controls_of(first).sound_switch);  // off
  // The settings are read only after the process has exited with 0, by which point the file has
  // been written.
  x_->close_window(first.window.id);
  ASSERT_EQ(first.process->wait_for_exit(10s), 0);
  const std::string file = test_support::read_file(std::filesystem::path(config_home_) /
                                                   "five-in-a-row" / "board_client.ini");
  EXPECT_NE(file.find("nickname=Carol"), std::string::npos) << file;
  EXPECT_NE(file.find("sound=false"), std::string::npos) << file;

  Player& second = start_player();
  keep_picture(second, "settings-remembered.png");
  press_ready(second);  // nothing typed: the nickname is back
  EXPECT_TRUE(wait_for_log("收到的数据：NC:Carol:OK")) << server_log();

  // A size the player gave the window comes back, and the panel uses the room.
  x_->close_window(second.window.id);
  ASSERT_EQ(second.process->wait_for_exit(10s), 0);
  const std::filesystem::path ini =
      std::filesystem::path(config_home_) / "five-in-a-row" / "board_client.ini";
  std::string settings = test_support::read_file(ini);
  // Replaces the whole value up to the end of the line. For example, width=1280 becomes
  // width=1800. If the key sits on the last line with no newline, find returns npos and replace
  // clamps the length to the end of the string.
  const auto set = [&](const std::string& key, const std::string& value) {
    const std::size_t at = settings.find(key + "=");
    ASSERT_NE(at, std::string::npos) << settings;
    settings.replace(at, settings.find('\n', at) - at, key + "=" + value);
  };
  set("width", "1800");
  set("height", "1000");
  // The file is written back before the third start, so the window opens with the edited size.
  test_support::write_file(ini, settings);
  Player& third = start_player();
  EXPECT_EQ(third.window.width, 1800);
  EXPECT_EQ(third.window.height, 1000);
  // A move list wider than 300 shows that the extra room went to the panel.
  EXPECT_GT(controls_of(third).move_list.width, 300);
  keep_picture(third, "panel-grown.png");
}

TEST_F(CalmWindow, ClosingTheWindowMidGameAsksFirstAndKeepsAForfeit) {
  Player& alice = start_player();
  Player& bob = start_player();
  ASSERT_NO_FATAL_FAILURE(pair_players(alice, "Alice", bob, "Bob"));
  click_board(alice, 400, 400);
  ASSERT_TRUE(wait_for_point(bob, 400, 400, Point::white));

  x_->close_window(alice.window.id);
  // The first close is answered with No. The process must keep running and still receive Bob's
  // next move.
  ASSERT_NO_FATAL_FAILURE(answer_box(alice, "离开对局", "Escape"));  // No: the game goes on
  EXPECT_TRUE(alice.process->running());
  click_board(bob, 450, 450);
  ASSERT_TRUE(wait_for_point(alice, 450, 450, Point::black));

  x_->close_window(alice.window.id);
  auto question = x_->find_window(alice.process->pid(), "^离开对局$");
  ASSERT_TRUE(question);
  keep_screenshot("leave-mid-game-question.png");
  ASSERT_NO_FATAL_FAILURE(answer_box(alice, "离开对局", "Return"));  // Yes
  EXPECT_EQ(alice.process->wait_for_exit(10s), 0);
  // She left on purpose, so her game was given up as she went: Bob wins now, not after the
  // minute a seat is held for a player whose connection broke. Each keeps a record.
  ASSERT_TRUE(x_->find_window(bob.process->pid(), "^本局结束$", 10s)) << "Bob was held";
  keep_screenshot("leave-mid-game-rival-wins.png");
  ASSERT_NO_FATAL_FAILURE(answer_box(bob, "本局结束"));
  // Both clients write their own record, so the test waits until the second one exists before
  // reading them.
  ASSERT_TRUE(wait_until([&] { return records().size() == 2; }));
  const std::vector<std::string> kept = records();
  const auto kept_with = [&](const std::string& result) {
    return std::count_if(kept.begin(), kept.end(), [&](const std::string& record) {
      // Only records in which Alice played white are counted, and each is matched by its result.
      return record.find("PW[Alice]") != record.npos && record.find(result) != record.npos;
    });
  };
  EXPECT_EQ(kept_with("RE[B+F]"), 1) << "Alice's record: she forfeited";
  EXPECT_EQ(kept_with("RE[B+R]"), 1) << "Bob's record: she resigned";
}

int stones_on(const std::vector<Point>& points) {
  return static_cast<int>(
      std::count_if(points.begin(), points.end(), [](Point p) { return p != Point::empty; }));
}

TEST_F(CalmWindow, AFinishedGameIsSteppedThroughWithTheKeysAndTheMoveList) {
  Player& alice = start_player();
  Player& bob = start_player();
  ASSERT_NO_FATAL_FAILURE(pair_players(alice, "Alice", bob, "Bob"));
  ASSERT_NO_FATAL_FAILURE(play_to_white_win(alice, bob));
  ASSERT_NO_FATAL_FAILURE(answer_box(alice, "赢了", "Escape"));  // No: look at the game
  // A click on a move in the list (the newest are in sight) shows the board after it; the keys
  // do the rest.
  const client::layout::Box list = controls_of(alice).move_list;
  x_->bring_to_front(alice.window.id);
  const auto [first_x, first_y] = on_screen(alice.window, list.x + 30, list.y + 9);
  x_->click(first_x, first_y);
  // The finished game holds nine stones, so fewer than nine shows that an earlier move is on
  // display.
  EXPECT_TRUE(wait_until([&] { return stones_on(board_points(alice)) < 9; }));
  x_->key("Home");
  EXPECT_TRUE(wait_until([&] { return stones_on(board_points(alice)) == 0; }));
  // Three steps show white 150,400, black 150,500 and white 200,400, which are the first moves of
  // play_to_white_win.
  for (int i = 0; i < 3; ++i) x_->key("Right");
  EXPECT_TRUE(wait_until([&] { return stones_on(board_points(alice)) == 3; }));
  EXPECT_EQ(point_on_board(alice, 150, 400), Point::white);
  EXPECT_EQ(point_on_board(alice, 150, 500), Point::black);
  EXPECT_EQ(point_on_board(alice, 200, 400), Point::white);
  keep_picture(alice, "stepping-through-move-3.png");
  x_->key("End");
  EXPECT_TRUE(wait_until([&] { return board_intact(alice); }));
  EXPECT_EQ(stones_on(board_points(alice)), 9);
}

TEST_F(CalmWindow, OpensASavedRecordAndSaysWhyAnotherFileIsNone) {
  const std::filesystem::path record = std::filesystem::path(root_) / "game.sgf";
  // SGF coordinates give the column and then the row, counting from a. hh becomes point (7, 7),
  // which is pixel 400,400 black, and ih becomes 450,400 white. The third stone, hi, is at
  // 400,450.
  test_support::write_file(record, "(;FF[4]GM[4]SZ[15]PB[x]PW[y];B[hh];W[ih];B[hi])");
  const std::filesystem::path notes = std::filesystem::path(root_) / "notes.sgf";
  test_support::write_file(notes, "shopping list: rice, tea");
  Player& player = start_player();

  click_control(player, controls_of(player).open_record_button);
  ASSERT_TRUE(x_->find_window(player.process->pid(), "^打开棋谱$")) << "no file dialog";
  // The pause lets the dialog take keyboard focus before the path is typed.
  std::this_thread::sleep_for(500ms);
  x_->type(record.string());
  x_->key("Return");
  EXPECT_TRUE(wait_until([&] { return stones_on(board_points(player)) == 3; }));
  EXPECT_EQ(point_on_board(player, 400, 400), Point::black);
  EXPECT_EQ(point_on_board(player, 450, 400), Point::white);
  keep_picture(player, "record-opened.png");
  // Stepping back one move leaves two stones on the board, and the refused file must not change
  // that.
  x_->key("Left");
  EXPECT_TRUE(wait_until([&] { return stones_on(board_points(player)) == 2; }));

  click_control(player, controls_of(player).open_record_button);
  ASSERT_TRUE(x_->find_window(player.process->pid(), "^打开棋谱$"));
  std::this_thread::sleep_for(500ms);
  x_->type(notes.string());
  x_->key("Return");
  std::this_thread::sleep_for(1s);
  // The message about the refused file carries the same title as the dialog, so finding that title
  // here means a message was shown.
  ASSERT_TRUE(x_->find_window(player.process->pid(), "^打开棋谱$")) << "no word about the file";
  keep_screenshot("not-a-record.png");
  ASSERT_NO_FATAL_FAILURE(answer_box(player, "打开棋谱"));
  EXPECT_EQ(stones_on(board_points(player)), 2) << "the record shown was lost";
}

// 是 after a practice game starts the next one with the colour chosen: black this time.
TEST_F(CalmWindow, YesAfterAPracticeGameStartsTheNextOne) {
  Player& player = start_player();
  click_control(player, controls_of(player).level_box);  // easy, the level above medium
  std::this_thread::sleep_for(500ms);
  x_->key("Up");
  x_->key("Return");
  std::this_thread::sleep_for(300ms);
  // Two Down presses followed by Return pick black, as the caption below states.
  click_control(player, controls_of(player).colour_box);  // in turn: white, then black
  std::this_thread::sleep_for(500ms);
  x_->key("Down");
  x_->key("Down");
  x_->key("Return");
  std::this_thread::sleep_for(300ms);
  click_control(player, controls_of(player).practice_button);
  ASSERT_TRUE(stone_in_picture_box(player, Point::white));

  // The engine plays the player's moves. It is asked for white because the player is white in this
  // first game.
  engine::Engine chooser;
  const std::string end_boxes = "^(赢了|输了|平局)$";
  bool ended = false;
  // The cap of 60 moves keeps the loop finite if no end box appears.
  for (int move = 0; move < 60 && !ended; ++move) {
    const std::vector<Point> before = board_points(player);
    engine::Position position;
    // Rebuilds the position from the screen. Index i maps to column i % 15 and row i / 15, so i =
    // 112 is (7, 7), which is clicked at 400,400.
    for (int i = 0; i < 225; ++i) {
      if (before[i] != Point::empty)
        position.place({i % 15, i / 15},
                       before[i] == Point::white ? engine::Side::white : engine::Side::black);
    }
    const engine::Move m = chooser.think(position, engine::Side::white,
                                         {std::chrono::milliseconds(300)}, engine::Level::hard);
    ASSERT_TRUE(m.valid());
    click_board(player, 50 * (m.x + 1), 50 * (m.y + 1));
    // Each turn waits for either an end box or two more stones: the player's stone and the
    // computer's answer.
    ASSERT_TRUE(wait_until([&] {
      ended = x_->has_window(player.process->pid(), end_boxes);
      return ended || stones_on(board_points(player)) == stones_on(before) + 2;
    }));
  }
  ASSERT_TRUE(ended);
  const std::vector<std::string> titles = x_->window_titles(player.process->pid());
  const std::string box = std::find(titles.begin(), titles.end(), "赢了") != titles.end() ? "赢了"
                          : std::find(titles.begin(), titles.end(), "输了") != titles.end()
                              ? "输了"
                              : "平局";
  ASSERT_NO_FATAL_FAILURE(answer_box(player, box, "Return"));  // Yes
  // The next game: the player is black, and the computer, white, opens it on a cleared board.
  EXPECT_TRUE(stone_in_picture_box(player, Point::black));
  // The player is black now, so the computer, as white, opens at the centre; one stone on a
  // cleared board shows the old game is gone.
  EXPECT_TRUE(wait_until([&] { return stones_on(board_points(player)) == 1; }));
  EXPECT_EQ(point_on_board(player, 400, 400), Point::white);
  keep_picture(player, "practice-played-again.png");
  // Practice runs without the server, so no received-data line may appear in its log.
  EXPECT_EQ(log_count("收到的数据"), 0) << server_log();
}

TEST_F(CalmWindow, UndoTakesBackAMoveAndItsAnswerAndAHintIsAMark) {
  Player& player = start_player();
  // Greyed before a practice game: the captions' darkest ink is grey, not black.
  const auto ink = [&](const client::layout::Box& box) {
    x_->bring_to_front(player.window.id);
    const board::Picture screen = x_->screenshot(root_ + "/tools.png");
    int darkest = 255;
    for (int y = box.y + 4; y < box.y + box.height - 4; ++y) {
      for (int x = box.x + 4; x < box.x + box.width - 4; ++x) {
        const auto [sx, sy] = on_screen(player.window, x, y);
        const Rgb c = pixel_at(screen, sx, sy);
        darkest = std::min(darkest, (c.r + c.g + c.b) / 3);
      }
    }
    return darkest;
  };
  // Black text gives a darkest ink near 0, while greyed text stays above 80.
  const auto greyed = [&](const client::layout::Box& box) { return ink(box) > 80; };
  EXPECT_TRUE(wait_until([&] { return greyed(controls_of(player).undo_button); }))
      << "悔棋 answers outside practice, ink " << ink(controls_of(player).undo_button);
  EXPECT_TRUE(greyed(controls_of(player).hint_button))
      << "提示 answers outside practice, ink " << ink(controls_of(player).hint_button);
  keep_picture(player, "tools-greyed.png");
  click_control(player, controls_of(player).practice_button);  // white, medium
  EXPECT_TRUE(wait_until([&] { return !greyed(controls_of(player).undo_button); }))
      << "悔棋 stayed greyed in practice, ink " << ink(controls_of(player).undo_button);
  EXPECT_FALSE(greyed(controls_of(player).hint_button))
      << "提示 stayed greyed on the player's move, ink " << ink(controls_of(player).hint_button);
  click_board(player, 400, 400);
  // Two stones are the player's move and the computer's answer.
  ASSERT_TRUE(wait_until([&] { return stones_on(board_points(player)) == 2; }));
  click_control(player, controls_of(player).hint_button);
  // The mark: a blue cross on an empty point, next to the computer's stones.
  const auto marked = [&] {
    x_->bring_to_front(player.window.id);
    const board::Picture screen = x_->screenshot(root_ + "/hint.png");
    for (int y = 50; y <= 750; y += 50) {
      for (int x = 50; x <= 750; x += 50) {
        const auto [sx, sy] = board_on_screen(player, x + 4, y);
        const Rgb c = pixel_at(screen, sx, sy);
        if (c.b > 150 && c.r < 100) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(wait_until(marked)) << "no hint mark";
  EXPECT_EQ(stones_on(board_points(player)), 2) << "the hint placed a stone";
  keep_picture(player, "hint-mark.png");

  click_control(player, controls_of(player).undo_button);
  // One undo removes both the player's move and the answer, leaving the board empty.
  EXPECT_TRUE(wait_until([&] { return stones_on(board_points(player)) == 0; }))
      << "the move and its answer were not taken back";
  click_board(player, 450, 450);
  // The player is still white, so the new stone at 450,450 is white and the computer answers it.
  EXPECT_TRUE(wait_until([&] { return stones_on(board_points(player)) == 2; }));
  EXPECT_EQ(point_on_board(player, 450, 450), Point::white);
  keep_picture(player, "after-undo.png");
}

}  // namespace
}  // namespace end_to_end

// A game against the computer, played to its end through the real window.
#include <protocol/gbk_codec.h>

#include <engine/engine.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

#include "game_world.h"

namespace end_to_end {
namespace {

using Clock = std::chrono::steady_clock;

const std::string end_boxes = "^(赢了|输了|平局)$";

int stones_on(const std::vector<Point>& points) {
  return static_cast<int>(
      std::count_if(points.begin(), points.end(), [](Point p) { return p != Point::empty; }));
}

engine::Position position_of(const std::vector<Point>& points) {
  engine::Position position;
  for (int i = 0; i < 225; ++i) {
    if (points[i] == Point::empty) continue;
    position.place({i % 15, i / 15},
                   points[i] == Point::white ? engine::Side::white : engine::Side::black);
  }
  return position;
}

class PracticeAgainstTheComputer : public GameWorld {
 protected:
  // The player, white, clicks the move the engine at full strength chooses in `think` on the
  // board as `before` shows it.
  void play_white(Player& player, const std::vector<Point>& before, engine::Engine& chooser,
                  std::chrono::milliseconds think) {
    const engine::Move m =
        chooser.think(position_of(before), engine::Side::white, {think}, engine::Level::hard);
    ASSERT_TRUE(m.valid());
    click_board(player, 50 * (m.x + 1), 50 * (m.y + 1));
  }
};

// The player, white, chooses its moves with the engine's full strength against the easy level;
// the game ends within a generous number of moves, whoever wins. Nothing reaches the server.
TEST_F(PracticeAgainstTheComputer, AGameAgainstTheEasyLevelIsPlayedToItsEndAndKept) {
  ASSERT_NO_FATAL_FAILURE(start_server());
  Player& player = start_player();
  click_control(player, controls_of(player).nickname_box);
  x_->type("Alice");

  // The level's list drops down; the easy level is the one above the medium one shown.
  click_control(player, controls_of(player).level_box);
  std::this_thread::sleep_for(500ms);
  x_->key("Up");
  x_->key("Return");
  std::this_thread::sleep_for(300ms);
  click_control(player, controls_of(player).practice_button);
  EXPECT_TRUE(stone_in_picture_box(player, Point::white));

  engine::Engine chooser;
  std::vector<std::chrono::milliseconds> answers;
  bool ended = false;
  for (int move = 0; move < 60 && !ended; ++move) {
    const std::vector<Point> before = board_points(player);
    const int count = stones_on(before);
    ASSERT_EQ(count, 2 * move) << "the computer did not answer move " << move;
    ASSERT_NO_FATAL_FAILURE(play_white(player, before, chooser, 300ms));
    const auto clicked = Clock::now();
    ASSERT_TRUE(wait_until([&] {
      ended = x_->has_window(player.process->pid(), end_boxes);
      return ended || stones_on(board_points(player)) == count + 2;
    })) << "neither an answer nor the end after move "
        << move + 1;
    if (!ended) {
      answers.push_back(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clicked));
    }
  }
  ASSERT_TRUE(ended) << "no end within 60 moves";
  const std::vector<std::string> titles = x_->window_titles(player.process->pid());
  const bool won = std::find(titles.begin(), titles.end(), "赢了") != titles.end();
  const bool lost = std::find(titles.begin(), titles.end(), "输了") != titles.end();

  std::sort(answers.begin(), answers.end());
  std::cout << "practice game: "
            << (won    ? "won"
                : lost ? "lost"
                       : "drawn")
            << " after " << answers.size() + 1
            << " moves of the player; the computer's stone seen on screen "
            << "within " << (answers.empty() ? 0 : answers[answers.size() / 2].count())
            << " ms (median) and " << (answers.empty() ? 0 : answers.back().count())
            << " ms (slowest) of the click, screenshots included\n";

  const std::string box = won ? "赢了" : lost ? "输了" : "平局";
  ASSERT_NO_FATAL_FAILURE(answer_box(player, box, "Escape"));  // No: the stones stay
  keep_picture(player, "practice-game-end.png");
  EXPECT_GT(stones_on(board_points(player)), 8);

  const std::vector<std::string> kept = records();
  ASSERT_EQ(kept.size(), 1u);
  const std::string sgf = protocol::gbk_to_utf8(kept[0]);
  EXPECT_NE(sgf.find("PW[Alice]PB[电脑（简单）]"), std::string::npos) << sgf;
  EXPECT_NE(sgf.find(won ? "RE[W+]" : lost ? "RE[B+]" : "RE[0]"), std::string::npos) << sgf;
  // The server heard nothing of it: no nickname, no move, no result.
  EXPECT_EQ(log_count("收到的数据"), 0) << server_log();
}

// The hard level thinks on in the player's time: the player's stone still shows at once, the
// answers come within the level's second, and 悔棋 during the pondering answers at once too.
TEST_F(PracticeAgainstTheComputer, AHardGameWithPonderingPlaysOnAndTheWindowStaysResponsive) {
  ASSERT_NO_FATAL_FAILURE(start_server());
  Player& player = start_player();
  click_control(player, controls_of(player).level_box);  // the hard level below the medium one
  std::this_thread::sleep_for(500ms);
  x_->key("Down");
  x_->key("Return");
  std::this_thread::sleep_for(300ms);
  click_control(player, controls_of(player).practice_button);  // white: the player opens

  engine::Engine chooser(std::size_t{4} << 20);
  std::vector<std::chrono::milliseconds> stones, answers, shots;
  auto since = [](Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  };
  for (int move = 0; move < 6; ++move) {
    const auto shot = Clock::now();  // what one look at the board costs, for the figures
    const std::vector<Point> before = board_points(player);
    shots.push_back(since(shot));
    const int count = stones_on(before);
    ASSERT_EQ(count, 2 * move) << "the computer did not answer move " << move;
    // The player thinks a while, and the computer with it.
    ASSERT_NO_FATAL_FAILURE(play_white(player, before, chooser, 1500ms));
    const auto clicked = Clock::now();
    ASSERT_TRUE(wait_until([&] { return stones_on(board_points(player)) > count; }));
    stones.push_back(since(clicked));
    ASSERT_TRUE(wait_until([&] { return stones_on(board_points(player)) == count + 2; }))
        << "no answer to move " << move + 1;
    answers.push_back(since(clicked));
    ASSERT_FALSE(x_->has_window(player.process->pid(), end_boxes)) << "ended at " << move + 1;
  }
  std::this_thread::sleep_for(1500ms);  // pondering again
  click_control(player, controls_of(player).undo_button);
  const auto undone = Clock::now();
  ASSERT_TRUE(wait_until([&] { return stones_on(board_points(player)) == 10; }))
      << "悔棋 did not take back the last move and its answer";
  const auto undo_ms = since(undone);
  std::this_thread::sleep_for(1500ms);  // and pondering about the board after 悔棋
  keep_picture(player, "practice-pondering.png");
  EXPECT_EQ(stones_on(board_points(player)), 10);  // nothing came of the pondering

  std::sort(stones.begin(), stones.end());
  std::sort(answers.begin(), answers.end());
  std::sort(shots.begin(), shots.end());
  std::cout << "hard practice game with pondering: the player's stone seen within "
            << stones[stones.size() / 2].count() << " ms (median) and " << stones.back().count()
            << " ms (slowest) of the click, the computer's within "
            << answers[answers.size() / 2].count() << " and " << answers.back().count()
            << " ms; 悔棋 seen within " << undo_ms.count()
            << " ms; screenshots included, one look at the board taking "
            << shots[shots.size() / 2].count() << " ms (median)\n";
  // Generous bounds, for a loaded machine: the stone never waits for the pondering to end, and
  // the answer never for more than the level's second.
  EXPECT_LT(stones.back(), 2000ms);
  EXPECT_LT(answers.back(), 4000ms);
  EXPECT_EQ(log_count("收到的数据"), 0) << server_log();
}

// A player practises while waiting: readying keeps the practice game, the pairing ends it and
// clears the board for the game on the server, which gets only the moves made there.
TEST_F(PracticeAgainstTheComputer, APairingEndsThePracticeGameAndClearsTheBoard) {
  ASSERT_NO_FATAL_FAILURE(start_server());
  Player& alice = start_player();
  Player& bob = start_player();
  click_control(alice, controls_of(alice).nickname_box);
  x_->type("Alice");
  click_control(alice, controls_of(alice).practice_button);  // medium, white: the defaults
  click_board(alice, 400, 400);
  ASSERT_TRUE(wait_until([&] { return stones_on(board_points(alice)) == 2; }))
      << "the computer did not answer";

  press_ready(alice);
  ASSERT_TRUE(wait_for_log("收到的数据：NC:Alice:OK"));
  click_board(alice, 300, 300);  // the practice game goes on while Alice waits
  ASSERT_TRUE(wait_until([&] { return stones_on(board_points(alice)) == 4; }))
      << "the practice game stopped when Alice readied";

  ASSERT_NO_FATAL_FAILURE(get_ready(bob, "Bob"));
  ASSERT_TRUE(wait_for_log("   VS   "));
  EXPECT_TRUE(wait_until([&] { return stones_on(board_points(alice)) == 0; }))
      << "the practice stones stayed after the pairing";
  keep_picture(alice, "practice-ended-by-pairing.png");

  click_board(alice, 450, 450);  // Alice is white: her first move on the server
  ASSERT_TRUE(wait_for_point(bob, 450, 450, Point::white));
  EXPECT_EQ(log_count("收到的数据：XQ:"), 1) << server_log();
  const std::vector<std::string> kept = records();
  ASSERT_EQ(kept.size(), 1u);  // the practice game, cut short: no result
  EXPECT_EQ(kept[0].find("RE["), std::string::npos) << kept[0];
}

}  // namespace
}  // namespace end_to_end

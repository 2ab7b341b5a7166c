/*
 * Tests GameNavigator, which steps back and forth through a GameRecord's moves and reports how
 * many are shown and whether the view is live, that is, at the end of the game in play. The
 * fixture records five moves before each test. step and select return whether the shown count
 * changed. open_file swaps in a separate list of moves until go_live returns to the record.
 */
#include <client/game_navigator.h>

#include <protocol/gbk_literals.h>
#include <test_support/client_fakes.h>

#include <gtest/gtest.h>

#include <functional>

namespace client {
namespace {

using Key = GameNavigator::Key;

class Navigator : public ::testing::Test {
 protected:
  Navigator() {
    record.start(protocol::gbk::white, "Tom");
    // i % 2 makes moves 1, 3 and 5 white and moves 2 and 4 black, on columns 3 to 7 of row 8, so
    // five moves are shown live.
    for (int i = 0; i < 5; ++i)
      record.add_move(i % 2 ? protocol::gbk::black : protocol::gbk::white, 3 + i, 8);
  }
  test_support::FakeRecordStore store;
  // Members are built in declaration order, so the store must come before the record and the
  // record before the navigator that reads it.
  GameRecord record{store};
  GameNavigator navigator{record};
};

TEST_F(Navigator, StepsThroughTheGameOnTheBoardAndEndsLive) {
  struct Step {
    const char* what;
    std::function<bool()> act;
    bool changed;
    std::size_t shown;
    bool live;
  };
  // The rows run in order, and each checks its return value, shown count and liveness against the
  // state left by the rows before it. For example, from 5 shown, two backs give 3, home gives 0,
  // and back at 0 reports no change. select takes a zero-based index: select(2) shows three moves,
  // select(9) is past the five moves and changes nothing, and select(4) while live changes
  // nothing.
  const Step steps[] = {
      {"at first live", [] { return false; }, false, 5, true},
      {"forward from live", [&] { return navigator.step(Key::forward); }, false, 5, true},
      {"back", [&] { return navigator.step(Key::back); }, true, 4, false},
      {"back", [&] { return navigator.step(Key::back); }, true, 3, false},
      {"home", [&] { return navigator.step(Key::first); }, true, 0, false},
      {"back at the empty board", [&] { return navigator.step(Key::back); }, false, 0, false},
      {"forward", [&] { return navigator.step(Key::forward); }, true, 1, false},
      {"a click on move 3", [&] { return navigator.select(2); }, true, 3, false},
      {"a click on no move", [&] { return navigator.select(9); }, false, 3, false},
      {"end", [&] { return navigator.step(Key::last); }, true, 5, true},
      {"a click on the last move", [&] { return navigator.select(4); }, false, 5, true},
      {"a click on move 1, then forward to the end",
       [&] {
         // From one move shown, four forward steps reach 5 of 5, which counts as live again.
         navigator.select(0);
         for (int i = 0; i < 4; ++i) navigator.step(Key::forward);
         return true;
       },
       true, 5, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(step.act(), step.changed);
    EXPECT_EQ(navigator.shown(), step.shown);
    EXPECT_EQ(navigator.live(), step.live);
  }
}

TEST_F(Navigator, AMovePlayedWhileLookingBackIsSeenOnceLiveAgain) {
  navigator.step(Key::first);
  record.add_move(protocol::gbk::black, 9, 9);
  // While looking back, the navigator keeps showing the empty board after a move is recorded;
  // go_live then shows all six.
  EXPECT_EQ(navigator.shown(), 0u);  // the window brings back the live board on a move
  navigator.go_live();
  EXPECT_EQ(navigator.shown(), 6u);
}

TEST_F(Navigator, AFileIsSteppedThroughApartFromTheGameOnTheBoard) {
  const std::vector<RecordedMove> file{{std::string(protocol::gbk::black), 8, 8},
                                       {std::string(protocol::gbk::white), 9, 9}};
  // The file opens at its end with both moves shown, yet it is not live. Forward at that end
  // reports no change.
  navigator.open_file(file);
  EXPECT_TRUE(navigator.looking_at_file());
  EXPECT_FALSE(navigator.live());
  EXPECT_EQ(navigator.moves(), file);
  EXPECT_EQ(navigator.shown(), 2u);
  EXPECT_FALSE(navigator.step(Key::forward));
  EXPECT_TRUE(navigator.step(Key::back));
  EXPECT_EQ(navigator.shown(), 1u);
  EXPECT_TRUE(navigator.step(Key::last));
  EXPECT_FALSE(navigator.live());  // the end of a file is not the board in play
  // go_live leaves the file, and the record's five moves are back.
  navigator.go_live();
  EXPECT_TRUE(navigator.live());
  EXPECT_EQ(navigator.moves().size(), 5u);
}

}  // namespace
}  // namespace client

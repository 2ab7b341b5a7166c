/*
 * Tracks how much of a move list is on display: either an opened file's moves, or, with no file,
 * the list moves() returns, where an empty shown_ means the live board. select and step report
 * whether the view changed, and a switch between live and a held count also counts as a change.
 */
#include <client/game_navigator.h>

namespace client {

void GameNavigator::open_file(std::vector<RecordedMove> moves) {
  file_ = std::move(moves);
  shown_ = file_->size();
}

void GameNavigator::go_live() {
  file_.reset();
  shown_.reset();
}

void GameNavigator::show(std::size_t count) {
  // The last move of the game on the board is the live board itself.
  if (!file_ && count >= moves().size()) {
    shown_.reset();
  } else {
    shown_ = std::min(count, moves().size());
  }
}

bool GameNavigator::select(std::size_t index) {
  if (index >= moves().size()) return false;
  const std::size_t before = shown();
  const bool was_live = live();
  show(index + 1);
  return shown() != before || live() != was_live;
}

bool GameNavigator::step(Key key) {
  const std::size_t now = shown();
  const bool was_live = live();
  switch (key) {
    case Key::back:
      // Stepping back from zero would wrap the unsigned count, so it is refused as no change.
      if (now == 0) return false;
      show(now - 1);
      break;
    case Key::forward:
      show(now + 1);
      break;
    case Key::first:
      show(0);
      break;
    case Key::last:
      show(moves().size());
      break;
  }
  return shown() != now || live() != was_live;
}

}  // namespace client

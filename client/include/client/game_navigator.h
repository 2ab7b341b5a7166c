#pragma once
// What the board and the move list show: the game on the board as it stands (live), an earlier
// moment of it, or a game read from a file, stepped through the same way. A click on a move
// shows the board as it was after that move; ←/→ step, Home shows the empty board, End the last
// move (and, for the game on the board, the live board again).
#include <client/game_record.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace client {

class GameNavigator {
 public:
  enum class Key { back, forward, first, last };

  explicit GameNavigator(const GameRecord& record) : record_(record) {}

  // The moves looked at: the file's, or those of the game on the board.
  const std::vector<RecordedMove>& moves() const { return file_ ? *file_ : record_.moves(); }
  bool looking_at_file() const { return file_.has_value(); }
  // The board itself, as play leaves it.
  bool live() const { return !file_ && !shown_; }
  // How many of moves() the board shows.
  std::size_t shown() const { return shown_.value_or(moves().size()); }

  // A game from a file, at its last move.
  void open_file(std::vector<RecordedMove> moves);
  void go_live();
  // The board as it was after move `index` (from 0) of moves(); false when there is none.
  bool select(std::size_t index);
  // False when the key changes nothing.
  bool step(Key key);

 private:
  void show(std::size_t count);

  const GameRecord& record_;
  std::optional<std::vector<RecordedMove>> file_;
  std::optional<std::size_t> shown_;  // none: all of moves(), live for the game on the board
};

}  // namespace client

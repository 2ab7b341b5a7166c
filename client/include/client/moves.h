#pragma once
// Clicks on the board and both kinds of move: the local player's own (placed, sent, judged)
// and the rival's relayed one (placed, nothing else).
#include <client/client_state.h>
#include <client/game_record.h>
#include <client/seams.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

namespace board {
class StoneSet;
}

namespace client {

// Whether the end of a game gives the ready button back: a game on the server does; a practice
// game leaves it to the server's game, for which the player may be waiting.
enum class ReadyButtonAtEnd { restore, leave };

class Moves {
 public:
  Moves(ClientState& state, board::StoneSet& stones, GameRecord& record, Connection& connection,
        Dialogs& dialogs, Controls& controls,
        ReadyButtonAtEnd ready_button = ReadyButtonAtEnd::restore);

  // Left-button release on the board view, in drawing-area pixels.
  void board_click(std::int32_t x, std::int32_t y);

  // Which move this is follows from my_turn and rival_move_pending alone.
  void place_stone(std::int32_t x, std::int32_t y);
  // Shows whose move it is on the status line, once a colour is known.
  void show_turn();
  // What Yes to "play again?" does: ready again on the server, or the next practice game.
  void set_play_again(std::function<void()> play_again) { play_again_ = std::move(play_again); }

 private:
  void own_move(std::int32_t x, std::int32_t y, std::int32_t ix, std::int32_t iy);
  void rival_move(std::int32_t ix, std::int32_t iy);
  void judge(std::int32_t ix, std::int32_t iy);
  void judge_rival(std::int32_t ix, std::int32_t iy);
  // Asks whether to play again; Yes plays again. The ready button is enabled either way.
  // After No, Black keeps the turn it had after an own win and may go on placing stones.
  bool end_of_game(std::string_view question, std::string_view caption, bool yes_ends_turn = false);
  void restore_ready_button();
  void place(std::string_view colour, std::int32_t ix, std::int32_t iy);

  ClientState& state_;
  board::StoneSet& stones_;
  GameRecord& record_;
  Connection& connection_;
  Dialogs& dialogs_;
  Controls& controls_;
  ReadyButtonAtEnd ready_button_;
  std::function<void()> play_again_;
};

}  // namespace client

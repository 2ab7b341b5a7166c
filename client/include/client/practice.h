#pragma once
// A game against the computer on the player's own board: the player's moves and the computer's
// go through the same move handling as a game on the server (judged, announced, recorded), but
// over a connection that reaches nobody. The computer thinks elsewhere and answers later.
#include <client/client_state.h>
#include <client/game_record.h>
#include <client/moves.h>
#include <client/seams.h>

#include <engine/engine.h>
#include <engine/position.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace board {
class StoneSet;
}

namespace client {

// The colour the player asks for; in turn starts with white and changes with every game.
enum class ColourChoice { white, black, in_turn };

// What the computer is asked: the game so far, the side it plays and how well.
struct ThinkRequest {
  engine::Position position;
  engine::Side side = engine::Side::white;
  engine::Level level = engine::Level::medium;
  engine::Budget budget;
  std::uint64_t seed = 0;
  std::uint64_t id = 0;  // the answer names it, so a late answer for an old game is known
};

// The time each level may take, well within what a player waits for without noticing.
engine::Budget practice_budget(engine::Level level);

// What the computer thinks about on the player's time: the position on the board, the player to
// move. Nothing is answered; the think that follows the player's move finds its table warm.
struct PonderRequest {
  engine::Position position;
  engine::Side player = engine::Side::white;
  engine::Level level = engine::Level::hard;
  std::uint64_t seed = 0;
};

// Whether the computer of `level` thinks on the player's time: only where its answers use their
// whole budget, so that a deeper table can make them better.
bool ponders(engine::Level level);

// The computer's side of a practice game, asked on the window thread and answering on it later
// through Practice::computer_moved.
class ComputerPlayer {
 public:
  virtual ~ComputerPlayer() = default;
  // Stops any pondering first, without waiting for it.
  virtual void think(const ThinkRequest& request) = 0;
  // The answer to the request in flight is no longer wanted; it may still come. Pondering stops.
  virtual void cancel() = 0;
  // Thinks on the player's time until the next think or cancel; answers nothing.
  virtual void ponder(const PonderRequest& request) = 0;
};

class Practice {
 public:
  Practice(board::StoneSet& stones, GameRecord& record, Dialogs& dialogs, Controls& controls,
           ComputerPlayer& computer, std::uint64_t seed);

  // 按钮_人机练习: a new game against the computer on a cleared board, unless a game on the
  // server is in progress.
  void start(engine::Level level, ColourChoice choice);
  // A click on the board while the practice game holds it.
  void board_click(std::int32_t x, std::int32_t y);
  // The computer's move for request `id` (columns and rows from 0 at the top left).
  void computer_moved(std::uint64_t id, engine::Move move);

  // A practice game is being played: the ready button leaves its board alone.
  bool playing() const { return phase_ == Phase::player || phase_ == Phase::computer; }
  // The board shows a practice game, in play or ended: clicks come here and the server's stray
  // moves of an earlier game stay off it.
  bool holds_board() const { return phase_ != Phase::off; }
  // The board is wanted for something else (a pairing, a new ready press after the game): the
  // computer stops, a game still in play is kept unfinished, and the board clears.
  void give_way();
  // Whose move it is, on the status line.
  void show_turn();
  // 悔棋: takes back the player's last move and the computer's answer to it (or the think about
  // it); the player moves again. False when there is nothing to take back.
  bool undo();
  // 提示: the computer's suggestion for the player's move, shown as a mark when it comes.
  void ask_hint();

  // The player means to leave the game in play: asked first; Yes keeps its record, lost by
  // forfeit. True when nothing is in play or the player said Yes.
  bool leave();

 private:
  enum class Phase { off, player, computer, over };

  // Every change of phase goes here: the practice tools follow it.
  void enter(Phase phase);
  void ask_computer();
  // The player is to move: at the levels that do, the computer thinks on meanwhile.
  void ponder();
  // After a move: the game went on, ended, or gave way while a box was open.
  void after_move(std::uint64_t game, Phase next);
  engine::Position position() const;
  // Ends the game in play without a result of the board's: kept as `end`, unless the player
  // had made fewer than two moves.
  void keep_unfinished(const GameEnd& end);

  board::StoneSet& stones_;
  GameRecord& record_;
  Dialogs& dialogs_;
  ComputerPlayer& computer_;
  // The practice game's own colours and turn, apart from the server game's.
  ClientState state_;
  // A practice game's moves go nowhere.
  class Offline : public Connection {
   public:
    bool connect(std::string_view address, std::int32_t port) override;
    bool send(std::string_view text) override;
  } offline_;
  Controls& controls_;
  Moves moves_;
  Phase phase_ = Phase::off;
  engine::Level level_ = engine::Level::medium;
  ColourChoice choice_ = ColourChoice::white;
  bool last_white_ = false;  // the player's colour in the last game, for colours in turn
  std::uint64_t seed_;
  std::uint64_t game_ = 0;     // changes whenever a game starts or gives way
  std::uint64_t request_ = 0;  // the computer's question now open
  std::uint64_t hint_ = 0;     // the question for a hint, answered as a mark
};

}  // namespace client

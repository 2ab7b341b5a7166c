#pragma once
// The client's side of the protocol extension (protocol/extension.h): the game terms a marked
// "ST" brings, the rival's name, resigning, draw and rematch offers, the clock of the player to
// move, the rival's drop and return, and taking the seat back after a reconnect. It acts only in
// a game whose "ST" carried the mark; against a server of the six messages it never sends a byte.
#include <client/client_state.h>
#include <client/game_record.h>
#include <client/seams.h>

#include <protocol/extension.h>
#include <protocol/messages.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace board {
class StoneSet;
}

namespace client::extension {

using Milliseconds = std::chrono::milliseconds;

// The extension's controls: 标签_对手, 标签_计时, 按钮_认输, 按钮_求和, 按钮_再来一局.
class ExtensionView {
 public:
  virtual ~ExtensionView() = default;
  virtual void show_rival(std::string_view text) = 0;
  virtual void show_clock(std::string_view text) = 0;  // empty: no clock
  virtual void enable_game_actions(bool resign_and_draw, bool rematch) = 0;
};

class Session {
 public:
  using Now = std::function<Milliseconds()>;

  Session(ClientState& state, board::StoneSet& stones, GameRecord& record, Connection& connection,
          Dialogs& dialogs, Controls& controls, ExtensionView& view, Now now);

  // Every "ST": a marked one starts a game of the extension on a clear board, any other ends
  // the extension until the next.
  void started(const protocol::Fields& fields);
  // The extension's verbs; false for any other.
  bool handle(const protocol::Fields& fields);
  // The rival has gone for good ("DSLK").
  void rival_left();

  // The player's buttons.
  void resign();
  void offer_draw();
  void offer_rematch();
  // The player chose to leave (the window closes): the game is given up at once, so the rival
  // is not held for the minute a seat waits after a drop.
  void leave();

  // The connection broke: a game on is held for the player a while, and its secret with it.
  void connection_broken();
  // The text that takes the seat back on a new connection, after a break in a game on.
  std::optional<std::string> resume_text() const;

  // Called a few times a second: the clock of the player to move, restarted by every stone.
  void tick();

  bool in_game() const { return game_.has_value(); }
  protocol::extension::GameNumber game() const { return game_.value_or(0); }
  const std::string& rival_name() const { return rival_name_; }

 private:
  void finish(const protocol::extension::Result& result);
  void resumed(const protocol::Fields& fields);
  void answer_draw(bool yes);
  void answer_rematch(bool yes);
  void refresh_actions();
  void show_rival();
  bool game_named(const protocol::Fields& fields) const;

  ClientState& state_;
  board::StoneSet& stones_;
  GameRecord& record_;
  Connection& connection_;
  Dialogs& dialogs_;
  Controls& controls_;
  ExtensionView& view_;
  Now now_;

  std::optional<protocol::extension::GameNumber> game_;
  std::string secret_;
  std::string rival_name_;
  std::int32_t move_seconds_ = 0;
  bool over_ = false;
  bool seat_held_ = false;  // the connection broke during the game
  bool linked_ = true;      // false from a break until the next start or the seat taken back
  bool rematch_sent_ = false;
  std::optional<std::size_t> last_draw_offer_;  // stones on the board when the player offered
  // The clock: when the stone count last changed, and the count then.
  Milliseconds turn_started_{};
  int counted_stones_ = 0;
  Milliseconds turn_limit_{};  // of the turn in progress (less than a move's after a resume)
  std::optional<Milliseconds> rival_away_until_;
};

}  // namespace client::extension

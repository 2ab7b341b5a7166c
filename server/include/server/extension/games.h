#pragma once
// The games of players who both negotiated the extension (protocol/extension.h): the server keeps
// each such game's moves as it relays them, so it knows whose turn it is, runs the clock of the
// player to move, settles resignations, draw and rematch offers, and holds a dropped player's
// seat for a while against the secret it gave out. Connections of the six messages never reach
// any of this: they are paired, relayed and told of departures exactly as before.
// Every verb acts only on the game of the connection that sends it, named by its number, so no
// message can end or alter a game its sender does not sit in.
#include <server/connection_table.h>
#include <server/extension/seat_secrets.h>
#include <server/seams.h>

#include <protocol/extension.h>
#include <protocol/messages.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace server::extension {

using Milliseconds = std::chrono::milliseconds;

// A monotonic clock, replaced in tests.
class Clock {
 public:
  virtual Milliseconds now() const = 0;

 protected:
  ~Clock() = default;
};

class Games {
 public:
  static constexpr Milliseconds seat_hold{60'000};
  static constexpr Milliseconds rematch_window{60'000};
  // A player may offer a draw again only after this many moves since its last offer.
  static constexpr std::size_t draw_offer_spacing = 4;

  Games(ConnectionTable& table, Transport& transport, LogSink& log,
        std::chrono::seconds move_limit = std::chrono::seconds{0});

  void set_clock(const Clock& clock) { clock_ = &clock; }
  // Seconds each player has for a move in a game of two speakers; 0 runs no clock.
  void set_move_seconds(std::int32_t seconds) { move_seconds_ = seconds; }
  std::int32_t move_seconds() const { return move_seconds_; }

  // How deliveries of this connection are cut: the extension's verbs only once it negotiated.
  protocol::Dialect dialect_of(std::string_view client_id) const;

  // Hooks of the rules of the six messages.
  // A ready message of `row` (status "OK"): notes whether it carries the mark, and takes the
  // player out of the game it was in.
  void ready(int row, const protocol::Fields& fields);
  // The texts that start a game between the two rows, when both negotiated; otherwise nothing,
  // and the pairing sends the six messages' "ST".
  struct Starts {
    std::vector<std::string> white, black;
  };
  std::optional<Starts> begin(int white_row, int black_row);
  // Whether a move of `row` goes on, and in which dialect its rival reads it.
  std::optional<protocol::Dialect> move(int row, std::string_view x, std::string_view y);
  // "JS": the mover's client judged its own move; its game is over.
  void game_over(int row);
  // The extension's own verbs; false for any other.
  bool handle(int row, const protocol::Fields& fields);
  // A departure. When the leaver's game is on, its seat is held and the rival is told so
  // instead of being told the leaver has gone: the answer is that rival's connection.
  ConnectionNumber left(ConnectionNumber leaver);

  // Ends what has run out (clocks, held seats, rematch offers) by now.
  void expire();
  // When expire() next has something to do.
  std::optional<Milliseconds> next_deadline() const;

  std::size_t game_count() const { return games_.size(); }
  // Whether any connection sits in a game of the extension; without one, nothing here applies.
  bool any_seated() const { return !seated_.empty(); }

 private:
  struct Seat {
    ConnectionNumber connection = no_connection;
    std::string name;
    std::string secret;
    bool away = false;
    Milliseconds hold_until{};
    std::optional<std::size_t> last_draw_offer;  // moves on the board when it offered
  };
  struct Game {
    protocol::extension::GameNumber number = 0;
    std::array<Seat, 2> seats;  // white, black
    std::vector<protocol::extension::Move> moves;
    bool over = false;
    Milliseconds move_started{};
    std::optional<int> draw_offer;  // seat that offered
    std::optional<int> rematch_offer;
    Milliseconds rematch_until{};

    int to_move() const { return static_cast<int>(moves.size() % 2); }
  };

  Game* game_of(int row, int* seat);
  Game* game_numbered(const protocol::Fields& fields, int row, int* seat);
  Link link_of(ConnectionNumber connection) const;
  void tell(const Seat& seat, const std::string& text);
  void tell_both(const Game& game, const std::string& text);
  void finish(Game& game, std::string_view winner, std::string_view reason);
  Starts start(Game& game);
  void leave(ConnectionNumber connection);
  bool seated_in(ConnectionNumber connection, protocol::extension::GameNumber number) const;
  void drop(protocol::extension::GameNumber number);

  void resign(int row, const protocol::Fields& fields);
  void draw(int row, const protocol::Fields& fields);
  void rematch(int row, const protocol::Fields& fields);
  void resume(int row, const protocol::Fields& fields);

  ConnectionTable& table_;
  Transport& transport_;
  LogSink& log_;
  const Clock* clock_;
  SeatSecrets secrets_;
  std::int32_t move_seconds_ = 0;
  protocol::extension::GameNumber last_game_ = 0;
  std::unordered_set<ConnectionNumber> speakers_;
  std::unordered_map<ConnectionNumber, protocol::extension::GameNumber> seated_;
  std::unordered_map<protocol::extension::GameNumber, Game> games_;
};

}  // namespace server::extension

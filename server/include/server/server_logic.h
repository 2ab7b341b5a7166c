#pragma once
// The handlers of the match server: rows for connections, readiness and pairing, the move relay,
// departures and the port change. Everything outside (sockets, the label, the log) is a seam.
#include <server/connection_table.h>
#include <server/extension/games.h>
#include <server/log_allowance.h>
#include <server/log_text.h>
#include <server/move_clock.h>
#include <server/seams.h>
#include <server/shared_pairing.h>

#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class ServerLogic {
 public:
  static constexpr std::uint32_t pairing_seed = 58945;

  ServerLogic(ConnectionTable& table, Transport& transport, LogSink& log, CountDisplay& count);

  // `link` is how the transport knows the new connection.
  void client_entered(std::string_view client_id, Link link);
  // A delivery may hold several messages; each is handled as if it had come alone.
  void data_arrived(std::string_view client_id, std::string_view delivery);
  void client_left(std::string_view client_id);
  void change_port(std::string_view port_text);

  // The player with the move loses it, and its connection, past this; zero for no limit.
  // In a game of the extension the same limit runs as its clock, which loses the game on time
  // instead of ending the connection.
  void set_move_limit(MoveClock::Duration limit) {
    move_clock_.set_limit(limit);
    games_.set_move_seconds(
        static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
  }
  const MoveClock& move_clock() const { return move_clock_; }
  // Ends the connection of every player whose move is overdue, with a log entry each; the
  // departures follow through client_left. Called by a timer, never from within a handler.
  void end_overdue_moves();
  std::optional<MoveClock::Clock::time_point> next_move_deadline() const {
    return move_clock_.next_deadline();
  }
  // Where the rules learn the time (the move clock, the log allowance); tests set their own.
  void set_time_source(std::function<MoveClock::Clock::time_point()> now) { now_ = std::move(now); }

  // "当前在线人数：" n " 人" for the current number of rows.
  std::string online_count_text() const;
  const std::vector<std::string>& waiting_players() const { return waiting_players_; }
  // The games of players who negotiated the extension.
  extension::Games& games() { return games_; }

  // The queue several servers share; without one (the default) the server pairs alone.
  void set_shared_pairing(SharedPairing* shared) { shared_ = shared; }
  // What the shared side asks of this server (server_logic_shared.cpp). Connections that have
  // gone are passed over.
  bool has_player(ConnectionNumber player) const;
  std::string client_id_of(ConnectionNumber player) const;
  // Two players of this server matched by the shared queue; `white` waited longer.
  void pair_players(ConnectionNumber white, ConnectionNumber black);
  // A player of this server matched with one on another server, known here as `rival`.
  void pair_with_remote(ConnectionNumber player, bool white, ConnectionNumber rival,
                        std::string_view rival_client_id);
  // A rival's move: the player has it now.
  void deliver_move(ConnectionNumber player, std::string_view x, std::string_view y);
  // The rival on another server said the game is over: the player's clock stops.
  void rival_game_over(ConnectionNumber player) { move_clock_.take_move(player); }
  // Every player whose last rival was `rival` is told that it has gone.
  void rival_left(ConnectionNumber rival);
  // Queues a player among this server's own, pairing as its "NC" would have.
  void wait_here(ConnectionNumber player);
  // Empties this server's own queue, longest waiting first.
  std::vector<ConnectionNumber> take_waiting_players();

 private:
  void handle_message(std::string_view client_id, std::string_view message);
  void handle_ready(std::string_view client_id, const std::vector<std::string>& fields);
  void handle_move(std::string_view client_id, const std::vector<std::string>& fields);
  void pair(int sender_row);
  // Shows the count and logs it.
  void report_online_count();
  // An entry made of what `client_id` sent, within its log allowance.
  void log_received(std::string_view client_id, std::string text, int category);
  void note_left_out(std::string_view client_id);
  void move_relayed(std::string_view client_id);
  void game_over_said(std::string_view client_id);

  ConnectionTable& table_;
  Transport& transport_;
  LogSink& log_;
  CountDisplay& count_;
  std::vector<std::string> waiting_players_;
  std::mt19937 random_{pairing_seed};
  SharedPairing* shared_ = nullptr;
  MoveClock move_clock_;
  LogAllowance log_allowance_;
  std::function<MoveClock::Clock::time_point()> now_ = &MoveClock::Clock::now;
  extension::Games games_{table_, transport_, log_, MoveClock::default_limit};
  // When the delivery being handled arrived: asked once for all its messages.
  MoveClock::Clock::time_point delivered_at_{};
};

}  // namespace server

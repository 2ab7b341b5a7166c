#pragma once
// Where ready players wait when several servers share one queue, and how rivals on the other
// servers are reached. Without it the server pairs its own players alone.
#include <server/connection_table.h>

#include <string_view>

namespace server {

class SharedPairing {
 public:
  // A player of this server is ready. False when the shared queue cannot take it now: the server
  // then pairs it with its own players.
  virtual bool take_ready(ConnectionNumber player, std::string_view client_id) = 0;
  // `rival` is the number the shared side gave a player on another server; x and y go on as read.
  virtual void relay_move(ConnectionNumber rival, std::string_view x, std::string_view y) = 0;
  // The game with `rival` is over: its clock stops.
  virtual void game_over(ConnectionNumber rival) = 0;
  // A player of this server has left (its row is gone).
  virtual void player_left(ConnectionNumber player) = 0;

 protected:
  ~SharedPairing() = default;
};

// Numbers from here up stand for players on other servers; a server's own connections never
// reach them.
inline constexpr ConnectionNumber first_remote_number = ConnectionNumber{1} << 63;

}  // namespace server

// The server's side of a queue shared with other servers: the shared queue decides who meets
// whom, and these put its decisions into the table, the players' sockets and the log.
#include <server/server_logic.h>
#include <server/server_texts.h>

#include <chronicle/log_category.h>

#include <protocol/messages.h>

namespace server {

using chronicle::LogCategory;
using chronicle::number_of;

// A connection counts as present only while the table still holds a row for it.
bool ServerLogic::has_player(ConnectionNumber player) const {
  return table_.find_connection(player) != ConnectionTable::no_row;
}

std::string ServerLogic::client_id_of(ConnectionNumber player) const {
  return table_.cell(table_.find_connection(player), Column::client_ip);
}

// Both rows are looked up before anything changes, so a pairing with either side gone does
// nothing. Otherwise each row gets the other as rival and white is told to start first. The clock
// takes the move from black and gives it to white from now_.
void ServerLogic::pair_players(ConnectionNumber white, ConnectionNumber black) {
  const int white_row = table_.find_connection(white);
  const int black_row = table_.find_connection(black);
  if (white_row == ConnectionTable::no_row || black_row == ConnectionTable::no_row) return;
  const std::string white_id = client_id_of(white);
  const std::string black_id = client_id_of(black);
  table_.set_rival(white_row, black_row);
  table_.set_rival(black_row, white_row);
  transport_.send(table_.link(white_row), protocol::make_start(true));
  log_.log(white_id + std::string(texts::versus) + black_id, number_of(LogCategory::opponents));
  // Found again: a log call may run the event loop, and black may have left meanwhile.
  transport_.send(table_.link(table_.find_connection(black)), protocol::make_start(false));
  move_clock_.take_move(black);
  move_clock_.give_move(white, now_());
}

// Only the local side changes: its row records the remote rival's number and client id. The log
// line always puts white's id first; with white false it reads the rival's id, the versus text,
// then this player's id. The clock gives this player the move only when it is white.
void ServerLogic::pair_with_remote(ConnectionNumber player, bool white, ConnectionNumber rival,
                                   std::string_view rival_client_id) {
  const int row = table_.find_connection(player);
  if (row == ConnectionTable::no_row) return;
  const std::string id = client_id_of(player);
  table_.set_remote_rival(row, rival, rival_client_id);
  transport_.send(table_.link(row), protocol::make_start(white));
  std::string entry = white ? id : std::string(rival_client_id);
  entry.append(texts::versus).append(white ? std::string(rival_client_id) : id);
  log_.log(entry, number_of(LogCategory::opponents));
  if (white)
    move_clock_.give_move(player, now_());
  else
    move_clock_.take_move(player);
}

// The move is sent on to this player, and the turn passes to it because the move came from its
// rival.
void ServerLogic::deliver_move(ConnectionNumber player, std::string_view x, std::string_view y) {
  const int row = table_.find_connection(player);
  if (row == ConnectionTable::no_row) return;
  transport_.send(table_.link(row), protocol::make_relayed_move(x, y));
  move_clock_.give_move(player, now_());
}

// Every local player paired with the gone rival has its clock stopped, even one whose row has
// vanished. Only players still in the table are sent the notice.
void ServerLogic::rival_left(ConnectionNumber rival) {
  for (const ConnectionNumber player : table_.paired_with(rival)) {
    move_clock_.take_move(player);  // their game is over
    const int row = table_.find_connection(player);
    if (row != ConnectionTable::no_row)
      transport_.send(table_.link(row), protocol::make_rival_left());
  }
}

// The queue holds client ids, not connection numbers. Once a second id is in it, pair is called
// with this player's row.
void ServerLogic::wait_here(ConnectionNumber player) {
  const int row = table_.find_connection(player);
  if (row == ConnectionTable::no_row) return;
  waiting_players_.push_back(client_id_of(player));
  if (waiting_players_.size() >= 2) pair(row);
}

// Drains the queue in its order, turning each client id back into a connection number through its
// row. Ids whose connection is no longer found are dropped.
std::vector<ConnectionNumber> ServerLogic::take_waiting_players() {
  std::vector<ConnectionNumber> players;
  for (const std::string& client_id : waiting_players_) {
    const ConnectionNumber player = table_.connection(table_.find_row(client_id));
    if (player != no_connection) players.push_back(player);
  }
  waiting_players_.clear();
  return players;
}

}  // namespace server

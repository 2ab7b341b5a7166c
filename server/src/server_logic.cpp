#include <server/server_logic.h>
#include <server/server_texts.h>

#include <chronicle/log_category.h>

#include <protocol/messages.h>
#include <protocol/text.h>

#include <algorithm>

namespace server {

using chronicle::LogCategory;
using chronicle::number_of;

ServerLogic::ServerLogic(ConnectionTable& table, Transport& transport, LogSink& log,
                         CountDisplay& count)
    : table_(table), transport_(transport), log_(log), count_(count) {}

std::string ServerLogic::online_count_text() const {
  std::string text(texts::online_count);
  text += protocol::int_to_text(table_.row_count());
  text += texts::persons;
  return text;
}

void ServerLogic::report_online_count() {
  const std::string text = online_count_text();
  count_.show_online_count(text);
  log_.log(text, number_of(LogCategory::other));
}

void ServerLogic::client_entered(std::string_view client_id, Link link) {
  table_.append_row(client_id, link);
  report_online_count();
}

void ServerLogic::data_arrived(std::string_view client_id, std::string_view delivery) {
  delivered_at_ = now_();
  const protocol::Dialect dialect = games_.dialect_of(client_id);
  for (const std::string& message :
       protocol::cut_delivery(delivery, protocol::Receiver::server, dialect)) {
    handle_message(client_id, message);
  }
}

void ServerLogic::handle_message(std::string_view client_id, std::string_view message) {
  std::string entry;
  entry.reserve(texts::received.size() + message.size());
  entry.append(texts::received).append(message);
  log_received(client_id, std::move(entry), number_of(LogCategory::other));
  const protocol::Fields fields = protocol::fields_of(message);
  if (fields.empty()) return;  // the empty text has no verb
  if (fields[0] == protocol::verb::ready) {
    handle_ready(client_id, fields);
  } else if (fields[0] == protocol::verb::move) {
    handle_move(client_id, fields);
  } else if (fields[0] == protocol::verb::game_over) {
    game_over_said(client_id);
    // "JS" also ends a game of the extension; only the extension's verbs go further.
    if (const int row = table_.find_row(client_id); row != ConnectionTable::no_row)
      games_.game_over(row);
  } else if (const int row = table_.find_row(client_id); row != ConnectionTable::no_row) {
    games_.handle(row, fields);
  }
}

// "NC:" nickname ":" status. Too few fields change nothing: there is no status to record.
void ServerLogic::handle_ready(std::string_view client_id, const std::vector<std::string>& fields) {
  if (fields.size() < 3) return;
  const int row = table_.find_row(client_id);
  if (row == ConnectionTable::no_row) return;
  table_.set_cell(row, Column::status, fields[2]);
  table_.set_cell(row, Column::nickname, fields[1]);
  if (fields[2] != protocol::ready_mark) return;
  games_.ready(row, fields);
  transport_.mark_player(table_.link(row));
  if (shared_ && shared_->take_ready(table_.connection(row), client_id)) return;
  waiting_players_.emplace_back(client_id);
  if (waiting_players_.size() >= 2) pair(row);
}

// The one that waited longest is white; the other is drawn from the rest of the list, which
// with pairing on every second entry is always the client that has just become ready.
void ServerLogic::pair(int sender_row) {
  const int n = static_cast<int>(waiting_players_.size());
  const int r = std::uniform_int_distribution<int>(2, n)(random_);
  const std::string white = waiting_players_.front();
  const std::string black = waiting_players_[static_cast<std::size_t>(r - 1)];

  const int white_row = table_.find_row(white);
  const int black_row = table_.find_row(black);
  table_.set_rival(white_row, black_row);
  table_.set_rival(sender_row, white_row);
  // Two players of the extension get its start and each other's names instead.
  const std::optional<extension::Games::Starts> starts = games_.begin(white_row, black_row);
  const auto send_all = [this](Link to, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) transport_.send(to, text);
  };
  if (starts) {
    send_all(table_.link(white_row), starts->white);
  } else {
    transport_.send(table_.link(white_row), protocol::make_start(true));
  }
  log_.log(white + std::string(texts::versus) + black, number_of(LogCategory::opponents));
  // Found again: a log call may run the event loop (the missing library's box), and black may
  // have left meanwhile.
  if (starts) {
    send_all(table_.link(table_.find_row(black)), starts->black);
  } else {
    transport_.send(table_.link(table_.find_row(black)), protocol::make_start(false));
  }
  // A new game: white has the move, whatever either held before. A game of the extension runs
  // its own clock, which ends the game on time instead of the connection.
  move_clock_.take_move(table_.connection(table_.find_row(black)));
  if (!starts)
    move_clock_.give_move(table_.connection(table_.find_row(white)), delivered_at_);
  else
    move_clock_.take_move(table_.connection(table_.find_row(white)));

  waiting_players_.erase(waiting_players_.begin() + (r - 1));
  waiting_players_.erase(waiting_players_.begin());
}

// "XQ:" x ":" y goes on to the rival as "DSXQ:" x ":" y, the fields copied as received: to the
// connection that was paired, not to whoever holds its `client_id` now. A sender without a row
// has no rival and gets no log entry.
void ServerLogic::handle_move(std::string_view client_id, const std::vector<std::string>& fields) {
  if (fields.size() < 3) return;
  const std::optional<Link> rival = table_.rival_link(client_id);
  if (!rival) return;
  // An extension game relays only the moves of the player to move, while it is on.
  const std::optional<protocol::Dialect> relay =
      games_.any_seated() ? games_.move(table_.find_row(client_id), fields[1], fields[2])
                          : protocol::Dialect::design;
  if (relay == protocol::Dialect::design && *rival == nullptr && shared_) {
    // Nobody here: the rival may play on another server, whose clock gives it the move.
    const ConnectionNumber remote = table_.rival_connection(table_.find_row(client_id));
    if (remote >= first_remote_number) shared_->relay_move(remote, fields[1], fields[2]);
  } else if (relay) {
    transport_.send(*rival, protocol::make_relayed_move(fields[1], fields[2], *relay));
  }
  if (relay == protocol::Dialect::design) move_relayed(client_id);
  std::string entry;
  entry.reserve(client_id.size() + texts::position.size() + fields[1].size() + 1 +
                fields[2].size());
  entry.append(client_id).append(texts::position).append(fields[1]).append(":").append(fields[2]);
  log_received(client_id, std::move(entry), number_of(LogCategory::play));
}

// The mover's rival has the move now, while the two are still paired with each other.
void ServerLogic::move_relayed(std::string_view client_id) {
  const ConnectionTable::Pairing pairing = table_.pairing(client_id);
  move_clock_.take_move(pairing.self);
  if (pairing.rival != no_connection) move_clock_.give_move(pairing.rival, delivered_at_);
}

// "JS" comes from the client that made the last move, so its rival's clock stops. From the
// player who has the move it would be a way to keep it for ever: its clock runs on.
void ServerLogic::game_over_said(std::string_view client_id) {
  const ConnectionTable::Pairing pairing = table_.pairing(client_id);
  if (pairing.self == no_connection || move_clock_.has_move(pairing.self)) return;
  if (pairing.rival != no_connection) move_clock_.take_move(pairing.rival);
  if (pairing.rival == no_connection && shared_) {  // the rival may play on another server
    const ConnectionNumber remote = table_.rival_connection(table_.find_row(client_id));
    if (remote >= first_remote_number) shared_->game_over(remote);
  }
}

void ServerLogic::end_overdue_moves() {
  for (const ConnectionNumber player : move_clock_.take_overdue(now_())) {
    const int row = table_.find_connection(player);
    if (row == ConnectionTable::no_row) continue;
    log_.log(table_.cell(row, Column::client_ip) + std::string(texts::move_overdue),
             number_of(LogCategory::other));
    // Found again: the log call may run the event loop, and the player may have left meanwhile.
    transport_.close(table_.link(table_.find_connection(player)));
  }
}

void ServerLogic::log_received(std::string_view client_id, std::string text, int category) {
  std::string written = bounded_log_text(text);
  if (!log_allowance_.admit(client_id, written.size(), delivered_at_)) return;
  note_left_out(client_id);
  log_.log(written, category);
}

void ServerLogic::note_left_out(std::string_view client_id) {
  const std::optional<LeftOut> left_out = log_allowance_.take_left_out(client_id);
  if (!left_out) return;
  std::string note(client_id);
  note.append(texts::left_out_before).append(std::to_string(left_out->entries));
  note.append(texts::left_out_middle).append(std::to_string(left_out->bytes));
  log_.log(note.append(texts::left_out_after), number_of(LogCategory::other));
}

// The leaver's row goes, then every remaining row whose last pairing was with the leaving
// connection itself (not merely with its `client_id`) is told once, in row order.
void ServerLogic::client_left(std::string_view client_id) {
  const int leaver_row = table_.find_row(client_id);
  const ConnectionNumber leaver = table_.connection(leaver_row);
  // A leaver without a row was nobody's rival.
  const std::vector<ConnectionNumber> rivals =
      leaver == no_connection ? std::vector<ConnectionNumber>() : table_.paired_with(leaver);
  move_clock_.take_move(leaver);
  for (const ConnectionNumber rival : rivals) move_clock_.take_move(rival);  // their game is over
  // The rival of an extension game that holds the leaver's seat is told that instead.
  const ConnectionNumber holding = leaver == no_connection ? no_connection : games_.left(leaver);
  table_.remove_row(leaver_row);
  for (const ConnectionNumber rival : rivals) {
    if (rival == holding) continue;
    const int row = table_.find_connection(rival);
    if (row != ConnectionTable::no_row)
      transport_.send(table_.link(row), protocol::make_rival_left());
  }
  const std::string count = online_count_text();
  count_.show_online_count(count);
  note_left_out(client_id);
  log_allowance_.forget(client_id);
  log_.log(client_id, number_of(LogCategory::connection_out));
  log_.log(count, number_of(LogCategory::other));
  std::erase(waiting_players_, client_id);
  if (shared_ && leaver != no_connection) shared_->player_left(leaver);
}

void ServerLogic::change_port(std::string_view port_text) {
  transport_.set_port(protocol::text_to_int(port_text));
  log_.log(std::string(texts::port_changed) + std::string(port_text),
           number_of(LogCategory::other));
}

}  // namespace server

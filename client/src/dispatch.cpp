#include <client/dispatch.h>
#include <client/extension/session.h>
#include <client/link_texts.h>
#include <client/moves.h>
#include <client/practice.h>
#include <client/ready_flow.h>
#include <client/server_link.h>
#include <client/texts.h>

#include <board/stone_set.h>
#include <protocol/extension.h>
#include <protocol/gbk_literals.h>
#include <protocol/messages.h>
#include <protocol/text.h>

#include <string>
#include <vector>

namespace client {

namespace gbk = protocol::gbk;

Dispatch::Dispatch(ClientState& state, Moves& moves, board::StoneSet& stones, GameRecord& record,
                   Dialogs& dialogs, Controls& controls)
    : state_(state),
      moves_(moves),
      stones_(stones),
      record_(record),
      dialogs_(dialogs),
      controls_(controls) {}

void Dispatch::on_data_arrived(std::string_view delivery) {
  // Messages sent back to back may share a delivery; each is handled as if it had come alone.
  const std::vector<std::string> messages =
      protocol::cut_delivery(delivery, protocol::Receiver::client,
                             extension_ ? protocol::Dialect::extended : protocol::Dialect::design);
  for (const std::string& message : messages) handle_message(message);
}

void Dispatch::handle_message(std::string_view message) {
  const protocol::Fields fields = protocol::fields_of(message);
  if (fields.empty()) return;
  const std::string& verb = fields[0];

  if (verb == protocol::verb::start) {
    if (fields.size() < 2) return;
    if (fields[1] == gbk::white) {
      state_.my_colour = gbk::white;
      state_.my_turn = 1;
      state_.rival_colour = gbk::black;
      start_game(gbk::white);
    } else if (fields[1] == gbk::black) {
      state_.my_colour = gbk::black;
      state_.my_turn = 0;
      state_.rival_colour = gbk::white;
      start_game(gbk::black);
    }
    state_.rival_move_pending = 0;
    moves_.show_turn();
    if (extension_) extension_->started(fields);
  } else if (verb == protocol::verb::rival_move) {
    // While a practice game holds the board no game on the server is in progress: a move
    // relayed now belongs to one that has ended.
    if (fields.size() < 3 || practising()) return;
    state_.my_turn = 0;
    state_.rival_move_pending = 1;
    moves_.place_stone(protocol::text_to_int(fields[1]), protocol::text_to_int(fields[2]));
    state_.rival_move_pending = 0;
  } else if (verb == protocol::verb::rival_left) {
    if (practising()) return;  // the rival of a game that has ended
    if (extension_) extension_->rival_left();
    rival_left();
  } else if (extension_) {
    extension_->handle(fields);
    if (verb == protocol::extension::verb::rival_name) moves_.show_turn();  // with the name
  }
}

void Dispatch::rival_left() {
  // The board keeps its stones in every case: the position stays to be looked at until the
  // next game starts.
  if (record_.in_progress()) {
    controls_.set_status(status::rival_left);
    record_.finish({GameEnd::Kind::rival_left, state_.my_colour});
    controls_.call_player();
    dialogs_.inform(text::rival_fled, text::fled_caption, BoxIcon::none);
    controls_.set_ready_button(text::ready, true);
  } else if (controls_.ready_button_enabled()) {
    // The game had ended: no flight to announce, and a result box still open stays open.
    controls_.set_status(status::rival_left);
    controls_.call_player();
  }
  // Otherwise the player has readied again and waits for a new rival; the old one is no news.
}

bool Dispatch::practising() const { return practice_ && practice_->holds_board(); }

void Dispatch::start_game(std::string_view colour) {
  if (practice_) practice_->give_way();
  // The last game's final position stayed in sight until now; boxes about it are out of date.
  dialogs_.withdraw_passing();
  stones_.clear_stones();
  record_.clear();
  controls_.show_own_stone(colour);
  record_.start(colour, trim_spaces(controls_.nickname_text()));
  controls_.call_player();
}

void Dispatch::cut_game() {
  // A practice game on the board is the player's own and goes on; the stones and moves of a game
  // on the server stay in sight.
  if (practising()) return;
  record_.finish({GameEnd::Kind::unknown, {}});
  state_ = ClientState{};
}

void Dispatch::on_connection_broken() {
  if (extension_) extension_->connection_broken();  // before the game is cut: its seat is held
  cut_game();
  if (link_) link_->lost();
  controls_.call_player();
  // A held seat is being taken back by itself: the status line says so, no box waits for a click.
  if (link_ && link_->returning()) return;
  dialogs_.inform(text::connection_lost, text::broken_caption, BoxIcon::exclamation);
}

}  // namespace client

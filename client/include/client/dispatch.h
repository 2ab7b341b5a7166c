#pragma once
// The client's reaction to its server connection: "ST", "DSXQ", "DSLK" and a broken connection.
#include <client/client_state.h>
#include <client/game_record.h>
#include <client/seams.h>

#include <string_view>

namespace board {
class StoneSet;
}

namespace client {

class Moves;
class Practice;
namespace extension {
class Session;
}
class ServerLink;

class Dispatch {
 public:
  Dispatch(ClientState& state, Moves& moves, board::StoneSet& stones, GameRecord& record,
           Dialogs& dialogs, Controls& controls);

  // One delivery of received bytes, already copied out of the connection by the caller: boxes
  // opened here let further deliveries be handled before this call returns.
  void on_data_arrived(std::string_view delivery);
  // The window stays with the cut game's board and moves in sight; the link is told.
  void on_connection_broken();
  // A game on the server ends unfinished: its record is kept and no click reaches the server.
  void cut_game();
  void set_link(ServerLink* link) { link_ = link; }
  // A practice game on the board gives way to a pairing and is kept apart from stray moves.
  void set_practice(Practice* practice) { practice_ = practice; }
  // With a session the client speaks the protocol extension: its verbs are cut and handled.
  void set_extension(extension::Session* session) { extension_ = session; }

 private:
  void handle_message(std::string_view message);
  void start_game(std::string_view colour);
  void rival_left();
  bool practising() const;

  ClientState& state_;
  Moves& moves_;
  board::StoneSet& stones_;
  GameRecord& record_;
  Dialogs& dialogs_;
  Controls& controls_;
  Practice* practice_ = nullptr;
  extension::Session* extension_ = nullptr;
  ServerLink* link_ = nullptr;
};

}  // namespace client

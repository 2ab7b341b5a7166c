#pragma once
// Leaving on purpose (closing the window): a game in play is not dropped without a question, and
// the game left is kept, lost by forfeit.
#include <client/client_state.h>
#include <client/game_record.h>
#include <client/seams.h>

namespace client {

class Practice;

// True when the player may go: no game is in play, or the player said Yes to leaving it.
bool confirm_leaving(const ClientState& state, GameRecord& record, Dialogs& dialogs,
                     Practice* practice);

}  // namespace client

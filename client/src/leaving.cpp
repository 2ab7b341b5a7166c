#include <client/leaving.h>
#include <client/practice.h>
#include <client/texts.h>

namespace client {

bool confirm_leaving(const ClientState& state, GameRecord& record, Dialogs& dialogs,
                     Practice* practice) {
  if (practice && practice->holds_board()) return practice->leave();
  if (!record.in_progress()) return true;
  if (!dialogs.ask_yes_no(text::leave_question, text::leave_caption)) return false;
  // The rival may have moved, won or left while the question was open.
  record.finish({GameEnd::Kind::forfeit, state.rival_colour});
  return true;
}

}  // namespace client

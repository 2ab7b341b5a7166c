/*
 * Follows one game of the extended protocol alongside the design flow that Dispatch runs.
 * started() takes the game number, secret and move time from the start message, and handle() acts
 * on extension verbs only when they name that game. finish() closes the record on a result, tick()
 * redraws the move clock and the rival-away countdown, and refresh_actions() keeps the view's
 * buttons in step. connection_broken(), resume_text() and resumed() keep, claim and rebuild a held
 * seat. State is shared with Dispatch through ClientState, the stone set and the record.
 */
#include <client/extension/session.h>
#include <client/extension/texts.h>
#include <client/ready_flow.h>
#include <client/texts.h>

#include <board/geometry.h>
#include <board/stone_set.h>
#include <protocol/gbk_literals.h>
#include <protocol/text.h>

#include <algorithm>

namespace client::extension {

namespace ext = protocol::extension;
namespace gbk = protocol::gbk;
namespace xt = extension_text;

namespace {

std::string_view other_colour(std::string_view colour) {
  // Anything but white gives white, including the draw word or an empty text.
  return colour == gbk::white ? gbk::black : gbk::white;
}

// Whole seconds still to go, rounded up, so a clock shows 0 only when the time is gone.
std::string seconds_text(Milliseconds left) {
  // Example: 1001 ms gives (1001 + 999) / 1000 = 2, 1000 ms gives 1, and a negative time left is
  // held at 0.
  return protocol::int_to_text(
      static_cast<std::int32_t>((std::max(left.count(), 0L) + 999) / 1000));
}

}  // namespace

Session::Session(ClientState& state, board::StoneSet& stones, GameRecord& record,
                 Connection& connection, Dialogs& dialogs, Controls& controls, ExtensionView& view,
                 Now now)
    : state_(state),
      stones_(stones),
      record_(record),
      connection_(connection),
      dialogs_(dialogs),
      controls_(controls),
      view_(view),
      now_(std::move(now)) {}

void Session::started(const protocol::Fields& fields) {
  const std::optional<ext::Start> start = ext::start_of(fields);
  rival_away_until_.reset();
  seat_held_ = false;
  linked_ = true;
  state_.rival_name.clear();  // told again by "DSNC" in a game of the extension
  // A start without the extension's fields drops the game, so game_named fails for every later
  // extension message until a new game starts.
  if (!start) {
    game_.reset();
    rival_name_.clear();
    view_.show_rival({});
    view_.show_clock({});
    refresh_actions();
    return;
  }
  // A rematch starts straight from the last game's board; the record has just started.
  if (stones_.stone_count() > 0) {
    stones_.clear_stones();
    record_.clear();
  }
  // The ready button stays greyed as readied for the whole game; finish, and resumed when the seat
  // is gone, enable it again.
  controls_.set_ready_button(text::readied, false);
  game_ = start->game;
  secret_ = start->secret;
  move_seconds_ = start->move_seconds;
  over_ = false;
  rematch_sent_ = false;
  last_draw_offer_.reset();
  counted_stones_ = 0;
  turn_started_ = now_();
  turn_limit_ = Milliseconds(std::int64_t{move_seconds_} * 1000);
  refresh_actions();
}

bool Session::game_named(const protocol::Fields& fields) const {
  return game_ && ext::game_of(fields) == game_;
}

bool Session::handle(const protocol::Fields& fields) {
  // Returns true for each verb listed here, even when its message is dropped; it returns false
  // only for a verb this session does not know.
  const std::string& verb = fields[0];
  if (verb == ext::verb::rival_name) {
    if (!game_named(fields) || fields.size() < 3) return true;
    rival_name_ = fields[2].substr(0, ext::name_limit);
    state_.rival_name = rival_name_;
    record_.set_rival(rival_name_);
    show_rival();
  } else if (verb == ext::verb::rival_draw) {
    const std::optional<bool> yes = ext::answer_of(fields);
    if (!game_named(fields) || !yes || over_ || !record_.in_progress()) return true;
    if (*yes) {
      // ask_yes_no keeps the event loop running, so a result may arrive before the answer;
      // answer_draw checks game_ and over_ again before sending.
      answer_draw(dialogs_.ask_yes_no(xt::draw_offered, xt::offer_draw));
    } else {
      controls_.set_status(xt::draw_declined);
    }
  } else if (verb == ext::verb::rival_rematch) {
    const std::optional<bool> yes = ext::answer_of(fields);
    if (!game_named(fields) || !yes) return true;
    if (*yes) {
      answer_rematch(dialogs_.ask_yes_no(xt::rematch_offered, xt::rematch));
    } else {
      rematch_sent_ = false;
      controls_.set_status(xt::rematch_declined);
      refresh_actions();
    }
  } else if (verb == ext::verb::result) {
    const std::optional<ext::Result> result = ext::result_of(fields);
    if (result && result->game == game_) finish(*result);
  } else if (verb == ext::verb::rival_away) {
    const std::optional<std::int32_t> seconds = ext::seconds_of(fields);
    if (game_named(fields) && seconds) {
      rival_away_until_ = now_() + Milliseconds(std::int64_t{*seconds} * 1000);
      tick();
    }
  } else if (verb == ext::verb::rival_back) {
    if (game_named(fields)) {
      rival_away_until_.reset();
      controls_.set_status(xt::rival_back);
    }
  } else if (verb == ext::verb::resumed) {
    resumed(fields);
  } else {
    return false;
  }
  return true;
}

void Session::rival_left() {
  if (!game_) return;  // a flood of departures costs the window nothing
  game_.reset();
  rival_away_until_.reset();
  view_.show_clock({});
  refresh_actions();
}

void Session::resign() {
  if (!game_ || over_ || !record_.in_progress()) return;
  if (!dialogs_.ask_yes_no(xt::confirm_resign, xt::resign)) return;
  // The game may have ended while the box was open.
  if (game_ && !over_ && record_.in_progress()) connection_.send(ext::make_resign(*game_));
}

void Session::leave() {
  if (game_ && !over_) connection_.send(ext::make_resign(*game_));
}

void Session::offer_draw() {
  if (!game_ || over_ || !record_.in_progress()) return;
  const auto stones = static_cast<std::size_t>(stones_.stone_count());
  // Example: after an offer at 10 stones, a new offer at 12 stones returns here, while one at 14
  // is sent and 14 becomes the new mark.
  if (last_draw_offer_ && stones < *last_draw_offer_ + 4) return;  // the server would drop it
  last_draw_offer_ = stones;
  connection_.send(ext::make_draw(*game_, true));
  controls_.set_status(xt::draw_offer_sent);
}

void Session::answer_draw(bool yes) {
  if (game_ && !over_) connection_.send(ext::make_draw(*game_, yes));
}

void Session::offer_rematch() {
  // A rematch can be offered only once per game, and only after the game is over or when the
  // record has no game in progress.
  if (!game_ || rematch_sent_ || (!over_ && record_.in_progress())) return;
  rematch_sent_ = true;
  connection_.send(ext::make_rematch(*game_, true));
  controls_.set_status(xt::rematch_offer_sent);
  refresh_actions();
}

void Session::answer_rematch(bool yes) {
  if (game_) connection_.send(ext::make_rematch(*game_, yes));
}

void Session::finish(const ext::Result& result) {
  over_ = true;
  state_.my_turn = 0;
  const bool draw = result.winner == gbk::draw;
  // won is false on a draw, since the draw word is no colour. A forfeit is always announced as
  // won, whatever result.winner names.
  const bool won = result.winner == state_.my_colour;
  std::string_view message = xt::agreed_draw;
  GameEnd end{GameEnd::Kind::draw, {}};
  if (result.reason == ext::reason::resigned) {
    message = won ? xt::won_by_resign : xt::lost_by_resign;
    end = {GameEnd::Kind::resigned, result.winner};
  } else if (result.reason == ext::reason::time_out) {
    message = won ? xt::won_on_time : xt::lost_on_time;
    end = {GameEnd::Kind::time_out, result.winner};
  } else if (result.reason == ext::reason::forfeit) {
    message = xt::won_by_forfeit;
    end = {GameEnd::Kind::rival_left, result.winner};
  }
  // A draw winner overrides the kind chosen by the reason, but the message stays the one that
  // reason chose. A reason not listed above keeps the agreed-draw message and a draw end.
  if (draw) end = {GameEnd::Kind::draw, {}};
  record_.finish(end);
  rival_away_until_.reset();
  view_.show_clock({});
  controls_.set_status(message);
  refresh_actions();
  // The player is called before the modal box opens, because inform does not return until the box
  // is closed.
  controls_.call_player();
  dialogs_.inform(message, xt::game_over_caption, BoxIcon::none);
  // The ordinary flow is open again beside the rematch; the board stays to be studied.
  controls_.set_ready_button(text::ready, true);
}

void Session::resumed(const protocol::Fields& fields) {
  const std::optional<ext::Resumed> seat = ext::resumed_of(fields);
  seat_held_ = false;
  // A resume message that does not parse, or that names another game, means the seat is gone.
  if (!seat || seat->game != game_) {
    // The seat is gone, and the rival with it: back to the ordinary flow.
    game_.reset();
    rival_name_.clear();
    show_rival();
    refresh_actions();
    view_.show_clock({});
    controls_.set_status(status::idle);
    controls_.set_ready_button(text::ready, true);
    return;
  }
  stones_.clear_stones();
  record_.clear();
  state_.my_colour = seat->colour;
  state_.rival_colour = other_colour(seat->colour);
  record_.start(state_.my_colour, trim_spaces(controls_.nickname_text()), rival_name_);
  for (std::size_t i = 0; i < seat->moves.size(); ++i) {
    // Moves alternate starting with white: index 0 is white.
    const std::string_view colour = i % 2 == 0 ? gbk::white : gbk::black;
    const std::int32_t ix = board::snap_pixel(seat->moves[i].x);
    const std::int32_t iy = board::snap_pixel(seat->moves[i].y);
    const std::int32_t x = board::pixel_of(ix), y = board::pixel_of(iy);
    // A move off the board or on a taken point is skipped, but the colours of later moves still
    // follow their index.
    if (!board::on_board(x) || !board::on_board(y) || stones_.is_occupied(x, y)) continue;
    stones_.add_stone(colour, x, y);
    record_.add_move(colour, ix, iy);
  }
  // Example: 5 moves leave white_to_move false, so a player seated as black gets my_turn 1.
  const bool white_to_move = seat->moves.size() % 2 == 0;
  state_.my_turn = white_to_move == (seat->colour == gbk::white) ? 1 : 0;
  state_.rival_move_pending = 0;
  state_.rival_name = rival_name_;
  secret_ = seat->secret;
  over_ = false;
  controls_.show_own_stone(seat->colour);
  controls_.set_ready_button(text::readied, false);
  // Matching counted_stones_ to the rebuilt count stops the next tick from reading the replayed
  // stones as a new move, so turn_limit_ keeps the server's left_ms.
  counted_stones_ = stones_.stone_count();
  turn_started_ = now_();
  turn_limit_ = Milliseconds(seat->left_ms);
  controls_.set_status(xt::resumed);
  linked_ = true;
  refresh_actions();
}

void Session::connection_broken() {
  // A seat counts as held only for a game still being played; resume_text reads this flag.
  seat_held_ = game_ && !over_ && record_.in_progress();
  linked_ = false;
  rival_away_until_.reset();
  view_.show_clock({});
  view_.enable_game_actions(false, false);
}

std::optional<std::string> Session::resume_text() const {
  if (!seat_held_) return std::nullopt;
  return ext::make_resume(*game_, secret_);
}

void Session::tick() {
  if (!game_) return;
  const Milliseconds now = now_();
  // A changed stone count means a move was made since the last tick, so the clock restarts at the
  // full move time.
  if (stones_.stone_count() != counted_stones_) {
    counted_stones_ = stones_.stone_count();
    turn_started_ = now;
    turn_limit_ = Milliseconds(std::int64_t{move_seconds_} * 1000);
  }
  const bool on = !over_ && record_.in_progress();
  if (on && move_seconds_ > 0) {
    view_.show_clock(std::string(xt::clock_prefix) +
                     seconds_text(turn_limit_ - (now - turn_started_)) +
                     std::string(xt::clock_suffix));
  } else {
    view_.show_clock({});
  }
  if (on && rival_away_until_) {
    controls_.set_status(std::string(xt::rival_away) + seconds_text(*rival_away_until_ - now) +
                         std::string(xt::seconds_left));
  }
  refresh_actions();
}

void Session::refresh_actions() {
  // Nothing can be offered or given up on a broken connection, a rematch included.
  const bool on = linked_ && game_ && !over_ && record_.in_progress();
  // The rematch flag is true only while linked, with a known game that is not being played and no
  // rematch offer of ours waiting.
  view_.enable_game_actions(on, linked_ && game_ && !on && !rematch_sent_);
}

void Session::show_rival() {
  view_.show_rival(rival_name_.empty() ? std::string()
                                       : std::string(xt::rival_prefix) + rival_name_);
}

}  // namespace client::extension

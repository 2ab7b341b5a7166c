/*
 * Keeps the games of players who speak the extended dialect: the seats, the moves, draw and
 * rematch offers, a secret per seat for coming back after a lost connection, and the deadlines.
 * ready records whether a player speaks the extension and gives up its current game; begin numbers
 * a new game and returns the start texts for the caller to send; move, game_over and handle change
 * games as messages arrive; left holds the seat of a player who went. expire, timed by
 * next_deadline, ends games whose hold, move clock or rematch offer ran out. The shared state is
 * games_ by number, seated_ from connection to game number, and speakers_. Rows are looked up in
 * the ConnectionTable at each use, because row positions shift.
 */
#include <server/extension/games.h>
#include <server/server_texts.h>

#include <chronicle/log_category.h>

#include <protocol/gbk_literals.h>
#include <protocol/text.h>

#include <algorithm>

namespace server::extension {

namespace ext = protocol::extension;
namespace gbk = protocol::gbk;

namespace {

// The steady clock never goes back, so wall-clock changes move no deadline.
class SteadyClock : public Clock {
 public:
  Milliseconds now() const override {
    return std::chrono::duration_cast<Milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  }
};

const SteadyClock steady_clock;

// Seat 0 is white and seat 1 black throughout.
std::string_view colour_of(int seat) { return seat == 0 ? gbk::white : gbk::black; }

// Coordinates are pixels of an 800-pixel board; anything past four digits is no honest click.
constexpr std::int32_t coordinate_limit = 9999;

}  // namespace

Games::Games(ConnectionTable& table, Transport& transport, LogSink& log,
             std::chrono::seconds move_limit)
    : table_(table),
      transport_(transport),
      log_(log),
      clock_(&steady_clock),
      move_seconds_(static_cast<std::int32_t>(move_limit.count())) {}

protocol::Dialect Games::dialect_of(std::string_view client_id) const {
  // With no speakers at all, the answer is the design dialect without a table lookup.
  if (speakers_.empty()) return protocol::Dialect::design;
  const ConnectionNumber connection = table_.connection(table_.find_row(client_id));
  return speakers_.contains(connection) ? protocol::Dialect::extended : protocol::Dialect::design;
}

Link Games::link_of(ConnectionNumber connection) const {
  return table_.link(table_.find_connection(connection));
}

void Games::tell(const Seat& seat, const std::string& text) {
  // An away seat gets nothing: its connection number no longer belongs to that player.
  if (!seat.away) transport_.send(link_of(seat.connection), text);
}

void Games::tell_both(const Game& game, const std::string& text) {
  for (const Seat& seat : game.seats) tell(seat, text);
}

Games::Game* Games::game_of(int row, int* seat) {
  const auto found = seated_.find(table_.connection(row));
  if (found == seated_.end()) return nullptr;
  Game& game = games_.at(found->second);
  *seat = game.seats[0].connection == found->first ? 0 : 1;
  return &game;
}

// The sender's own game, and only when the message names it.
Games::Game* Games::game_numbered(const protocol::Fields& fields, int row, int* seat) {
  const std::optional<ext::GameNumber> number = ext::game_of(fields);
  Game* game = game_of(row, seat);
  // The optional number is compared with the game's own, so a message without a number, or naming
  // an earlier game, finds nothing and is ignored.
  return game != nullptr && number == game->number ? game : nullptr;
}

void Games::ready(int row, const protocol::Fields& fields) {
  const ConnectionNumber connection = table_.connection(row);
  // Every ready message decides anew: with the mark the player speaks the extension, without it
  // the player no longer does.
  if (ext::offers_mark(fields, 3)) {
    speakers_.insert(connection);
  } else {
    speakers_.erase(connection);
  }
  int seat = 0;
  Game* game = game_of(row, &seat);
  if (game == nullptr) return;
  // Queueing again gives up a game that is on, and answers no to a rematch.
  if (!game->over) finish(*game, colour_of(1 - seat), ext::reason::resigned);
  if (game->rematch_offer)
    tell(game->seats[1 - seat], ext::make_rival_rematch(game->number, false));
  leave(connection);
}

std::optional<Games::Starts> Games::begin(int white_row, int black_row) {
  const ConnectionNumber white = table_.connection(white_row);
  const ConnectionNumber black = table_.connection(black_row);
  // Both players must be distinct speakers; otherwise no game is made and nothing changes.
  if (white == black || !speakers_.contains(white) || !speakers_.contains(black)) {
    return std::nullopt;
  }
  // Leaving any old games first makes seated_ point at the new game only.
  leave(white);
  leave(black);
  Game game;
  // Numbers run from 1 to game_limit and then start at 1 again; 0 is never given.
  game.number = last_game_ = last_game_ == ext::game_limit ? 1 : last_game_ + 1;
  game.seats[0].connection = white;
  game.seats[0].name = table_.cell(white_row, Column::nickname);
  game.seats[1].connection = black;
  game.seats[1].name = table_.cell(black_row, Column::nickname);
  // Whatever game still holds the reused number is dropped before the new one is stored.
  drop(game.number);  // a number wrapped round after a billion games
  Game& stored = games_[game.number] = std::move(game);
  seated_[white] = stored.number;
  seated_[black] = stored.number;
  return start(stored);
}

Games::Starts Games::start(Game& game) {
  game.move_started = clock_->now();
  Starts starts;
  // Each seat gets a fresh secret; white's texts are the start, marked white, and black's name,
  // and black's texts mirror them.
  for (int seat = 0; seat < 2; ++seat) {
    game.seats[seat].secret = secrets_.next();
    std::vector<std::string>& texts = seat == 0 ? starts.white : starts.black;
    texts.push_back(
        ext::make_start(seat == 0, {game.number, game.seats[seat].secret, move_seconds_}));
    texts.push_back(ext::make_rival_name(game.number, game.seats[1 - seat].name));
  }
  return starts;
}

std::optional<protocol::Dialect> Games::move(int row, std::string_view x, std::string_view y) {
  int seat = 0;
  Game* game = game_of(row, &seat);
  // A player without a game gets the design dialect rather than a refusal.
  if (game == nullptr) return protocol::Dialect::design;
  const std::int32_t ix = protocol::text_to_int(x), iy = protocol::text_to_int(y);
  const bool on_board = ix >= 0 && ix <= coordinate_limit && iy >= 0 && iy <= coordinate_limit;
  // A move is refused (nullopt) when the game is over, it is not the sender's turn, a coordinate
  // lies outside 0 to 9999, or moves_limit is reached.
  if (game->over || seat != game->to_move() || !on_board || game->moves.size() >= ext::moves_limit)
    return std::nullopt;
  game->moves.push_back({ix, iy});
  // The clock restarts for the player who now has the move.
  game->move_started = clock_->now();
  // Moving on is the answer no to the rival's standing draw offer.
  if (game->draw_offer == 1 - seat) {
    game->draw_offer.reset();
    tell(game->seats[1 - seat], ext::make_rival_draw(game->number, false));
  }
  return protocol::Dialect::extended;
}

// Only from the player who has just moved: the one with the move would stop its own clock.
void Games::game_over(int row) {
  int seat = 0;
  Game* game = game_of(row, &seat);
  // A game marked over by the wrong seat is ignored, so nobody can stop the clock running against
  // them.
  if (game != nullptr && seat != game->to_move()) game->over = true;
}

bool Games::handle(int row, const protocol::Fields& fields) {
  const std::string& verb = fields[0];
  if (verb == ext::verb::resign) {
    resign(row, fields);
  } else if (verb == ext::verb::draw) {
    draw(row, fields);
  } else if (verb == ext::verb::rematch) {
    rematch(row, fields);
  } else if (verb == ext::verb::resume) {
    resume(row, fields);
  } else {
    return false;
  }
  return true;
}

void Games::finish(Game& game, std::string_view winner, std::string_view reason) {
  game.over = true;
  game.draw_offer.reset();
  tell_both(game, ext::make_result({game.number, std::string(winner), std::string(reason)}));
}

void Games::resign(int row, const protocol::Fields& fields) {
  int seat = 0;
  Game* game = game_numbered(fields, row, &seat);
  if (game == nullptr || game->over) return;
  finish(*game, colour_of(1 - seat), ext::reason::resigned);
}

void Games::draw(int row, const protocol::Fields& fields) {
  int seat = 0;
  Game* game = game_numbered(fields, row, &seat);
  const std::optional<bool> yes = ext::answer_of(fields);
  if (game == nullptr || game->over || !yes) return;
  Seat& rival = game->seats[1 - seat];
  // An answer to the rival's standing offer: yes ends the game as agreed, no tells the rival so.
  if (game->draw_offer == 1 - seat) {
    game->draw_offer.reset();
    if (*yes) {
      finish(*game, gbk::draw, ext::reason::agreed);
    } else {
      tell(rival, ext::make_rival_draw(game->number, false));
    }
    return;
  }
  Seat& self = game->seats[seat];
  // A player's next offer needs draw_offer_spacing more moves than at its last one: with the last
  // at 10 moves, not before 10 plus that spacing.
  const bool spaced =
      !self.last_draw_offer || game->moves.size() >= *self.last_draw_offer + draw_offer_spacing;
  // A no with nothing to answer, a second offer while one stands, or an offer too soon is dropped
  // without a reply.
  if (!*yes || game->draw_offer || !spaced) return;
  game->draw_offer = seat;
  self.last_draw_offer = game->moves.size();
  tell(rival, ext::make_rival_draw(game->number, true));
}

void Games::rematch(int row, const protocol::Fields& fields) {
  int seat = 0;
  Game* game = game_numbered(fields, row, &seat);
  const std::optional<bool> yes = ext::answer_of(fields);
  if (game == nullptr || !game->over || !yes) return;
  Seat& rival = game->seats[1 - seat];
  // The rival counts as here only while still seated in this very game and not away.
  const bool rival_here = seated_in(rival.connection, game->number) && !rival.away;
  if (game->rematch_offer == 1 - seat && *yes && rival_here) {
    // Same rival, colours swapped: the black of this game moves first in the next.
    const ConnectionNumber white = game->seats[1].connection, black = game->seats[0].connection;
    const int white_row = table_.find_connection(white), black_row = table_.find_connection(black);
    // begin can refuse if either player has stopped speaking the extension; then nothing is sent
    // and the offer stays.
    const std::optional<Starts> starts = begin(white_row, black_row);
    if (!starts) return;
    // White gets its texts, the pairing is logged, then black gets its texts.
    for (const std::string& text : starts->white) transport_.send(table_.link(white_row), text);
    log_.log(table_.cell(white_row, Column::client_ip) + std::string(texts::versus) +
                 table_.cell(black_row, Column::client_ip),
             chronicle::number_of(chronicle::LogCategory::opponents));
    for (const std::string& text : starts->black) transport_.send(table_.link(black_row), text);
    return;
  }
  if (!*yes) {
    if (game->rematch_offer == 1 - seat) {
      game->rematch_offer.reset();
      tell(rival, ext::make_rival_rematch(game->number, false));
    }
    return;
  }
  // With the rival gone, the one who offers is answered no at once.
  if (!rival_here) {
    tell(game->seats[seat], ext::make_rival_rematch(game->number, false));
    return;
  }
  if (game->rematch_offer) return;  // already offered; the minute runs from the first offer
  game->rematch_offer = seat;
  game->rematch_until = clock_->now() + rematch_window;
  tell(rival, ext::make_rival_rematch(game->number, true));
}

void Games::resume(int row, const protocol::Fields& fields) {
  const ConnectionNumber connection = table_.connection(row);
  const std::optional<ext::GameNumber> number = ext::game_of(fields);
  const std::optional<std::string> secret = ext::secret_of(fields);
  const auto found = number ? games_.find(*number) : games_.end();
  const Link sender = table_.link(row);
  int seat = -1;
  // A return needs a known game that is not over, a secret, and a sender that is not seated
  // elsewhere; only an away seat whose secret matches is taken.
  if (found != games_.end() && secret && !seated_.contains(connection) && !found->second.over) {
    for (int s = 0; s < 2; ++s) {
      const Seat& candidate = found->second.seats[s];
      if (candidate.away && SeatSecrets::same(candidate.secret, *secret)) seat = s;
    }
  }
  if (seat < 0) {
    transport_.send(sender, ext::make_resume_refused());
    return;
  }
  Game& game = found->second;
  Seat& back = game.seats[seat];
  Seat& rival = game.seats[1 - seat];
  seated_.erase(back.connection);
  back.connection = connection;
  back.away = false;
  back.secret = secrets_.next();  // each secret is good for one return
  seated_[connection] = game.number;
  speakers_.insert(connection);
  // The row shows the player ready under the name it had, and both rows name each other as rivals
  // again.
  table_.set_cell(row, Column::status, protocol::ready_mark);
  table_.set_cell(row, Column::nickname, back.name);
  const int rival_row = table_.find_connection(rival.connection);
  table_.set_rival(row, rival_row);
  table_.set_rival(rival_row, row);

  const Milliseconds now = clock_->now();
  const Milliseconds limit{std::int64_t{move_seconds_} * 1000};
  // With a limit of 300 s, the move started at 100000 ms and now at 250000 ms, 150000 ms are left;
  // never below 0, and 0 when there is no limit.
  const Milliseconds left = move_seconds_ == 0
                                ? Milliseconds{0}
                                : std::max(Milliseconds{0}, game.move_started + limit - now);
  transport_.send(sender, ext::make_resumed({game.number, std::string(colour_of(seat)), back.secret,
                                             static_cast<std::int32_t>(left.count()), move_seconds_,
                                             game.moves}));
  tell(rival, ext::make_rival_back(game.number));
}

ConnectionNumber Games::left(ConnectionNumber leaver) {
  speakers_.erase(leaver);
  const auto found = seated_.find(leaver);
  if (found == seated_.end()) return no_connection;
  Game& game = games_.at(found->second);
  const int seat = game.seats[0].connection == leaver ? 0 : 1;
  Seat& rival = game.seats[1 - seat];
  // No seat is held when the game is over or the rival is away too.
  if (game.over || rival.away) {
    // A finished game, or nobody left to wait: the ordinary departure.
    leave(leaver);
    return no_connection;
  }
  Seat& gone = game.seats[seat];
  gone.away = true;
  gone.hold_until = clock_->now() + seat_hold;
  seated_.erase(leaver);
  // A standing rematch offer ends with the departure.
  game.rematch_offer.reset();
  tell(rival,
       ext::make_rival_away(
           game.number, static_cast<std::int32_t>(
                            std::chrono::duration_cast<std::chrono::seconds>(seat_hold).count())));
  // The rival's connection is returned when a seat is held, no_connection otherwise.
  return rival.connection;
}

// Takes the connection out of its game; the game goes with its last seated player.
void Games::leave(ConnectionNumber connection) {
  const auto found = seated_.find(connection);
  if (found == seated_.end()) return;
  const ext::GameNumber number = found->second;
  seated_.erase(found);
  Game& game = games_.at(number);
  // A held away seat is not in seated_, so the game is erased only when no seat still maps to it.
  const bool anyone_left = std::ranges::any_of(
      game.seats, [&](const Seat& seat) { return seated_in(seat.connection, number); });
  if (!anyone_left) games_.erase(number);
}

bool Games::seated_in(ConnectionNumber connection, ext::GameNumber number) const {
  const auto found = seated_.find(connection);
  return found != seated_.end() && found->second == number;
}

void Games::drop(ext::GameNumber number) {
  const auto found = games_.find(number);
  if (found == games_.end()) return;
  for (const Seat& seat : found->second.seats) {
    // Only seats still pointing to this number are cleared, so a player already in a newer game
    // keeps its seat.
    if (seated_in(seat.connection, number)) seated_.erase(seat.connection);
  }
  games_.erase(found);
}

void Games::expire() {
  const Milliseconds now = clock_->now();
  const Milliseconds limit{std::int64_t{move_seconds_} * 1000};
  std::vector<ext::GameNumber> gone;
  for (auto& [number, game] : games_) {
    for (int seat = 0; seat < 2; ++seat) {
      Seat& held = game.seats[seat];
      // A hold that ran out forfeits the game to the seat that stayed.
      if (!game.over && held.away && now >= held.hold_until) {
        finish(game, colour_of(1 - seat), ext::reason::forfeit);
      }
    }
    // The clock ran out on the player to move, so the other colour wins.
    if (!game.over && move_seconds_ > 0 && now >= game.move_started + limit) {
      finish(game, colour_of(1 - game.to_move()), ext::reason::time_out);
    }
    // An unanswered rematch offer lapses, and the one who offered is told no.
    if (game.rematch_offer && now >= game.rematch_until) {
      const int offered_by = *game.rematch_offer;
      game.rematch_offer.reset();
      tell(game.seats[offered_by], ext::make_rival_rematch(number, false));
    }
    // A finished game with an away seat can never be resumed, so it is collected and dropped after
    // the loop, since drop erases from games_.
    if (game.over && std::ranges::any_of(game.seats, [](const Seat& s) { return s.away; })) {
      gone.push_back(number);
    }
  }
  for (ext::GameNumber number : gone) drop(number);
}

// The earliest of the deadlines expire checks, or nullopt when no game has one.
std::optional<Milliseconds> Games::next_deadline() const {
  std::optional<Milliseconds> next;
  const auto consider = [&next](Milliseconds at) {
    if (!next || at < *next) next = at;
  };
  const Milliseconds limit{std::int64_t{move_seconds_} * 1000};
  for (const auto& [number, game] : games_) {
    for (const Seat& seat : game.seats) {
      if (!game.over && seat.away) consider(seat.hold_until);
    }
    if (!game.over && move_seconds_ > 0) consider(game.move_started + limit);
    if (game.rematch_offer) consider(game.rematch_until);
  }
  return next;
}

}  // namespace server::extension

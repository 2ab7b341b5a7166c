#include <client/practice.h>
#include <client/ready_flow.h>
#include <client/texts.h>

#include <board/geometry.h>
#include <board/stone_set.h>
#include <protocol/gbk_literals.h>

#include <algorithm>

namespace client {

namespace gbk = protocol::gbk;
using namespace std::chrono_literals;

namespace {

// The level as the player reads it: 简单, 中等 or 困难.
std::string_view shown_level_name(engine::Level level) {
  switch (level) {
    case engine::Level::easy:
      return text::easy;
    case engine::Level::medium:
      return text::medium;
    case engine::Level::hard:
      break;
  }
  return text::hard;
}

// "电脑（简单）", the rival's name in the record.
std::string computer_name(engine::Level level) {
  return std::string(text::computer) + std::string(text::open_bracket) +
         std::string(shown_level_name(level)) + std::string(text::close_bracket);
}

engine::Side side_of(std::string_view colour) {
  return colour == gbk::white ? engine::Side::white : engine::Side::black;
}

}  // namespace

engine::Budget practice_budget(engine::Level level) {
  switch (level) {
    case engine::Level::easy:
      return {300ms};
    case engine::Level::medium:
      return {450ms};
    case engine::Level::hard:
      break;
  }
  return {1000ms};
}

// Easy and medium reach their whole depth in a few milliseconds: a warm table gives them nothing.
bool ponders(engine::Level level) { return level == engine::Level::hard; }

Practice::Practice(board::StoneSet& stones, GameRecord& record, Dialogs& dialogs,
                   Controls& controls, ComputerPlayer& computer, std::uint64_t seed)
    : stones_(stones),
      record_(record),
      dialogs_(dialogs),
      computer_(computer),
      controls_(controls),
      moves_(state_, stones, record, offline_, dialogs, controls, ReadyButtonAtEnd::leave),
      seed_(seed) {
  moves_.set_play_again([this] { start(level_, choice_); });
}

void Practice::start(engine::Level level, ColourChoice choice) {
  // A game on the server owns the board and the record until it ends.
  if (record_.in_progress() && !holds_board()) {
    dialogs_.inform(text::no_practice_in_game, text::hint, BoxIcon::none);
    return;
  }
  if (!leave()) return;
  give_way();
  stones_.clear_stones();  // the stones of a game on the server that has ended
  record_.clear();
  level_ = level;
  choice_ = choice;
  const bool white =
      choice == ColourChoice::white || (choice == ColourChoice::in_turn && !last_white_);
  last_white_ = white;
  state_.my_colour = white ? gbk::white : gbk::black;
  state_.rival_colour = white ? gbk::black : gbk::white;
  state_.my_turn = white ? 1 : 0;
  state_.rival_move_pending = 0;
  ++game_;
  controls_.show_own_stone(state_.my_colour);
  record_.start(state_.my_colour, trim_spaces(controls_.nickname_text()), computer_name(level));
  // White moves first, as on the server.
  if (white) {
    enter(Phase::player);
    show_turn();
    ponder();
  } else {
    ask_computer();
  }
}

void Practice::board_click(std::int32_t x, std::int32_t y) {
  if (phase_ == Phase::over) return;  // its stones stay to be looked at; nothing more is played
  if (phase_ == Phase::computer) {
    // Told to wait; the computer's answer may come while that box is open.
    moves_.board_click(x, y);
    return;
  }
  const std::uint64_t game = game_;
  const std::size_t before = record_.moves().size();
  moves_.board_click(x, y);
  if (game_ != game || record_.moves().size() == before) return;  // refused, or gave way
  after_move(game, Phase::computer);
}

void Practice::computer_moved(std::uint64_t id, engine::Move move) {
  if (id == hint_ && id == request_) {
    // A hint for the position still on the board, the player still to move.
    if (phase_ == Phase::player && move.valid()) {
      controls_.show_hint({board::pixel_of(move.x + 1), board::pixel_of(move.y + 1)});
      ponder();  // the hint's think took the worker's thread
    }
    return;
  }
  if (phase_ != Phase::computer || id != request_ || !move.valid()) return;  // a late answer
  const std::uint64_t game = game_;
  // Placed, judged and announced as a move of a rival on the server is.
  state_.my_turn = 0;
  state_.rival_move_pending = 1;
  moves_.place_stone(board::pixel_of(move.x + 1), board::pixel_of(move.y + 1));
  state_.rival_move_pending = 0;
  after_move(game, Phase::player);
}

void Practice::after_move(std::uint64_t game, Phase next) {
  if (game_ != game) return;  // gave way while a box was open
  if (!record_.in_progress()) {
    // Announced and answered: Yes cleared the board, No keeps the stones in sight.
    enter(stones_.stone_count() == 0 ? Phase::off : Phase::over);
    // The player may have readied meanwhile and still wait for a rival.
    if (phase_ == Phase::off && !controls_.ready_button_enabled())
      controls_.set_status(status::waiting);
    return;
  }
  if (next == Phase::computer) {
    ask_computer();
  } else {
    enter(Phase::player);
    ponder();
  }
}

void Practice::enter(Phase phase) {
  phase_ = phase;
  controls_.enable_practice_tools(playing(), phase_ == Phase::player);
}

void Practice::ask_computer() {
  enter(Phase::computer);
  ++request_;
  show_turn();
  computer_.think({position(), side_of(state_.rival_colour), level_, practice_budget(level_),
                   seed_ ^ (request_ * 0x9E3779B97F4A7C15ull), request_});
}

void Practice::ponder() {
  if (!ponders(level_) || phase_ != Phase::player || !record_.in_progress()) return;
  computer_.ponder({position(), side_of(state_.my_colour), level_, seed_ ^ (request_ + 1)});
}

engine::Position Practice::position() const {
  engine::Position position;
  for (const RecordedMove& move : record_.moves())
    position.place({move.column - 1, move.row - 1}, side_of(move.colour));
  return position;
}

bool Practice::undo() {
  if (!playing() || !record_.in_progress()) return false;
  const std::vector<RecordedMove>& moves = record_.moves();
  std::size_t own = moves.size();
  while (own > 0 && moves[own - 1].colour != state_.my_colour) --own;
  if (own == 0) return false;  // the computer's opening alone: nothing of the player's
  computer_.cancel();
  ++request_;  // a late answer to the think is dropped
  record_.take_back(moves.size() - (own - 1));
  dialogs_.withdraw_passing();
  stones_.clear_stones();
  for (const RecordedMove& move : record_.moves())
    stones_.add_stone(move.colour, board::pixel_of(move.column), board::pixel_of(move.row));
  state_.my_turn = 1;
  state_.rival_move_pending = 0;
  enter(Phase::player);
  show_turn();
  ponder();
  return true;
}

void Practice::ask_hint() {
  if (phase_ != Phase::player || !record_.in_progress()) return;
  hint_ = ++request_;
  // The full strength, within the medium level's time: worth following, quick to come.
  computer_.think({position(), side_of(state_.my_colour), engine::Level::hard,
                   practice_budget(engine::Level::medium), seed_ ^ hint_, hint_});
}

bool Practice::leave() {
  // A game announced and awaiting "play again?" is over already.
  if (!playing() || !record_.in_progress()) return true;
  const std::uint64_t game = game_;
  if (!dialogs_.ask_yes_no(text::leave_question, text::leave_caption)) return false;
  // The computer's answer may have ended the game, or a pairing taken the board, meanwhile.
  if (game_ == game && playing()) {
    computer_.cancel();
    keep_unfinished({GameEnd::Kind::forfeit, state_.rival_colour});
    enter(Phase::over);  // its stones stay in sight until the board is wanted
  }
  return true;
}

void Practice::keep_unfinished(const GameEnd& end) {
  // A game left before the player's second move was a stray press, not a game worth a file.
  const auto own = std::ranges::count(record_.moves(), state_.my_colour, &RecordedMove::colour);
  if (own < 2) {
    record_.abandon();
  } else {
    record_.finish(end);
  }
}

void Practice::give_way() {
  if (phase_ == Phase::off) return;
  computer_.cancel();
  ++game_;
  if (playing()) keep_unfinished({GameEnd::Kind::unknown, {}});
  enter(Phase::off);
  dialogs_.withdraw_passing();
  stones_.clear_stones();
  record_.clear();
}

void Practice::show_turn() {
  if (phase_ == Phase::computer) {
    controls_.set_status(std::string(status::you_play) + state_.my_colour +
                         std::string(status::computer_thinking));
  } else {
    moves_.show_turn();
  }
}

bool Practice::Offline::connect(std::string_view, std::int32_t) { return false; }
bool Practice::Offline::send(std::string_view) { return false; }

}  // namespace client

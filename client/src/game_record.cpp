/*
 * Turns one game into SGF text for a 15×15 board: a header with date, players and result, then one
 * node per move. GameRecord collects moves between start and finish and tells its listener of each
 * addition or removal. finish runs only after start, and only once for each start; it hands the
 * text and the clock's time to the store. clear and take_back do not end the game.
 */
#include <client/game_record.h>

#include <protocol/gbk_literals.h>
#include <protocol/text.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace client {

namespace {

std::string sgf_escaped(std::string_view text) {
  // Walked by characters: the second byte of a GBK character may look like "]" or "\".
  std::string escaped;
  // Each step jumps a whole GBK character, so only single-byte characters are checked for
  // escaping.
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = protocol::gbk_char_length(text, pos);
    if (length == 1 && (text[pos] == ']' || text[pos] == '\\')) escaped += '\\';
    escaped += text.substr(pos, length);
    pos += length;
  }
  return escaped;
}

// Any colour text other than white counts as Black, including an empty one.
char sgf_colour(std::string_view colour) { return colour == protocol::gbk::white ? 'W' : 'B'; }
char other_sgf_colour(std::string_view colour) { return sgf_colour(colour) == 'W' ? 'B' : 'W'; }

std::string sgf_result(const GameEnd& end) {
  switch (end.kind) {
    case GameEnd::Kind::win:
      return std::string(1, sgf_colour(end.winner)) + "+";
    case GameEnd::Kind::draw:
      return "0";
    case GameEnd::Kind::rival_left:
    case GameEnd::Kind::forfeit:
      // The rival leaving and a forfeit give the same result text.
      return std::string(1, sgf_colour(end.winner)) + "+F";  // won by forfeit
    case GameEnd::Kind::resigned:
      return std::string(1, sgf_colour(end.winner)) + "+R";
    case GameEnd::Kind::time_out:
      return std::string(1, sgf_colour(end.winner)) + "+T";
    case GameEnd::Kind::unknown:
      break;
  }
  // An unknown end yields an empty result, so sgf_text leaves out the RE property.
  return {};
}

}  // namespace

LocalTime local_time_now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  // localtime_r fills a local copy, so concurrent calls do not share the static buffer that
  // std::localtime uses.
  localtime_r(&now, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

std::string point_name(std::int32_t column, std::int32_t row) {
  // Columns and rows are 1-based, and rows count down from the top: column 1, row 1 gives "A15",
  // and column 3, row 15 gives "C1".
  return std::string(1, static_cast<char>('A' + column - 1)) + std::to_string(16 - row);
}

std::string move_entry(std::size_t number, const RecordedMove& move) {
  // The first character of the colour text: 白 or 黑.
  return std::to_string(number) + ". " + move.colour.substr(0, 2) + " " +
         point_name(move.column, move.row);
}

std::string sgf_text(const GameHeader& header, const std::vector<RecordedMove>& moves,
                     const GameEnd& end) {
  const LocalTime& t = header.started;
  std::string sgf = "(;FF[4]GM[4]SZ[15]CA[GBK]AP[board_client]";
  char date[32];
  std::snprintf(date, sizeof date, "DT[%04d-%02d-%02d]", t.year, t.month, t.day);
  sgf += date;
  sgf += std::string("P") + sgf_colour(header.my_colour) + "[" + sgf_escaped(header.nickname) + "]";
  if (!header.rival.empty())
    sgf += std::string("P") + other_sgf_colour(header.my_colour) + "[" + sgf_escaped(header.rival) +
           "]";
  if (const std::string result = sgf_result(end); !result.empty()) sgf += "RE[" + result + "]";
  sgf += "\n";
  for (const RecordedMove& move : moves) {
    // The same 1-based coordinates become SGF letters: column 1, row 1 is "aa", and column 15, row
    // 15 is "oo".
    sgf += {';',
            sgf_colour(move.colour),
            '[',
            static_cast<char>('a' + move.column - 1),
            static_cast<char>('a' + move.row - 1),
            ']'};
  }
  return sgf + ")\n";
}

GameRecord::GameRecord(RecordStore& store, Clock clock) : store_(store), clock_(std::move(clock)) {}

void GameRecord::start(std::string_view my_colour, std::string_view nickname,
                       std::string_view rival) {
  // The start time comes from the clock here, so the DT date is the day the game began, not the
  // day it was stored.
  header_ = {std::string(my_colour), std::string(nickname), clock_(), std::string(rival)};
  in_progress_ = true;
}

void GameRecord::add_move(std::string_view colour, std::int32_t column, std::int32_t row) {
  moves_.push_back({std::string(colour), column, row});
  if (listener_) listener_->move_added(moves_.size() - 1);
}

void GameRecord::clear() {
  moves_.clear();
  if (listener_) listener_->cleared();
}

void GameRecord::take_back(std::size_t count) {
  // A count above the number of moves clamps to removing all of them, never a negative size.
  moves_.resize(moves_.size() - std::min(count, moves_.size()));
  // The listener gets cleared rather than one notice per removed move.
  if (listener_) listener_->cleared();
}

void GameRecord::finish(const GameEnd& end) {
  // A second finish, or one without start, stores nothing.
  if (!in_progress_) return;
  in_progress_ = false;
  store_.keep(sgf_text(header_, moves_, end), clock_());
}

}  // namespace client

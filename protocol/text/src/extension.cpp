/*
 * Builds and reads the extension's messages. Builders join a verb and its fields with ":" through
 * joined, writing numbers with int_to_text and truth values as the GBK 真 or 假. Readers take the
 * fields of one split message and answer nothing on any field count, bound or text they do not
 * expect. Every number goes through bounded_number, so readers accept numbers only in the single
 * form the builders write. make_rival_name passes its text through cut_delivery so that a name
 * cannot carry a second message to the client, and record_result turns a Result into an SGF
 * result.
 */
#include <protocol/extension.h>
#include <protocol/gbk_literals.h>
#include <protocol/messages.h>
#include <protocol/text.h>

#include <algorithm>
#include <array>

namespace protocol::extension {

namespace {

// The separator depends on whether text is still empty, so a leading empty part adds no ":". For
// example, {"", "a"} gives "a", while {"a", "", "b"} gives "a::b".
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) {
    if (!text.empty()) text += ':';
    text += part;
  }
  return text;
}

std::string number(std::int32_t n) { return int_to_text(n); }

std::string_view truth(bool yes) { return yes ? gbk::yes : gbk::no; }

// The longest prefix of `text` of at most `limit` bytes that ends on a whole character.
std::string_view whole_characters(std::string_view text, std::size_t limit) {
  // Steps one whole GBK character at a time, so a character crossing the limit is dropped
  // entirely. For example, 31 ASCII bytes then a two-byte character with limit 32 stops at 31,
  // since 31 + 2 > 32.
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t width = gbk_char_length(text, end);
    if (end + width > limit) break;
    end += width;
  }
  return text.substr(0, end);
}

bool is_colour(std::string_view text) { return text == gbk::white || text == gbk::black; }

bool is_reason(std::string_view text) {
  return text == reason::resigned || text == reason::time_out || text == reason::forfeit ||
         text == reason::agreed;
}

}  // namespace

std::optional<std::int32_t> bounded_number(std::string_view field, std::int32_t limit) {
  // At most ten digits keeps the sum below 10^10, well inside int64. Refusing a leading zero
  // leaves "0" as the only spelling of zero and gives every value exactly one form.
  if (field.empty() || field.size() > 10) return std::nullopt;
  if (!std::ranges::all_of(field, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  if (field.size() > 1 && field[0] == '0') return std::nullopt;
  std::int64_t value = 0;
  for (char c : field) value = value * 10 + (c - '0');
  // The check happens in int64 before narrowing, so "9999999999" is refused instead of wrapping to
  // a negative int32.
  if (value > limit) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

bool is_secret(std::string_view field) {
  // Only lowercase hex digits pass, so an uppercase secret is refused.
  return field.size() == secret_hex_length && std::ranges::all_of(field, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::string make_ready(std::string_view nickname) {
  // protocol::make_ready ends with ":OK", so the mark lands in field 3.
  return protocol::make_ready(nickname) + ":" + std::string(mark);
}

std::string make_start(bool moves_first, const Start& start) {
  // ST has fields 0 to 2, so the mark lands in field 3, the game in 4, the secret in 5 and the
  // seconds in 6, exactly where start_of reads them.
  return protocol::make_start(moves_first) + ":" +
         joined({mark, number(start.game), start.secret, number(start.move_seconds)});
}

std::string make_resign(GameNumber game) { return joined({verb::resign, number(game)}); }

std::string make_draw(GameNumber game, bool yes) {
  return joined({verb::draw, number(game), truth(yes)});
}

std::string make_rematch(GameNumber game, bool yes) {
  return joined({verb::rematch, number(game), truth(yes)});
}

std::string make_resume(GameNumber game, std::string_view secret) {
  return joined({verb::resume, number(game), secret});
}

std::string make_rival_name(GameNumber game, std::string_view name) {
  // A queued nickname holds no ":" (it would have shifted the ready mark), but it may end in a
  // verb of the client's; the first message the client would cut is the one sent.
  const std::string text =
      joined({verb::rival_name, number(game), whole_characters(name, name_limit)});
  // cut_delivery returns at least one piece, even for empty text, so front() always exists. The
  // client receives only the text up to the first place it would cut.
  return cut_delivery(text, Receiver::client, Dialect::extended).front();
}

std::string make_rival_draw(GameNumber game, bool yes) {
  return joined({verb::rival_draw, number(game), truth(yes)});
}

std::string make_rival_rematch(GameNumber game, bool yes) {
  return joined({verb::rival_rematch, number(game), truth(yes)});
}

std::string make_result(const Result& result) {
  return joined({verb::result, number(result.game), result.winner, result.reason});
}

std::string make_rival_away(GameNumber game, std::int32_t seconds) {
  return joined({verb::rival_away, number(game), number(seconds)});
}

std::string make_rival_back(GameNumber game) { return joined({verb::rival_back, number(game)}); }

std::string make_resumed(const Resumed& resumed) {
  std::string text = joined({verb::resumed, number(resumed.game), resumed.colour, resumed.secret,
                             number(resumed.left_ms), number(resumed.move_seconds),
                             number(static_cast<std::int32_t>(resumed.moves.size()))});
  for (const Move& move : resumed.moves) {
    text += ':' + number(move.x) + ':' + number(move.y);
  }
  return text;
}

// game_of refuses game 0, so resumed_of answers nothing for this refusal.
std::string make_resume_refused() { return joined({verb::resumed, "0"}); }

std::optional<GameNumber> game_of(const std::vector<std::string>& fields) {
  if (fields.size() < 2) return std::nullopt;
  const std::optional<std::int32_t> game = bounded_number(fields[1], game_limit);
  // Zero is refused here because "HF:0" is the refused-seat reply, not a game.
  if (!game || *game == 0) return std::nullopt;
  return game;
}

std::optional<bool> answer_of(const std::vector<std::string>& fields) {
  if (fields.size() < 3) return std::nullopt;
  if (fields[2] == gbk::yes) return true;
  if (fields[2] == gbk::no) return false;
  return std::nullopt;
}

bool offers_mark(const std::vector<std::string>& fields, std::size_t at) {
  return fields.size() > at && fields[at] == mark;
}

std::optional<Start> start_of(const std::vector<std::string>& fields) {
  // Fields 0 to 2 are ST's own verb, colour and turn, so the extension needs at least 7 fields.
  if (fields.size() < 7 || !offers_mark(fields, 3)) return std::nullopt;
  Start start;
  const std::optional<std::int32_t> game = bounded_number(fields[4], game_limit);
  const std::optional<std::int32_t> seconds = bounded_number(fields[6], seconds_limit);
  if (!game || *game == 0 || !is_secret(fields[5]) || !seconds) return std::nullopt;
  return Start{*game, fields[5], *seconds};
}

std::optional<std::string> secret_of(const std::vector<std::string>& fields) {
  if (fields.size() < 3 || !is_secret(fields[2])) return std::nullopt;
  return fields[2];
}

std::optional<Result> result_of(const std::vector<std::string>& fields) {
  const std::optional<GameNumber> game = game_of(fields);
  if (!game || fields.size() < 4) return std::nullopt;
  if (!is_colour(fields[2]) && fields[2] != gbk::draw) return std::nullopt;
  if (!is_reason(fields[3])) return std::nullopt;
  return Result{*game, fields[2], fields[3]};
}

std::optional<std::int32_t> seconds_of(const std::vector<std::string>& fields) {
  if (fields.size() < 3) return std::nullopt;
  return bounded_number(fields[2], seconds_limit);
}

std::optional<Resumed> resumed_of(const std::vector<std::string>& fields) {
  const std::optional<GameNumber> game = game_of(fields);
  if (!game || fields.size() < 7) return std::nullopt;
  Resumed resumed;
  resumed.game = *game;
  resumed.colour = fields[2];
  resumed.secret = fields[3];
  // The bound is 86,400,000 milliseconds, which still fits an int32.
  const std::optional<std::int32_t> left = bounded_number(fields[4], seconds_limit * 1000);
  const std::optional<std::int32_t> seconds = bounded_number(fields[5], seconds_limit);
  const std::optional<std::int32_t> count =
      bounded_number(fields[6], static_cast<std::int32_t>(moves_limit));
  if (!is_colour(resumed.colour) || !is_secret(resumed.secret) || !left || !seconds || !count)
    return std::nullopt;
  // The field count must match exactly: a count of 2 requires 11 fields. This also keeps fields[i
  // + 1] in range in the loop below.
  if (fields.size() != 7 + 2 * static_cast<std::size_t>(*count)) return std::nullopt;
  resumed.left_ms = *left;
  resumed.move_seconds = *seconds;
  for (std::size_t i = 7; i < fields.size(); i += 2) {
    // Coordinates are checked only against 9999, not against a board size.
    const std::optional<std::int32_t> x = bounded_number(fields[i], 9999);
    const std::optional<std::int32_t> y = bounded_number(fields[i + 1], 9999);
    if (!x || !y) return std::nullopt;
    resumed.moves.push_back({*x, *y});
  }
  return resumed;
}

std::string record_result(const Result& result) {
  // A draw gives "0" whatever the reason. Any winner other than 白色 gives "B+", and any reason
  // other than 认输 or 超时 gives "F".
  if (result.winner == gbk::draw) return "0";
  std::string text = result.winner == gbk::white ? "W+" : "B+";
  if (result.reason == reason::resigned) return text + "R";
  if (result.reason == reason::time_out) return text + "T";
  return text + "F";
}

}  // namespace protocol::extension

#pragma once
// The extension of the six messages: the rival's name, rematch, resign, draw offers, a clock per
// move and taking a seat back after a dropped connection. It is negotiated per connection with
// one extra field, never with a message of its own, so a program that knows only the six messages
// never meets a byte it would not have met:
//   - the client adds the mark as field 3 of its ready message ("NC:" nick ":OK:KZ1"); a server
//     of the six messages reads fields 1 and 2 only;
//   - the server adds the mark as field 3 of "ST" only when both paired players sent it, and
//     then speaks the new verbs to both of them; a client of the six messages reads field 1 only.
// The new verbs keep the conventions of the six: GBK, fields split at ":", every delivery cut
// into messages as the six are (see cut_delivery), every field bounded.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace protocol::extension {

inline constexpr std::string_view mark = "KZ1";

namespace verb {
// client -> server, each naming the game it means
inline constexpr std::string_view resign = "RS";   // "RS:" game
inline constexpr std::string_view draw = "QH";     // "QH:" game ":" 真 (offer or accept) | 假
inline constexpr std::string_view rematch = "ZL";  // "ZL:" game ":" 真 (offer or accept) | 假
inline constexpr std::string_view resume = "CL";   // "CL:" game ":" secret
// server -> client
inline constexpr std::string_view rival_name = "DSNC";     // "DSNC:" game ":" name
inline constexpr std::string_view rival_draw = "DSQH";     // "DSQH:" game ":" 真 | 假
inline constexpr std::string_view rival_rematch = "DSZL";  // "DSZL:" game ":" 真 | 假
inline constexpr std::string_view result = "JG";        // "JG:" game ":" winner|平局 ":" reason
inline constexpr std::string_view rival_away = "DSDX";  // "DSDX:" game ":" seconds held
inline constexpr std::string_view rival_back = "DSHF";  // "DSHF:" game
inline constexpr std::string_view resumed = "HF";       // "HF:" game ":" ... (see Resumed)
}  // namespace verb

// Why a game ended without a five in a row or a full board; GBK, so no verb can start inside.
namespace reason {
inline constexpr std::string_view resigned = "\xC8\xCF\xCA\xE4";  // 认输
inline constexpr std::string_view time_out = "\xB3\xAC\xCA\xB1";  // 超时
inline constexpr std::string_view forfeit = "\xB5\xF4\xCF\xDF";   // 掉线
inline constexpr std::string_view agreed = "\xBA\xCD\xC6\xE5";    // 和棋
}  // namespace reason

// Bounds of the new fields. A game number is at most nine digits, so it fits any reader's int.
inline constexpr std::size_t name_limit = 32;  // bytes of a relayed nickname, whole characters
inline constexpr std::size_t secret_hex_length = 32;  // 128 bits
inline constexpr std::int32_t game_limit = 999'999'999;
inline constexpr std::int32_t seconds_limit = 24 * 60 * 60;
inline constexpr std::size_t moves_limit = 225;  // stones a board holds

using GameNumber = std::int32_t;

struct Move {
  std::int32_t x = 0, y = 0;
  bool operator==(const Move&) const = default;
};

// What "ST" adds for a game of two speakers: "ST:" colour ":" turn ":KZ1:" game ":" secret ":"
// seconds per move (0: no clock).
struct Start {
  GameNumber game = 0;
  std::string secret;
  std::int32_t move_seconds = 0;
  bool operator==(const Start&) const = default;
};

// "HF:" game ":" colour ":" secret ":" milliseconds left to the player to move ":" seconds per
// move ":" number of moves, then x ":" y of each move in order. A refused seat is "HF:0".
struct Resumed {
  GameNumber game = 0;
  std::string colour;
  std::string secret;
  std::int32_t left_ms = 0;
  std::int32_t move_seconds = 0;
  std::vector<Move> moves;
  bool operator==(const Resumed&) const = default;
};

struct Result {
  GameNumber game = 0;
  std::string winner;  // 白色, 黑色 or 平局
  std::string reason;  // one of `reason`
  bool operator==(const Result&) const = default;
};

// Builders. Every number is written as int_to_text writes it.
std::string make_ready(std::string_view nickname);  // "NC:" nick ":OK:KZ1"
std::string make_start(bool moves_first, const Start& start);
std::string make_resign(GameNumber game);
std::string make_draw(GameNumber game, bool yes);
std::string make_rematch(GameNumber game, bool yes);
std::string make_resume(GameNumber game, std::string_view secret);
// The name is cut to name_limit bytes of whole characters, and cut further where the receiving
// client would otherwise cut a message of its own out of it.
std::string make_rival_name(GameNumber game, std::string_view name);
std::string make_rival_draw(GameNumber game, bool yes);
std::string make_rival_rematch(GameNumber game, bool yes);
std::string make_result(const Result& result);
std::string make_rival_away(GameNumber game, std::int32_t seconds);
std::string make_rival_back(GameNumber game);
std::string make_resumed(const Resumed& resumed);
std::string make_resume_refused();

// Readers over the fields of one message (field 0 the verb, already matched by the caller).
// Each answers nothing when a field is missing, out of bounds or not in its one written form.
std::optional<GameNumber> game_of(const std::vector<std::string>& fields);
std::optional<bool> answer_of(const std::vector<std::string>& fields);  // field 2: 真 | 假
bool offers_mark(const std::vector<std::string>& fields, std::size_t at);
std::optional<Start> start_of(const std::vector<std::string>& fields);
std::optional<std::string> secret_of(const std::vector<std::string>& fields);  // field 2
std::optional<Result> result_of(const std::vector<std::string>& fields);
std::optional<std::int32_t> seconds_of(const std::vector<std::string>& fields);  // field 2
std::optional<Resumed> resumed_of(const std::vector<std::string>& fields);

// A number written exactly as int_to_text writes it, within 0 .. limit.
std::optional<std::int32_t> bounded_number(std::string_view field, std::int32_t limit);
bool is_secret(std::string_view field);

// SGF result of an ended game: "B+R", "W+T", "B+F", "0" for an agreed draw.
std::string record_result(const Result& result);

}  // namespace protocol::extension

// Reading a saved game from any bytes: a record or a reason, never both, never a crash; a record
// holds legal moves only, and what this program writes of it reads back the same.
#include <client/game_record.h>
#include <client/sgf_reader.h>

#include <cstdlib>
#include <set>
#include <string_view>
#include <utility>

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const client::SgfReading reading = client::read_sgf(text);
  require(reading.record.has_value() == reading.reason.empty());
  if (!reading.record) return 0;
  const std::vector<client::RecordedMove>& moves = reading.record->moves;
  require(moves.size() <= 225);
  std::set<std::pair<int, int>> points;
  for (const client::RecordedMove& move : moves) {
    require(move.column >= 1 && move.column <= 15 && move.row >= 1 && move.row <= 15);
    require(points.insert({move.column, move.row}).second);
  }
  const client::GameHeader header{moves.empty() ? "" : moves.front().colour, "x", {}, {}};
  const client::SgfReading again =
      client::read_sgf(client::sgf_text(header, moves, {client::GameEnd::Kind::unknown, {}}));
  require(again.record && again.record->moves == moves);
  return 0;
}

#pragma once
// Reading a saved game: the Smart Game Format as the records are written (FF[4] GM[4] SZ[15]), by
// this program or any other. Only the main line is read; variations are stepped over. A file
// that is no such record gives a reason the player can be shown.
#include <client/game_record.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace client {

inline constexpr std::size_t max_sgf_bytes = std::size_t{1} << 20;

struct SgfRecord {
  std::vector<RecordedMove> moves;  // in order, colours as "白色" / "黑色", points 1..15
  std::string black, white;         // PB and PW, unescaped, in the file's own characters
  std::string result;               // RE
  bool gbk = false;                 // the file says CA[GBK] (or GB2312, GB18030); else UTF-8
};

struct SgfReading {
  std::optional<SgfRecord> record;
  std::string_view reason;  // GBK, when there is no record: why
};

SgfReading read_sgf(std::string_view text);

}  // namespace client

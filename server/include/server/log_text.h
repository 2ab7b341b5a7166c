#pragma once
// What of a received text reaches the log: its control bytes written out so that one entry stays
// one line, and its length bounded so that one oversized delivery cannot fill the disk.
#include <cstddef>
#include <string>
#include <string_view>

namespace server {

// Entries longer than this are cut to it and end with a note of the text's full length; every
// honest message is far shorter (a move is a dozen bytes, a ready message a nickname of a few
// characters). It stays well under the size of the server's first delivery from a connection,
// so junk costs the log a fraction of its bytes.
inline constexpr std::size_t log_text_limit = 1024;

// The text with every control byte (below 0x20, and 0x7F) written as \r, \n, \t or \xHH and the
// backslash as \\, so the written form reads back unambiguously. GBK pairs are stepped over
// whole: their second byte may be 0x5C, a backslash only in appearance. Longer than
// log_text_limit, it is cut before the first character or escape that would pass the limit and
// ends with "……（全长 " n " 字节）", n the length of the text as received.
std::string bounded_log_text(std::string_view text);

}  // namespace server

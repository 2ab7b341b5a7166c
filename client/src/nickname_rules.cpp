/*
 * Cleans a UTF-8 nickname so it can be sent as GBK, and builds a notice listing what was removed.
 * filter_nickname walks the text by characters. It drops each colon, each NUL and any character
 * GBK cannot hold, and stops keeping characters once the limit is reached. nickname_notice joins
 * one part per kind of removal.
 */
#include <client/nickname_rules.h>
#include <client/texts.h>

#include <protocol/gbk_codec.h>

namespace client {

namespace {

// The bytes of the UTF-8 character at `pos`: 1 to 4, or 1 for a stray byte.
std::size_t character_length(std::string_view utf8, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(utf8[pos]);
  // For example, lead 0xE4 gives 3, and a bare continuation byte such as 0x80 gives 1.
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  for (std::size_t i = 1; i < length; ++i) {
    // A sequence that is cut off, or has a byte outside 0x80–0xBF, shrinks back to its lead byte.
    if (pos + i >= utf8.size() || (static_cast<unsigned char>(utf8[pos + i]) & 0xC0) != 0x80)
      return 1;
  }
  return length;
}

// GBK holds the character when it comes back unchanged from GBK: no "?" put in its place and no
// look-alike.
bool gbk_holds(std::string_view character) {
  return protocol::gbk_to_utf8(protocol::utf8_to_gbk(character)) == character;
}

}  // namespace

NicknameFilter filter_nickname(std::string_view utf8) {
  NicknameFilter filter;
  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t length = character_length(utf8, pos);
    const std::string_view character = utf8.substr(pos, length);
    pos += length;
    if (character == ":") {
      filter.colon = true;
    } else if (character == std::string_view("\0", 1) || !gbk_holds(character)) {
      // Each lacking character is listed once. NUL is dropped but never listed, since it cannot be
      // shown.
      if (filter.lacking.find(character) == std::string::npos && character[0] != '\0')
        filter.lacking += character;
    } else if (characters == max_nickname_characters) {
      filter.too_long = true;
    } else {
      filter.kept += character;
      ++characters;
    }
  }
  return filter;
}

std::string nickname_notice(const NicknameFilter& filter) {
  std::string notice;
  const auto add = [&notice](const std::string& part) {
    // The separator goes only between parts, so a single part has none.
    if (!notice.empty()) notice += protocol::gbk_to_utf8(text::notice_separator);
    notice += part;
  };
  if (filter.colon) add(protocol::gbk_to_utf8(text::nickname_no_colon));
  if (!filter.lacking.empty())
    add(protocol::gbk_to_utf8(text::nickname_cannot_send) + filter.lacking);
  if (filter.too_long) add(protocol::gbk_to_utf8(text::nickname_too_long));
  return notice;
}

}  // namespace client

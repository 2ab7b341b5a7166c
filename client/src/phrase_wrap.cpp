/*
 * Marks where a line of text may break: a word joiner (U+2060) goes between two adjacent
 * characters unless either one is a phrase end, so lines break only just before or after those
 * characters.
 */
#include <client/phrase_wrap.h>

#include <array>

namespace client {

namespace {

constexpr std::string_view word_joiner = "\u2060";

// After these a line may break.
constexpr std::array<std::string_view, 9> phrase_ends{
    "\uFF1A", "\uFF0C", "\u3002", "\uFF01", "\uFF1F", "\uFF1B", " ", "\n", "\u3001"};

std::size_t character_length(std::string_view utf8, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(utf8[pos]);
  // A lead byte of 0xE4 gives a 3-byte character; a stray continuation byte counts alone.
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (pos + length > utf8.size()) length = utf8.size() - pos;
  return length;
}

bool ends_phrase(std::string_view character) {
  for (std::string_view end : phrase_ends)
    if (character == end) return true;
  return false;
}

}  // namespace

std::string keep_phrases_whole(std::string_view utf8) {
  std::string out;
  std::string_view previous;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t length = character_length(utf8, pos);
    const std::string_view character = utf8.substr(pos, length);
    // "ab" becomes a, joiner, b; "a，b" gets no joiner.
    if (!previous.empty() && !ends_phrase(previous) && !ends_phrase(character)) out += word_joiner;
    out += character;
    previous = character;
    pos += length;
  }
  return out;
}

}  // namespace client

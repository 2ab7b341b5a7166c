/*
 * Turns text into a log-safe form no longer than log_text_limit. Control bytes, 0x7F and backslash
 * become escapes, byte pairs accepted by is_pair are copied whole, and other bytes are copied as
 * they are. When the limit stops the copy, a note giving the original size is added.
 */
#include <server/log_text.h>
#include <server/server_texts.h>

#include <algorithm>

namespace server {
namespace {

bool is_pair(unsigned char lead, unsigned char trail) {
  return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

// How one byte is written; empty for a byte written as itself.
std::string_view escape_of(unsigned char byte, char (&buffer)[4]) {
  switch (byte) {
    case '\r':
      return "\\r";
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    case '\\':
      return "\\\\";
    default:
      break;
  }
  // For example, byte 0x01 becomes the four characters \x01, built in the caller's buffer, which
  // must outlive the returned view.
  if (byte >= 0x20 && byte != 0x7F) return {};
  static constexpr char digits[] = "0123456789abcdef";
  buffer[0] = '\\';
  buffer[1] = 'x';
  buffer[2] = digits[byte >> 4];
  buffer[3] = digits[byte & 0xF];
  return {buffer, 4};
}

bool needs_no_change(std::string_view text) {
  return text.size() <= log_text_limit && std::none_of(text.begin(), text.end(), [](char c) {
           const auto byte = static_cast<unsigned char>(c);
           return byte < 0x20 || byte == 0x7F || byte == '\\';
         });
}

}  // namespace

// Every honest message takes the first way: nothing to write out, nothing to cut.
std::string bounded_log_text(std::string_view text) {
  if (needs_no_change(text)) return std::string(text);
  std::string written;
  written.reserve(std::min(text.size(), log_text_limit));
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    char buffer[4];
    std::size_t consumed = 1;
    std::string_view unit;
    // The pair test comes first because a trail byte in that range may be a backslash, which
    // escaping on its own would double.
    if (at + 1 < text.size() && is_pair(byte, static_cast<unsigned char>(text[at + 1]))) {
      consumed = 2;
      unit = text.substr(at, 2);
    } else {
      unit = escape_of(byte, buffer);
      if (unit.empty()) unit = text.substr(at, 1);
    }
    // A unit that does not fit is dropped whole rather than split; the note added afterwards can
    // take the result past log_text_limit.
    if (written.size() + unit.size() > log_text_limit) break;
    written += unit;
    at += consumed;
  }
  if (at == text.size()) return written;
  written += texts::cut_note_before;
  written += std::to_string(text.size());
  written += texts::cut_note_after;
  return written;
}

}  // namespace server

#include <client/practice.h>
#include <client/ready_flow.h>
#include <client/texts.h>

#include <protocol/extension.h>
#include <protocol/messages.h>
#include <protocol/text.h>

namespace client {

namespace {

// Length of the space character at `pos`, or 0 when another character starts there.
std::size_t space_at(std::string_view text, std::size_t pos) {
  const std::size_t length = protocol::gbk_char_length(text, pos);
  const std::string_view character = text.substr(pos, length);
  return character == " " || character == text::ideographic_space ? length : 0;
}

}  // namespace

std::string trim_spaces(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t space = space_at(text, begin);
    if (space == 0) break;
    begin += space;
  }
  // Walk by characters so that a trailing byte of a double-byte character is never taken
  // for a space.
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < text.size();) {
    const std::size_t length = protocol::gbk_char_length(text, pos);
    if (space_at(text, pos) == 0) end = pos + length;
    pos += length;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string caption_with_nickname(std::string_view caption, std::string_view box_text) {
  // Cut at the first suffix, found by characters so that no double-byte character is split.
  std::size_t pos = 0;
  while (pos < caption.size() && !caption.substr(pos).starts_with(text::nickname_suffix))
    pos += protocol::gbk_char_length(caption, pos);
  return std::string(caption.substr(0, pos)) + std::string(text::nickname_suffix) +
         std::string(box_text);
}

ReadyFlow::ReadyFlow(Controls& controls, Connection& connection, Dialogs& dialogs)
    : controls_(controls), connection_(connection), dialogs_(dialogs) {}

void ReadyFlow::press() {
  // A practice game in play goes on while the player waits; an ended one leaves the board. The
  // final position of a game on the server stays until the next game starts.
  const bool practising = practice_ && practice_->playing();
  if (!practising && practice_) practice_->give_way();
  const std::string box_text = controls_.nickname_text();
  const std::string nickname = trim_spaces(box_text);
  if (nickname.empty()) {
    dialogs_.inform(text::enter_nickname, text::hint, BoxIcon::none);
    return;
  }
  connection_.send(offers_extension_ ? protocol::extension::make_ready(nickname)
                                     : protocol::make_ready(nickname));
  controls_.set_ready_button(text::readied, false);
  controls_.set_status(status::waiting);
  controls_.set_nickname_enabled(false);
  controls_.set_caption(caption_with_nickname(controls_.caption(), box_text));
  // The practice game's turn stays in sight; the ready button says the player waits.
  if (practising) practice_->show_turn();
}

}  // namespace client

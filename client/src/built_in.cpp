/*
 * Supplies the built-in assets: a default configuration text, the board background bytes, and
 * stone pictures. The stone pictures are decoded from embedded PNG data on first use and kept for
 * the program's life. Pictures are looked up by the GBK colour words, and install_stone_templates
 * hands both small stones to a StoneSet.
 */
#include <client/built_in.h>

#include <board/stone_set.h>
#include <protocol/gbk_literals.h>

#include "client_rules_embedded.h"

namespace client::built_in {

namespace {

constexpr std::string_view config_text = "[SCG]\r\nIP=127.0.0.1\r\nDK=24093\r\n";

board::Picture decoded(std::span<const unsigned char> png) {
  // A PNG that fails to decode gives an empty Picture instead of an error.
  return board::decode_png(png).value_or(board::Picture{});
}

const board::Picture& of_colour(std::string_view colour, const board::Picture& white,
                                const board::Picture& black) {
  // Any colour other than white or black gets this empty picture; because it is static, the
  // returned reference outlives the call.
  static const board::Picture none;
  if (colour == protocol::gbk::white) return white;
  if (colour == protocol::gbk::black) return black;
  return none;
}

}  // namespace

std::span<const std::uint8_t> default_config() {
  // This views the literal's bytes without its terminating null.
  return {reinterpret_cast<const std::uint8_t*>(config_text.data()), config_text.size()};
}

std::span<const std::uint8_t> default_background() { return assets::board_background(); }

const board::Picture& stone_picture(std::string_view colour) {
  static const board::Picture white = decoded(assets::stone_white());
  static const board::Picture black = decoded(assets::stone_black());
  return of_colour(colour, white, black);
}

const board::Picture& large_stone_picture(std::string_view colour) {
  static const board::Picture white = decoded(assets::stone_white_large());
  static const board::Picture black = decoded(assets::stone_black_large());
  return of_colour(colour, white, black);
}

void install_stone_templates(board::StoneSet& stones) {
  stones.set_template(protocol::gbk::white, stone_picture(protocol::gbk::white));
  stones.set_template(protocol::gbk::black, stone_picture(protocol::gbk::black));
}

}  // namespace client::built_in

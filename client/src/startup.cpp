/*
 * Prepares the client at start. It finds the config and background files, writes default files
 * where they are lacking, reads the server address and port, and draws the board. run_startup
 * resolves the file places and writes the config when the defaults are lasting. It then reads the
 * settings from that file, or from the default bytes when there is no file. The background picture
 * is set before the grid and star points are drawn, then the connecting status is set and the
 * board flushed, and the address read is returned.
 */
#include <client/built_in.h>
#include <client/file_places.h>
#include <client/files.h>
#include <client/profile.h>
#include <client/startup.h>
#include <client/texts.h>

#include <board/geometry.h>
#include <protocol/gbk_codec.h>
#include <protocol/text.h>

#include <array>
#include <string>

namespace client {

namespace {

struct Box {
  std::int32_t left, top, right, bottom;
};

// Centred on (400, 400), (200, 200), (600, 200), (200, 600) and (600, 600).
constexpr std::array<Box, 5> marks{{{397, 397, 403, 403},
                                    {197, 197, 203, 203},
                                    {597, 197, 603, 203},
                                    {197, 597, 203, 603},
                                    {597, 597, 603, 603}}};

}  // namespace

std::filesystem::path config_path(const std::filesystem::path& dir) { return dir / config_name(); }

std::filesystem::path background_path(const std::filesystem::path& dir) {
  return dir / background_name();
}

std::filesystem::path config_name() { return std::string(text::config_file); }

std::filesystem::path background_name() {
  // File names on this system are UTF-8.
  return protocol::gbk_to_utf8(text::background_file);
}

void draw_board_markings(BoardLayer& board) {
  // Fifteen lines each way, from 50 to 750 in steps of 50.
  for (std::int32_t v = 50; v <= 750; v += 50) {
    board.draw_line(50, v, 750, v);
    board.draw_line(v, 50, v, 750);
  }
  board.set_brush_style(brush_hollow);
  board.set_brush_color(0x000000);
  board.set_pen_width(3);
  // A frame 10 units outside the grid on every side, drawn with a pen 3 wide.
  board.draw_rectangle(40, 40, 760, 760);
  board.set_brush_style(brush_solid);
  board.set_brush_color(0x000000);
  // Each mark is a 6 by 6 solid dot; for example, 397..403 spans around 400.
  for (const Box& mark : marks) board.draw_ellipse(mark.left, mark.top, mark.right, mark.bottom);
}

ServerAddress run_startup(const std::filesystem::path& run_dir, const StartupSeams& seams) {
  return run_startup(FilePlaces::for_program_in(run_dir), seams);
}

ServerAddress run_startup(const FilePlaces& places, const StartupSeams& seams) {
  const std::filesystem::path config = place_of(places, config_name());
  const DefaultConfig defaults = default_config_for(places, config);
  if (defaults.lasting) {
    create_when_missing(config, {reinterpret_cast<const std::uint8_t*>(defaults.bytes.data()),
                                 defaults.bytes.size()});
  }
  // Without a file of its own the player's settings are the default's, for this start only.
  const bool own_file = defaults.lasting || !nothing_at(config);
  const auto setting = [&](std::string_view key) {
    return own_file ? read_profile_string(config, text::config_section, key)
                    : find_profile_string(defaults.bytes, text::config_section, key);
  };
  const std::string address = setting(text::address_key);
  // The port comes from the same source as the address, the player's file or the defaults.
  const std::int32_t port = protocol::text_to_int(setting(text::port_key));

  seams.controls.focus_nickname();

  const std::filesystem::path background = place_of(places, background_name());
  create_when_missing(background, built_in::default_background());
  // The picture comes first: setting it rebuilds the layer and would wipe earlier drawings.
  seams.board.set_background_picture(
      read_picture_for_area(background, board::view_size, board::view_size));
  draw_board_markings(seams.board);

  seams.controls.set_status(status::connecting);
  seams.board.flush();
  return {address, port};
}

}  // namespace client

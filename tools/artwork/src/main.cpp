// Writes the stone pictures, the default board background and the call sound into the client's
// assets, and the game's icon (the black stone, as in the window) at the usual sizes of the
// hicolor theme.
#include "board_art.h"
#include "raster.h"
#include "sound_art.h"
#include "stone_art.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int icon_sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr const char* icon_name = "org.fiar.FiveInARow.png";

// <dir>/<n>x<n>/apps/<icon_name>, as the theme lays them out.
bool write_icons(const std::string& dir) {
  bool ok = true;
  for (const int size : icon_sizes) {
    const std::string folder =
        dir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    ok = artwork::write_png(artwork::render_stone(artwork::black_stone(), size),
                            folder + "/" + icon_name) &&
         ok;
  }
  return ok;
}

}  // namespace

// artwork_generator [assets dir [icons dir]]
int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ARTWORK_DEFAULT_OUTPUT_DIR;
  const std::string icons = argc > 2 ? argv[2] : ARTWORK_DEFAULT_ICON_DIR;
  bool ok =
      artwork::write_png(artwork::render_stone(artwork::white_stone()), dir + "/stone_white.png");
  ok =
      artwork::write_png(artwork::render_stone(artwork::black_stone()), dir + "/stone_black.png") &&
      ok;
  // Four times as large: sharp on screens of up to twice the pixels, also on a board shown twice
  // as large.
  ok = artwork::write_png(artwork::render_stone(artwork::white_stone(), 4 * artwork::stone_size),
                          dir + "/stone_white_large.png") &&
       ok;
  ok = artwork::write_png(artwork::render_stone(artwork::black_stone(), 4 * artwork::stone_size),
                          dir + "/stone_black_large.png") &&
       ok;
  ok = artwork::write_png(artwork::render_board_background(), dir + "/board_background.png") && ok;
  ok = artwork::write_call_sound(dir + "/call.wav") && ok;
  ok = write_icons(icons) && ok;
  if (ok) std::printf("pictures written to %s, icons to %s\n", dir.c_str(), icons.c_str());
  return ok ? 0 : 1;
}

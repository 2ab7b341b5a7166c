// Writes the stone pictures, the default board background and the call sound into the client's
// assets.
#include "board_art.h"
#include "raster.h"
#include "sound_art.h"
#include "stone_art.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ARTWORK_DEFAULT_OUTPUT_DIR;
  bool ok =
      artwork::write_png(artwork::render_stone(artwork::white_stone()), dir + "/stone_white.png");
  ok =
      artwork::write_png(artwork::render_stone(artwork::black_stone()), dir + "/stone_black.png") &&
      ok;
  // Four times as large: sharp on screens of up to twice the pixels, also on a board shown twice
  // as large.
  ok = artwork::write_png(artwork::render_stone(artwork::white_stone(), 4),
                          dir + "/stone_white_large.png") &&
       ok;
  ok = artwork::write_png(artwork::render_stone(artwork::black_stone(), 4),
                          dir + "/stone_black_large.png") &&
       ok;
  ok = artwork::write_png(artwork::render_board_background(), dir + "/board_background.png") && ok;
  ok = artwork::write_call_sound(dir + "/call.wav") && ok;
  if (ok) std::printf("pictures written to %s\n", dir.c_str());
  return ok ? 0 : 1;
}

#pragma once
// What the client does once its window exists: default files, configuration and board drawing;
// the connect that follows is the server link's.
#include <client/board_layer.h>
#include <client/seams.h>
#include <client/server_address.h>

#include <filesystem>

namespace client {

struct FilePlaces;

struct StartupSeams {
  BoardLayer& board;
  Controls& controls;
};

// The two files' names, and their paths in a directory.
std::filesystem::path config_name();
std::filesystem::path background_name();
std::filesystem::path config_path(const std::filesystem::path& dir);
std::filesystem::path background_path(const std::filesystem::path& dir);

// The 15x15 grid, the frame and the five marks, drawn on the layer in this order.
void draw_board_markings(BoardLayer& board);

// Runs the sequence up to the connect and returns the configured server: "IP" as it is and "DK"
// read by text_to_int. The files are kept where `places` says, or, given the program's
// directory, where FilePlaces::for_program_in finds for this player.
ServerAddress run_startup(const FilePlaces& places, const StartupSeams& seams);
ServerAddress run_startup(const std::filesystem::path& run_dir, const StartupSeams& seams);

}  // namespace client

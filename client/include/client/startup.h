#pragma once
// What the client does once its window exists: default files, configuration, board drawing and
// the blocking connect.
#include <client/board_layer.h>
#include <client/seams.h>

#include <filesystem>

namespace client {

struct FilePlaces;

struct StartupSeams {
  BoardLayer& board;
  Controls& controls;
  Connection& connection;
  Dialogs& dialogs;
  ProgramExit& program;
};

// The two files' names, and their paths in a directory.
std::filesystem::path config_name();
std::filesystem::path background_name();
std::filesystem::path config_path(const std::filesystem::path& dir);
std::filesystem::path background_path(const std::filesystem::path& dir);

// The 15x15 grid, the frame and the five marks, drawn on the layer in this order.
void draw_board_markings(BoardLayer& board);

// Runs the whole sequence; on a failed connect shows its box and ends the program with 0.
// Returns whether the connection stands. The files are kept where `places` says, or, given the
// program's directory, where FilePlaces::for_program_in finds for this player.
bool run_startup(const FilePlaces& places, const StartupSeams& seams);
bool run_startup(const std::filesystem::path& run_dir, const StartupSeams& seams);

}  // namespace client

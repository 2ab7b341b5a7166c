#pragma once
// Finished games as SGF files in the player's data directory.
#include <client/game_record.h>

#include <filesystem>
#include <string>

namespace client {

// $XDG_DATA_HOME/five-in-a-row, or ~/.local/share/five-in-a-row when it is unset or not an
// absolute path; empty when there is no home either.
std::filesystem::path records_directory();

// "2026-12-13_02-15-30": the file name, without its ".sgf", of a game that ended then.
std::string record_file_name(const LocalTime& ended);

class RecordFiles : public RecordStore {
 public:
  explicit RecordFiles(std::filesystem::path directory) : directory_(std::move(directory)) {}

  // Creates the directory as needed; a second game of the same second gets "-2", "-3"...
  // Failures are silent: the game is then not kept.
  void keep(std::string_view sgf, const LocalTime& ended) override;

 private:
  std::filesystem::path directory_;
};

}  // namespace client

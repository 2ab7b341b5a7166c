#pragma once
// Finished games as SGF files in the player's data directory.
#include <client/game_record.h>

#include <filesystem>
#include <functional>
#include <string>

namespace client {

// $XDG_DATA_HOME/five-in-a-row, or ~/.local/share/five-in-a-row when it is unset or not an
// absolute path; empty when there is no home either.
std::filesystem::path records_directory();

// "2026-12-13_02-15-30": the file name, without its ".sgf", of a game that ended then.
std::string record_file_name(const LocalTime& ended);

// Why a record could not be kept.
enum class RecordLoss { disk_full, folder_unwritable };

class RecordFiles : public RecordStore {
 public:
  // Told once for each kind of loss, so the player hears of it without being told at every game.
  using LossReport = std::function<void(RecordLoss)>;

  explicit RecordFiles(std::filesystem::path directory, LossReport on_loss = {})
      : directory_(std::move(directory)), on_loss_(std::move(on_loss)) {}

  void set_loss_report(LossReport on_loss) { on_loss_ = std::move(on_loss); }

  // Creates the directory as needed, private to the player (0700) as the settings' folder is.
  // A second game of the same second gets "-2", "-3"..., as does a name that anything holds
  // already, a link leading nowhere included. A failure is reported.
  void keep(std::string_view sgf, const LocalTime& ended) override;

 private:
  void lost(RecordLoss loss);

  std::filesystem::path directory_;
  LossReport on_loss_;
  bool told_[2] = {false, false};
};

}  // namespace client

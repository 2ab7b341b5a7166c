/*
 * Saves each finished game as an SGF file named by its end time in the player's XDG data folder,
 * and reports each kind of loss to on_loss_ no more than once.
 */
#include <client/file_places.h>
#include <client/files.h>
#include <client/record_files.h>

#include <posix/xdg_dirs.h>

#include <cerrno>
#include <cstdio>

namespace client {

// By the XDG base directory rules, beside the player's own settings (file_places.h).
std::filesystem::path records_directory() {
  const std::filesystem::path data_home = posix::xdg::data_home();
  // With no data home the path is empty, and keep then saves nothing.
  return data_home.empty() ? data_home : data_home / user_folder;
}

std::string record_file_name(const LocalTime& t) {
  char name[64];
  std::snprintf(name, sizeof name, "%04d-%02d-%02d_%02d-%02d-%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return name;
}

void RecordFiles::keep(std::string_view sgf, const LocalTime& ended) {
  if (directory_.empty()) return;
  if (!posix::xdg::make_private_directories(directory_)) return lost(RecordLoss::folder_unwritable);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(sgf.data()),
                                            sgf.size());
  const std::string stem = record_file_name(ended);
  // Names are tried as stem.sgf, then stem-2.sgf, up to stem-100.sgf; when all are taken, the
  // record is lost as an unwritable folder.
  for (int n = 1; n <= 100; ++n) {
    const std::string suffix = n == 1 ? "" : "-" + std::to_string(n);
    const std::filesystem::path path = directory_ / (stem + suffix + ".sgf");
    if (!nothing_at(path)) continue;  // a name clash, whatever holds the name
    if (create_when_missing(path, bytes)) return;
    const int error = errno;
    // errno is read right after the failed create. A full disk means no space, an exceeded quota
    // or a file too large, and any other error counts as an unwritable folder.
    if (!nothing_at(path)) continue;  // taken meanwhile
    return lost(error == ENOSPC || error == EDQUOT || error == EFBIG
                    ? RecordLoss::disk_full
                    : RecordLoss::folder_unwritable);
  }
  lost(RecordLoss::folder_unwritable);
}

void RecordFiles::lost(RecordLoss loss) {
  // told_ is indexed by the kind of loss. A loss with no handler set is not marked, so it can
  // still be reported later.
  bool& told = told_[static_cast<int>(loss)];
  if (told || !on_loss_) return;
  told = true;
  on_loss_(loss);
}

}  // namespace client

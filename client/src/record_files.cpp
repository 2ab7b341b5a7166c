#include <client/file_places.h>
#include <client/files.h>
#include <client/record_files.h>

#include <posix/xdg_dirs.h>

#include <cstdio>
#include <system_error>

namespace client {

// By the XDG base directory rules, beside the player's own settings (file_places.h).
std::filesystem::path records_directory() {
  const std::filesystem::path data_home = posix::xdg::data_home();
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
  std::error_code error;
  std::filesystem::create_directories(directory_, error);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(sgf.data()),
                                            sgf.size());
  const std::string stem = record_file_name(ended);
  for (int n = 1; n <= 100; ++n) {
    const std::string suffix = n == 1 ? "" : "-" + std::to_string(n);
    const std::filesystem::path path = directory_ / (stem + suffix + ".sgf");
    if (create_when_missing(path, bytes)) return;
    if (!std::filesystem::exists(path, error)) return;  // not a name clash: unwritable
  }
}

}  // namespace client

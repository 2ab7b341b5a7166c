#include <client/files.h>
#include <client/record_files.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace client {

namespace {

constexpr char game_folder[] = "five-in-a-row";

std::filesystem::path home_directory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  const passwd* entry = ::getpwuid(::getuid());
  return entry && entry->pw_dir ? std::filesystem::path(entry->pw_dir) : std::filesystem::path();
}

}  // namespace

std::filesystem::path records_directory() {
  // The XDG base directory rules: a relative $XDG_DATA_HOME is to be ignored.
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home && std::filesystem::path(data_home).is_absolute())
    return std::filesystem::path(data_home) / game_folder;
  const std::filesystem::path home = home_directory();
  if (home.empty()) return {};
  return home / ".local" / "share" / game_folder;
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

#include <client/built_in.h>
#include <client/file_places.h>
#include <client/files.h>
#include <client/texts.h>

#include <posix/xdg_dirs.h>

#include <unistd.h>

#include <algorithm>

namespace client {

namespace {

// A default configuration is three short lines; anything far larger is not one.
constexpr std::size_t max_default_config_bytes = 64 * 1024;

// Programs below /usr were installed there, by a package or `cmake --install`: their folder is
// the system's, also for root, who could write to it.
bool installed(const std::filesystem::path& run_dir) {
  const std::filesystem::path system = "/usr";
  const auto [differs, _] =
      std::mismatch(system.begin(), system.end(), run_dir.begin(), run_dir.end());
  return differs == system.end();
}

}  // namespace

FilePlaces FilePlaces::for_program_in(const std::filesystem::path& run_dir) {
  FilePlaces places;
  places.run_dir = run_dir;
  places.run_dir_writable = !installed(run_dir) && ::access(run_dir.c_str(), W_OK) == 0;
  if (const std::filesystem::path home = posix::xdg::config_home(); !home.empty())
    places.user_dir = home / user_folder;
  for (const std::filesystem::path& dir : posix::xdg::config_dirs())
    places.default_dirs.push_back(dir / user_folder);
  return places;
}

std::filesystem::path place_of(const FilePlaces& places, const std::filesystem::path& name) {
  const std::filesystem::path beside = places.run_dir / name;
  if (places.run_dir_writable || places.user_dir.empty() || !nothing_at(beside)) return beside;
  // A folder that cannot be made leaves the path unwritable: the file then reads as missing,
  // as beside a read-only program before.
  posix::xdg::make_private_directories(places.user_dir);
  return places.user_dir / name;
}

DefaultConfig default_config_for(const FilePlaces& places, const std::filesystem::path& config) {
  const std::span<const std::uint8_t> built_in = built_in::default_config();
  std::string bytes(built_in.begin(), built_in.end());
  if (config.parent_path() != places.user_dir) return {std::move(bytes), true};
  // A more important default that is there but unreadable may be read next time: what serves
  // now (a less important one, or the built-in) is not kept for good.
  bool blocked = false;
  for (const std::filesystem::path& dir : places.default_dirs) {
    const std::filesystem::path file = dir / std::string(text::config_file);
    std::string found = read_file_start(file, max_default_config_bytes + 1);
    if (!found.empty() && found.size() <= max_default_config_bytes) return {found, !blocked};
    blocked = blocked || !nothing_at(file);
  }
  return {std::move(bytes), !blocked};
}

}  // namespace client

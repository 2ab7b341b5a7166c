#pragma once
// Where the client keeps SConfig.ini and 背景2.png. Beside the program as ever when a file is
// there or the program's directory can be written (the build tree, a portable folder); an
// installed client, whose directory belongs to the system, keeps them in the player's own
// configuration folder instead.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace client {

// The client's folder below the user's and the system's configuration directories.
inline constexpr std::string_view user_folder = "five-in-a-row";

struct FilePlaces {
  std::filesystem::path run_dir;
  bool run_dir_writable = false;
  // The player's folder ($XDG_CONFIG_HOME/five-in-a-row); empty when there is no home.
  std::filesystem::path user_dir;
  // The system's folders of default settings, most important first (what a package installs).
  std::vector<std::filesystem::path> default_dirs;

  // From the process's environment and the program's directory as it is now. A directory
  // below /usr counts as unwritable: the program was installed there, and root would otherwise
  // leave files among the system's.
  static FilePlaces for_program_in(const std::filesystem::path& run_dir);
};

// The path of the file `name` (UTF-8 on this system). Beside the program unless nothing is
// there and the directory cannot be written; the player's folder is made (mode 0700) the first
// time a file goes there.
std::filesystem::path place_of(const FilePlaces& places, const std::filesystem::path& name);

// What a missing SConfig.ini at `config` is created from: in the player's folder the first
// regular SConfig.ini among the system's defaults, so that a packaged game finds the server
// installed beside it; otherwise (and when there is none) the built-in default.
struct DefaultConfig {
  std::string bytes;
  // False while a system default is there but cannot be read (its rights, or not a regular
  // file): what serves instead (a less important default, or the built-in) does so for this
  // start only, and the player's copy is made from the system's file once it can be read.
  bool lasting = true;
};
DefaultConfig default_config_for(const FilePlaces& places, const std::filesystem::path& config);

}  // namespace client

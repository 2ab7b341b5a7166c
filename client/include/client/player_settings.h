#pragma once
// What the window remembers for its user between runs: the nickname, the sound switch, the
// practice level and colour, and the window's size. Read from and written to a per-user store of
// key/value texts; whatever a value holds, what is read is a value the window can use.
#include <optional>
#include <string>
#include <string_view>

namespace client {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::optional<std::string> read(std::string_view key) const = 0;
  virtual void write(std::string_view key, std::string_view value) = 0;
};

struct PlayerSettings {
  std::string nickname;  // UTF-8, as the nickname box keeps it
  bool sound = true;
  int level = 1;              // index into 组合框_难度: 0 easy, 1 medium, 2 hard
  int colour = 0;             // index into 组合框_执子: 0 white, 1 black, 2 in turn
  int width = 0, height = 0;  // the window's client area; 0 when never remembered
  bool operator==(const PlayerSettings&) const = default;
};

// A value that is missing or cannot be used keeps its default.
PlayerSettings read_player_settings(const SettingsStore& store);
void write_player_settings(SettingsStore& store, const PlayerSettings& settings);

}  // namespace client

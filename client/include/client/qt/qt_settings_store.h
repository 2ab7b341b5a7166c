#pragma once
// The player's settings in the per-user configuration folder ($XDG_CONFIG_HOME, by default
// ~/.config), in five-in-a-row/board_client.ini; every write reaches the file at once, since the
// program may end without unwinding after a broken connection.
#include <client/player_settings.h>

#include <QSettings>

namespace client {

class QtSettingsStore : public SettingsStore {
 public:
  QtSettingsStore();

  std::optional<std::string> read(std::string_view key) const override;
  void write(std::string_view key, std::string_view value) override;

 private:
  QSettings settings_;
};

}  // namespace client

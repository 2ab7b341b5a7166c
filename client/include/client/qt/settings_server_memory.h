#pragma once
// The servers a player has reached, kept in the player's own settings file under
// $XDG_CONFIG_HOME/five-in-a-row/ (group "servers"); SConfig.ini is never rewritten.
#include <client/server_link.h>

namespace client {

class SettingsServerMemory : public ServerMemory {
 public:
  std::vector<std::string> recent() const override;
  void set_recent(const std::vector<std::string>& addresses) override;
};

}  // namespace client

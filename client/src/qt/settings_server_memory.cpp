/*
 * Keeps the recently reached server addresses in the player's settings file, converting between
 * the client's GBK strings and Qt strings. Each call opens the file afresh through a temporary
 * PlayerSettings.
 */
#include <client/qt/settings_server_memory.h>

#include <protocol/qt_text.h>

#include <QSettings>
#include <QStringList>

namespace client {

namespace {

// The player's settings file, $XDG_CONFIG_HOME/five-in-a-row/board_client.ini.
class PlayerSettings : public QSettings {
 public:
  PlayerSettings()
      : QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("five-in-a-row"),
                  QStringLiteral("board_client")) {}
};

const QString recent_key = QStringLiteral("servers/recent");

}  // namespace

std::vector<std::string> SettingsServerMemory::recent() const {
  std::vector<std::string> addresses;
  const QStringList stored = PlayerSettings().value(recent_key).toStringList();
  for (const QString& address : stored) {
    // Returns at most remembered_servers addresses, and empty entries are skipped without
    // counting; set_recent stores the list it is given without a limit.
    if (addresses.size() == remembered_servers) break;
    if (!address.isEmpty()) addresses.push_back(protocol::to_gbk(address));
  }
  return addresses;
}

void SettingsServerMemory::set_recent(const std::vector<std::string>& addresses) {
  QStringList stored;
  for (const std::string& address : addresses) stored << protocol::from_gbk(address);
  PlayerSettings().setValue(recent_key, stored);
}

}  // namespace client

/*
 * Keeps string settings in the player's INI file, with keys and values given as UTF-8. read
 * returns nothing for a key that was never set, and write syncs at once so that each value reaches
 * the file.
 */
#include <client/qt/qt_settings_store.h>

namespace client {

namespace {

QString key_of(std::string_view key) { return QString::fromUtf8(key.data(), key.size()); }

}  // namespace

QtSettingsStore::QtSettingsStore()
    : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("five-in-a-row"),
                QStringLiteral("board_client")) {}

std::optional<std::string> QtSettingsStore::read(std::string_view key) const {
  const QVariant value = settings_.value(key_of(key));
  if (!value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

void QtSettingsStore::write(std::string_view key, std::string_view value) {
  settings_.setValue(key_of(key), QString::fromUtf8(value.data(), value.size()));
  settings_.sync();
}

}  // namespace client

#pragma once
// Match servers announced on the local network, found through the system's mDNS daemon (Avahi)
// over D-Bus. Without a system bus or without the daemon it finds nothing and says nothing; it
// starts looking when the daemon appears later.
#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusMessage;
class QDBusServiceWatcher;

namespace client {

class ServerBrowser : public QObject {
  Q_OBJECT

 public:
  explicit ServerBrowser(QObject* parent = nullptr,
                         const QDBusConnection& bus = QDBusConnection::systemBus());

 signals:
  // `address` is "a.b.c.d:port"; `key` names the announcement until it is withdrawn.
  void found(const QString& key, const QString& name, const QString& address);
  void gone(const QString& key);

 private slots:
  void item_new(int interface, int protocol, const QString& name, const QString& type,
                const QString& domain, uint flags, const QDBusMessage& message);
  void item_remove(int interface, int protocol, const QString& name, const QString& type,
                   const QString& domain, uint flags, const QDBusMessage& message);

 private:
  void browse();
  void forget_all();

  QDBusConnection bus_;
  QDBusServiceWatcher* watcher_;
  QString browser_path_;
  QStringList shown_;
};

}  // namespace client

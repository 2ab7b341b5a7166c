#pragma once
// Announces the match server on the local network with DNS-SD over multicast DNS, through the
// system's Avahi daemon on the system bus, so that clients nearby list it by name. Without a bus
// or a daemon it announces nothing and says nothing; a daemon that starts or restarts later gets
// the announcement again.
#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusMessage;
class QDBusServiceWatcher;

namespace server {

class ServiceAnnouncer : public QObject {
  Q_OBJECT

 public:
  explicit ServiceAnnouncer(QObject* parent = nullptr,
                            const QDBusConnection& bus = QDBusConnection::systemBus());
  ~ServiceAnnouncer() override;

  // Announces the server as listening on `port` (on every address of the host), replacing an
  // earlier announcement; port 0 withdraws it.
  void announce(quint16 port);
  // The name under which the server is announced: "五子棋 @ <host>" or, when another
  // server took it, the daemon's variant of it.
  QString name() const { return name_; }

 signals:
  // The daemon has published the announcement under `name`.
  void established(const QString& name);

 private slots:
  void group_state_changed(int state, const QString& error);

 private:
  void publish();
  void withdraw();
  bool take_alternative_name();
  QDBusMessage call_group(const QString& method, const QList<QVariant>& arguments = {});

  QDBusConnection bus_;
  QDBusServiceWatcher* watcher_;
  quint16 port_ = 0;
  QString name_;
  QString group_path_;
};

}  // namespace server

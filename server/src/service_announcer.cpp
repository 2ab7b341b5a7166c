#include <server/service_announcer.h>

#include <protocol/service_type.h>

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QSysInfo>

namespace server {

namespace {

const QString avahi = QStringLiteral("org.freedesktop.Avahi");
const QString avahi_server = QStringLiteral("org.freedesktop.Avahi.Server");
const QString avahi_group = QStringLiteral("org.freedesktop.Avahi.EntryGroup");
constexpr int any_interface = -1;
constexpr int ipv4 = 0;               // AVAHI_PROTO_INET: the server listens on IPv4 only
constexpr int collision = 3;          // AVAHI_ENTRY_GROUP_COLLISION
constexpr int established_state = 2;  // AVAHI_ENTRY_GROUP_ESTABLISHED
// The daemon answers at once; one that hangs must not stall the relay for D-Bus's 25 s.
constexpr int call_timeout_ms = 2000;

QString service_type() {
  return QString::fromLatin1(protocol::dns_sd_service_type.data(),
                             static_cast<qsizetype>(protocol::dns_sd_service_type.size()));
}

// DNS-SD names are at most 63 bytes of UTF-8.
QString first_name() {
  QString name = QStringLiteral("五子棋 @ ") + QSysInfo::machineHostName();
  while (name.toUtf8().size() > 63) name.chop(1);
  return name;
}

}  // namespace

ServiceAnnouncer::ServiceAnnouncer(QObject* parent, const QDBusConnection& bus)
    : QObject(parent),
      bus_(bus),
      watcher_(new QDBusServiceWatcher(avahi, bus, QDBusServiceWatcher::WatchForOwnerChange, this)),
      name_(first_name()) {
  qDBusRegisterMetaType<QList<QByteArray>>();
  // A daemon that (re)starts knows nothing of us: announce again.
  connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [this](const QString&, const QString&, const QString& owner) {
            group_path_.clear();
            if (!owner.isEmpty()) publish();
          });
}

ServiceAnnouncer::~ServiceAnnouncer() { withdraw(); }

void ServiceAnnouncer::announce(quint16 port) {
  port_ = port;
  publish();
}

void ServiceAnnouncer::publish() {
  if (!bus_.isConnected()) return;
  if (port_ == 0) {
    withdraw();
    return;
  }
  if (group_path_.isEmpty()) {
    const QDBusReply<QDBusObjectPath> group =
        bus_.call(QDBusMessage::createMethodCall(avahi, QStringLiteral("/"), avahi_server,
                                                 QStringLiteral("EntryGroupNew")),
                  QDBus::Block, call_timeout_ms);
    if (!group.isValid()) return;  // no daemon: nothing to announce through
    group_path_ = group.value().path();
    bus_.connect(avahi, group_path_, avahi_group, QStringLiteral("StateChanged"), this,
                 SLOT(group_state_changed(int, QString)));
  } else {
    call_group(QStringLiteral("Reset"));
  }
  // Another server on this host may hold the name: the daemon refuses it at once, and the
  // daemon's next name ("… #2") is tried, a few times at most.
  for (int tries = 0; tries < 10; ++tries) {
    const QDBusMessage added =
        call_group(QStringLiteral("AddService"),
                   {any_interface, ipv4, 0u, name_, service_type(), QString(), QString(),
                    QVariant::fromValue(port_), QVariant::fromValue(QList<QByteArray>{})});
    if (added.type() == QDBusMessage::ReplyMessage) {
      call_group(QStringLiteral("Commit"));
      return;
    }
    if (added.errorName() != QStringLiteral("org.freedesktop.Avahi.CollisionError") ||
        !take_alternative_name())
      return;
  }
}

bool ServiceAnnouncer::take_alternative_name() {
  const QDBusReply<QString> other =
      bus_.call(QDBusMessage::createMethodCall(avahi, QStringLiteral("/"), avahi_server,
                                               QStringLiteral("GetAlternativeServiceName"))
                    << name_,
                QDBus::Block, call_timeout_ms);
  if (!other.isValid()) return false;
  name_ = other.value();
  return true;
}

void ServiceAnnouncer::withdraw() {
  if (group_path_.isEmpty()) return;
  call_group(QStringLiteral("Free"));
  bus_.disconnect(avahi, group_path_, avahi_group, QStringLiteral("StateChanged"), this,
                  SLOT(group_state_changed(int, QString)));
  group_path_.clear();
}

void ServiceAnnouncer::group_state_changed(int state, const QString&) {
  if (state == established_state) {
    emit established(name_);
  } else if (state == collision && take_alternative_name()) {
    // Another host on the network announced the name first.
    publish();
  }
}

QDBusMessage ServiceAnnouncer::call_group(const QString& method, const QList<QVariant>& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(avahi, group_path_, avahi_group, method);
  call.setArguments(arguments);
  return bus_.call(call, QDBus::Block, call_timeout_ms);
}

}  // namespace server

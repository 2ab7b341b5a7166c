/*
 * Finds game servers on the local network through the Avahi daemon over D-Bus. The constructor
 * subscribes to the browser's ItemNew and ItemRemove signals, then asks Avahi for a browser of the
 * game's service type over IPv4. Each new item is resolved asynchronously, and once it has an
 * address and a port it is reported with found under a key made of interface, name and domain.
 * shown_ holds the reported keys, so gone fires only for those. When the daemon's bus owner
 * changes, every shown server is withdrawn, and browsing starts again if a daemon is present.
 */
#include <client/qt/server_browser.h>

#include <protocol/service_type.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include <utility>

namespace client {

namespace {

const QString avahi = QStringLiteral("org.freedesktop.Avahi");
const QString avahi_server = QStringLiteral("org.freedesktop.Avahi.Server");
const QString avahi_browser = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");
constexpr int any_interface = -1;
constexpr int ipv4 = 0;  // AVAHI_PROTO_INET: the client speaks IPv4 only

QString service_type() {
  return QString::fromLatin1(protocol::dns_sd_service_type.data(),
                             static_cast<qsizetype>(protocol::dns_sd_service_type.size()));
}

// For example, interface 2, name Table and domain local give "2/Table.local", so one service seen
// on two interfaces has two keys.
QString key_of(int interface, const QString& name, const QString& domain) {
  return QString::number(interface) + QLatin1Char('/') + name + QLatin1Char('.') + domain;
}

}  // namespace

ServerBrowser::ServerBrowser(QObject* parent, const QDBusConnection& bus)
    : QObject(parent),
      bus_(bus),
      watcher_(
          new QDBusServiceWatcher(avahi, bus, QDBusServiceWatcher::WatchForOwnerChange, this)) {
  // With no bus connection nothing is subscribed or browsed.
  if (!bus_.isConnected()) return;
  // Subscribed before the browser exists, on any path: its first items come at once.
  bus_.connect(avahi, QString(), avahi_browser, QStringLiteral("ItemNew"), this,
               SLOT(item_new(int, int, QString, QString, QString, uint, QDBusMessage)));
  bus_.connect(avahi, QString(), avahi_browser, QStringLiteral("ItemRemove"), this,
               SLOT(item_remove(int, int, QString, QString, QString, uint, QDBusMessage)));
  connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [this](const QString&, const QString&, const QString& owner) {
            forget_all();
            if (!owner.isEmpty()) browse();
          });
  browse();
}

void ServerBrowser::browse() {
  QDBusMessage call = QDBusMessage::createMethodCall(avahi, QStringLiteral("/"), avahi_server,
                                                     QStringLiteral("ServiceBrowserNew"));
  call << any_interface << ipv4 << service_type() << QString() << 0u;
  // No daemon: the call fails, nothing is shown, and the watcher tries again when one starts.
  auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    const QDBusPendingReply<QDBusObjectPath> reply = *w;
    // Until this path arrives browser_path_ is empty, and items from any browser of our type pass
    // the path checks.
    if (!reply.isError()) browser_path_ = reply.value().path();
    w->deleteLater();
  });
}

void ServerBrowser::item_new(int interface, int protocol, const QString& name, const QString& type,
                             const QString& domain, uint, const QDBusMessage& message) {
  // Other programs' browsers signal on the same interface; only ours, for our type, count.
  if (type != service_type() || protocol != ipv4) return;
  if (!browser_path_.isEmpty() && message.path() != browser_path_) return;
  QDBusMessage call = QDBusMessage::createMethodCall(avahi, QStringLiteral("/"), avahi_server,
                                                     QStringLiteral("ResolveService"));
  call << interface << protocol << name << type << domain << ipv4 << 0u;
  const QString key = key_of(interface, name, domain);
  auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this,
          [this, key, name](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusMessage reply = w->reply();
            // (interface, protocol, name, type, domain, host, aprotocol, address, port, txt, flags)
            const QList<QVariant> values = reply.arguments();
            // An error reply, or one too short to hold the address and port, is dropped, and the
            // server is not shown.
            if (reply.type() != QDBusMessage::ReplyMessage || values.size() < 9) return;
            const QString address = values.at(7).toString();
            const uint port = values.at(8).toUInt();
            if (address.isEmpty() || port == 0) return;
            // Resolving the same key again emits found again but keeps a single entry in shown_.
            if (!shown_.contains(key)) shown_ << key;
            emit found(key, name, address + QLatin1Char(':') + QString::number(port));
          });
}

void ServerBrowser::item_remove(int interface, int protocol, const QString& name,
                                const QString& type, const QString& domain, uint,
                                const QDBusMessage& message) {
  if (type != service_type() || protocol != ipv4) return;
  if (!browser_path_.isEmpty() && message.path() != browser_path_) return;
  const QString key = key_of(interface, name, domain);
  // Only a key that was shown emits gone; an item that was never resolved leaves silently.
  if (shown_.removeAll(key) > 0) emit gone(key);
}

void ServerBrowser::forget_all() {
  browser_path_.clear();
  // The list is emptied before the signals go out, so slots connected to gone find none of the
  // withdrawn keys still held.
  const QStringList shown = std::exchange(shown_, {});
  for (const QString& key : shown) emit gone(key);
}

}  // namespace client

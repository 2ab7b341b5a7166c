// A match server announcing itself and a client finding it on a local network: two hosts in
// network namespaces joined by a link, each with its own system bus and mDNS daemon.
#include <client/qt/server_browser.h>
#include <server/service_announcer.h>

#include <test_support/avahi_host.h>
#include <test_support/event_loop.h>
#include <test_support/network_path.h>

#include <QDBusConnection>
#include <QMap>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::NetworkPath;
using Host = NetworkPath::Host;

// The announcer advertises this port, and server_address must carry the same number. The second
// test's other server uses port + 1, so the literal there has to move with it.
constexpr quint16 port = 19730;
// The address the browser is expected to report for the server host's end of the link, as
// host:port. lists() compares whole strings, so this must match exactly what found delivers.
const QString server_address = QStringLiteral("10.200.0.1:19730");

// A named connection lets each host's bus be opened separately within one process. Qt hands back
// an existing connection when the name is already in use, which is why the names used here are
// disconnected in TearDown and at the end of the daemonless test.
QDBusConnection bus_at(const std::string& address, const QString& name) {
  return QDBusConnection::connectToBus(QString::fromStdString(address), name);
}

// What a browser shows: the servers it found, by key, as name and address.
struct Listing {
  // Both signals are hooked in the constructor, so a Listing must be built before events run or an
  // early found is missed. The lambdas capture this with no context object, so they stay connected
  // for as long as the browser exists.
  explicit Listing(client::ServerBrowser& browser) {
    QObject::connect(&browser, &client::ServerBrowser::found,
                     [this](const QString& key, const QString& name, const QString& address) {
                       // A found for a key already shown overwrites its entry instead of adding
                       // one, so shown.size() counts distinct keys; the restart test's size() == 2
                       // depends on this.
                       shown[key] = {name, address};
                     });
    QObject::connect(&browser, &client::ServerBrowser::gone,
                     [this](const QString& key) { shown.remove(key); });
  }
  // Searches by address, not by key, because the tests know where the server listens but not which
  // key the browser picks.
  bool lists(const QString& address) const {
    for (const auto& [name, at] : shown) {
      if (at == address) return true;
    }
    return false;
  }
  // Ordered by key. first() in the first test is the entry with the smallest key, and it is the
  // only entry when a single server is announced.
  QMap<QString, std::pair<QString, QString>> shown;
};

class Discovery : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each of these checks skips instead of failing when the machine cannot build namespaces or
    // start a daemon, and it streams the reason into the skip message.
    if (!path.made()) GTEST_SKIP() << "no network namespaces here: " << path.why_not();
    server_host =
        std::make_unique<test_support::AvahiHost>(path.namespace_name(Host::a), "fiar-server");
    client_host =
        std::make_unique<test_support::AvahiHost>(path.namespace_name(Host::b), "fiar-client");
    if (!server_host->made()) GTEST_SKIP() << server_host->why_not();
    if (!client_host->made()) GTEST_SKIP() << client_host->why_not();
    // Called only after both hosts are up, so that a skipped test never creates the application.
    test_support::ensure_application();
  }
  void TearDown() override {
    // Without this, the next test's bus_at with the same name would be handed this test's
    // connection, which points at a daemon's bus that no longer exists.
    QDBusConnection::disconnectFromBus(QStringLiteral("server"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
  }

  NetworkPath path;
  std::unique_ptr<test_support::AvahiHost> server_host, client_host;
};

TEST_F(Discovery, TheClientListsTheServerByNameAndAddressAndDropsItWhenWithdrawn) {
  server::ServiceAnnouncer announcer(nullptr, bus_at(server_host->bus_address(), "server"));
  QString established;
  QObject::connect(&announcer, &server::ServiceAnnouncer::established,
                   [&](const QString& name) { established = name; });
  // Registration is asynchronous. established carries the name the daemon granted, and the test
  // waits for it so the browser starts against a service that is already registered.
  announcer.announce(port);
  ASSERT_TRUE(test_support::wait_until([&] { return !established.isEmpty(); }, 5s))
      << server_host->daemon_output();

  // Timing starts only once registration has finished, so the printed figure measures browsing
  // alone.
  const Clock::time_point start = Clock::now();
  client::ServerBrowser browser(nullptr, bus_at(client_host->bus_address(), "client"));
  Listing listing(browser);
  ASSERT_TRUE(test_support::wait_until([&] { return listing.lists(server_address); }, 3s))
      << "not listed within 3 s";
  std::cout << "listed "
            << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()
            << " ms after the browser started\n";
  // The name the client shows must be the one the daemon granted, which can differ from the name
  // requested.
  EXPECT_EQ(listing.shown.first().first, established);
  EXPECT_TRUE(established.startsWith(QStringLiteral("五子棋 @ "))) << established.toStdString();

  // Port 0 withdraws the service, and the browser must then emit gone for its key.
  announcer.announce(0);
  EXPECT_TRUE(test_support::wait_until([&] { return listing.shown.isEmpty(); }, 5s))
      << "a withdrawn server stays listed";
}

TEST_F(Discovery, TwoServersOfTheSameNameAreBothListedAndADaemonRestartIsSurvived) {
  server::ServiceAnnouncer first(nullptr, bus_at(server_host->bus_address(), "server"));
  // Uses the same connection name as the first announcer, so both announcers share one bus
  // connection.
  server::ServiceAnnouncer second(nullptr, bus_at(server_host->bus_address(), "server"));
  first.announce(port);
  second.announce(port + 1);
  client::ServerBrowser browser(nullptr, bus_at(client_host->bus_address(), "client"));
  Listing listing(browser);
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        return listing.lists(server_address) && listing.lists(QStringLiteral("10.200.0.1:19731"));
      },
      10s))
      << server_host->daemon_output();
  // After a name collision the daemon renames the second registration. Both stay listed because
  // the browser gives them different keys.
  EXPECT_NE(first.name(), second.name()) << "the second takes the daemon's other name";

  // Both daemons restart, as after an upgrade: the server announces itself again and the client
  // looks again, without being told.
  server_host->stop_daemon();
  client_host->stop_daemon();
  // With both daemons gone, the browser must drop everything it listed.
  ASSERT_TRUE(test_support::wait_until([&] { return listing.shown.isEmpty(); }, 5s));
  // Neither the announcer nor the browser is called again after this point; each has to notice the
  // daemon's return on its own.
  ASSERT_TRUE(server_host->start_daemon());
  ASSERT_TRUE(client_host->start_daemon());
  EXPECT_TRUE(test_support::wait_until([&] { return listing.shown.size() == 2; }, 10s))
      << "not found again after the daemons restarted";
}

TEST(DiscoveryWithoutDaemon, NothingIsFoundAndNothingFails) {
  test_support::ensure_application();
  // A bus that does not exist, and one without the daemon on it.
  const QDBusConnection none = bus_at("unix:path=/nonexistent/bus", "none");
  server::ServiceAnnouncer announcer(nullptr, none);
  announcer.announce(port);
  client::ServerBrowser browser(nullptr, none);
  Listing listing(browser);
  // Runs the event loop so that any asynchronous reply or error would have time to arrive before
  // the check.
  test_support::run_for(300ms);
  EXPECT_TRUE(listing.shown.isEmpty());
  // The fixture's TearDown does not run for this plain TEST, so the connection is dropped here.
  QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

}  // namespace

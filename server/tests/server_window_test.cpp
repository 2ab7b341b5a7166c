// The window in-process on the offscreen platform, over a real server on a free loopback port.
#include <server/match_server.h>
#include <server/qt/connection_table_model.h>
#include <server/qt/server_window.h>

#include <protocol/gbk_codec.h>

#include <test_support/event_loop.h>
#include <test_support/free_port.h>
#include <test_support/paint_recorder.h>
#include <test_support/raw_socket.h>
#include <test_support/widget_application.h>

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeView>

#include <memory>
#include <vector>

#include "rules_recorder.h"

namespace {

using test_support::RawSocket;
using test_support::wait_until;
using namespace std::chrono_literals;

// Test texts are written as the protocol's byte strings, and this turns one into the QString the
// widgets hold, so they can be compared with widget text directly.
QString utf8(std::string_view gbk) { return QString::fromStdString(protocol::gbk_to_utf8(gbk)); }

// Prefix of the log entry written when the change button is pressed; the box text follows it as
// typed.
const std::string port_changed = "\xB8\xC4\xB1\xE4\xB6\xCB\xBF\xDA\xA3\xBA";  // 改变端口：
// Prefix of the online-count label; the tests append the count and a fixed suffix to build the
// full expected text.
const std::string online_count =
    "\xB5\xB1\xC7\xB0\xD4\xDA\xCF\xDF\xC8\xCB\xCA\xFD\xA3\xBA";  // 当前在线人数：

// Each test gets its own server on a port found free just before, and a window built over that
// server.
class ServerWindowTest : public test_support::WithApplication, public ::testing::Test {
 protected:
  void SetUp() override {
    port = test_support::free_port();
    server = std::make_unique<server::MatchServer>(server::ServerOptions{.port = port}, log);
    window = std::make_unique<server::ServerWindow>(*server);
  }
  // The window goes first, as in the program.
  void TearDown() override {
    window.reset();
    server.reset();
  }

  // Reads the server's own table rather than the window's model, so waits can check what the
  // server knows whether or not a window exists.
  const server::ConnectionTable& table() const { return server->table(); }

  template <typename T>
  T* control(const char* utf8_name) const {
    return window->findChild<T*>(QString::fromUtf8(utf8_name));
  }

  // Only log events count, and only when the whole text matches; a longer entry that merely
  // contains `text` does not.
  bool logged(const std::string& text) const {
    for (const auto& e : log.events) {
      if (e.kind == server_test::Event::log && e.a == text) return true;
    }
    return false;
  }

  // Declared before `server` and `window`, so it is destroyed after both and the server's
  // reference to it stays valid while the server is destroyed.
  server_test::Recorder log;
  std::uint16_t port = 0;
  std::unique_ptr<server::MatchServer> server;
  std::unique_ptr<server::ServerWindow> window;
};

TEST_F(ServerWindowTest, ControlsCarryTheirNamesTextsAndPlaces) {
  EXPECT_EQ(window->windowTitle(),
            utf8("\xCE\xE5\xD7\xD3\xC6\xE5 \xB7\xFE\xCE\xF1\xC6\xF7"));  // 五子棋 服务器
  EXPECT_EQ(window->pos(), QPoint(50, 50));
  EXPECT_EQ(window->size(), QSize(500, 600));

  const struct {
    const char* name;
    QRect place;
  } places[] = {
      {"标签_端口号", {5, 5, 64, 32}},    {"编辑框_端口", {69, 5, 80, 32}},
      {"按钮_修改", {157, 5, 56, 32}},    {"标签_在线人数", {344, 8, 144, 24}},
      {"超级列表框1", {2, 42, 495, 525}},
  };
  for (const auto& p : places) {
    const QWidget* widget = control<QWidget>(p.name);
    ASSERT_NE(widget, nullptr) << p.name;
    EXPECT_EQ(widget->geometry(), p.place) << p.name;
  }
  EXPECT_EQ(control<QLabel>("标签_端口号")->text(),
            utf8("\xB6\xCB\xBF\xDA\xBA\xC5\xA3\xBA"));                             // 端口号：
  EXPECT_EQ(control<QPushButton>("按钮_修改")->text(), utf8("\xD0\xDE\xB8\xC4"));  // 修改
  EXPECT_EQ(control<QLabel>("标签_在线人数")->text(), utf8(online_count + "0 \xC8\xCB"));  // …0 人
  // The window is built over the server, and the server carries a child object under this name.
  EXPECT_NE(server->findChild<QObject*>(QStringLiteral("服务器1")), nullptr);

  const auto* list = control<QTreeView>("超级列表框1");
  // The view's four column widths must equal the widths the model publishes.
  for (int column = 0; column < 4; ++column) {
    EXPECT_EQ(list->header()->sectionSize(column),
              server::ConnectionTableModel::column_widths[column]);
  }
  EXPECT_EQ(list->model()->headerData(3, Qt::Horizontal).toString(),
            utf8("\xB6\xD4\xCA\xD6IP"));  // 对手IP
  // Building the window and the server must not produce any event in the recorder.
  EXPECT_TRUE(log.events.empty()) << "start-up writes no log entry";
}

TEST_F(ServerWindowTest, StartsWithItsPortInTheBox) {
  // The box shows the port the server was created with, and the server is already listening on it.
  EXPECT_EQ(control<QLineEdit>("编辑框_端口")->text(), QString::number(port));
  RawSocket peer;
  EXPECT_TRUE(peer.connect(port));
}

TEST_F(ServerWindowTest, ConnectedClientsAppearAsRowsAndInTheCount) {
  RawSocket first, second;
  ASSERT_TRUE(first.connect(port));
  // Waiting for the first row before connecting the second fixes the row order, so row 1 is the
  // second client and shows its local port.
  ASSERT_TRUE(wait_until([&] { return table().row_count() == 1; }));
  ASSERT_TRUE(second.connect(port));
  const QAbstractItemModel* model = control<QAbstractItemView>("超级列表框1")->model();
  ASSERT_TRUE(wait_until([&] { return model->rowCount() == 2; }));
  EXPECT_EQ(model->rowCount(), 2);
  EXPECT_EQ(model->data(model->index(1, 0)).toString(),
            QStringLiteral("127.0.0.1:%1").arg(second.local_port()));
  EXPECT_EQ(control<QLabel>("标签_在线人数")->text(), utf8(online_count + "2 \xC8\xCB"));

  first.close();
  // Closing a client removes its row and lowers the count without any action from the window.
  ASSERT_TRUE(wait_until([&] { return model->rowCount() == 1; }));
  EXPECT_EQ(control<QLabel>("标签_在线人数")->text(), utf8(online_count + "1 \xC8\xCB"));
}

TEST_F(ServerWindowTest, ABurstOfDeparturesRepaintsTheCountAndTheTableOnce) {
  constexpr int players = 60;
  std::vector<std::unique_ptr<RawSocket>> clients;
  for (int i = 0; i < players; ++i) {
    clients.push_back(std::make_unique<RawSocket>());
    ASSERT_TRUE(clients.back()->connect(port));
  }
  auto* label = control<QLabel>("标签_在线人数");
  const QAbstractItemModel* model = control<QAbstractItemView>("超级列表框1")->model();
  const QString all_online = utf8(online_count + std::to_string(players) + " \xC8\xCB");
  window->show();
  ASSERT_TRUE(
      wait_until([&] { return label->text() == all_online && model->rowCount() == players; }));
  test_support::run_for(100ms);  // the window's first paints are done, and a frame has passed

  // Counts how many times the model reports it has caught up with the server's table.
  QSignalSpy updates(qobject_cast<const server::ConnectionTableModel*>(model),
                     &server::ConnectionTableModel::caught_up);
  test_support::PaintRecorder label_paints(label);
  test_support::PaintRecorder table_paints(control<QAbstractItemView>("超级列表框1")->viewport());
  for (auto& client : clients) client->close();  // all gone before the server's next turn
  ASSERT_TRUE(wait_until([&] { return table().row_count() == 0; }));
  QCoreApplication::processEvents();  // the turn after a burst brings the window up to date
  EXPECT_EQ(label->text(), utf8(online_count + "0 \xC8\xCB"));
  EXPECT_EQ(model->rowCount(), 0);
  test_support::run_for(100ms);
  // 60 departures give one catch-up, one label repaint and one table repaint, so updates are
  // gathered rather than applied per client.
  EXPECT_EQ(updates.count(), 1);
  EXPECT_EQ(label_paints.paints, 1);
  EXPECT_EQ(table_paints.paints, 1);
}

TEST_F(ServerWindowTest, ChangeButtonMovesTheListenerAndLogsTheBoxText) {
  RawSocket old_client;
  ASSERT_TRUE(old_client.connect(port));
  ASSERT_TRUE(wait_until([&] { return table().row_count() == 1; }));

  const std::uint16_t new_port = test_support::free_port();
  // The trailing "x" checks that the log keeps the box text verbatim. For example, port 40000
  // gives the box text "40000x", and the log holds "40000x" while the listener still moves to
  // 40000.
  control<QLineEdit>("编辑框_端口")->setText(QString::number(new_port) + "x");
  control<QPushButton>("按钮_修改")->click();
  EXPECT_TRUE(logged(port_changed + std::to_string(new_port) + "x"));

  RawSocket refused, fresh;
  // The old listener is closed, so a new connection there is refused.
  EXPECT_FALSE(refused.connect(port));
  ASSERT_TRUE(fresh.connect(new_port));
  ASSERT_TRUE(wait_until([&] { return table().row_count() == 2; }));

  // The client of the old port is still served.
  ASSERT_TRUE(old_client.send_all("JS:x:y"));
  EXPECT_TRUE(
      wait_until([&] { return logged("\xCA\xD5\xB5\xBD\xB5\xC4\xCA\xFD\xBE\xDD\xA3\xBAJS:x:y"); }));
}

// The window is an observer: opened while players are connected, it shows them at once, and
// closed, it leaves them playing.
TEST_F(ServerWindowTest, AWindowOpenedLateShowsThePlayersAndClosingItLeavesThemPlaying) {
  // The window is destroyed before any client connects, so the rows below are tracked by the
  // server alone.
  window.reset();
  RawSocket a, b;
  ASSERT_TRUE(a.connect(port));
  ASSERT_TRUE(b.connect(port));
  ASSERT_TRUE(wait_until([&] { return table().row_count() == 2; }));

  // A window built over a populated server must show its rows at once; the checks below do not
  // wait.
  window = std::make_unique<server::ServerWindow>(*server);
  window->show();
  EXPECT_EQ(control<QLabel>("标签_在线人数")->text(), utf8(online_count + "2 \xC8\xCB"));
  const QAbstractItemModel* model = control<QAbstractItemView>("超级列表框1")->model();
  ASSERT_EQ(model->rowCount(), 2);
  EXPECT_EQ(model->data(model->index(0, 0)).toString(),
            QStringLiteral("127.0.0.1:%1").arg(a.local_port()));

  // The window is gone before either player is ready, so the pairing below happens with no window
  // at all.
  window.reset();
  ASSERT_TRUE(a.send_all("NC:a:OK"));
  ASSERT_TRUE(b.send_all("NC:b:OK"));
  std::string got;
  // A zero timeout makes each read return what has arrived so far. The expected reply is 10 bytes:
  // 3 for "ST:", 4, 1 for the colon and 2.
  EXPECT_TRUE(wait_until([&] { return (got += a.read_some(0ms)).size() >= 10; }));
  EXPECT_EQ(got, "ST:\xB0\xD7\xC9\xAB:\xD5\xE6");  // ST:白色:真
}

TEST(MissingLibraryBox, ShowsTheMessageAndEndsTheLoopWithAFailure) {
  const std::string message = "\xD5\xD2\xB2\xBB\xB5\xBD libChronicle.so Chronicle";  // 找不到 …
  QString shown;
  // The zero-delay timer opens the box only once `exec` below is running the loop.
  QTimer::singleShot(0, [&] { server::show_missing_library_box(message); });
  // Answers the box once it is open, as the user would.
  QTimer closer;
  // Polls every 10 ms until a modal message box is active, then records its text and accepts it.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->accept();
    }
  });
  closer.start(10);
  QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });  // bounded
  // EXIT_FAILURE is expected from the box function ending the loop once the box is answered; if it
  // never did, the timer's 99 would come back instead.
  EXPECT_EQ(QApplication::exec(), EXIT_FAILURE);
  EXPECT_EQ(shown, utf8(message));
}

}  // namespace

/*
 * Tests ClientWindow end to end against a raw loopback listener. Each test writes a server address
 * into a temporary run directory, starts the window, waits for its link to connect, and keeps the
 * accepted socket as the server side. Tests write server messages into that socket and read back
 * exactly what the window sent. Dialogs and game records are fakes whose recorded calls the tests
 * inspect, and QSettings is pointed at a temporary folder. Controls are found by object name
 * through control<>(). PracticeWindowTest adds helpers for practice against the computer, which
 * runs on its own thread and sends nothing to the server.
 */
#include <client/extension/texts.h>
#include <client/game_record.h>
#include <client/layout.h>
#include <client/link_texts.h>
#include <client/qt/board_view.h>
#include <client/qt/client_window.h>
#include <client/qt/settings_server_memory.h>
#include <client/texts.h>

#include <protocol/gbk_codec.h>
#include <protocol/gbk_literals.h>
#include <test_support/client_fakes.h>
#include <test_support/files.h>
#include <test_support/free_port.h>
#include <test_support/raw_socket.h>
#include <test_support/widget_application.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QSoundEffect>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace client {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Names and texts are given in GBK, but Qt compares QStrings, so they are converted through UTF-8
// first.
QString ui(std::string_view gbk) { return QString::fromStdString(protocol::gbk_to_utf8(gbk)); }

// A client window started against a loopback listener in a temporary run directory.
class ClientWindowTest : public test_support::WithApplication, public ::testing::Test {
 protected:
  void SetUp() override {
    // The servers reached are remembered in the test's own settings folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(settings_dir_.path().string()));
    // INI lines ending in CRLF; DK carries the listener's port, so the window connects to this
    // test's listener.
    test_support::write_file(
        run_dir_ / "SConfig.ini",
        "[SCG]\r\nIP=127.0.0.1\r\nDK=" + std::to_string(listener.port()) + "\r\n");
    window = std::make_unique<ClientWindow>(dialogs, records);
    window->show();
    window->start(run_dir_.path());
    // Connected is awaited before accept, so the accepted socket is the window's connection. A
    // failing ASSERT in SetUp stops the test before its body runs.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->link().state() == client::LinkState::connected; }, 5000));
    server = listener.accept(5s);
    ASSERT_TRUE(server.is_open());
  }
  // The window is destroyed here, ahead of the fixture's destructor, while the listener, socket
  // and fakes still exist.
  void TearDown() override { window.reset(); }

  template <typename Widget>
  Widget* control(std::string_view name) {
    // Returns nullptr when no child has that name, which is why several tests assert on the result
    // before using it.
    return window->findChild<Widget*>(ui(name));
  }

  test_support::TempDir run_dir_{"client-window"};
  test_support::TempDir settings_dir_{"client-settings"};
  test_support::RawListener listener;
  test_support::RawSocket server;  // the window's connection, as the server sees it
  test_support::FakeDialogs dialogs;
  test_support::FakeRecordStore records;
  std::unique_ptr<ClientWindow> window;
};

TEST_F(ClientWindowTest, TheControlsSitWhereTheLayoutPutsThem) {
  EXPECT_EQ(window->size(), QSize(layout::window_width, layout::window_height));
  EXPECT_TRUE(window->windowTitle().startsWith(ui(text::game_title) + "  "));
  const std::pair<std::string_view, layout::Box> boxes[] = {
      {name::board_view, layout::board_view},
      {name::own_stone, layout::own_stone},
      {name::nickname_label, layout::nickname_label},
      {name::nickname_box, layout::nickname_box},
      {name::ready_button, layout::ready_button},
      {name::level_box, layout::level_box},
      {name::colour_box, layout::colour_box},
      {name::practice_button, layout::practice_button},
  };
  for (const auto& [name, box] : boxes) {
    auto* widget = control<QWidget>(name);
    // Names are printed as UTF-8 so that a failure message is readable.
    ASSERT_NE(widget, nullptr) << protocol::gbk_to_utf8(name);
    EXPECT_EQ(widget->geometry(), QRect(box.x, box.y, box.width, box.height))
        << protocol::gbk_to_utf8(name);
  }
  EXPECT_EQ(control<QLabel>(name::nickname_label)->text(), ui(text::nickname_label));
  EXPECT_EQ(control<QPushButton>(name::ready_button)->text(), ui(text::ready));
  EXPECT_EQ(control<QPushButton>(name::practice_button)->text(), ui(text::practice));
  // No game has started, so no own-stone picture is shown yet.
  EXPECT_TRUE(control<QLabel>(name::own_stone)->pixmap().isNull());
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ClientWindowTest, ReadySendsTheTrimmedNicknameOnlyWhenThereIsOne) {
  auto* button = control<QPushButton>(name::ready_button);
  auto* nickname = control<QLineEdit>(name::nickname_box);
  const QString title = window->windowTitle();

  QTest::mouseClick(button, Qt::LeftButton);
  // An empty nickname only opens the fake dialog asking for one, and the button, box and title
  // stay as they were.
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, text::enter_nickname);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_TRUE(nickname->isEnabled());
  EXPECT_EQ(window->windowTitle(), title);

  const QString typed = QString::fromUtf8("  Tom\u3000");  // ends in an ideographic space
  nickname->setText(typed);
  QTest::mouseClick(button, Qt::LeftButton);

  // Exactly these bytes, the extension's mark after the ready mark: the refused press sent
  // nothing.
  EXPECT_EQ(server.read_exactly(14, 2s), "NC:Tom:OK:KZ1");
  EXPECT_EQ(button->text(), ui(text::readied));
  EXPECT_FALSE(button->isEnabled());
  EXPECT_FALSE(nickname->isEnabled());
  // The title shows the nickname as typed, spaces included, though the bytes sent were trimmed.
  EXPECT_EQ(window->windowTitle(), title + ui(text::nickname_suffix) + typed);
}

// A server of the six messages never marks its "ST": the window plays the six messages' game,
// its extension buttons stay off and nothing but the move goes out.
TEST_F(ClientWindowTest, AgainstAServerOfTheSixMessagesOnlyTheSixGoOut) {
  control<QLineEdit>(name::nickname_box)->setText("Tom");
  QTest::mouseClick(control<QPushButton>(name::ready_button), Qt::LeftButton);
  ASSERT_EQ(server.read_exactly(13, 2s), "NC:Tom:OK:KZ1");
  ASSERT_TRUE(server.send_all("ST:\xB0\xD7\xC9\xAB:\xD5\xE6"));  // ST:白色:真
  auto* own_stone = control<QLabel>(name::own_stone);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !own_stone->pixmap().isNull(); }, 5000));
  // Each extension button must be present but disabled; clicking it must send nothing, which the
  // single move read below shows.
  for (const std::string_view button : {extension_text::resign_button, extension_text::draw_button,
                                        extension_text::rematch_button}) {
    auto* pressed = control<QPushButton>(button);
    ASSERT_NE(pressed, nullptr);
    EXPECT_FALSE(pressed->isEnabled());
    QTest::mouseClick(pressed, Qt::LeftButton);
  }
  BoardView* board = control<BoardView>(name::board_view);
  QTest::mouseClick(board, Qt::LeftButton, {}, board->contentsRect().topLeft() + QPoint(163, 241));
  // read_some returning only the move proves that the button clicks produced no bytes.
  EXPECT_EQ(server.read_some(1s), "XQ:163:241");
  EXPECT_EQ(control<QLabel>(extension_text::rival_label)->text(), "");
}

TEST_F(ClientWindowTest, AStartFromTheServerShowsTheOwnStoneAndABoardClickGoesOut) {
  ASSERT_TRUE(server.send_all("ST:\xB0\xD7\xC9\xAB:\xD5\xE6"));  // ST:白色:真
  auto* own_stone = control<QLabel>(name::own_stone);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !own_stone->pixmap().isNull(); }, 5000));
  // The own stone is shown at 42x42.
  EXPECT_EQ(own_stone->pixmap().size(), QSize(42, 42));

  BoardView* board = control<BoardView>(name::board_view);
  QTest::mouseClick(board, Qt::LeftButton, {}, board->contentsRect().topLeft() + QPoint(163, 241));

  EXPECT_EQ(server.read_exactly(10, 5s), "XQ:163:241");
  // The click at (163, 241) is snapped to the nearest 50-pixel intersection: 163 → 150 and 241 →
  // 250.
  EXPECT_EQ(board->stones().tag_at(150, 250), "\xB0\xD7\xC9\xAB");
  // After its own move the player no longer has the turn.
  EXPECT_EQ(window->state().my_turn, 0);
}

TEST_F(ClientWindowTest, TheNicknameBoxHasTheFocusAndEnterPressesReady) {
  auto* nickname = control<QLineEdit>(name::nickname_box);
  EXPECT_EQ(window->focusWidget(), nickname);
  nickname->setText("Tom");
  QTest::keyClick(nickname, Qt::Key_Return);
  EXPECT_EQ(server.read_exactly(13, 2s), "NC:Tom:OK:KZ1");
  EXPECT_FALSE(control<QPushButton>(name::ready_button)->isEnabled());
}

TEST_F(ClientWindowTest, TheMovesAreListedNewestInSightAndKeptUntilTheNextGame) {
  auto* list = control<QListView>(name::move_list);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(server.send_all("ST:\xB0\xD7\xC9\xAB:\xD5\xE6"));  // ST:白色:真
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->state().my_turn == 1; }, 5000));
  BoardView* board = control<BoardView>(name::board_view);
  // White on rows 2 and 4, black on rows 3 and 5, never five in a row: 24 moves.
  for (int i = 0; i < 12; ++i) {
    // x cycles 50, 100, 150, 200. y is 100 for moves 0-3, 200 for 4-7 and 400 for 8-11. The rival
    // answers 50 pixels lower, so no line reaches five stones before all 24 moves are made.
    const int x = 50 + 50 * (i % 4), y = 100 + 100 * (i / 4 % 2) + 300 * (i / 8);
    QTest::mouseClick(board, Qt::LeftButton, {}, board->contentsRect().topLeft() + QPoint(x, y));
    ASSERT_EQ(server.read_some(5s).substr(0, 3), "XQ:");
    ASSERT_TRUE(server.send_all("DSXQ:" + std::to_string(x) + ":" + std::to_string(y + 50)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->state().my_turn == 1; }, 5000)) << i;
  }
  QAbstractItemModel* model = list->model();
  ASSERT_EQ(model->rowCount(), 24);
  EXPECT_EQ(model->index(0, 0).data().toString(), QString::fromUtf8("1. 白 A14"));
  EXPECT_EQ(model->index(23, 0).data().toString(), QString::fromUtf8("24. 黑 D7"));
  QApplication::processEvents();
  // The list scrolls so that the newest move is visible and the first one is scrolled out of view.
  EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(model->index(23, 0))))
      << "the newest move is out of sight";
  EXPECT_FALSE(list->viewport()->rect().intersects(list->visualRect(model->index(0, 0))));

  ASSERT_TRUE(server.send_all("DSLK"));
  // After this server message a game record is kept, but the list and the stones stay until the
  // next start message clears them.
  ASSERT_TRUE(QTest::qWaitFor([&] { return records.kept.size() == 1; }, 5000));
  EXPECT_EQ(model->rowCount(), 24);
  EXPECT_EQ(board->stones().stone_count(), 24);
  ASSERT_TRUE(server.send_all("ST:\xB0\xD7\xC9\xAB:\xD5\xE6"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == 0; }, 5000));
  EXPECT_EQ(board->stones().stone_count(), 0);
}

TEST_F(ClientWindowTest, TheMoveListStepsThroughTheGameAndAnyMoveBringsBackTheLiveBoard) {
  // Here the rival moves first. Each of its moves on y = 100 is answered by a click on y = 600,
  // giving six moves.
  ASSERT_TRUE(server.send_all("ST:\xBA\xDA\xC9\xAB:\xBC\xD9"));  // ST:黑色:假
  BoardView* board = control<BoardView>(name::board_view);
  auto* list = control<QListView>(name::move_list);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(server.send_all("DSXQ:" + std::to_string(100 + 50 * i) + ":100"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->state().my_turn == 1; }, 5000));
    QTest::mouseClick(board, Qt::LeftButton, {},
                      board->contentsRect().topLeft() + QPoint(100 + 50 * i, 600));
    ASSERT_EQ(server.read_some(5s).substr(0, 3), "XQ:");
  }
  ASSERT_EQ(list->model()->rowCount(), 6);
  EXPECT_FALSE(board->showing_past());

  QTest::keyClick(board, Qt::Key_Left);
  EXPECT_TRUE(board->showing_past());
  // One step back from the live board selects row 4, the fifth of six moves.
  EXPECT_EQ(list->currentIndex().row(), 4);
  QTest::keyClick(board, Qt::Key_Home);
  // Home goes to before the first move, where nothing in the list is selected.
  EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty());
  const QRect second = list->visualRect(list->model()->index(1, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(list->currentIndex().row(), 1);
  EXPECT_TRUE(board->showing_past());
  QTest::keyClick(list, Qt::Key_End);
  // End in the list returns to the live board.
  EXPECT_FALSE(board->showing_past());

  QTest::keyClick(board, Qt::Key_Left);
  ASSERT_TRUE(board->showing_past());
  ASSERT_TRUE(server.send_all("DSXQ:700:700"));  // the rival's move: the board in play again
  ASSERT_TRUE(QTest::qWaitFor([&] { return !board->showing_past(); }, 5000));
  EXPECT_EQ(list->model()->rowCount(), 7);
  // A click on a past position brings the board in play back and places nothing.
  QTest::keyClick(board, Qt::Key_Home);
  // Home shows a past position first, so this click only restores the live board: no stone is
  // added and the empty read proves nothing went out.
  QTest::mouseClick(board, Qt::LeftButton, {}, board->contentsRect().topLeft() + QPoint(400, 400));
  EXPECT_FALSE(board->showing_past());
  EXPECT_EQ(board->stones().stone_count(), 7);
  EXPECT_EQ(server.read_some(300ms), "");
}

TEST_F(ClientWindowTest, TheNicknameBoxKeepsOutWhatCannotTravelAndSaysWhy) {
  auto* nickname = control<QLineEdit>(name::nickname_box);
  auto* notice = control<QLabel>(name::nickname_notice);
  ASSERT_NE(notice, nullptr);
  QTest::keyClicks(nickname, "Dr:Who");
  // A typed colon is dropped from the box, and the notice tells the player why.
  EXPECT_EQ(nickname->text(), "DrWho");
  EXPECT_EQ(notice->text(), QString::fromUtf8("昵称不能含半角冒号“:”"));
  nickname->clear();
  // Typed through an input method, as such characters are.
  QInputMethodEvent typed;
  typed.setCommitString(QString::fromUtf8("Zoë😀한"));
  QApplication::sendEvent(nickname, &typed);
  // Of the committed text only "Zo" is accepted; the characters kept out are listed at the end of
  // the notice.
  EXPECT_EQ(nickname->text(), "Zo");
  EXPECT_TRUE(notice->text().endsWith(QString::fromUtf8("ë😀한"))) << notice->text().toStdString();
  QTest::keyClicks(nickname, "e");
  EXPECT_FALSE(notice->text().isEmpty());  // still in sight while the player types on
  QTest::keyClick(nickname, Qt::Key_Return);
  // The nickname sent is the text the box kept plus the later "e".
  EXPECT_EQ(server.read_exactly(13, 2s), "NC:Zoe:OK:KZ1");
}

TEST_F(ClientWindowTest, EnterPressesReadyWheneverItIsEnabled) {
  auto* nickname = control<QLineEdit>(name::nickname_box);
  auto* ready = control<QPushButton>(name::ready_button);
  nickname->setText("Tom");
  QTest::keyClick(nickname, Qt::Key_Return);
  EXPECT_EQ(server.read_exactly(13, 2s), "NC:Tom:OK:KZ1");
  // While the ready button is disabled, Enter sends nothing.
  QTest::keyClick(window.get(), Qt::Key_Return);  // disabled: nothing goes out
  ready->setEnabled(true);                        // as the end of a game gives it back
  ready->setFocus();
  QTest::keyClick(window.get(), Qt::Key_Return);
  EXPECT_EQ(server.read_exactly(13, 2s), "NC:Tom:OK:KZ1");
  // The empty read confirms that exactly one message went out after re-enabling the button.
  EXPECT_EQ(server.read_some(200ms), "");
}

TEST_F(ClientWindowTest, SettingsComeFromTheStoreAndGoBackWhenTheyChange) {
  test_support::MemorySettings store;
  // Stored values: nickname "Alice", sound off, level 0, colour 1 and a window size of 1000x700,
  // all of which the checks below expect remember_in to apply.
  write_player_settings(store, {"Alice", false, 0, 1, 1000, 700});
  window->remember_in(store, QRect(0, 0, 1920, 1080));
  EXPECT_EQ(control<QLineEdit>(name::nickname_box)->text(), "Alice");
  EXPECT_FALSE(control<QCheckBox>(name::sound_switch)->isChecked());
  EXPECT_EQ(control<QComboBox>(name::level_box)->currentIndex(), 0);
  EXPECT_EQ(control<QComboBox>(name::colour_box)->currentIndex(), 1);
  EXPECT_EQ(window->size(), QSize(1000, 700));

  control<QCheckBox>(name::sound_switch)->click();
  control<QComboBox>(name::level_box)->setCurrentIndex(2);
  QTest::keyClicks(control<QLineEdit>(name::nickname_box), "!");
  // Read right after the changes with no other step, so each change is written to the store as it
  // happens.
  const PlayerSettings stored = read_player_settings(store);
  EXPECT_TRUE(stored.sound);
  EXPECT_EQ(stored.level, 2);
  EXPECT_EQ(stored.nickname, "Alice!");
}

TEST_F(ClientWindowTest, TheSoundCanBeSwitchedOffInTheSidePanel) {
  auto* sound = control<QCheckBox>(name::sound_switch);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->text(), ui(text::sound));
  EXPECT_TRUE(sound->isChecked());
  EXPECT_EQ(sound->geometry(), QRect(layout::sound_switch.x, layout::sound_switch.y,
                                     layout::sound_switch.width, layout::sound_switch.height));
}

TEST_F(ClientWindowTest, TheConnectPanelSaysWhyAnAttemptFailedAndRemembersTheServerReached) {
  auto* field = control<QComboBox>(name::server_box);
  auto* button = control<QPushButton>(name::connect_button);
  // The status line joins the characters of a phrase with word joiners; compared without them.
  auto* status = control<QLabel>(name::status_label);
  ASSERT_NE(field, nullptr);
  ASSERT_NE(button, nullptr);
  const std::string reached = "127.0.0.1:" + std::to_string(listener.port());
  EXPECT_EQ(button->text(), ui(text::connected));
  EXPECT_FALSE(button->isEnabled());
  // The server reached at start-up is the first entry in the box and is the only one remembered.
  EXPECT_EQ(field->itemText(0).toStdString(), reached);
  EXPECT_EQ(SettingsServerMemory().recent(), std::vector<std::string>{reached});

  const auto offline = [](std::string_view reason) {
    return ui(std::string(status::not_connected) + std::string(reason));
  };
  // Four failing targets: a free port nobody listens on is refused, a name under .invalid never
  // resolves, port 99999 exceeds the largest port 65535, and text with a space is not an address.
  const struct {
    std::string typed;
    QString status;
  } cases[] = {
      {"127.0.0.1:" + std::to_string(test_support::free_port()), offline(status::refused)},
      {"no-such-host.invalid", offline(status::unknown_host)},
      {"127.0.0.1:99999", offline(status::bad_address)},
      {"two words", offline(status::bad_address)},
  };
  for (const auto& c : cases) {
    field->lineEdit()->selectAll();
    QTest::keyClicks(field->lineEdit(), QString::fromStdString(c.typed));
    // Editing the address re-enables the connect button, which was disabled while connected.
    ASSERT_TRUE(button->isEnabled()) << c.typed;
    QTest::mouseClick(button, Qt::LeftButton);
    // U+2060 word joiners are removed before comparing, as noted above.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return status->text().remove(QChar(0x2060)) == c.status; }, 5000))
        << c.typed << ": " << status->text().toStdString();
    EXPECT_FALSE(control<QPushButton>(name::ready_button)->isEnabled()) << c.typed;
    EXPECT_EQ(button->text(), ui(text::connect));
  }
  // Failed attempts are not added to the remembered servers.
  EXPECT_EQ(SettingsServerMemory().recent(), std::vector<std::string>{reached});

  // Back to the server reached before, chosen from the list.
  field->setCurrentIndex(0);
  // Choosing the remembered entry and pressing Enter reconnects; the listener accepts a new
  // connection and ready is enabled again.
  QTest::keyClick(field->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return status->text().remove(QChar(0x2060)) == ui(status::idle); }, 5000));
  EXPECT_TRUE(listener.accept(5s).is_open());
  EXPECT_TRUE(control<QPushButton>(name::ready_button)->isEnabled());
}

// Practice against the computer: level and colour chosen in the side panel, the engine on a
// thread of its own.
class PracticeWindowTest : public ClientWindowTest {
 protected:
  void start_practice(int level, int colour) {
    auto* levels = control<QComboBox>(name::level_box);
    auto* colours = control<QComboBox>(name::colour_box);
    ASSERT_NE(levels, nullptr);
    ASSERT_NE(colours, nullptr);
    levels->setCurrentIndex(level);
    colours->setCurrentIndex(colour);
    // The level and colour must be set before the practice button is pressed.
    QTest::mouseClick(control<QPushButton>(name::practice_button), Qt::LeftButton);
  }
  void click_board(int x, int y) {
    QTest::mouseClick(board(), Qt::LeftButton, {},
                      board()->contentsRect().topLeft() + QPoint(x, y));
  }
  BoardView* board() { return control<BoardView>(name::board_view); }
  // Without the word joiners that keep its phrases whole.
  QString status_line() {
    // Removing U+2060 lets tests compare the status line with plain phrases.
    return control<QLabel>(name::status_label)->text().remove(QChar(0x2060));
  }

  // These indices follow the combo box order that TheChoicesAreTheLevelsAndTheColours checks.
  static constexpr int easy = 0, hard = 2;
  static constexpr int white = 0, black = 1;
};

TEST_F(PracticeWindowTest, TheChoicesAreTheLevelsAndTheColours) {
  auto* levels = control<QComboBox>(name::level_box);
  auto* colours = control<QComboBox>(name::colour_box);
  ASSERT_NE(levels, nullptr);
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(levels->count(), 3);
  EXPECT_EQ(levels->itemText(easy), ui(text::easy));
  EXPECT_EQ(levels->itemText(1), ui(text::medium));
  EXPECT_EQ(levels->itemText(hard), ui(text::hard));
  EXPECT_EQ(levels->currentIndex(), 1);
  EXPECT_EQ(colours->count(), 3);
  EXPECT_EQ(colours->itemText(white), ui(text::play_white));
  EXPECT_EQ(colours->itemText(black), ui(text::play_black));
  EXPECT_EQ(colours->itemText(2), ui(text::play_in_turn));
}

TEST_F(PracticeWindowTest, TheComputerThinksWhileTheWindowRunsAndNothingGoesOnTheWire) {
  start_practice(hard, white);  // about a second to think
  int ticks = 0;
  QTimer ticker;
  ticker.callOnTimeout([&] { ++ticks; });
  // A 10 ms ticker counts how often the window's event loop ran while the engine was thinking.
  ticker.start(10);
  QElapsedTimer thinking;
  thinking.start();
  click_board(400, 400);
  EXPECT_EQ(status_line(), ui(std::string(status::you_play) + std::string(protocol::gbk::white) +
                              std::string(status::computer_thinking)));
  // Two stones: the player's click and the computer's answer.
  ASSERT_TRUE(QTest::qWaitFor([&] { return board()->stones().stone_count() == 2; }, 10000));
  const qint64 elapsed = thinking.elapsed();
  EXPECT_LT(elapsed, 5000);
  // A window thread held by the engine would have let hardly any tick through.
  EXPECT_GE(ticks, elapsed / 40) << elapsed << " ms";
  EXPECT_EQ(status_line(), ui(std::string(status::you_play) + std::string(protocol::gbk::white) +
                              std::string(status::your_move)));
  EXPECT_EQ(control<QListView>(name::move_list)->model()->rowCount(), 2);
  // Practice sends nothing to the server.
  EXPECT_EQ(server.read_some(300ms), "");
}

TEST_F(PracticeWindowTest, APairingEndsItAndTheLateAnswerIsDropped) {
  start_practice(hard, white);
  click_board(400, 400);  // the computer thinks for about a second
  ASSERT_EQ(board()->stones().stone_count(), 1);
  ASSERT_TRUE(server.send_all("ST:\xB0\xD7\xC9\xAB:\xD5\xE6"));  // ST:白色:真
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->state().my_turn == 1; }, 5000));
  // The server's start message ends practice and clears the board.
  EXPECT_EQ(board()->stones().stone_count(), 0);
  QTest::qWait(1500);  // past the hard level's time
  // The engine's answer arriving after the hard level's time is dropped rather than placed on the
  // new board.
  EXPECT_EQ(board()->stones().stone_count(), 0);
  EXPECT_TRUE(records.kept.empty());  // one move of the player's leaves no record
  click_board(400, 400);
  // The next click is a move in the server's game and goes out on the wire.
  EXPECT_EQ(server.read_exactly(10, 5s), "XQ:400:400");
}

// At the hard level the computer thinks on while the player does; the player's click still
// places the stone in the click's own handling, and the answer follows within the level's time.
TEST_F(PracticeWindowTest, WhileTheComputerPondersAClickShowsTheStoneAtOnce) {
  start_practice(hard, white);
  click_board(400, 400);
  ASSERT_TRUE(QTest::qWaitFor([&] { return board()->stones().stone_count() == 2; }, 10000));
  const QPoint tries[] = {{100, 100}, {700, 700}, {100, 700}, {700, 100}, {150, 150}};
  std::vector<qint64> clicks;
  for (int move = 0; move < 3; ++move) {
    QTest::qWait(1200);  // the player thinks; so does the computer
    const int before = board()->stones().stone_count();
    // Picks the first candidate point with no stone on it, since the computer's answers may occupy
    // some of them.
    const auto free = std::ranges::find_if(
        tries, [&](QPoint p) { return board()->stones().tag_at(p.x(), p.y()).empty(); });
    ASSERT_NE(free, std::end(tries));
    QElapsedTimer clicked;
    clicked.start();
    click_board(free->x(), free->y());
    // The time is taken in microseconds around the click's handling only, not the wait for the
    // answer.
    clicks.push_back(clicked.nsecsElapsed() / 1000);
    // The player's stone is already on the board when mouseClick returns.
    EXPECT_EQ(board()->stones().stone_count(), before + 1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return board()->stones().stone_count() == before + 2; }, 5000))
        << "no answer to move " << move + 2;
    EXPECT_LT(clicked.elapsed(), 3000);
  }
  std::ranges::sort(clicks);
  // With three samples sorted, clicks[1] is the median.
  std::cout << "a click's handling while the computer ponders: " << clicks[1] << " us (median), "
            << clicks.back() << " us (slowest)\n";
  // 200000 microseconds is 200 ms.
  EXPECT_LT(clicks.back(), 200000);  // a generous bound: it never waits for the pondering
}

TEST(CallSound, IsAShortSoundTheProgramCarries) {
  QSoundEffect sound;
  sound.setSource(QUrl(QStringLiteral("qrc:/client/call.wav")));
  // Loading runs in the background, so the test waits for it to end before checking that the
  // resource loaded.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sound.status() != QSoundEffect::Loading; }, 5000));
  EXPECT_EQ(sound.status(), QSoundEffect::Ready);
}

TEST_F(ClientWindowTest, ResizedTheBoardStaysSquareAndAClickStillSendsBoardPixels) {
  window->resize(1300, 680);
  // controls_for gives the geometry expected for this window size.
  const layout::Controls boxes = layout::controls_for(1300, 680);
  BoardView* board = control<BoardView>(name::board_view);
  EXPECT_EQ(board->geometry(), QRect(boxes.board_view.x, boxes.board_view.y, boxes.board_view.width,
                                     boxes.board_view.height));
  EXPECT_EQ(board->width(), board->height());
  // At this height the board is smaller than its 800-pixel size at the default window size.
  EXPECT_LT(board->width(), 800);
  EXPECT_EQ(control<QPushButton>(name::ready_button)->geometry().y(), boxes.ready_button.y);

  ASSERT_TRUE(server.send_all("ST:\xB0\xD7\xC9\xAB:\xD5\xE6"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->state().my_turn == 1; }, 5000));
  // The centre intersection where the smaller board shows it.
  const QPoint centre = board->board_to_widget().map(QPointF(400, 400)).toPoint();
  // board_to_widget maps board coordinates to widget pixels, so this click targets where the
  // centre intersection is drawn.
  QTest::mouseClick(board, Qt::LeftButton, {}, centre);
  const std::string move = server.read_some(5s);
  ASSERT_EQ(move.substr(0, 3), "XQ:");
  const int x = std::stoi(move.substr(3)), y = std::stoi(move.substr(move.rfind(':') + 1));
  // The sent board coordinates may be off by a pixel or so after scaling, so they are rounded to
  // the nearest 50. For example, 412 gives (412+25)/50*50 = 400, while 425 would give 450.
  EXPECT_EQ((x + 25) / 50 * 50, 400) << move;
  EXPECT_EQ((y + 25) / 50 * 50, 400) << move;
  // The stone is placed on the intersection in board coordinates, not in scaled widget pixels.
  EXPECT_EQ(board->stones().tag_at(400, 400), "\xB0\xD7\xC9\xAB");
}

}  // namespace
}  // namespace client

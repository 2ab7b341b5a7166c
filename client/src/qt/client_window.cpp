/*
 * The game's main window: it builds and places the side controls around the board, wires them and
 * the network, engine and extension signals to the game's parts, and hands each delivery from the
 * connection to the dispatcher. The parts are made with references to one another, so moves_,
 * dispatch_ and extension_ work on the same state_, board stones, record_ and connection_. A board
 * click goes first to the navigator, which brings back the board in play if an earlier moment is
 * shown. Otherwise it goes to the practice game if that holds the board, else to the online moves.
 * Settings are read by remember_in, and save_settings writes nothing until that has given it a
 * store.
 */
#include <client/qt/client_window.h>

#include <client/built_in.h>
#include <client/files.h>
#include <client/layout.h>
#include <client/leaving.h>
#include <client/nickname_rules.h>
#include <client/phrase_wrap.h>
#include <client/qt/board_view.h>
#include <client/qt/connect_panel.h>
#include <client/qt/engine_worker.h>
#include <client/qt/extension_panel.h>
#include <client/qt/move_list_model.h>
#include <client/qt/picture_image.h>
#include <client/qt/player_call.h>
#include <client/qt/server_browser.h>
#include <client/record_files.h>
#include <client/sgf_reader.h>
#include <client/startup.h>
#include <client/texts.h>

#include <protocol/gbk_codec.h>
#include <protocol/gbk_literals.h>
#include <protocol/qt_text.h>
#include <protocol/tcp_client.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <random>
#include <utility>

namespace client {

using protocol::from_gbk;
using protocol::to_gbk;

namespace {

// Converts the picture through to_qimage at its own size; only the window icon uses it.
QPixmap pixmap_of(const board::Picture& picture) { return QPixmap::fromImage(to_qimage(picture)); }

// The stone drawn from its large picture at the size it is shown, so that it is sharp on
// screens of any pixel ratio.
QPixmap sharp_stone(std::string_view colour, int size, qreal ratio) {
  // Device pixels for a logical size: a 30-pixel label at ratio 1.5 asks for a 45 by 45 picture.
  const int pixels = qRound(size * ratio);
  QPixmap pixmap = QPixmap::fromImage(
      to_qimage(built_in::large_stone_picture(colour))
          .scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  // With the ratio set, the 45-pixel pixmap lays out as 30 logical pixels, one picture pixel per
  // screen pixel.
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

// Warm paper beside the wooden board; the message boxes have no owner and keep the stock look.
constexpr char side_panel_style[] = R"(
QLabel { color: #4a3b2a; font-size: 14px; }
QLineEdit {
  background: #fffdf8; color: #2e2418; font-size: 14px;
  border: 1px solid #b9a585; border-radius: 4px; padding: 1px 6px;
}
QLineEdit:focus { border: 1px solid #8a6a35; }
QLineEdit:disabled { background: #ece4d6; color: #6f6453; }
QPushButton {
  color: #3b2a12; font-size: 15px; font-weight: bold;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f1d7a4, stop:1 #d9ae64);
  border: 1px solid #9b783e; border-radius: 6px;
}
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f6e0b4, stop:1 #e1b872); }
QPushButton:pressed { background: #cfa257; }
QPushButton:disabled { color: #8a7d68; background: #e6dccb; border: 1px solid #c2b398; }
QListView {
  background: #fffdf8; color: #2e2418; font-size: 14px;
  border: 1px solid #b9a585; border-radius: 4px;
}
QCheckBox { color: #4a3b2a; font-size: 14px; }
QComboBox {
  background: #fffdf8; color: #2e2418; font-size: 14px;
  border: 1px solid #b9a585; border-radius: 4px; padding: 1px 4px;
}
QComboBox:focus { border: 1px solid #8a6a35; }
)";

// The items of 组合框_难度 and 组合框_执子, in their order.
constexpr std::array<std::pair<std::string_view, engine::Level>, 3> levels{{
    {text::easy, engine::Level::easy},
    {text::medium, engine::Level::medium},
    {text::hard, engine::Level::hard},
}};
// An index into levels, so new windows start at the middle level.
constexpr int default_level = 1;
constexpr std::array<std::pair<std::string_view, ColourChoice>, 3> colour_choices{{
    {text::play_white, ColourChoice::white},
    {text::play_black, ColourChoice::black},
    {text::play_in_turn, ColourChoice::in_turn},
}};

// Sets the object name from GBK text and returns the widget so that a call can be chained on it.
template <typename Widget>
Widget* named(Widget* widget, std::string_view name) {
  widget->setObjectName(from_gbk(name));
  return widget;
}

// Copies a layout box onto the widget's geometry, in its parent's coordinates.
void place(QWidget* widget, const layout::Box& box) {
  widget->setGeometry(box.x, box.y, box.width, box.height);
}

}  // namespace

// Practice takes a seed from std::random_device, and the extension takes a clock of milliseconds
// since steady_clock's epoch, a clock that never goes back.
ClientWindow::ClientWindow(Dialogs& dialogs, RecordStore& records, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      board_view_(new BoardView(this)),
      level_box_(new QComboBox(this)),
      colour_box_(new QComboBox(this)),
      practice_button_(new QPushButton(this)),
      own_stone_(new QLabel(this)),
      nickname_label_(new QLabel(this)),
      nickname_box_(new QLineEdit(this)),
      nickname_notice_(new QLabel(this)),
      status_(new QLabel(this)),
      move_list_(new QListView(this)),
      ready_button_(new QPushButton(this)),
      sound_switch_(new QCheckBox(this)),
      open_record_button_(new QPushButton(this)),
      undo_button_(new QPushButton(this)),
      hint_button_(new QPushButton(this)),
      extension_panel_(new ExtensionPanel(this)),
      connect_panel_(new ConnectPanel(this)),
      server_browser_(new ServerBrowser(this)),
      player_call_(new PlayerCall(*this)),
      client1_(new protocol::TcpClient(this)),
      engine_worker_(new EngineWorker(this)),
      connection_(*client1_),
      record_(records),
      move_list_model_(new MoveListModel(record_, this)),
      moves_(state_, board_view_->stones(), record_, connection_, dialogs_, *this),
      dispatch_(state_, moves_, board_view_->stones(), record_, dialogs_, *this),
      ready_flow_(*this, connection_, dialogs_),
      practice_(board_view_->stones(), record_, dialogs_, *this, *engine_worker_,
                std::random_device{}()),
      extension_(state_, board_view_->stones(), record_, connection_, dialogs_, *this,
                 *extension_panel_,
                 [] {
                   return std::chrono::duration_cast<extension::Milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch());
                 }),
      link_({connection_, server_memory_, *connect_panel_, *this, dialogs_}),
      navigator_(record_) {
  // The templates go into the board's stones, and each colour's look is taken from its large
  // picture so stones drawn large stay sharp.
  built_in::install_stone_templates(board_view_->stones());
  for (const std::string_view colour : {protocol::gbk::white, protocol::gbk::black})
    board_view_->set_stone_look(colour, to_qimage(built_in::large_stone_picture(colour)));
  // Controls are built before they are wired, so the starting combo index and check mark set there
  // reach no handler and save nothing.
  build_controls();
  wire();
}

ClientWindow::~ClientWindow() = default;

void ClientWindow::build_controls() {
  // The caption is the game title and the credit joined by two spaces, converted from GBK.
  setWindowTitle(from_gbk(std::string(text::game_title) + "  " + std::string(text::credit)));
  setWindowIcon(QIcon(pixmap_of(built_in::stone_picture(protocol::gbk::black))));
  setMinimumSize(layout::min_window_width, layout::min_window_height);
  resize(layout::window_width, layout::window_height);
  move(layout::window_x, layout::window_y);
  // The palette colours the window's own background; the style sheet styles its child controls.
  QPalette paper = palette();
  paper.setColor(QPalette::Window, QColor(0xf3, 0xec, 0xdf));
  setPalette(paper);
  setAutoFillBackground(true);
  setStyleSheet(side_panel_style);

  // A click on the board takes the keys from the combo boxes: ←/→ then step through the game.
  named(board_view_, name::board_view)->setFocusPolicy(Qt::ClickFocus);
  named(level_box_, name::level_box);
  for (const auto& [caption, level] : levels) level_box_->addItem(from_gbk(caption));
  // The middle level is chosen until remember_in puts the saved one in place.
  level_box_->setCurrentIndex(default_level);
  named(colour_box_, name::colour_box);
  for (const auto& [caption, choice] : colour_choices) colour_box_->addItem(from_gbk(caption));
  named(practice_button_, name::practice_button)->setText(from_gbk(text::practice));
  named(own_stone_, name::own_stone);
  named(nickname_label_, name::nickname_label)->setText(from_gbk(text::nickname_label));
  nickname_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  named(nickname_box_, name::nickname_box);
  named(nickname_notice_, name::nickname_notice)->setWordWrap(true);
  nickname_notice_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  nickname_notice_->setStyleSheet(
      QStringLiteral("color: #a0341c; font-size: 12px;"));  // Long phrases wrap.
  named(status_, name::status_label)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  status_->setWordWrap(true);
  named(move_list_, name::move_list)->setModel(move_list_model_);
  // Entries are read-only text.
  move_list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The list is the game's navigator: a click on a move shows the board as it was then.
  move_list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The filter sends key presses in the list to navigate_by_key through eventFilter.
  move_list_->setFocusPolicy(Qt::ClickFocus);
  move_list_->installEventFilter(this);
  named(ready_button_, name::ready_button)->setText(from_gbk(text::ready));
  named(sound_switch_, name::sound_switch)->setText(from_gbk(text::sound));
  // Starts from the player call's own state; remember_in may change it later.
  sound_switch_->setChecked(player_call_->sound_on());
  named(open_record_button_, name::open_record_button)->setText(from_gbk(text::open_record));
  named(undo_button_, name::undo_button)->setText(from_gbk(text::undo));
  named(hint_button_, name::hint_button)->setText(from_gbk(text::hint));
  for (QPushButton* tool : {open_record_button_, undo_button_, hint_button_}) {
    tool->setStyleSheet(QStringLiteral("font-size: 13px;"));
    // Clicking a tool leaves the keys with whatever had them, such as the move list being stepped
    // through.
    tool->setFocusPolicy(Qt::NoFocus);
  }
  enable_practice_tools(false, false);  // until a practice game starts
  // The connection object is named as the controls are.
  client1_->setObjectName(from_gbk(name::connection));
  // Places everything for the size just set by resize.
  place_controls();
}

// The whole layout is worked out from the window's current width and height, here and again on
// every resize.
void ClientWindow::place_controls() {
  const layout::Controls boxes = layout::controls_for(width(), height());
  place(board_view_, boxes.board_view);
  place(level_box_, boxes.level_box);
  place(colour_box_, boxes.colour_box);
  place(practice_button_, boxes.practice_button);
  place(own_stone_, boxes.own_stone);
  place(nickname_label_, boxes.nickname_label);
  place(nickname_box_, boxes.nickname_box);
  place(nickname_notice_, boxes.nickname_notice);
  place(status_, boxes.status_label);
  place(connect_panel_, boxes.connect_panel);
  // The extension's controls take the foot of the move list's place.
  place(move_list_, extension::panel_boxes(boxes.move_list).move_list);
  // The panel takes the rest of the list's box, worked out by the same panel_boxes call as the
  // list above.
  extension_panel_->place_beside(boxes.move_list);
  place(ready_button_, boxes.ready_button);
  place(sound_switch_, boxes.sound_switch);
  place(open_record_button_, boxes.open_record_button);
  place(undo_button_, boxes.undo_button);
  place(hint_button_, boxes.hint_button);
}

// window_frame fits the window and its decoration into the available area; the result is applied
// as a size, then a position.
void ClientWindow::fit_into(const QRect& available, const QSize& decoration) {
  const layout::Frame frame =
      layout::window_frame(available.x(), available.y(), available.width(), available.height(),
                           decoration.width(), decoration.height());
  resize(frame.width, frame.height);
  move(frame.x, frame.y);
}

void ClientWindow::resizeEvent(QResizeEvent* event) {
  // Qt's own handling runs first; the controls are then placed for the new size.
  QWidget::resizeEvent(event);
  place_controls();
}

void ClientWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Only the change that makes the window active calls window_activated; losing activation does
  // nothing.
  if (event->type() == QEvent::ActivationChange && isActiveWindow())
    player_call_->window_activated();
}

void ClientWindow::wire() {
  // The dispatcher is given the practice game and the link by pointer, after construction.
  dispatch_.set_practice(&practice_);
  dispatch_.set_link(&link_);
  // Back on the server after a drop, a seat held in a game of the extension is taken back
  // before the player is offered 准备.
  link_.set_after_reconnect([this] {
    // Returns whether a resume text was sent.
    const std::optional<std::string> resume = extension_.resume_text();
    if (resume) connection_.send(*resume);
    return resume.has_value();
  });
  // The same question as above, asked without sending anything.
  link_.set_holds_seat([this] { return extension_.resume_text().has_value(); });
  // The timer belongs to the window and asks the link each ServerLink::retry_interval whether a
  // retry is due, for as long as the window lives.
  auto* return_clock = new QTimer(this);
  connect(return_clock, &QTimer::timeout, this, [this] { link_.retry_due(); });
  return_clock->start(ServerLink::retry_interval);
  ready_flow_.set_practice(&practice_);
  dispatch_.set_extension(&extension_);
  ready_flow_.set_offers_extension(true);
  connect(extension_panel_, &ExtensionPanel::resign_pressed, this, [this] { extension_.resign(); });
  connect(extension_panel_, &ExtensionPanel::draw_pressed, this,
          [this] { extension_.offer_draw(); });
  connect(extension_panel_, &ExtensionPanel::rematch_pressed, this,
          [this] { extension_.offer_rematch(); });
  auto* extension_clock = new QTimer(this);
  connect(extension_clock, &QTimer::timeout, this, [this] { extension_.tick(); });
  // The extension is ticked every 200 ms.
  extension_clock->start(200);
  connect(practice_button_, &QPushButton::clicked, this, &ClientWindow::start_practice);
  // The request id goes along, and the practice game decides from it whether the answer is still
  // wanted.
  connect(engine_worker_, &EngineWorker::moved, this, [this](quint64 id, int x, int y) {
    practice_.computer_moved(id, {x, y});
  });
  connect(ready_button_, &QPushButton::clicked, this, [this] { ready_flow_.press(); });
  // Yes to "play again?" after a game on the server readies again, as a press of 准备 would.
  moves_.set_play_again([this] { ready_flow_.press(); });
  // textEdited comes only from the player's typing, not from setText, so remember_in filling the
  // box does not run the filter.
  connect(nickname_box_, &QLineEdit::textEdited, this, &ClientWindow::nickname_edited);
  connect(sound_switch_, &QCheckBox::toggled, this, [this](bool on) {
    player_call_->set_sound_on(on);
    // The switch's new state is saved at once.
    save_settings();
  });
  // remember_in also changes these, but settings_ is still null then, so those saves return early.
  for (QComboBox* choice : {level_box_, colour_box_})
    connect(choice, &QComboBox::currentIndexChanged, this, [this] { save_settings(); });
  // The newest move stays in sight.
  connect(move_list_model_, &QAbstractItemModel::rowsInserted, move_list_,
          &QListView::scrollToBottom);
  connect(undo_button_, &QPushButton::clicked, this, [this] { practice_.undo(); });
  connect(hint_button_, &QPushButton::clicked, this, [this] { practice_.ask_hint(); });
  connect(open_record_button_, &QPushButton::clicked, this, &ClientWindow::open_record);
  connect(move_list_, &QListView::clicked, this, [this](const QModelIndex& index) {
    // The board is redrawn only when select reports that the shown moment changed.
    if (navigator_.select(static_cast<std::size_t>(index.row()))) show_navigated();
  });
  // Any move, take-back or new game brings back the board in play.
  connect(move_list_model_, &MoveListModel::record_changed, this, [this] {
    // Already showing the board in play: nothing to undo.
    if (navigator_.live()) return;
    navigator_.go_live();
    show_navigated();
  });
  connect(board_view_, &BoardView::left_released, this, [this](int x, int y) {
    // A click on a board that shows another moment brings back the board in play; it places
    // nothing, for the player did not see the position it would be placed on.
    if (!navigator_.live()) {
      navigator_.go_live();
      show_navigated();
      return;
    }
    // The practice game and the online game never both take the same click.
    if (practice_.holds_board()) {
      practice_.board_click(x, y);
    } else {
      moves_.board_click(x, y);
    }
  });
  // Each delivery is read at once by take_delivery.
  connect(client1_, &protocol::TcpClient::on_data_arrived, this, &ClientWindow::take_delivery);
  connect(client1_, &protocol::TcpClient::on_connection_broken, this,
          [this] { dispatch_.on_connection_broken(); });
  // The link learns how each connect attempt ended, from the client's last failure.
  connect(client1_, &protocol::TcpClient::on_connect_finished, this,
          [this] { link_.attempt_ended(outcome_of(client1_->last_failure())); });
  connect(connect_panel_, &ConnectPanel::connect_requested, this,
          &ClientWindow::connect_from_panel);
  // Servers found or gone on the network are added to or taken out of the panel's list.
  connect(server_browser_, &ServerBrowser::found, connect_panel_, &ConnectPanel::add_found);
  connect(server_browser_, &ServerBrowser::gone, connect_panel_, &ConnectPanel::remove_found);
}

void ClientWindow::connect_from_panel(const QString& address) {
  // Going to another server cuts a game on this one, as a broken connection does.
  if (link_.state() == LinkState::connected) dispatch_.cut_game();
  // The typed address is passed on as GBK.
  link_.connect_text(to_gbk(address));
}

void ClientWindow::take_delivery() {
  // Copied before anything else: a box opened while handling it lets the next delivery in.
  const std::string delivery = client1_->received_data();
  dispatch_.on_data_arrived(delivery);
}

// currentIndex is -1 only with no item chosen. Both boxes hold the same entries as their arrays,
// so any other index is valid for at(); level 2 and colour 0 start a hard game with white.
void ClientWindow::start_practice() {
  const int level = level_box_->currentIndex();
  const int colour = colour_box_->currentIndex();
  if (level < 0 || colour < 0) return;
  practice_.start(levels.at(level).second, colour_choices.at(colour).second);
}

void ClientWindow::start(const std::filesystem::path& run_dir,
                         const std::optional<ServerAddress>& server) {
  // Startup gives back the configured server; one given to start takes its place.
  const ServerAddress configured = run_startup(run_dir, StartupSeams{*board_view_, *this});
  link_.start(server.value_or(configured));
}

void ClientWindow::set_ready_button(std::string_view caption, bool enabled) {
  ready_button_->setText(from_gbk(caption));
  ready_button_->setEnabled(enabled);
}

// Disabled also while offline; only "已准备" means the player waits for a rival.
bool ClientWindow::ready_button_enabled() const {
  // False only when the button is disabled with the 已准备 caption. A disabled button with any other
  // caption, or any enabled one, counts as enabled.
  return ready_button_->isEnabled() || ready_button_->text() != from_gbk(text::readied);
}

void ClientWindow::set_status(std::string_view status) {
  // GBK is turned into UTF-8, phrases are kept whole for the label's word wrap, and the result is
  // read as UTF-8.
  status_->setText(QString::fromStdString(keep_phrases_whole(protocol::gbk_to_utf8(status))));
}

void ClientWindow::nickname_edited(const QString& typed) {
  // What cannot travel never stays in the box, so that what it shows is what is sent.
  const NicknameFilter filter = filter_nickname(typed.toStdString());
  if (filter.changed()) {
    // The cursor goes back by as many characters as were dropped. Typing "#" into "abc" at 3 gives
    // "ab#c" with the cursor at 3, which becomes "abc" with the cursor at 3 - 1 = 2, no further
    // than the kept text's length.
    const int cursor = nickname_box_->cursorPosition();
    const QString kept = QString::fromStdString(filter.kept);
    nickname_box_->setText(kept);
    nickname_box_->setCursorPosition(
        std::min<int>(cursor - (typed.size() - kept.size()), static_cast<int>(kept.size())));
  }
  // The reason stays in sight while the player goes on typing; an emptied box starts afresh.
  if (filter.changed() || typed.isEmpty())
    nickname_notice_->setText(QString::fromStdString(nickname_notice(filter)));
  // Every edit is saved, filtered or not.
  save_settings();
}

void ClientWindow::show_hint(const BoardPoint& centre) {
  board_view_->show_hint(QPoint(centre.x, centre.y));
}

void ClientWindow::enable_practice_tools(bool undo, bool hint) {
  undo_button_->setEnabled(undo);
  hint_button_->setEnabled(hint);
}

void ClientWindow::show_navigated() {
  // The list shows the opened file's moves when the navigator looks at a file, and the game record
  // otherwise.
  move_list_model_->show_file(navigator_.looking_at_file() ? &navigator_.moves() : nullptr);
  if (navigator_.live()) {
    // In play: the live board, no selected row, the newest move in sight.
    board_view_->show_live();
    move_list_->clearSelection();
    move_list_->scrollToBottom();
    return;
  }
  std::vector<BoardView::ShownStone> stones;
  const std::vector<RecordedMove>& moves = navigator_.moves();
  // The first shown() moves of whichever list is being viewed become the stones of the past board.
  for (std::size_t i = 0; i < navigator_.shown(); ++i)
    stones.push_back({moves[i].colour, QPoint(50 * moves[i].column, 50 * moves[i].row)});
  board_view_->show_past(std::move(stones));
  // Nothing shown is the empty board at the start, with no row to select.
  if (navigator_.shown() == 0) {
    move_list_->clearSelection();
    move_list_->scrollToTop();
  } else {
    // The row of the last move shown: with three moves shown it is row 2.
    const QModelIndex row = move_list_model_->index(static_cast<int>(navigator_.shown()) - 1);
    move_list_->setCurrentIndex(row);
    move_list_->scrollTo(row);
  }
}

// Left/Up step back, Right/Down forward, Home to the first, End to the last. Any of these keys is
// taken, even when the navigator cannot move, and the board is redrawn only when it did.
bool ClientWindow::navigate_by_key(int key) {
  using Key = GameNavigator::Key;
  std::optional<Key> step;
  if (key == Qt::Key_Left || key == Qt::Key_Up) step = Key::back;
  if (key == Qt::Key_Right || key == Qt::Key_Down) step = Key::forward;
  if (key == Qt::Key_Home) step = Key::first;
  if (key == Qt::Key_End) step = Key::last;
  if (!step) return false;
  if (navigator_.step(*step)) show_navigated();
  return true;
}

void ClientWindow::keyPressEvent(QKeyEvent* event) {
  // Enter that no control took presses 准备 whenever it can be pressed; in a list of choices,
  // such as the server's, it belongs to the choice.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    QWidget* focus = focusWidget();
    // Focus counts as choosing in a combo box or in a control whose parent is one, such as its
    // line edit.
    const bool choosing = focus && (qobject_cast<QComboBox*>(focus) ||
                                    qobject_cast<QComboBox*>(focus->parentWidget()));
    if (!choosing && ready_button_->isEnabled()) {
      ready_button_->click();
      return;
    }
  }
  // Keys navigation does not use go on to Qt's own handling.
  if (!navigate_by_key(event->key())) QWidget::keyPressEvent(event);
}

bool ClientWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == move_list_ && event->type() == QEvent::KeyPress)
    return navigate_by_key(static_cast<QKeyEvent*>(event)->key());
  return QWidget::eventFilter(watched, event);
}

void ClientWindow::open_record() {
  // Qt's own dialog: the same on every desktop, and driven by keys in the window tests.
  const QString file = QFileDialog::getOpenFileName(
      this, from_gbk(text::open_record), QString::fromStdString(records_directory().string()),
      QStringLiteral("SGF (*.sgf);;* (*)"), nullptr, QFileDialog::DontUseNativeDialog);
  // An empty name means the dialog was cancelled.
  if (file.isEmpty()) return;
  const SgfReading reading =
      read_sgf(read_file_start(std::filesystem::path(file.toStdString()), max_sgf_bytes + 1));
  if (!reading.record) {
    // The reader's reason follows the general message.
    dialogs_.inform(std::string(text::not_a_record) + std::string(reading.reason),
                    text::open_record, BoxIcon::none);
    return;
  }
  // The file's moves replace what the navigator shows, and the board and list follow.
  navigator_.open_file(reading.record->moves);
  show_navigated();
  move_list_->setFocus();  // the keys step through it at once
}

void ClientWindow::remember_in(SettingsStore& store, const QRect& available) {
  // The saved values fill the controls; the signals this sends save nothing yet.
  const PlayerSettings settings = read_player_settings(store);
  nickname_box_->setText(QString::fromStdString(settings.nickname));
  sound_switch_->setChecked(settings.sound);
  level_box_->setCurrentIndex(settings.level);
  colour_box_->setCurrentIndex(settings.colour);
  // A width of 0 means no size was saved, as save_settings writes without with_size.
  if (settings.width > 0) {
    // The frame is not known yet: room is left for a title bar and borders. The window stays
    // in sight whole.
    const int w =
        std::max(layout::min_window_width, std::min(settings.width, available.width() - 16));
    const int h =
        std::max(layout::min_window_height, std::min(settings.height, available.height() - 40));
    resize(w, h);
    move(std::clamp(x(), available.x(),
                    std::max(available.x(), available.x() + available.width() - 16 - w)),
         std::clamp(y(), available.y(),
                    std::max(available.y(), available.y() + available.height() - 40 - h)));
  }
  // Set last, so the control changes above did not write settings back while being read.
  settings_ = &store;
}

// Each save writes the whole set; width and height are 0 unless with_size is asked for.
void ClientWindow::save_settings(bool with_size) {
  if (!settings_) return;
  // The size only as the player leaves the window, not as a smaller screen made it meanwhile.
  write_player_settings(
      *settings_,
      {nickname_box_->text().toStdString(), sound_switch_->isChecked(), level_box_->currentIndex(),
       colour_box_->currentIndex(), with_size ? width() : 0, with_size ? height() : 0});
}

void ClientWindow::closeEvent(QCloseEvent* event) {
  // If the player does not confirm leaving, the close is ignored and the window stays.
  if (!confirm_leaving(state_, record_, dialogs_, &practice_)) {
    event->ignore();
    return;
  }
  // Once leaving is confirmed, the extension is left, the engine is stopped and everything is
  // saved with the window's size.
  extension_.leave();
  engine_worker_->cancel();  // the computer stops thinking, on the player's time too
  save_settings(true);
  event->accept();
}

void ClientWindow::show_winning_five(const std::vector<BoardPoint>& centres) {
  std::vector<QPoint> points;
  // Each board centre becomes a point for the board view.
  for (const BoardPoint& centre : centres) points.emplace_back(centre.x, centre.y);
  board_view_->show_winning_five(std::move(points));
}

void ClientWindow::show_own_stone(std::string_view colour) {
  // The stone is drawn at the own-stone box's width and the label's pixel ratio.
  own_stone_->setPixmap(
      sharp_stone(colour, layout::own_stone.width, own_stone_->devicePixelRatioF()));
}

void ClientWindow::call_player() { player_call_->call(); }

// The nickname as GBK, the encoding the other texts here are converted from.
std::string ClientWindow::nickname_text() const { return to_gbk(nickname_box_->text()); }

void ClientWindow::set_nickname_enabled(bool enabled) { nickname_box_->setEnabled(enabled); }

void ClientWindow::focus_nickname() { nickname_box_->setFocus(); }

std::string ClientWindow::caption() const { return to_gbk(windowTitle()); }

void ClientWindow::set_caption(std::string_view caption) { setWindowTitle(from_gbk(caption)); }

}  // namespace client

#pragma once
// The client window: practice against the computer, the board view, the own-stone picture, the
// nickname box, the status line, the move list, the ready button and the sound switch, wired to
// the game logic, to the engine and to 客户1.
#include <client/client_state.h>
#include <client/dispatch.h>
#include <client/extension/session.h>
#include <client/game_navigator.h>
#include <client/game_record.h>
#include <client/moves.h>
#include <client/player_settings.h>
#include <client/practice.h>
#include <client/qt/qt_seams.h>
#include <client/qt/settings_server_memory.h>
#include <client/ready_flow.h>
#include <client/seams.h>
#include <client/server_link.h>
#include <client/single_boxes.h>

#include <QWidget>

#include <filesystem>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace protocol {
class TcpClient;
}

namespace client {

class BoardView;
class ConnectPanel;
class EngineWorker;
class ExtensionPanel;
class MoveListModel;
class PlayerCall;
class ServerBrowser;

class ClientWindow : public QWidget, public Controls {
  Q_OBJECT

 public:
  // Finished games go to `records`.
  ClientWindow(Dialogs& dialogs, RecordStore& records, QWidget* parent = nullptr);
  ~ClientWindow() override;

  // Today's size and place where the screen's free area has room for them, otherwise smaller
  // and in sight; `decoration` is what the window manager's frame is expected to take.
  void fit_into(const QRect& available, const QSize& decoration);

  // The start-up sequence with the files in `run_dir`, then the first connect: to `server` when
  // given, otherwise to the configured one, without waiting for it; the window stays either way.
  void start(const std::filesystem::path& run_dir,
             const std::optional<ServerAddress>& server = std::nullopt);
  ServerLink& link() { return link_; }
  // The player's nickname, sound, practice choices and window size come from `store` now and go
  // back to it whenever they change; the size is kept within `available`.
  void remember_in(SettingsStore& store, const QRect& available);

  BoardView& board_view() { return *board_view_; }
  const ClientState& state() const { return state_; }
  extension::Session& extension_session() { return extension_; }
  GameRecord& record() { return record_; }

  void set_ready_button(std::string_view caption, bool enabled) override;
  bool ready_button_enabled() const override;
  void show_own_stone(std::string_view colour) override;
  std::string nickname_text() const override;
  void set_nickname_enabled(bool enabled) override;
  void focus_nickname() override;
  std::string caption() const override;
  void set_caption(std::string_view caption) override;
  void set_status(std::string_view status) override;
  void show_winning_five(const std::vector<BoardPoint>& centres) override;
  void call_player() override;
  void show_hint(const BoardPoint& centre) override;
  void enable_practice_tools(bool undo, bool hint) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Closing mid-game asks first.
  void closeEvent(QCloseEvent* event) override;
  // ←/→, Home and End step through the game shown.
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_controls();
  void place_controls();
  void wire();
  void take_delivery();
  void start_practice();
  void nickname_edited(const QString& typed);
  void save_settings(bool with_size = false);
  // The board and the move list as the navigator says.
  void show_navigated();
  bool navigate_by_key(int key);
  void open_record();
  void connect_from_panel(const QString& address);

  SingleBoxes dialogs_;
  BoardView* board_view_;
  QComboBox* level_box_;
  QComboBox* colour_box_;
  QPushButton* practice_button_;
  QLabel* own_stone_;
  QLabel* nickname_label_;
  QLineEdit* nickname_box_;
  QLabel* nickname_notice_;
  QLabel* status_;
  QListView* move_list_;
  QPushButton* ready_button_;
  QCheckBox* sound_switch_;
  QPushButton* open_record_button_;
  QPushButton* undo_button_;
  QPushButton* hint_button_;
  ExtensionPanel* extension_panel_;
  ConnectPanel* connect_panel_;
  ServerBrowser* server_browser_;
  PlayerCall* player_call_;
  protocol::TcpClient* client1_;
  EngineWorker* engine_worker_;
  TcpConnection connection_;
  ClientState state_;
  GameRecord record_;
  MoveListModel* move_list_model_;
  Moves moves_;
  Dispatch dispatch_;
  ReadyFlow ready_flow_;
  Practice practice_;
  extension::Session extension_;
  SettingsServerMemory server_memory_;
  ServerLink link_;
  GameNavigator navigator_;
  SettingsStore* settings_ = nullptr;
};

}  // namespace client

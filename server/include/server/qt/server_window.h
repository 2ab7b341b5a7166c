#pragma once
// "五子棋 服务器": the port box and its button, the online count and 超级列表框1 over the
// connection table of a running match server. The window observes the server and changes its
// port; the server runs the same with the window closed or never opened.
#include <server/command_line.h>

#include <QWidget>

#include <memory>
#include <string_view>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace server {

class ConnectionTableModel;
class MatchServer;

class ServerWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ServerWindow(MatchServer& server, QWidget* parent = nullptr);
  ~ServerWindow() override;

 private:
  void create_controls();
  void connect_events();
  void apply_port();
  // The label follows the count together with the table, once per burst.
  void set_online_label();

  MatchServer& server_;
  // Owned here rather than by the window as a child, so it goes before the window's list, which
  // is laid out once more as the window closes.
  std::unique_ptr<ConnectionTableModel> model_;
  QLabel* port_label_ = nullptr;
  QLineEdit* port_box_ = nullptr;
  QPushButton* change_button_ = nullptr;
  QLabel* online_label_ = nullptr;
  QTreeView* list_ = nullptr;
};

// Shows the missing-log-library message in a modal box and, once it is closed, ends the event
// loop with a failure status.
void show_missing_library_box(std::string_view gbk_message);

// The program with its window: a QApplication, the server and the window over it, until the
// window closes. Returns the exit status.
int run_with_window(int& argc, char** argv, const ServerOptions& options);

}  // namespace server

#pragma once
// "五子棋 服务器": the port box and its button, the online count and 超级列表框1 over the
// connection table. The window owns 服务器1 and hands its events to the server's rules.
#include <server/connection_table.h>
#include <server/seams.h>
#include <server/server_logic.h>

#include <protocol/tcp_server.h>

#include <QWidget>

#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace server {

class ConnectionTableModel;
class ReportListView;

class ServerWindow : public QWidget, private Transport, private CountDisplay {
  Q_OBJECT

 public:
  // Tests pass a port of their own; the program starts on the default one.
  explicit ServerWindow(LogSink& log, std::int32_t port = protocol::TcpServer::default_port,
                        QWidget* parent = nullptr);
  ~ServerWindow() override;

  const ConnectionTable& table() const { return table_; }

 private:
  void create_controls();
  void connect_events();
  void apply_port();

  void send(std::string_view client_id, std::string_view text) override;
  void set_port(std::int32_t port) override;
  // The label follows the count together with the table, once per burst.
  void show_online_count(std::string_view text) override;
  void set_online_label();

  ConnectionTable table_;
  ServerLogic logic_;
  // Owned here rather than by the window as a child, so it goes before the table it reads: the
  // window's children outlive its members, and its list is laid out once more as it closes.
  std::unique_ptr<ConnectionTableModel> model_;
  protocol::TcpServer* tcp_server_ = nullptr;
  QLabel* port_label_ = nullptr;
  QLineEdit* port_box_ = nullptr;
  QPushButton* change_button_ = nullptr;
  QLabel* online_label_ = nullptr;
  std::string online_count_;  // GBK, the text the label shows or is about to show
  ReportListView* list_ = nullptr;
};

// Shows the missing-log-library message in a modal box and, once it is closed, ends the event
// loop with a failure status.
void show_missing_library_box(std::string_view gbk_message);
// The box where there is a display; headless (the offscreen platform), the message on standard
// error, and the same failure status.
void report_missing_library(std::string_view gbk_message);

}  // namespace server

#pragma once
// The seams of the game logic realised with Qt message boxes, the TcpClient and the process.
#include <client/seams.h>
#include <client/server_link.h>

#include <QPointer>

#include <vector>

class QMessageBox;
class QWidget;

namespace protocol {
class TcpClient;
enum class ConnectFailure;
}  // namespace protocol

namespace client {

// Modal boxes with Chinese buttons, over their owner window once it is given, beside its board
// once that is given too, so that no box hides a stone.
class QtDialogs : public Dialogs {
 public:
  void set_owner(QWidget* owner) { owner_ = owner; }
  void set_board(QWidget* board) { board_ = board; }

  void inform(std::string_view text, std::string_view caption, BoxIcon icon) override;
  bool ask_yes_no(std::string_view text, std::string_view caption) override;
  void inform_passing(std::string_view text, std::string_view caption) override;
  void withdraw_passing() override;

 private:
  int show(QMessageBox& box);

  QWidget* owner_ = nullptr;
  QPointer<QWidget> board_;
  std::vector<QPointer<QMessageBox>> passing_;
};

// How a connect of the TcpClient ended, as the link tells it.
ConnectOutcome outcome_of(protocol::ConnectFailure failure);

class TcpConnection : public Connection, public Connector {
 public:
  explicit TcpConnection(protocol::TcpClient& client) : client_(client) {}
  bool connect(std::string_view address, std::int32_t port) override;
  bool send(std::string_view text) override;
  void connect_to(const ServerAddress& address) override;

 private:
  protocol::TcpClient& client_;
};

}  // namespace client

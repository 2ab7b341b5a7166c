#include <client/qt/qt_seams.h>
#include <client/texts.h>

#include <protocol/qt_text.h>
#include <protocol/tcp_client.h>

#include <QAbstractButton>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace client {

using protocol::from_gbk;

void QtDialogs::inform(std::string_view text, std::string_view caption, BoxIcon icon) {
  // With an owner, Qt opens the box centred over it.
  QMessageBox box(icon == BoxIcon::exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                  from_gbk(caption), from_gbk(text), QMessageBox::Ok, owner_);
  box.button(QMessageBox::Ok)->setText(from_gbk(client::text::ok));
  box.exec();
}

bool QtDialogs::ask_yes_no(std::string_view text, std::string_view caption) {
  QMessageBox box(QMessageBox::Question, from_gbk(caption), from_gbk(text),
                  QMessageBox::Yes | QMessageBox::No, owner_);
  box.button(QMessageBox::Yes)->setText(from_gbk(text::yes));
  box.button(QMessageBox::No)->setText(from_gbk(text::no));
  // Closing the box any other way counts as No.
  return box.exec() == QMessageBox::Yes;
}

bool TcpConnection::connect(std::string_view address, std::int32_t port) {
  return client_.connect(address, port);
}

void TcpConnection::connect_to(const ServerAddress& address) {
  client_.connect_async(address.host, address.port);
}

ConnectOutcome outcome_of(protocol::ConnectFailure failure) {
  switch (failure) {
    case protocol::ConnectFailure::no_address:
    case protocol::ConnectFailure::unknown_host:
      return ConnectOutcome::unknown_host;
    case protocol::ConnectFailure::refused:
      return ConnectOutcome::refused;
    case protocol::ConnectFailure::no_answer:
      return ConnectOutcome::no_answer;
    case protocol::ConnectFailure::unreachable:
      return ConnectOutcome::unreachable;
    case protocol::ConnectFailure::none:
      return ConnectOutcome::connected;
    case protocol::ConnectFailure::other:
      break;
  }
  return ConnectOutcome::failed;
}

bool TcpConnection::send(std::string_view text) { return client_.send(text); }

}  // namespace client

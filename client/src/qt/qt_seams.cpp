/*
 * Qt implementations of the client's dialog and connection seams. QtDialogs builds message boxes
 * from GBK texts and runs each modally through show, which moves the box beside a visible board.
 * It keeps pointers to passing boxes so that withdraw_passing can close them from outside.
 * TcpConnection hands connects and sends to its protocol TCP client, and outcome_of turns a
 * protocol connect failure into the client's outcome.
 */
#include <client/qt/qt_seams.h>
#include <client/texts.h>

#include <protocol/qt_text.h>
#include <protocol/tcp_client.h>

#include <client/box_place.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace client {

using protocol::from_gbk;

int QtDialogs::show(QMessageBox& box) {
  // Without a board, Qt opens the box centred over its owner. With one, the box goes beside
  // the board once its size is known.
  if (board_ && board_->isVisible()) {
    // The zero-delay timer fires inside exec's event loop, once the box's frame has its real size.
    // The box is the timer's context, so nothing runs if the box is destroyed first.
    QTimer::singleShot(0, &box, [this, &box] {
      if (!board_) return;
      const QRect board(board_->mapToGlobal(QPoint(0, 0)), board_->size());
      QScreen* screen = board_->screen();
      const QRect room = screen ? screen->availableGeometry() : board;
      const QRect frame = box.frameGeometry();
      const QRect window = board_->window()->frameGeometry();
      const ScreenPoint at =
          box_beside_board({board.x(), board.y(), board.width(), board.height()},
                           {window.x(), window.y(), window.width(), window.height()}, frame.width(),
                           frame.height(), {room.x(), room.y(), room.width(), room.height()});
      box.move(at.x, at.y);
    });
  }
  // Returns the button's code, or the code that withdraw_passing gives through done.
  return box.exec();
}

void QtDialogs::inform(std::string_view text, std::string_view caption, BoxIcon icon) {
  QMessageBox box(icon == BoxIcon::exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                  from_gbk(caption), from_gbk(text), QMessageBox::Ok, owner_);
  box.button(QMessageBox::Ok)->setText(from_gbk(client::text::ok));
  show(box);
}

bool QtDialogs::ask_yes_no(std::string_view text, std::string_view caption) {
  QMessageBox box(QMessageBox::Question, from_gbk(caption), from_gbk(text),
                  QMessageBox::Yes | QMessageBox::No, owner_);
  box.button(QMessageBox::Yes)->setText(from_gbk(text::yes));
  box.button(QMessageBox::No)->setText(from_gbk(text::no));
  // Closing the box any other way counts as No.
  return show(box) == QMessageBox::Yes;
}

void QtDialogs::inform_passing(std::string_view text, std::string_view caption) {
  QMessageBox box(QMessageBox::NoIcon, from_gbk(caption), from_gbk(text), QMessageBox::Ok, owner_);
  box.button(QMessageBox::Ok)->setText(from_gbk(client::text::ok));
  // The QPointer turns null if the box is destroyed. The entry is erased after exec returns, so
  // passing_ holds only boxes still open.
  passing_.emplace_back(&box);
  show(box);
  std::erase_if(passing_, [&box](const QPointer<QMessageBox>& open) { return open == &box; });
}

void QtDialogs::withdraw_passing() {
  // done makes each box's exec return, and inform_passing then erases that box's own entry.
  for (const QPointer<QMessageBox>& box : passing_)
    if (box) box->done(QMessageBox::Ok);
}

bool TcpConnection::connect(std::string_view address, std::int32_t port) {
  return client_.connect(address, port);
}

void TcpConnection::connect_to(const ServerAddress& address) {
  client_.connect_async(address.host, address.port);
}

// no_address and unknown_host both read as an unknown host, and other falls through to failed.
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

/*
 * Shows a modal warning box with the GBK-encoded message under the shared error caption, then asks
 * the application's event loop to end with a failure code.
 */
#include <server/qt/server_window.h>
#include <server/server_texts.h>

#include <protocol/qt_text.h>

#include <QCoreApplication>
#include <QMessageBox>

#include <cstdlib>

namespace server {

void show_missing_library_box(std::string_view gbk_message) {
  QMessageBox box(QMessageBox::Warning, protocol::from_gbk(texts::error_caption),
                  protocol::from_gbk(gbk_message), QMessageBox::Ok);
  box.exec();
  QCoreApplication::exit(EXIT_FAILURE);
}

}  // namespace server

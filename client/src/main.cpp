// board_client: one window, one connection to the match server.
#include <client/qt/client_window.h>
#include <client/qt/qt_seams.h>

#include <posix/run_directory.h>

#include <QApplication>

#include <system_error>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  client::QtDialogs dialogs;
  client::ProcessExit program;
  client::ClientWindow window(dialogs, program);
  dialogs.set_owner(&window);
  window.show();
  // The files live beside the program, or in the working directory when its path cannot be read.
  std::filesystem::path run_dir = posix::run_directory();
  std::error_code error;
  if (run_dir.empty()) run_dir = std::filesystem::current_path(error);
  // Runs to its end, blocking connect included, before the window handles any other event.
  window.start(run_dir);
  app.exec();
  return 0;
}

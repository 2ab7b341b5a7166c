// board_client: one window, one connection to the match server.
#include <client/qt/board_view.h>
#include <client/qt/client_window.h>
#include <client/qt/qt_seams.h>
#include <client/qt/qt_settings_store.h>
#include <client/record_files.h>
#include <client/texts.h>

#include <posix/run_directory.h>

#include <QApplication>
#include <QScreen>

#include <system_error>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  client::QtDialogs dialogs;
  client::ProcessExit program;
  client::RecordFiles records(client::records_directory());
  client::ClientWindow window(dialogs, program, records);
  dialogs.set_owner(&window);
  dialogs.set_board(&window.board_view());
  records.set_loss_report([&window](client::RecordLoss loss) {
    window.set_status(loss == client::RecordLoss::disk_full
                          ? client::status::record_disk_full
                          : client::status::record_folder_unwritable);
  });
  // The frame is not known before the window is shown: room is left for a title bar and borders.
  window.fit_into(window.screen()->availableGeometry(), QSize(16, 40));
  client::QtSettingsStore settings;
  window.remember_in(settings, window.screen()->availableGeometry());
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

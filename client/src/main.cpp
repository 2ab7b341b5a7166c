// board_client: one window, one connection to the match server.
#include <client/qt/board_view.h>
#include <client/qt/client_window.h>
#include <client/qt/qt_seams.h>
#include <client/qt/qt_settings_store.h>
#include <client/record_files.h>
#include <client/server_address.h>
#include <client/texts.h>

#include <posix/run_directory.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>

#include <cstdio>
#include <optional>
#include <system_error>

namespace {

// The command line, read before any window exists: --help and --version answer and end here.
std::optional<client::ServerAddress> server_from_command_line(const QCoreApplication& app) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Five in a row against players on a server, or "
                     "against the computer."));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption server(
      QStringLiteral("server"),
      QStringLiteral("Connect to HOST[:PORT] (port 19730 if none) instead of the server in "
                     "SConfig.ini."),
      QStringLiteral("HOST[:PORT]"));
  parser.addOption(server);
  parser.process(app);
  if (!parser.isSet(server)) return std::nullopt;
  std::optional<client::ServerAddress> address =
      client::parse_server_address(parser.value(server).toStdString());
  if (!address) {
    std::fprintf(stderr,
                 "board_client: --server wants HOST or HOST:PORT with a port from 1 to "
                 "65535\n");
    std::exit(2);
  }
  return address;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered without a display: --help and --version need no window.
  QCoreApplication::setApplicationName(QStringLiteral("board_client"));
  QCoreApplication::setApplicationVersion(QStringLiteral(FIAR_VERSION));
  std::optional<client::ServerAddress> server;
  {
    const QCoreApplication command_line(argc, argv);
    server = server_from_command_line(command_line);
  }
  QApplication app(argc, argv);
  client::QtDialogs dialogs;
  client::RecordFiles records(client::records_directory());
  client::ClientWindow window(dialogs, records);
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
  // Runs to its end, first connect included, before the window handles any other event; a
  // failed connect leaves the window offline, not closed.
  window.start(run_dir, server);
  app.exec();
  return 0;
}

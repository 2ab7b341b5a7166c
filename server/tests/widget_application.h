#pragma once
// One QApplication for the window and model tests, whichever runs first; kept until the end.
#include <QApplication>

namespace server_test {

inline void ensure_widgets() {
  if (QApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "server_window_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

}  // namespace server_test

#pragma once
// Widgets need an application; the widget tests' own main (widget_test_main.cpp) makes one for the
// whole run.
#include <QApplication>

namespace test_support {

// Kept as a first base class of widget fixtures, so that no fixture is made before the
// application by mistake.
struct WithApplication {
  WithApplication() { Q_ASSERT(QApplication::instance() != nullptr); }
};

}  // namespace test_support

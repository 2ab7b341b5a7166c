#pragma once
// Records the paint events a widget receives and the area they cover, for tests of what a change
// repaints. Part of the widget tests' support (widget_test_main brings Qt Widgets).
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRect>
#include <QWidget>

namespace test_support {

class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;
  QRect area;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      area |= static_cast<QPaintEvent*>(event)->rect();
    }
    return false;
  }
};

}  // namespace test_support

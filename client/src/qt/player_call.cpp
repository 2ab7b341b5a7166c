#include <client/qt/player_call.h>

#include <QApplication>
#include <QGuiApplication>
#include <QSoundEffect>
#include <QUrl>
#include <QWidget>

// Xlib last: its macros (None, Bool, Status) would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace client {

namespace {

constexpr float call_volume = 0.6f;

}  // namespace

PlayerCall::PlayerCall(QWidget& window) : QObject(&window), window_(window) {
  sound_ = std::make_unique<QSoundEffect>();
  sound_->setSource(QUrl(QStringLiteral("qrc:/client/call.wav")));
  sound_->setVolume(call_volume);
}

PlayerCall::~PlayerCall() = default;

void PlayerCall::call() {
  if (window_.isActiveWindow()) return;
  // Qt's alert asks the window manager for _NET_WM_STATE_DEMANDS_ATTENTION; the ICCCM urgency
  // hint reaches the window managers and taskbars that read only WM_HINTS. Under openbox
  // either one alone marks the window.
  QApplication::alert(&window_);
  set_urgency_hint(window_, true);
  if (sound_on_) sound_->play();
}

void PlayerCall::window_activated() { set_urgency_hint(window_, false); }

void set_urgency_hint(QWidget& window, bool urgent) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->display() || !window.windowHandle()) return;
  Display* display = x11->display();
  const ::Window id = window.winId();
  XWMHints* current = XGetWMHints(display, id);
  XWMHints hints = current ? *current : XWMHints{};
  if (current) XFree(current);
  hints.flags = urgent ? hints.flags | XUrgencyHint : hints.flags & ~XUrgencyHint;
  XSetWMHints(display, id, &hints);
  XFlush(display);
}

}  // namespace client

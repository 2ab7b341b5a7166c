#pragma once
// Calls back a player who looks at another window: the taskbar entry is marked urgent the
// desktop's own way and, unless switched off, a short sound plays. Never blocks; without an
// audio device the sound stays silent.
#include <QObject>

#include <memory>

class QSoundEffect;
class QWidget;

namespace client {

class PlayerCall : public QObject {
  Q_OBJECT

 public:
  explicit PlayerCall(QWidget& window);
  ~PlayerCall() override;

  // Does nothing while the window is the active one.
  void call();
  // The mark goes when the player comes back.
  void window_activated();

  void set_sound_on(bool on) { sound_on_ = on; }
  bool sound_on() const { return sound_on_; }

 private:
  QWidget& window_;
  std::unique_ptr<QSoundEffect> sound_;
  bool sound_on_ = true;
};

// The urgency hint of the window's WM_HINTS, set or cleared; nothing off X11.
void set_urgency_hint(QWidget& window, bool urgent);

}  // namespace client

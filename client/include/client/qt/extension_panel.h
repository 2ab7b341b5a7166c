#pragma once
// The protocol extension's controls beside the move list: the rival's name (标签_对手), the clock
// of the player to move (标签_计时) and 按钮_认输, 按钮_求和, 按钮_再来一局. Shows what the
// session says and reports the presses; it decides nothing.
#include <client/extension/panel_layout.h>
#include <client/extension/session.h>

#include <QWidget>

class QLabel;
class QPushButton;

namespace client {

class ExtensionPanel : public QWidget, public extension::ExtensionView {
  Q_OBJECT

 public:
  explicit ExtensionPanel(QWidget* parent = nullptr);
  // Places the panel and its controls for the move list's place `list`.
  void place_beside(const layout::Box& list);

  void show_rival(std::string_view text) override;
  void show_clock(std::string_view text) override;
  void enable_game_actions(bool resign_and_draw, bool rematch) override;

 signals:
  void resign_pressed();
  void draw_pressed();
  void rematch_pressed();

 private:
  QLabel* rival_;
  QLabel* clock_;
  QPushButton* resign_;
  QPushButton* draw_;
  QPushButton* rematch_;
};

}  // namespace client

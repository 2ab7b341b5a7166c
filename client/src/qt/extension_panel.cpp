/*
 * A panel beside the move list with a rival label, a clock label and buttons to resign, offer a
 * draw and ask for a rematch. Each button's click is passed on as the panel's own signal, and
 * shown texts are converted from GBK. place_beside lays the panel and its controls out from the
 * move list's box through panel_boxes, the same call that gives the list the room left for it.
 */
#include <client/extension/texts.h>
#include <client/qt/extension_panel.h>

#include <protocol/qt_text.h>

#include <QLabel>
#include <QPushButton>

namespace client {

namespace xt = extension_text;
using protocol::from_gbk;

namespace {

template <typename Widget>
Widget* named(Widget* widget, std::string_view name) {
  widget->setObjectName(from_gbk(name));
  return widget;
}

}  // namespace

ExtensionPanel::ExtensionPanel(QWidget* parent)
    : QWidget(parent),
      rival_(named(new QLabel(this), xt::rival_label)),
      clock_(named(new QLabel(this), xt::clock_label)),
      resign_(named(new QPushButton(from_gbk(xt::resign), this), xt::resign_button)),
      draw_(named(new QPushButton(from_gbk(xt::offer_draw), this), xt::draw_button)),
      rematch_(named(new QPushButton(from_gbk(xt::rematch), this), xt::rematch_button)) {
  // All three buttons start disabled until a game allows them.
  enable_game_actions(false, false);
  connect(resign_, &QPushButton::clicked, this, &ExtensionPanel::resign_pressed);
  connect(draw_, &QPushButton::clicked, this, &ExtensionPanel::draw_pressed);
  connect(rematch_, &QPushButton::clicked, this, &ExtensionPanel::rematch_pressed);
}

void ExtensionPanel::place_beside(const layout::Box& list) {
  const extension::PanelBoxes boxes = extension::panel_boxes(list);
  const auto place = [](QWidget* widget, const layout::Box& box) {
    widget->setGeometry(box.x, box.y, box.width, box.height);
  };
  // The panel itself takes the box panel_boxes gives it in the parent window.
  place(this, boxes.panel);
  place(rival_, boxes.rival);
  place(clock_, boxes.clock);
  place(resign_, boxes.resign);
  place(draw_, boxes.draw);
  place(rematch_, boxes.rematch);
}

void ExtensionPanel::show_rival(std::string_view text) { rival_->setText(from_gbk(text)); }

void ExtensionPanel::show_clock(std::string_view text) { clock_->setText(from_gbk(text)); }

void ExtensionPanel::enable_game_actions(bool resign_and_draw, bool rematch) {
  // Resigning and offering a draw are always enabled together; rematch is set on its own.
  resign_->setEnabled(resign_and_draw);
  draw_->setEnabled(resign_and_draw);
  rematch_->setEnabled(rematch);
}

}  // namespace client

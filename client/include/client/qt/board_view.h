#pragma once
// 动画框1: a sunken frame whose drawing area shows the background layer with the stones above it.
// Whatever its size on screen, the board keeps its own pixels: the drawing area is 796×796 board
// pixels inside the edge, drawings, stones and clicks are in them, and the view scales them to
// the area it has, drawn anew at the screen's resolution.
#include <client/board_layer.h>

#include <board/stone_set.h>

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QTransform>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace client {

class BoardView : public QFrame, public BoardLayer {
  Q_OBJECT

 public:
  // How the background picture covers the drawing area.
  enum class PicDrawMode { own_size, stretched, centred, tiled };

  explicit BoardView(QWidget* parent = nullptr);

  board::StoneSet& stones() { return stones_; }
  const QImage& layer() const { return layer_; }  // in board pixels
  // Stones of this colour are shown with `picture`, of any resolution, instead of their own.
  void set_stone_look(std::string_view colour, const QImage& picture);
  // From board pixels to the widget's pixels.
  QTransform board_to_widget() const;

  // Each rebuilds the layer from scratch, discarding every drawing on it.
  void set_back_color(const QColor& colour);
  void set_pic_draw_mode(PicDrawMode mode);

  void set_background_picture(std::span<const std::uint8_t> bytes) override;
  void set_pen_width(std::int32_t width) override;
  void set_brush_style(std::int32_t style) override;
  void set_brush_color(std::int32_t rgb) override;
  void draw_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
  void draw_rectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                      std::int32_t bottom) override;
  void draw_ellipse(std::int32_t left, std::int32_t top, std::int32_t right,
                    std::int32_t bottom) override;
  void flush() override;

  // Rings drawn round these stone centres until the stones are cleared.
  void show_winning_five(std::vector<QPoint> centres);

  // A stone of an earlier position, or of a game read from a file: its colour and centre.
  struct ShownStone {
    std::string colour;
    QPoint centre;
  };
  // These stones are shown instead of the board's own until show_live; the board's stones and
  // the rules' view of them stay as they are.
  void show_past(std::vector<ShownStone> stones);
  void show_live();
  bool showing_past() const { return past_.has_value(); }
  // The computer's suggestion as a mark on an empty point, gone with the next change of the
  // board; nothing to take it away.
  void show_hint(std::optional<QPoint> centre);

 signals:
  // Release of the left button, in drawing-area pixels.
  void left_released(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // One drawing on the layer, kept so that the layer can be drawn again at any scale.
  struct Drawing {
    enum class Kind { line, rectangle, ellipse } kind;
    QRect box;  // the corners or end points as given
    std::int32_t pen_width;
    QColor pen_color;
    std::int32_t brush_style;
    QColor brush_color;
  };

  void rebuild_layer();
  void add_drawing(const Drawing& drawing);
  // The background and every drawing since, on a painter in board pixels.
  void paint_layer(QPainter& painter) const;
  void paint_picture(QPainter& painter) const;
  static void paint_drawing(QPainter& painter, const Drawing& drawing);
  void paint_coordinates(QPainter& painter) const;
  void paint_marks(QPainter& painter) const;
  const QImage& screen_layer();
  void repaint_layer_area(const QRect& area);
  const QImage& image_of(const std::shared_ptr<const board::Picture>& picture);

  board::StoneSet stones_;
  QImage layer_;
  std::vector<Drawing> drawings_;  // since the last rebuild
  QImage screen_layer_;            // the layer at the view's size on screen; null when stale
  std::map<std::string, QImage, std::less<>> stone_looks_;
  QImage picture_;  // null when there is none
  QColor back_color_;
  PicDrawMode pic_draw_mode_ = PicDrawMode::stretched;
  std::vector<QPoint> winning_five_;
  std::optional<std::vector<ShownStone>> past_;
  std::optional<QPoint> hint_;
  bool swallow_release_ = false;  // the release that ends a double-click
  std::int32_t pen_width_ = 0;
  QColor pen_color_{0, 0, 0};
  std::int32_t brush_style_ = brush_solid;
  QColor brush_color_{255, 255, 255};
  // Stone pictures are shared among stones of a colour; keeping the pointer keeps its key unique.
  std::map<const board::Picture*, std::pair<std::shared_ptr<const board::Picture>, QImage>>
      stone_images_;
};

}  // namespace client

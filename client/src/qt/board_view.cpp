#include <client/qt/board_view.h>

#include <client/layout.h>
#include <client/qt/picture_image.h>

#include <board/picture.h>

#include <board/geometry.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <cmath>
#include <utility>

namespace client {

namespace {

// Both marks are red: it reads on white and black stones alike and on the wood.
const QColor mark_colour(0xd2, 0x2f, 0x27);
constexpr int last_stone_dot = 5;  // radius of the dot on the latest stone
constexpr int five_ring = 19;      // radius of the ring round each stone of a winning five
constexpr int five_ring_width = 3;
const QColor hint_colour(0x1f, 0x6f, 0xc8);
constexpr int hint_width = 3;
const QColor coordinate_colour(0x4a, 0x3b, 0x2a);
constexpr int coordinate_size = 14;  // pixel size of the letters and numbers, in board pixels

QColor from_rgb(std::int32_t rgb) {
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace

BoardView::BoardView(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(layout::board_edge_width);
  resize(layout::board_view.width, layout::board_view.height);
  back_color_ = palette().color(QPalette::Button);
  // The marks follow the stones: the previous latest stone loses its dot, so the whole area
  // is repainted; a cleared board loses the winning five.
  stones_.set_change_listener([this](const board::Area&) {
    if (stones_.stone_count() == 0) winning_five_.clear();
    hint_.reset();
    update();
  });
  rebuild_layer();
}

void BoardView::set_back_color(const QColor& colour) {
  back_color_ = colour;
  rebuild_layer();
}

void BoardView::set_pic_draw_mode(PicDrawMode mode) {
  pic_draw_mode_ = mode;
  rebuild_layer();
}

void BoardView::set_background_picture(std::span<const std::uint8_t> bytes) {
  // Bytes that do not decode count as no picture.
  const std::optional<board::Picture> decoded = board::decode_png(bytes);
  picture_ = decoded ? to_qimage(*decoded) : QImage();
  rebuild_layer();
}

void BoardView::set_pen_width(std::int32_t width) { pen_width_ = width; }
void BoardView::set_brush_style(std::int32_t style) { brush_style_ = style; }
void BoardView::set_brush_color(std::int32_t rgb) { brush_color_ = from_rgb(rgb); }

void BoardView::set_stone_look(std::string_view colour, const QImage& picture) {
  stone_looks_.insert_or_assign(std::string(colour), picture);
  update();
}

QTransform BoardView::board_to_widget() const {
  const QRect area = contentsRect();
  return QTransform::fromTranslate(area.left(), area.top())
      .scale(area.width() / double(layer_.width()), area.height() / double(layer_.height()));
}

void BoardView::rebuild_layer() {
  drawings_.clear();
  layer_ = QImage(layout::board_view.width - 2 * layout::board_edge_width,
                  layout::board_view.height - 2 * layout::board_edge_width, QImage::Format_RGB32);
  QPainter painter(&layer_);
  paint_layer(painter);
  screen_layer_ = QImage();
  update();
}

void BoardView::paint_layer(QPainter& painter) const {
  const double scale = painter.device()->width() / double(layer_.width());
  painter.fillRect(QRect(0, 0, painter.device()->width(), painter.device()->height()), back_color_);
  if (!picture_.isNull()) {
    painter.save();
    painter.scale(scale, scale);
    paint_picture(painter);
    painter.restore();
  }
  for (const Drawing& drawing : drawings_) paint_drawing(painter, drawing);
}

void BoardView::paint_picture(QPainter& painter) const {
  const QRect area = layer_.rect();
  switch (pic_draw_mode_) {
    case PicDrawMode::own_size:
      painter.drawImage(QPoint(0, 0), picture_);
      break;
    case PicDrawMode::stretched:
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(area, picture_);
      break;
    case PicDrawMode::centred:
      painter.drawImage(area.center() - picture_.rect().center(), picture_);
      break;
    case PicDrawMode::tiled:
      painter.drawTiledPixmap(area, QPixmap::fromImage(picture_));
      break;
  }
}

void BoardView::paint_drawing(QPainter& painter, const Drawing& drawing) {
  // Lines and frames land on whole pixels of the target, however it is scaled, so they stay
  // sharp; their width grows with the scale.
  const double scale =
      painter.device()->width() / double(layout::board_view.width - 2 * layout::board_edge_width);
  const auto at = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
  const int width =
      drawing.pen_width == 0 && scale <= 1.0 ? 0 : std::max(1, at(std::max(drawing.pen_width, 1)));
  const QBrush brush =
      drawing.brush_style == brush_hollow ? QBrush(Qt::NoBrush) : QBrush(drawing.brush_color);
  const QRect& box = drawing.box;
  painter.save();
  switch (drawing.kind) {
    case Drawing::Kind::line:
      painter.setPen(QPen(drawing.pen_color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      painter.drawLine(at(box.left()), at(box.top()), at(box.right()), at(box.bottom()));
      break;
    case Drawing::Kind::rectangle:
      painter.setPen(QPen(drawing.pen_color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      painter.setBrush(brush);
      painter.drawRect(
          QRect(QPoint(at(box.left()), at(box.top())), QPoint(at(box.right()), at(box.bottom()))));
      break;
    case Drawing::Kind::ellipse:
      // Small round marks look ragged without smoothing; lines and frames stay pixel-exact.
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(QPen(drawing.pen_color, width, Qt::SolidLine));
      painter.setBrush(brush);
      painter.drawEllipse(
          QRectF(box.left() * scale, box.top() * scale, box.width() * scale, box.height() * scale));
      break;
  }
  painter.restore();
}

void BoardView::add_drawing(const Drawing& drawing) {
  drawings_.push_back(drawing);
  {
    QPainter painter(&layer_);
    paint_drawing(painter, drawing);
  }
  if (!screen_layer_.isNull()) {
    QPainter painter(&screen_layer_);
    paint_drawing(painter, drawing);
  }
  const int reach = std::max(drawing.pen_width, 1) + 1;
  repaint_layer_area(drawing.box.normalized().adjusted(-reach, -reach, reach, reach));
}

void BoardView::draw_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  add_drawing({Drawing::Kind::line, QRect(QPoint(x1, y1), QPoint(x2, y2)), pen_width_, pen_color_,
               brush_style_, brush_color_});
}

void BoardView::draw_rectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                               std::int32_t bottom) {
  add_drawing({Drawing::Kind::rectangle,
               QRect(QPoint(left, top), QPoint(right, bottom)).normalized(), pen_width_, pen_color_,
               brush_style_, brush_color_});
}

void BoardView::draw_ellipse(std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom) {
  add_drawing({Drawing::Kind::ellipse, QRect(QPoint(left, top), QPoint(right, bottom)).normalized(),
               pen_width_, pen_color_, brush_style_, brush_color_});
}

const QImage& BoardView::screen_layer() {
  // In the screen's own pixels, without a device pixel ratio of its own: every drawing is made
  // at the size it is shown.
  const QSize size = (QSizeF(contentsRect().size()) * devicePixelRatioF()).toSize();
  if (screen_layer_.isNull() || screen_layer_.size() != size) {
    screen_layer_ = QImage(size, QImage::Format_RGB32);
    QPainter painter(&screen_layer_);
    paint_layer(painter);
  }
  return screen_layer_;
}

void BoardView::flush() {
  // Paints the whole window now and handles whatever else is pending except the player's input,
  // which must wait until the caller is done.
  window()->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void BoardView::show_winning_five(std::vector<QPoint> centres) {
  winning_five_ = std::move(centres);
  update();
}

void BoardView::show_past(std::vector<ShownStone> stones) {
  past_ = std::move(stones);
  update();
}

void BoardView::show_live() {
  if (!past_) return;
  past_.reset();
  update();
}

void BoardView::show_hint(std::optional<QPoint> centre) {
  hint_ = centre;
  update();
}

void BoardView::paint_marks(QPainter& painter) const {
  if (hint_ && !past_) {
    // A hollow ring with a cross: a place to think about, never taken for a stone.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(hint_colour, hint_width, Qt::DashLine));
    painter.drawEllipse(*hint_, five_ring - 2, five_ring - 2);
    painter.setPen(QPen(hint_colour, hint_width));
    painter.drawLine(*hint_ - QPoint(7, 0), *hint_ + QPoint(7, 0));
    painter.drawLine(*hint_ - QPoint(0, 7), *hint_ + QPoint(0, 7));
  }
  QPoint latest;
  if (past_) {
    if (past_->empty()) return;
    latest = past_->back().centre;
  } else {
    const std::vector<board::Stone>& stones = stones_.stones();
    if (stones.empty()) return;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(mark_colour, five_ring_width));
    for (const QPoint& centre : winning_five_) painter.drawEllipse(centre, five_ring, five_ring);
    latest = QPoint(stones.back().left + board::stone_half, stones.back().top + board::stone_half);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(mark_colour);
  painter.drawEllipse(latest, last_stone_dot, last_stone_dot);
}

void BoardView::repaint_layer_area(const QRect& area) {
  update(board_to_widget().mapRect(area).adjusted(-1, -1, 1, 1));
}

const QImage& BoardView::image_of(const std::shared_ptr<const board::Picture>& picture) {
  auto found = stone_images_.find(picture.get());
  if (found == stone_images_.end()) {
    found =
        stone_images_.emplace(picture.get(), std::make_pair(picture, to_qimage(*picture))).first;
  }
  return found->second.second;
}

void BoardView::paint_coordinates(QPainter& painter) const {
  // Letters A to O along the top and bottom edges, numbers 1 to 15 up the sides, between the
  // frame and the edge of the board.
  QFont font = painter.font();
  font.setPixelSize(coordinate_size);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(coordinate_colour);
  constexpr int near = 20, far = 776;  // centres of the margins, in board pixels
  constexpr int cell = 30;
  const auto label = [&](int x, int y, const QString& text) {
    painter.drawText(QRectF(x - cell / 2.0, y - cell / 2.0, cell, cell), Qt::AlignCenter, text);
  };
  for (std::int32_t i = board::first_line; i <= board::last_line; ++i) {
    const int v = board::pixel_of(i);
    const QString letter(QChar('A' + i - 1));
    const QString number = QString::number(board::last_line + 1 - i);
    label(v, near, letter);
    label(v, far, letter);
    label(near, v, number);
    label(far, v, number);
  }
}

void BoardView::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  const QRect area = contentsRect();
  painter.setClipRect(area);
  painter.drawImage(QRectF(area), screen_layer());
  painter.setTransform(board_to_widget());
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::TextAntialiasing);
  paint_coordinates(painter);
  if (past_) {
    for (const ShownStone& stone : *past_) {
      const auto look = stone_looks_.find(stone.colour);
      if (look == stone_looks_.end()) continue;
      painter.drawImage(
          QRectF(stone.centre.x() - board::stone_half, stone.centre.y() - board::stone_half,
                 board::stone_size, board::stone_size),
          look->second);
    }
    paint_marks(painter);
    return;
  }
  // Placement order: a later stone lies above the earlier ones.
  for (const board::Stone& stone : stones_.stones()) {
    if (!stone.picture) continue;
    const QRectF place(stone.left, stone.top, board::stone_size, board::stone_size);
    const auto look = stone_looks_.find(stone.tag);
    painter.drawImage(place, look != stone_looks_.end() ? look->second : image_of(stone.picture));
  }
  paint_marks(painter);
}

void BoardView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QFrame::mouseReleaseEvent(event);
    return;
  }
  if (std::exchange(swallow_release_, false)) return;
  const QPointF at = board_to_widget().inverted().map(event->position());
  emit left_released(qRound(at.x()), qRound(at.y()));
}

void BoardView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The first click of the pair has already been handled; its second release is not a click.
  if (event->button() == Qt::LeftButton) swallow_release_ = true;
  QFrame::mouseDoubleClickEvent(event);
}

void BoardView::resizeEvent(QResizeEvent* event) {
  // The board keeps its own pixels; only its picture on screen is drawn anew.
  QFrame::resizeEvent(event);
  screen_layer_ = QImage();
}

}  // namespace client

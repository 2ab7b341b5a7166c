#include <server/qt/cell_text_delegate.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace server {

namespace {

// The style keeps this much room on either side of a cell's text.
int text_margin(const QStyleOptionViewItem& option) {
  const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
  return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
}

// One line of the layout's text laid out as the style lays it out, for its height.
QTextLine laid_out_line(QTextLayout& layout, int line_width) {
  QTextOption one_line;
  one_line.setWrapMode(QTextOption::ManualWrap);
  layout.setTextOption(one_line);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setLineWidth(line_width);
  layout.endLayout();
  return line;
}

}  // namespace

CellTextDelegate::CellTextDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

bool CellTextDelegate::drawn_by_style(const QStyleOptionViewItem& option) {
  constexpr auto others = QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator |
                          QStyleOptionViewItem::HasDecoration;
  const Qt::Alignment across =
      QStyle::visualAlignment(option.direction, option.displayAlignment) &
      (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify);
  return (option.features & others) ||
         (option.state & (QStyle::State_HasFocus | QStyle::State_Editing)) ||
         option.direction != Qt::LeftToRight || across != Qt::AlignLeft ||
         option.text.contains(QChar::LineSeparator);
}

void CellTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  if (drawn_by_style(cell)) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
  painter->save();
  painter->setClipRect(cell.rect);
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, cell.widget);
  if (!cell.text.isEmpty()) draw_text(painter, cell);
  painter->restore();
}

// The pen and place the style gives a cell's text: its colour by state, at the left margin, its
// line placed in the height as the cell's alignment says.
void CellTextDelegate::draw_text(QPainter* painter, const QStyleOptionViewItem& option) const {
  QPalette::ColorGroup group =
      (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
    group = QPalette::Inactive;
  painter->setPen(option.palette.color(
      group, (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));

  const int margin = text_margin(option);
  const QRect text_rect = option.rect.adjusted(margin, 0, -margin, 0);
  const PreparedText& shown =
      prepared(option.text, option.font, text_rect.width(), option.textElideMode);
  const QRect place = QStyle::alignedRect(option.direction, option.displayAlignment,
                                          QSize(text_rect.width(), shown.line_height), text_rect);
  painter->setFont(option.font);
  painter->drawStaticText(place.topLeft(), shown.text);
}

// Characters the font lacks come from fallback fonts, whose lines may be taller: only ASCII
// texts (addresses, states) can skip laying out the text for its height.
int CellTextDelegate::line_height(const QString& text, const QFont& font) const {
  const bool ascii =
      std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
  if (ascii && ascii_line_height_ > 0) return ascii_line_height_;
  QTextLayout layout(ascii ? QStringLiteral("0") : text, font);
  const int height = static_cast<int>(laid_out_line(layout, QWIDGETSIZE_MAX).height());
  if (ascii) ascii_line_height_ = height;
  return height;
}

const CellTextDelegate::PreparedText& CellTextDelegate::prepared(
    const QString& text, const QFont& font, int width, Qt::TextElideMode elide_mode) const {
  if (font != prepared_font_) {
    prepared_texts_.clear();
    prepared_font_ = font;
    ascii_line_height_ = 0;
  }
  const TextKey key{text, width, elide_mode};
  if (const PreparedText* kept = prepared_texts_.object(key)) return *kept;

  // Laid out once as it is; once more, elided, only when it is too wide for the cell.
  auto fresh = std::make_unique<PreparedText>();
  fresh->text.setText(text);
  fresh->text.setTextFormat(Qt::PlainText);
  fresh->text.prepare(QTransform(), font);
  if (fresh->text.size().width() > width) {
    fresh->text.setText(QFontMetrics(font).elidedText(text, elide_mode, width));
    fresh->text.prepare(QTransform(), font);
  }
  fresh->line_height = line_height(text, font);
  PreparedText* kept = fresh.get();
  prepared_texts_.insert(key, fresh.release());  // the cache owns it from here
  return *kept;
}

}  // namespace server

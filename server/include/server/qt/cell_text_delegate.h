#pragma once
// Draws a cell of 超级列表框1 as the style draws it (its panel, then its text on one line, elided
// when the column is too narrow), but keeps the laid-out text of the cells it drew: shaping every
// visible cell's text anew on each repaint was most of what a departure cost with the window shown.
// Anything the fast path does not know (icons, check boxes, wrapped or right-to-left text, a text
// of several lines, one not aligned left, the focus of a single cell) is left to the style.
#include <QCache>
#include <QFont>
#include <QStaticText>
#include <QString>
#include <QStyledItemDelegate>

namespace server {

class CellTextDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // Two screens of cells and more: scrolling back and forth stays within it.
  static constexpr int prepared_texts_kept = 1024;

  explicit CellTextDelegate(QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  struct TextKey {
    QString text;
    int width;
    Qt::TextElideMode elide_mode;
    friend bool operator==(const TextKey&, const TextKey&) = default;
    friend size_t qHash(const TextKey& key, size_t seed) noexcept {
      return qHashMulti(seed, key.text, key.width, int(key.elide_mode));
    }
  };
  // A cell's text as drawn within `width`: elided once, laid out once.
  struct PreparedText {
    QStaticText text;
    int line_height = 0;  // as the style's layout of the whole text counts it
  };

  static bool drawn_by_style(const QStyleOptionViewItem& option);
  int line_height(const QString& text, const QFont& font) const;
  const PreparedText& prepared(const QString& text, const QFont& font, int width,
                               Qt::TextElideMode elide_mode) const;
  void draw_text(QPainter* painter, const QStyleOptionViewItem& option) const;

  mutable QCache<TextKey, PreparedText> prepared_texts_{prepared_texts_kept};
  mutable QFont prepared_font_;        // the font of every kept text
  mutable int ascii_line_height_ = 0;  // of a line of that font without fallback fonts
};

}  // namespace server

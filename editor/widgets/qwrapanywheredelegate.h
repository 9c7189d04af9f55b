// Text of the editor's views that wrap their items (QAbstractItemView::setWordWrap) broken as a
// text box should break it: at its blanks, and a word longer than the line (a file or palette
// name without blanks) where the line ends, never cut at the view's edge. Qt's views wrap at the
// blanks only and cut such a word.
#ifndef PM3_WIDGETS_QWRAPANYWHEREDELEGATE_H
#define PM3_WIDGETS_QWRAPANYWHEREDELEGATE_H

#include <QStyledItemDelegate>

class QFontMetrics;

// `text` with a break opportunity (a zero-width space, which draws nothing) after each letter of
// every word (a piece between two places a line may end: blanks, a hyphen, a slash) that
// `metrics` measure wider than `width` pixels; the others are left whole, to wrap where they end.
QString breakableText(const QString &text, const QFontMetrics &metrics, int width);

// The item delegate of such views: the text each item shows is breakableText for the width its
// text is laid out in, when the view wraps it. The item's data stay as they are.
class QWrapAnywhereDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

#endif

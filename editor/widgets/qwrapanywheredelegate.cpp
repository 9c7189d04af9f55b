#include "editor/widgets/qwrapanywheredelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QTextBoundaryFinder>

namespace {

constexpr QChar breakHere(0x200B);

// The width the view's style lays the item's text out in (as Qt's common style measures it), -1
// when it does not wrap it.
int textWidth(const QStyleOptionViewItem &o) {
    if (!(o.features & QStyleOptionViewItem::WrapText)) return -1;
    const QStyle *style = o.widget ? o.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, o.widget) + 1;
    int width;
    switch (o.decorationPosition) {
    case QStyleOptionViewItem::Top:
    case QStyleOptionViewItem::Bottom:
        width = o.rect.isValid() ? o.rect.width() - 2 * margin : o.decorationSize.width();
        break;
    default:
        if (!o.rect.isValid()) return -1;
        width = o.rect.width() - 2 * margin;
        if (o.features & QStyleOptionViewItem::HasDecoration) width -= o.decorationSize.width() + 2 * margin;
        break;
    }
    if (o.features & QStyleOptionViewItem::HasCheckIndicator)
        width -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, o.widget) + 2 * margin;
    return width;
}

// The word with a break opportunity after each of its letters (whole graphemes: a letter and its
// marks stay together).
QString breakable(const QString &word) {
    QString out;
    out.reserve(word.size() * 2);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
    int from = 0;
    for (int to = graphemes.toNextBoundary(); to > 0; to = graphemes.toNextBoundary()) {
        out += word.midRef(from, to - from);
        if (to < word.size()) out += breakHere;
        from = to;
    }
    return out;
}

} // namespace

QString breakableText(const QString &text, const QFontMetrics &metrics, int width) {
    if (width <= 0) return text;
    QString out;
    out.reserve(text.size());
    // the pieces between the places a line may end (a blank, a hyphen, a slash...), each measured
    // without the blanks it ends with
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    int from = 0;
    for (int to = lines.toNextBoundary(); to > from; to = lines.toNextBoundary()) {
        int end = to;
        while (end > from && text.at(end - 1).isSpace())
            --end;
        const QString piece = text.mid(from, end - from);
        out += metrics.horizontalAdvance(piece) > width ? breakable(piece) : piece;
        out += text.midRef(end, to - end);
        from = to;
    }
    out += text.midRef(from);
    return out;
}

void QWrapAnywhereDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const int width = textWidth(*option);
    if (width > 0 && !option->text.isEmpty())
        option->text = breakableText(option->text, QFontMetrics(option->font), width);
}

#include "editor/widgets/qpanelwidget.h"

#include <QPainter>
#include <QStyleOption>

QPanelWidget::QPanelWidget(QWidget *parent) : QWidget(parent) {
    setContentsMargins(2, 30, 2, 2);
}

void QPanelWidget::setMetric(int top, int height) {
    titleTop = top;
    titleHeight = height;
}

void QPanelWidget::setTitle(const QString &text) {
    title = text;
    repaint();
}

void QPanelWidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Style sheets give the panel its background and border.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(0, titleTop, width(), titleHeight), Qt::AlignCenter, title);
}

#include "moc_qpanelwidget.cpp"

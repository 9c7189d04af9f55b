#include "editor/widgets/qpanelwidget.h"

#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOption>
#include <QWheelEvent>

QPanelWidget::QPanelWidget(QWidget *parent) : QWidget(parent) {
    setContentsMargins(2, 30, 2, 2);
}

void QPanelWidget::setMetric(int top, int height) {
    titleTop = top;
    titleHeight = height;
}

void QPanelWidget::setPanelWidth(int width) {
    panelWidth = width;
    fitPages();
}

void QPanelWidget::fitPages() {
    const int pages = layout() ? layout()->totalMinimumSize().width() : 0;
    setMinimumSize(qMax(panelWidth, pages), 0);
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

QPanelPageArea::QPanelPageArea(QWidget *parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    // the panel's own background shows behind the page
    viewport()->setAutoFillBackground(false);
    auto *page = new QWidget;
    setWidget(page);
    page->setAutoFillBackground(false);
    page->resize(0, 0);
}

bool QPanelPageArea::pageScrolls() const {
    const QWidget *p = page();
    if (!p) return false;
    // The panel shows one page at a time, within its margins: every page is
    // measured against that room (an area the panel does not show keeps the
    // height it had when it was shown last).
    const QWidget *panel = parentWidget();
    const int room = panel ? panel->contentsRect().height() : height();
    return p->height() > room - 2 * frameWidth();
}

QSize QPanelPageArea::sizeHint() const {
    const QWidget *p = page();
    int width = 2 * frameWidth() + (p ? p->width() : 0);
    if (pageScrolls()) width += verticalScrollBar()->sizeHint().width();
    return QSize(width, QScrollArea::minimumSizeHint().height());
}

QSize QPanelPageArea::minimumSizeHint() const {
    return sizeHint();
}

void QPanelPageArea::fitPage() {
    QWidget *p = page();
    if (!p) return;
    QRect reach;
    for (QObject *child : p->children()) {
        const auto *w = qobject_cast<QWidget *>(child);
        if (w && !w->isWindow() && !w->isHidden()) reach |= w->geometry();
    }
    const QSize size =
        reach.isNull() ? QSize(0, 0) : QSize(reach.right() + 1, reach.bottom() + 1 + qMax(0, reach.left()));
    if (p->size() != size) p->resize(size);
    askForRoom();
}

void QPanelPageArea::askForRoom() {
    updateGeometry();
    // A page the panel does not show is hidden, and a hidden widget's new size
    // hint reaches no layout by itself: the panel measures its pages again.
    if (auto *panel = qobject_cast<QPanelWidget *>(parentWidget())) {
        if (QLayout *pages = panel->layout()) pages->invalidate();
        panel->fitPages();
    }
}

bool QPanelPageArea::takesWheel(const QWidget *control) {
    return qobject_cast<const QAbstractSpinBox *>(control) || qobject_cast<const QComboBox *>(control);
}

bool QPanelPageArea::eventFilter(QObject *watched, QEvent *event) {
    QWidget *p = page();
    if (p && watched == p) {
        // A control placed on the page tells when it moves, changes size, shows
        // or hides, and counts from then on: when it comes it has no place on
        // the page yet (it may still have the size of a window).
        QObject *child =
            event->type() == QEvent::ChildAdded ? static_cast<QChildEvent *>(event)->child() : nullptr;
        if (child && child->isWidgetType()) {
            child->installEventFilter(this);
            // a value is changed by the wheel only once the control was clicked or tabbed into
            if (takesWheel(static_cast<QWidget *>(child)))
                static_cast<QWidget *>(child)->setFocusPolicy(Qt::StrongFocus);
        }
        if (event->type() == QEvent::ChildRemoved) fitPage();
    } else if (p && watched->parent() == p) {
        switch (event->type()) {
        case QEvent::Wheel: {
            // The wheel over the panel scrolls the panel: a spin box or a list
            // the pointer passes over keeps its value unless it has the focus.
            auto *control = static_cast<QWidget *>(watched);
            if (takesWheel(control) && !control->hasFocus()) {
                wheelEvent(static_cast<QWheelEvent *>(event));
                return true;
            }
            break;
        }
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            fitPage();
            break;
        default:
            break;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void QPanelPageArea::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    // every page measures itself against the new height
    if (event->size().height() != event->oldSize().height()) askForRoom();
}

#include "moc_qpanelwidget.cpp"

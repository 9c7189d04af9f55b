/*
 * Remembers the last progress a taskbar button was asked to show and passes thumbnail requests on
 * through getTabImage; native messages and tab operations have no effect here.
 */
#include "editor/frame/qwin7taskbar.h"

#include <QWidget>

QWin7Taskbar::QWin7Taskbar(QWidget *window) : QObject(window), window(window) {}

void QWin7Taskbar::registerMessage() {}

bool QWin7Taskbar::handleMessage(void *message) {
    Q_UNUSED(message);
    return false;
}

void QWin7Taskbar::setProgressValue(int value, int maximum) {
    this->value = value;
    this->maximum = maximum;
    // A value alone puts the button into the normal state.
    if (state == 0) state = 2;
}

void QWin7Taskbar::setProgressState(int state) {
    this->state = state;
    // State 0 drops the old numbers too, so a later value starts from a cleared button.
    if (state == 0) value = maximum = 0;
}

void QWin7Taskbar::addTab(const QString &, const QIcon &, const QPixmap &) {}
void QWin7Taskbar::updateTab(int, const QString &, const QIcon &, const QPixmap &) {}
void QWin7Taskbar::setActiveTab(int) {}
void QWin7Taskbar::moveTab(int, int) {}
void QWin7Taskbar::removeTab(int) {}

QPixmap QWin7Taskbar::tabBitmap(int index, const QSize &size, bool live) {
    if (index < 0) return QPixmap();
    // With no slot connected the signal returns a null pixmap.
    return emit getTabImage(index, size, live);
}

#include "moc_qwin7taskbar.cpp"

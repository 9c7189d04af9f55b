/*
 * Runs a modal progress dialog that gives way to other modal windows. An event filter on the whole
 * application watches them show and hide, `wanted` keeps what the caller last asked for, and
 * comeBack() combines the two to decide whether the dialog returns. Reports enter through
 * onProgress(), which passes the value on to the dialog and the taskbar and gives back the cancel
 * state.
 */
#include "editor/frame/qprogress.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include "editor/frame/qwin7taskbar.h"
#include "editor/settings/dialogowner.h"

QProgress::QProgress(QWidget *parent, const QString &title, QWin7Taskbar *taskbar)
    : QProgressDialog(parent), taskbar(taskbar) {
    setWindowTitle(title);
    makeModal(this, Qt::ApplicationModal);
    qApp->installEventFilter(this);
}

QProgress::~QProgress() {
    if (taskbar) taskbar->setProgressState(0);
}

void QProgress::setVisible(bool visible) {
    wanted = visible;
    if (visible && questionShown()) return;
    QProgressDialog::setVisible(visible);
}

bool QProgress::questionShown() const {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->isModal()) return true;
    return false;
}

void QProgress::comeBack() {
    if (wanted && !isVisible() && !questionShown()) QProgressDialog::setVisible(true);
}

bool QProgress::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched != this && watched->isWidgetType()) {
        QWidget *w = static_cast<QWidget *>(watched);
        if (w->isWindow() && w->isModal()) {
            if (type == QEvent::Show && isVisible()) {
                // The base class is called directly because the override would set `wanted` to
                // false, and comeBack() would then leave the dialog hidden.
                QProgressDialog::setVisible(false); // still wanted: back after the question
            } else if (type == QEvent::Hide) {
                // The window is still counted as visible while it hides.
                QTimer::singleShot(0, this, &QProgress::comeBack);
            }
        }
    }
    return QProgressDialog::eventFilter(watched, event);
}

void QProgress::setLimits(uint minimum, uint maximum) {
    setRange(int(minimum), int(maximum));
}

bool QProgress::setProgress(uint value) {
    setValue(int(value));
    if (taskbar) taskbar->setProgressValue(int(value), maximum());
    return !wasCanceled();
}

void QProgress::onProgress(uint pos, uint max, bool &allow) {
    if (pos == 0) {
        setRange(0, int(max));
        show();
    }
    // The answer is fixed before processEvents(), so a Cancel click handled there is reported only
    // by the next call.
    allow = setProgress(pos);
    QCoreApplication::processEvents();
}

#include "moc_qprogress.cpp"

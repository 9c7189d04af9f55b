#include "editor/frame/qprogress.h"

#include <QCoreApplication>

#include "editor/frame/qwin7taskbar.h"

QProgress::QProgress(QWidget *parent, const QString &title, QWin7Taskbar *taskbar)
    : QProgressDialog(parent), taskbar(taskbar) {
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
}

QProgress::~QProgress() {
    if (taskbar) taskbar->setProgressState(0);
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
    allow = setProgress(pos);
    QCoreApplication::processEvents();
}

#include "moc_qprogress.cpp"

/*
 * Emits clicked on a left press, then lets QLabel handle the event.
 */
#include "editor/frame/qclickablelabel.h"

#include <QMouseEvent>

void QClickableLabel::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) emit clicked();
    QLabel::mousePressEvent(event);
}

#include "moc_qclickablelabel.cpp"

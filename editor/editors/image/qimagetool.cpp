/*
 * Gives the tools their default behaviour: of the input handlers only press and release do
 * anything, recording the state that subclasses read.
 */
#include "editor/editors/image/qimagetool.h"

#include <QWidget>

QImageTool::QImageTool(QImageCanvas *canvas) : options(new QWidget), canvas(canvas) {}

QImageTool::~QImageTool() {
    delete options;
}

void QImageTool::setOptionsPage(QWidget *page) {
    // Without this return the page would be deleted and then kept. An old page already destroyed
    // by its parent reads as null below.
    if (page == options) return;
    delete options;
    options = page;
}

void QImageTool::activate() {}

void QImageTool::deactivate() {}

void QImageTool::reset() {}

bool QImageTool::keyPress(uint, int) {
    return false;
}

void QImageTool::mousePress(const QImageToolEvent &event, QCursor &) {
    pressed = true;
    pressPos = event.pos;
    pressCanvasPos = event.canvasPos;
}

void QImageTool::mouseRelease(const QImageToolEvent &, QCursor &) {
    pressed = false;
}

void QImageTool::mouseMove(const QImageToolEvent &, QCursor &) {}

void QImageTool::paintOverlay(QPainter *, QPoint, double) {}

bool QImageTool::paletteClicked(bool, uchar) {
    return false;
}

#include "moc_qimagetool.cpp"

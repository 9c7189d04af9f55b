/*
 * Passes key, mouse, wheel, resize and paint events of two kinds of widget on to the renderer each
 * was built with. Both constructors store the new widget in the renderer, which gives it a way
 * back: update() asks that widget for a repaint, and the paint event that follows calls the
 * renderer's paint(). createRenderHost() picks the kind of widget from a setting.
 */
#include "editor/editors/common/qrenderer.h"

#include <QPainter>
#include <QPaintEvent>

#include "editor/settings/qtarkomodel.h"

void QRenderer::update() {
    // With no host yet the request is dropped. QWidget::update() only schedules a paint event, so
    // several calls in a row end in one repaint.
    if (widget) widget->update();
}

// --- raster host

QRenderWidget::QRenderWidget(QRenderer *renderer, QWidget *parent)
    : QWidget(parent, Qt::WindowFlags()), renderer_(renderer) {
    setAutoFillBackground(false);
    // Without tracking, move events arrive only while a button is held, and the renderer would
    // miss plain hovering.
    setAttribute(Qt::WA_MouseTracking);
    renderer_->widget = this;
}

void QRenderWidget::keyPressEvent(QKeyEvent *event) {
    // The base class goes first because its handler ignores the event; an accept() by the renderer
    // must come after it to last.
    QWidget::keyPressEvent(event);
    renderer_->keyPress(event);
}
void QRenderWidget::keyReleaseEvent(QKeyEvent *event) {
    QWidget::keyReleaseEvent(event);
    renderer_->keyRelease(event);
}
void QRenderWidget::mousePressEvent(QMouseEvent *event) {
    QWidget::mousePressEvent(event);
    renderer_->mousePress(event);
}
void QRenderWidget::mouseReleaseEvent(QMouseEvent *event) {
    QWidget::mouseReleaseEvent(event);
    renderer_->mouseRelease(event);
}
void QRenderWidget::mouseMoveEvent(QMouseEvent *event) {
    QWidget::mouseMoveEvent(event);
    renderer_->mouseMove(event);
}
void QRenderWidget::wheelEvent(QWheelEvent *event) {
    QWidget::wheelEvent(event);
    renderer_->wheel(event);
}
void QRenderWidget::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    renderer_->resize();
}
void QRenderWidget::paintEvent(QPaintEvent *event) {
    QPainter painter;
    painter.begin(this);
    // The painter is open only during this call, so a renderer must not keep the pointer.
    renderer_->paint(&painter, event);
    painter.end();
}

// --- OpenGL host

namespace {
QGLFormat hostFormat() {
    QGLFormat format(QGL::NoSampleBuffers, 0);
    return format;
}
} // namespace

QOGLRenderWidget::QOGLRenderWidget(QRenderer *renderer, QWidget *parent)
    : QGLWidget(hostFormat(), parent, nullptr, Qt::WindowFlags()), renderer_(renderer) {
    setAutoFillBackground(false);
    setMouseTracking(true);
    renderer_->widget = this;
}

void QOGLRenderWidget::keyPressEvent(QKeyEvent *event) {
    QGLWidget::keyPressEvent(event);
    renderer_->keyPress(event);
}
void QOGLRenderWidget::keyReleaseEvent(QKeyEvent *event) {
    QGLWidget::keyReleaseEvent(event);
    renderer_->keyRelease(event);
}
void QOGLRenderWidget::mousePressEvent(QMouseEvent *event) {
    QGLWidget::mousePressEvent(event);
    renderer_->mousePress(event);
}
void QOGLRenderWidget::mouseReleaseEvent(QMouseEvent *event) {
    QGLWidget::mouseReleaseEvent(event);
    renderer_->mouseRelease(event);
}
void QOGLRenderWidget::mouseMoveEvent(QMouseEvent *event) {
    QGLWidget::mouseMoveEvent(event);
    renderer_->mouseMove(event);
}
void QOGLRenderWidget::wheelEvent(QWheelEvent *event) {
    QGLWidget::wheelEvent(event);
    renderer_->wheel(event);
}
void QOGLRenderWidget::resizeEvent(QResizeEvent *event) {
    QGLWidget::resizeEvent(event);
    renderer_->resize();
}
void QOGLRenderWidget::paintEvent(QPaintEvent *event) {
    // QGLWidget's own paintEvent() is not called, so paintGL() takes no part in the drawing.
    QPainter painter;
    painter.begin(this);
    renderer_->paint(&painter, event);
    painter.end();
}

QWidget *createRenderHost(QRenderer *renderer, QWidget *parent) {
    QWidget *host;
    // The setting is read once per host: changing it affects only hosts made later.
    if (tarkoModel()->settings[QStringLiteral("use_opengl")].toBool())
        host = new QOGLRenderWidget(renderer, parent);
    else
        host = new QRenderWidget(renderer, parent);
    host->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return host;
}

#include "moc_qrenderer.cpp"

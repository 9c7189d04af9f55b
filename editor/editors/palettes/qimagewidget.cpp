/*
 * Keeps two copies of an image: source, from which palette indices are picked, and display, which
 * is painted and takes the colour tables of setPalette. The widget's size is the image size times
 * the zoom, so painting stretches display over the whole widget and picking divides the mouse
 * position by the zoom.
 */
#include "editor/editors/palettes/qimagewidget.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

QImageWidget::QImageWidget(QWidget *parent) : QWidget(parent) {
    setAutoFillBackground(false);
}

void QImageWidget::setImage(QImage image) {
    source = image;
    display = image;
    setZoom(zoom_);
}

void QImageWidget::setPalette(const QRGBPal *colours) {
    if (source.isNull() || !colours) return;
    QVector<QRgb> table;
    palToColorTable(colours, table);
    display.setColorTable(table);
    update();
}

void QImageWidget::setZoom(float zoom) {
    zoom_ = zoom;
    setGeometry(x(), y(), int(float(source.width()) * zoom), int(float(source.height()) * zoom));
}

void QImageWidget::paintEvent(QPaintEvent *event) {
    Q_UNUSED(event);
    if (display.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QRect(0, 0, width(), height()), display);
}

void QImageWidget::pick(const QPointF &pos) {
    if (source.format() != QImage::Format_Indexed8 || zoom_ <= 0) return;
    // At zoom 2 the position 5.0 falls in pixel 2; floor keeps positions just below 0 outside the
    // image.
    const int px = int(std::floor(pos.x() / double(zoom_)));
    const int py = int(std::floor(pos.y() / double(zoom_)));
    if (px < 0 || py < 0 || px >= source.width() || py >= source.height()) return;
    emit colorClicked(uchar(source.pixelIndex(px, py)), pressed == Qt::LeftButton);
}

void QImageWidget::mousePressEvent(QMouseEvent *event) {
    QWidget::mousePressEvent(event);
    event->accept();
    if (source.format() != QImage::Format_Indexed8) return;
    // Move events carry no button of their own, so the one that began the gesture is remembered
    // for pick.
    pressed = event->button();
    pick(event->localPos());
}

void QImageWidget::mouseMoveEvent(QMouseEvent *event) {
    QWidget::mouseMoveEvent(event);
    event->accept();
    if (source.format() != QImage::Format_Indexed8) return;
    pick(event->localPos());
}

#include "moc_qimagewidget.cpp"

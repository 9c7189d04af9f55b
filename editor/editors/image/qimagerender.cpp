/*
 * Keeps a composite picture and two view rectangles in step with the canvas, and passes the host's
 * input to the tools. Pixel changes in the canvas, its layers or the tools end in rebuild, and
 * paint then only copies the result. Position and zoom changes just move the rectangles, which
 * painting and mouse mapping both read. createTools must run before setTool can take effect, and
 * until a tool is current no input reaches one.
 */
#include "editor/editors/image/qimagerender.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QTransform>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "editor/editors/image/qimagetools.h"

QImageRender::QImageRender(QImagePalette *palette)
    : palette(palette), canvas(palette), options(new QStackedLayout) {
    connect(&canvas, &QImageCanvas::positionChanged, this, &QImageRender::canvasPosChanged);
    connect(&canvas, &QImageCanvas::sizeChanged, this, &QImageRender::canvasSizeChanged);
    connect(&canvas, &QImageCanvas::zoomChanged, this, &QImageRender::canvasZoomChanged);
    connect(&canvas, &QImageCanvas::layerChanged, this, &QImageRender::layerChanged);
    connect(&canvas, &QImageCanvas::formatChanged, this, &QImageRender::layerChanged);
    connect(&canvas.layers(), &QImageLayers::changed, this, &QImageRender::layerChanged);
}

QImageRender::~QImageRender() {
    current = nullptr;
    // a layout the editor never placed is still ours
    if (options && !options->parent()) delete options.data();
    for (QImageTool *&t : tools) {
        delete t;
        t = nullptr;
    }
}

void QImageRender::createTools() {
    if (tools[0]) return;
    // The order is fixed: a tool's slot is also its page number in the stacked layout, and slot 0
    // must be the pan tool because Ctrl drags go there.
    tools[0] = new QCanvasMoveTool(&canvas);
    tools[1] = new QSelMoveTool(&canvas);
    tools[2] = new QRectSelTool(&canvas);
    tools[3] = new QPenSelTool(&canvas);
    tools[4] = new QPickerTool(&canvas);
    tools[5] = new QPenTool(&canvas);
    tools[6] = new QEraserTool(&canvas);
    tools[7] = new QReplaceTool(&canvas);
    tools[8] = new QFloodFillTool(&canvas);
    for (QImageTool *t : tools) {
        options->addWidget(t->optionsPage());
        connect(t, &QImageTool::layerChanged, this, &QImageRender::layerChanged);
        connect(t, &QImageTool::areaChanged, this, &QImageRender::areaChanged);
    }
}

int QImageRender::currentToolIndex() const {
    for (int i = 0; i < toolCount; ++i)
        if (tools[i] && tools[i] == current) return i;
    return -1;
}

void QImageRender::setTool(int index) {
    if (index < 0 || index >= toolCount || !tools[index]) return;
    // The old tool is deactivated before the new one is activated, even when the same index is set
    // again, so a tool can put back shared state such as the selection's clip flag.
    if (current) current->deactivate();
    current = tools[index];
    current->activate();
    options->setCurrentIndex(index);
    if (widget) widget->setFocus(Qt::OtherFocusReason);
}

void QImageRender::setCurrentLayer(QImageLayer *layer) {
    canvas.setCurrentLayer(layer);
    if (current) current->reset();
}

int QImageRender::hostWidth() const {
    return widget ? widget->width() : 0;
}

int QImageRender::hostHeight() const {
    return widget ? widget->height() : 0;
}

void QImageRender::setViewMode(bool actualOn, bool zoomedOn) {
    showActual = actualOn;
    showZoomed = zoomedOn;
    split = actualOn && zoomedOn;
    paneW = split ? hostWidth() / 2 : hostWidth();
    updateView(false);
    update();
}

void QImageRender::remapLayers(const QRGBAColor *oldColors, QRGBPal *newColors) {
    for (int i = 0; i < canvas.layers().count(); ++i)
        canvas.layers().layer(i)->remapColors(oldColors, newColors);
}

void QImageRender::lock() {
    ++lockCount;
}

void QImageRender::unlock() {
    // Locks nest, and a surplus unlock is ignored. Once the count is zero the call below rebuilds
    // the whole composite, which makes up for the changes skipped while locked.
    if (lockCount > 0) --lockCount;
    layerChanged();
}

void QImageRender::layerChanged() {
    if (lockCount == 0) rebuild(image.rect());
    update();
}

void QImageRender::areaChanged(const QRect &area) {
    // Brushes can reach past the edge, so the area is cut to the picture; an empty result rebuilds
    // nothing.
    if (lockCount == 0) rebuild(area & image.rect());
    update();
}

void QImageRender::canvasPosChanged() {
    updateView(false);
}

void QImageRender::canvasZoomChanged() {
    updateView(true);
    update();
}

void QImageRender::canvasSizeChanged() {
    // The order matters: updateView places both rectangles by the hotspot, and the new image has
    // undefined pixels until layerChanged fills it.
    hotspot = QPoint(canvas.width() / 2, canvas.height() / 2);
    updateView(false);
    image = QImage(canvas.size(), QImage::Format_RGB32);
    layerChanged();
    if (current) current->reset();
}

void QImageRender::updateView(bool zoomOnly) {
    const QPoint p = canvas.position(), c = hotspot;
    const int w = canvas.width(), h = canvas.height();
    const double z = canvas.zoom();
    if (!zoomOnly) actual = QRect(QPoint(p.x() - c.x(), p.y() - c.y()), QSize(w, h));
    QTransform t;
    // The steps apply in reverse: hotspot to the origin, scale, then move to the position. With
    // position 200, a canvas 64 wide, hotspot 32 and zoom 4, the left edge lands at 200 - 32 * 4 =
    // 72 and the width is 256.
    t.translate(p.x(), p.y());
    t.scale(z, z);
    t.translate(-c.x(), -c.y());
    zoomed = t.mapRect(QRect(0, 0, w, h));
}

void QImageRender::rebuild(const QRect &area) {
    if (image.isNull() || area.isEmpty()) return;
    QPainter p(&image);
    p.setClipRect(area);
    p.setPen(Qt::NoPen);
    p.fillRect(area, Qt::white);
    p.setBrush(QBrush(Qt::lightGray, Qt::SolidPattern));
    // the 8 x 8 squares of the checkerboard that meet the area
    const int rows = image.height() >> 3, cols = image.width() >> 3;
    const int r1 = area.top() >> 3, r2 = std::min(area.bottom() >> 3, rows);
    const int c1 = area.left() >> 3, c2 = std::min(area.right() >> 3, cols);
    // Grey falls where row plus column is even, whatever the area, so partial rebuilds join up:
    // for row 2 and first column 3 the loop starts at column 4.
    for (int r = r1; r <= r2; ++r)
        for (int c = c1 + ((c1 ^ r) & 1); c <= c2; c += 2)
            p.drawRect(QRect(8 * c, 8 * r, 8, 8));
    if (canvas.format() == QImageCanvas::RGBA) {
        const QImageLayers &layers = canvas.layers();
        // Drawn from the last index down, so layer 0 ends on top.
        for (int i = layers.count() - 1; i >= 0; --i) {
            const QImageLayer *l = layers.layer(i);
            if (!l->isVisible()) continue;
            p.save();
            l->paint(&p);
            p.restore();
        }
    } else {
        p.drawImage(area.topLeft(), canvas.flatten(area));
    }
    // The selection mask is part of the composite, so a changed selection needs a rebuild just as
    // changed pixels do.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setOpacity(1.0);
    p.drawImage(area.topLeft(), canvas.selection().maskRef(), area);
}

bool QImageRender::inZoomedPane(QPoint point) const {
    return showZoomed && (!showActual || point.x() >= paneW);
}

QPoint QImageRender::canvasPixel(QPoint point, bool zoomedPane) const {
    if (zoomedPane) {
        // The zoomed rectangle is relative to its pane, so the pane's offset comes off first: with
        // panes of 400, left edge 72 and zoom 4, x = 500 gives (100 - 72) / 4 = 7. The result is
        // not limited to the canvas.
        const int x = split ? point.x() - paneW : point.x();
        const double z = canvas.zoom();
        return QPoint(qRound((x - zoomed.left()) / z), qRound((point.y() - zoomed.top()) / z));
    }
    return QPoint(point.x() - actual.left(), point.y() - actual.top());
}

void QImageRender::applyCursor(const QCursor &c) {
    if (widget) widget->setCursor(c);
}

void QImageRender::keyPress(QKeyEvent *event) {
    if (current && current->keyPress(uint(event->modifiers()), event->key())) update();
}

void QImageRender::keyRelease(QKeyEvent *) {}

QImageToolEvent QImageRender::toolEvent(const QMouseEvent *event, Qt::MouseButton button) const {
    QImageToolEvent e;
    e.modifiers = uint(event->modifiers());
    e.button = uint(button);
    e.pos = event->pos();
    // A drag that crosses into the other pane keeps the scale it began with, so the stroke does
    // not jump.
    e.canvasPos = canvasPixel(event->pos(), pressZoomed);
    return e;
}

void QImageRender::mousePress(QMouseEvent *event) {
    if (widget) widget->setFocus(Qt::MouseFocusReason);
    pressZoomed = inZoomedPane(event->pos());
    if (!current) return;
    QCursor c = widget ? widget->cursor() : QCursor();
    const QImageToolEvent e = toolEvent(event, event->button());
    if (event->modifiers() & Qt::ControlModifier) {
        // The flag, not the key, decides later moves, so letting go of Ctrl in mid-drag does not
        // hand the gesture to another tool.
        panning = true;
        tools[0]->mousePress(e, c);
    } else {
        current->mousePress(e, c);
    }
    applyCursor(c);
}

void QImageRender::mouseMove(QMouseEvent *event) {
    // Taken from the pane under the pointer, unlike the tool's event, because paint shows the
    // overlay at this pixel in both panes.
    cursor = canvasPixel(event->pos(), inZoomedPane(event->pos()));
    if (!current) return;
    QCursor c = widget ? widget->cursor() : QCursor();
    const QImageToolEvent e = toolEvent(event, Qt::NoButton);
    (panning ? tools[0] : current)->mouseMove(e, c);
    applyCursor(c);
    update();
}

void QImageRender::mouseRelease(QMouseEvent *event) {
    if (!current) return;
    QCursor c = widget ? widget->cursor() : QCursor();
    const QImageToolEvent e = toolEvent(event, event->button());
    if (panning) {
        panning = false;
        tools[0]->mouseRelease(e, c);
    } else {
        current->mouseRelease(e, c);
    }
    applyCursor(c);
    update();
}

void QImageRender::wheel(QWheelEvent *event) {
    const double d = event->angleDelta().y() / 120.0;
    const double z = canvas.zoom();
    // One notch up doubles the zoom and one down halves it; two notches down in one event divide
    // it by 3. For negative d the divisor is above 1, so it cannot be zero.
    canvas.setZoom(d >= 0 ? z * (d + 1) : z / std::fabs(d - 1));
    update();
}

void QImageRender::resize() {
    QLinearGradient g(0, 0, 0, hostHeight());
    g.setColorAt(0.0, topColor);
    g.setColorAt(1.0, bottomColor);
    background = QBrush(g);
    paneW = split ? hostWidth() / 2 : hostWidth();
    canvas.setPosition(QPoint(qRound(paneW * 0.5), qRound(hostHeight() * 0.5)));
}

void QImageRender::paint(QPainter *painter, QPaintEvent *event) {
    painter->fillRect(event->rect(), background);
    if (canvas.layers().count() == 0) return;
    const int h = hostHeight();
    if (showActual) {
        const QRect pane(QPoint(0, 0), QPoint(paneW - 1, h - 1));
        painter->save();
        painter->setClipRect(pane & actual);
        painter->translate(actual.topLeft());
        // While locked the composite may be out of date, so only the frame and the overlay are
        // drawn.
        if (!isLocked()) painter->drawImage(0, 0, image);
        painter->resetTransform();
        painter->setClipRect(pane);
        painter->setPen(QPen(Qt::black, 0));
        painter->setBrush(Qt::NoBrush);
        // The frame lies just outside the picture, which is why the clip was widened to the pane:
        // for columns 168 to 231 the lines fall on 167 and 232, as drawRect puts its right edge
        // one past the rectangle.
        painter->drawRect(QRect(QPoint(actual.left() - 1, actual.top() - 1), actual.bottomRight()));
        if (current) current->paintOverlay(painter, actual.topLeft() + cursor, 1.0);
        painter->restore();
    }
    if (showZoomed) {
        const int offset = split ? paneW : 0;
        const QRect r = zoomed.translated(offset, 0);
        const QRect pane(QPoint(offset, 0), QPoint(offset + paneW - 1, h - 1));
        const double z = canvas.zoom();
        painter->save();
        painter->setClipRect(pane & r);
        painter->translate(r.topLeft());
        painter->scale(z, z);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (!isLocked()) painter->drawImage(0, 0, image);
        painter->resetTransform();
        painter->setClipRect(pane);
        painter->setPen(QPen(Qt::black, 0));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(QPoint(r.left() - 1, r.top() - 1), r.bottomRight()));
        if (current)
            current->paintOverlay(painter,
                                  r.topLeft() + QPoint(qRound(cursor.x() * z), qRound(cursor.y() * z)), z);
        painter->restore();
    }
}

#include "moc_qimagerender.cpp"

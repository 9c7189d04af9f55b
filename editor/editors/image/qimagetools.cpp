/*
 * Turns presses, drags and keys into edits of the current layer, the selection or the palette, and
 * tells the view what to redraw. The brush tools share one path: a press or move calls paintAt,
 * which draws a dab or a line from the last point and then reports the touched area.
 * pressCanvasPos advances with each dab, so during a stroke it is the end of the last segment, not
 * the place of the press. The calls to pushEdit come before the layer's pixels change.
 */
#include "editor/editors/image/qimagetools.h"

#include <QColor>
#include <QCursor>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editor/editors/image/qimagecanvas.h"
#include "editor/editors/image/qimagepainter.h"

namespace {

constexpr int minBrush = 1;
constexpr int maxBrush = 24;

bool layerUsable(const QImageCanvas *canvas) {
    const QImageLayer *l = canvas->currentLayer();
    return l && l->isVisible();
}

// Four arms of five pixels around the centre, the centre left out.
void drawCrosshair(QPainter *painter, QPoint c) {
    painter->drawRect(QRect(c.x() - 5, c.y(), 5, 1));
    painter->drawRect(QRect(c.x() + 1, c.y(), 5, 1));
    painter->drawRect(QRect(c.x(), c.y() - 5, 1, 5));
    painter->drawRect(QRect(c.x(), c.y() + 1, 1, 5));
}

// White in difference mode inverts what lies below, so 200 becomes 55. Painting a pixel twice
// brings it back, so the overlay shapes must not overlap themselves.
void invertingBrush(QPainter *painter) {
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
}

} // namespace

void drawOutline(QPainter *painter, const QRect &r) {
    // Each border pixel is drawn exactly once: the columns take the corners and the rows fill in
    // between. A rectangle one pixel wide is just its left column, and one that is one pixel high
    // skips the second row.
    const int x1 = r.left(), y1 = r.top(), x2 = r.right(), y2 = r.bottom();
    painter->drawRect(QRect(QPoint(x1, y1), QPoint(x1, y2)));
    if (x2 - 1 >= x1 + 1) {
        painter->drawRect(QRect(QPoint(x1 + 1, y1), QPoint(x2 - 1, y1)));
        if (y2 != y1) painter->drawRect(QRect(QPoint(x1 + 1, y2), QPoint(x2 - 1, y2)));
    }
    if (x2 != x1) painter->drawRect(QRect(QPoint(x2, y1), QPoint(x2, y2)));
}

// ---------------------------------------------------------------------------
// Pan

void QCanvasMoveTool::mousePress(const QImageToolEvent &event, QCursor &cursor) {
    QImageTool::mousePress(event, cursor);
    cursor = QCursor(Qt::ClosedHandCursor);
    startPosition = canvas->position();
}

void QCanvasMoveTool::mouseMove(const QImageToolEvent &event, QCursor &cursor) {
    if (pressed) {
        canvas->setPosition(startPosition + (event.pos - pressPos));
        cursor = QCursor(Qt::ClosedHandCursor);
    } else {
        cursor = QCursor(Qt::OpenHandCursor);
    }
}

void QCanvasMoveTool::mouseRelease(const QImageToolEvent &, QCursor &cursor) {
    pressed = false;
    cursor = QCursor(Qt::OpenHandCursor);
}

// ---------------------------------------------------------------------------
// Moving the selected pixels

void QSelMoveTool::activate() {
    reset();
}

// Takes the two pictures that later renders start from: hole, the base, and floating, the part
// drawn over it at an offset. Because both are read afresh and the offset returns to zero, a
// finished move becomes part of the base.
void QSelMoveTool::reset() {
    const uint fill = canvas->backgroundFill();
    const QImageLayer *l = canvas->currentLayer();
    const QImage img = l ? l->image() : QImage();
    hole = canvas->selection().apply(img, false, fill);
    floating = canvas->selection().apply(img, true, fill);
    offset = QPoint(0, 0);
}

QPoint QSelMoveTool::dragOffset(const QImageToolEvent &event) const {
    // A drag of 12 view pixels at zoom 4 moves 3 canvas pixels.
    const double z = canvas->zoom();
    const QPoint d = event.pos - pressPos;
    return QPoint(qRound(d.x() / z), qRound(d.y() / z));
}

void QSelMoveTool::mousePress(const QImageToolEvent &event, QCursor &cursor) {
    QImageTool::mousePress(event, cursor);
    if (layerUsable(canvas)) canvas->pushEdit(canvas->currentLayer());
}

void QSelMoveTool::mouseMove(const QImageToolEvent &event, QCursor &cursor) {
    cursor = QCursor(Qt::SizeAllCursor);
    // The offset stays put during the drag and takes in the distance only on release, so
    // successive moves do not accumulate.
    if (pressed && layerUsable(canvas)) render(offset + dragOffset(event));
}

void QSelMoveTool::mouseRelease(const QImageToolEvent &event, QCursor &) {
    pressed = false;
    if (layerUsable(canvas)) offset += dragOffset(event);
}

bool QSelMoveTool::keyPress(uint, int key) {
    QPoint step;
    switch (key) {
    case Qt::Key_Left:
        step = QPoint(-1, 0);
        break;
    case Qt::Key_Up:
        step = QPoint(0, -1);
        break;
    case Qt::Key_Right:
        step = QPoint(1, 0);
        break;
    case Qt::Key_Down:
        step = QPoint(0, 1);
        break;
    default:
        return false;
    }
    if (!layerUsable(canvas)) return false;
    offset += step;
    canvas->pushEdit(canvas->currentLayer());
    render(offset);
    return true;
}

void QSelMoveTool::render(QPoint o) {
    QImageLayer *l = canvas->currentLayer();
    if (!l || hole.isNull()) return;
    QImage result = hole.copy();
    if (result.isNull()) return;
    // QPainter cannot draw on an indexed image, so that format is combined by hand below.
    if (result.format() != QImage::Format_Indexed8) {
        QPainter p(&result);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(o, floating);
    } else if (floating.format() == QImage::Format_Indexed8 && floating.size() == result.size()) {
        const QImagePalette *pal = canvas->imagePalette();
        // Only the overlap of the shifted picture with the layer is copied. With width 64 and o.x
        // = -10, source columns 10 to 63 go to 0 to 53; a shift of 64 or more leaves w at zero or
        // below and nothing is copied.
        const QPoint dst(std::max(o.x(), 0), std::max(o.y(), 0));
        const QPoint src(std::max(-o.x(), 0), std::max(-o.y(), 0));
        const int w = floating.width() - std::abs(o.x()), h = floating.height() - std::abs(o.y());
        for (int y = 0; y < h; ++y) {
            const uchar *s = floating.constScanLine(src.y() + y) + src.x();
            uchar *d = result.scanLine(dst.y() + y) + dst.x();
            for (int x = 0; x < w; ++x) {
                const QRgb cs = pal->color(s[x]);
                const int a = qAlpha(cs);
                if (a == 0) continue;
                if (a == 255) {
                    d[x] = s[x];
                    continue;
                }
                const QRgb cd = pal->color(d[x]);
                // Any partial alpha is mixed half and half, whatever its value: from 100 to 201
                // gives 100 + (101 >> 1) = 150. The result goes back through the palette because
                // the layer stores indices.
                auto half = [](int from, int to) { return from + ((to - from) >> 1); };
                const QColor mixed(half(qRed(cd), qRed(cs)), half(qGreen(cd), qGreen(cs)),
                                   half(qBlue(cd), qBlue(cs)), half(qAlpha(cd), qAlpha(cs)));
                d[x] = pal->indexOf(mixed);
            }
        }
    }
    l->setImage(result);
    emit layerChanged();
}

// ---------------------------------------------------------------------------
// Rectangle selection

void QRectSelTool::mouseMove(const QImageToolEvent &event, QCursor &cursor) {
    drag = event.canvasPos - pressCanvasPos;
    cursor = QCursor(Qt::BlankCursor);
}

void QRectSelTool::mouseRelease(const QImageToolEvent &event, QCursor &) {
    pressed = false;
    drag = event.canvasPos - pressCanvasPos;
    QImageSelection &sel = canvas->selection();
    // A click without a drag selects the whole canvas. Otherwise the release pixel is left out: a
    // drag from (10, 10) to (20, 20) selects 10 to 19 on each axis.
    if (drag == QPoint(0, 0))
        sel.setRect(QRect(QPoint(0, 0), QPoint(canvas->width() - 1, canvas->height() - 1)));
    else
        sel.setRect(QRect(pressCanvasPos, event.canvasPos - QPoint(1, 1)));
    emit layerChanged();
}

void QRectSelTool::paintOverlay(QPainter *painter, QPoint screen, double zoom) {
    invertingBrush(painter);
    if (pressed) {
        const QPoint from = screen - QPoint(qRound(drag.x() * zoom), qRound(drag.y() * zoom));
        drawOutline(painter, QRect(from, screen).normalized());
    } else {
        drawCrosshair(painter, screen);
    }
}

// ---------------------------------------------------------------------------
// Pen tools

QBasePenTool::QBasePenTool(QImageCanvas *canvas, bool snapshot)
    : QImageTool(canvas), slider(new QSlider(Qt::Vertical)), snapshot(snapshot) {
    slider->setRange(minBrush, maxBrush);
    slider->setValue(minBrush);
    slider->setFixedHeight(120);
    setOptionsPage(slider);
}

bool QBasePenTool::usableLayer() const {
    return layerUsable(canvas);
}

bool QBasePenTool::keyPress(uint, int key) {
    if (key == Qt::Key_Plus && slider->value() < maxBrush) {
        slider->setValue(slider->value() + 1);
        return true;
    }
    if (key == Qt::Key_Minus && slider->value() >= minBrush + 1) {
        slider->setValue(slider->value() - 1);
        return true;
    }
    return false;
}

void QBasePenTool::mousePress(const QImageToolEvent &event, QCursor &) {
    pressed = true;
    pressPos = event.pos;
    pressCanvasPos = event.canvasPos;
    // Pushed before the first dab; the later dabs of the stroke push nothing.
    if (snapshot && usableLayer()) canvas->pushEdit(canvas->currentLayer());
    // Kept for the whole stroke, because move events carry no button.
    leftButton = (event.button & Qt::LeftButton) != 0;
    shiftHeld = (event.modifiers & Qt::ShiftModifier) != 0;
    if (usableLayer()) paintAt(event.canvasPos);
}

void QBasePenTool::mouseMove(const QImageToolEvent &event, QCursor &cursor) {
    if (pressed && usableLayer()) paintAt(event.canvasPos);
    cursor = QCursor(Qt::BlankCursor);
}

void QBasePenTool::paintOverlay(QPainter *painter, QPoint screen, double zoom) {
    invertingBrush(painter);
    // The frame sits one pixel outside the brush: size 3 at zoom 4 covers 12 view pixels, and the
    // outline starting at screen - 1 is 14 wide.
    const int s = qRound(slider->value() * zoom + 2.0);
    drawOutline(painter, QRect(screen.x() - 1, screen.y() - 1, s, s));
}

void QBasePenTool::paintAt(QPoint p) {
    QImagePainter *painter = canvas->painter();
    if (!painter) return;
    painter->setBrushSize(slider->value());
    touched = QRect();
    plot(p, painter);
    pressCanvasPos = p;
    reportDab();
}

void QBasePenTool::touch(QPoint from, QPoint to) {
    // The brush extends right and down from its point, so size 3 from (10, 5) to (4, 8) touches x
    // 4 to 12 and y 5 to 10.
    const int extent = slider->value() - 1;
    const QRect line(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                     QPoint(std::max(from.x(), to.x()) + extent, std::max(from.y(), to.y()) + extent));
    touched = touched.isNull() ? line : touched.united(line);
}

void QBasePenTool::reportDab() {
    // Nothing was marked as touched, as when the replace tool only picks a colour, so the whole
    // picture is reported.
    if (touched.isNull())
        emit layerChanged();
    else
        emit areaChanged(touched);
}

void QBasePenTool::plot(QPoint, QImagePainter *) {}

// Joins the last point to this one, so quick moves leave no gaps.
void QBasePenTool::stroke(QPoint p, QImagePainter *painter) {
    touch(pressCanvasPos, p);
    if (p == pressCanvasPos)
        painter->plotBrush(p);
    else
        painter->drawLine(pressCanvasPos, p);
}

void QPenTool::plot(QPoint p, QImagePainter *painter) {
    const QImagePalette *pal = canvas->imagePalette();
    painter->setColor(leftButton ? pal->foreground() : pal->background());
    if (p == pressCanvasPos) {
        // With Shift, a press draws a straight line from where the last stroke ended; strokeEnd is
        // updated after each dab to make this possible.
        if (shiftHeld) {
            touch(strokeEnd, p);
            painter->drawLine(strokeEnd, p);
        } else {
            touch(p, p);
            painter->plotBrush(p);
        }
    } else {
        touch(pressCanvasPos, p);
        painter->drawLine(pressCanvasPos, p);
    }
    strokeEnd = p;
}

void QEraserTool::plot(QPoint p, QImagePainter *painter) {
    const QImagePalette *pal = canvas->imagePalette();
    // Buttons other than the left add a foreground to background pair for this dab; clearing it
    // below keeps pairs from carrying over to later dabs.
    if (!leftButton) painter->addRemap(pal->foreground(), pal->background());
    painter->setColor(pal->background());
    stroke(p, painter);
    painter->clearRemap();
}

// ---------------------------------------------------------------------------
// Colour replace

QReplaceTool::QReplaceTool(QImageCanvas *canvas) : QBasePenTool(canvas, true), remap(new QPalRemapWidget) {
    auto *page = new QWidget;
    page->setFixedHeight(200);
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(8);
    remap->setFixedSize(24, 60);
    layout->addWidget(remap);
    options.clear(); // the slider moves into the new page, which now owns it
    layout->addWidget(slider);
    // options is null by now, so this only stores the page; otherwise setOptionsPage would delete
    // the slider.
    setOptionsPage(page);
    if (QImagePalette *pal = canvas->imagePalette()) {
        connect(pal, &QImagePalette::paletteChanged, this, &QReplaceTool::palChanged);
        remap->setColorTable(pal->colorTable());
    }
}

void QReplaceTool::palChanged() {
    remap->setColorTable(canvas->imagePalette()->colorTable());
    remap->update();
}

void QReplaceTool::mousePress(const QImageToolEvent &event, QCursor &cursor) {
    // A Shift press only picks colours, so no edit is pushed. This must be set before the base
    // press reads it.
    snapshot = (event.modifiers & Qt::ShiftModifier) == 0;
    QBasePenTool::mousePress(event, cursor);
}

void QReplaceTool::plot(QPoint p, QImagePainter *painter) {
    if (shiftHeld) {
        // picking a colour of the picture; nothing to pick outside it
        if (!painter->contains(pressCanvasPos)) return;
        paletteClicked(!leftButton, painter->indexAt(pressCanvasPos));
        return;
    }
    // The right button runs each pair the other way, from destination to source. All pairs are in
    // place before the stroke and dropped after it.
    for (int i = 0; i < QPalRemapWidget::pairCount; ++i) {
        const QPalRemapWidget::Pair pair = remap->pair(i);
        if (leftButton)
            painter->addRemap(pair.source, pair.destination);
        else
            painter->addRemap(pair.destination, pair.source);
    }
    stroke(p, painter);
    painter->clearRemap();
}

// Changes one half of the current pair: with (3, 7), a right click on 9 gives (3, 9) and a left
// one gives (9, 7).
bool QReplaceTool::paletteClicked(bool right, uchar index) {
    const uchar row = remap->current();
    const QPalRemapWidget::Pair pair = remap->pair(row);
    if (right)
        remap->setPair(row, pair.source, index);
    else
        remap->setPair(row, index, pair.destination);
    remap->update();
    return true;
}

bool QReplaceTool::keyPress(uint modifiers, int key) {
    // Plus and minus go to the brush size first; the arrows then choose the pair, stopping at the
    // first and last.
    if (QBasePenTool::keyPress(modifiers, key)) return true;
    if (key == Qt::Key_Up && remap->current() > 0) {
        remap->setCurrent(uchar(remap->current() - 1));
        return true;
    }
    if (key == Qt::Key_Down && remap->current() < QPalRemapWidget::pairCount - 1) {
        remap->setCurrent(uchar(remap->current() + 1));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Free-hand selection

QPenSelTool::QPenSelTool(QImageCanvas *canvas)
    : QBasePenTool(canvas, false), maskPainter(new QIndexPainter(&mono, &canvas->selection())) {}

QPenSelTool::~QPenSelTool() {
    delete maskPainter;
}

void QPenSelTool::activate() {
    working = canvas->selection().mask();
    maskPainter->setTarget(&working);
}

void QPenSelTool::reset() {
    // the canvas size or the layer changed: work on a copy of the mask as it
    // is now, so that the mask set back has the canvas size
    activate();
}

void QPenSelTool::deactivate() {
    // A left stroke turned the clip off; it goes back on for the tools that follow.
    canvas->selection().setClip(true);
}

void QPenSelTool::mousePress(const QImageToolEvent &event, QCursor &cursor) {
    const bool right = event.button == Qt::RightButton;
    // the mask as it is now: the selection commands may have changed it
    // since the tool was activated
    working = canvas->selection().mask();
    canvas->selection().setClip(right);
    maskPainter->setColor(right ? mono.background() : mono.foreground());
    // The base paints the first dab at once, so the working copy, clip and colour have to be ready
    // by now.
    QBasePenTool::mousePress(event, cursor);
}

// Paints the selection mask instead of the layer, so plot is not used here.
void QPenSelTool::paintAt(QPoint p) {
    maskPainter->setTarget(&working);
    maskPainter->setBrushSize(slider->value());
    touched = QRect();
    stroke(p, maskPainter);
    pressCanvasPos = p;
    // The mask must be set before the report, because the view draws it into the composite when
    // signalled.
    canvas->selection().setMask(working);
    reportDab();
}

// ---------------------------------------------------------------------------
// Picker and flood fill

void QPickerTool::mouseMove(const QImageToolEvent &, QCursor &cursor) {
    cursor = QCursor(Qt::BlankCursor);
}

void QPickerTool::mouseRelease(const QImageToolEvent &event, QCursor &) {
    pressed = false;
    releaseButton = event.button;
    QImagePainter *painter = canvas->painter();
    // a press outside the picture picks or fills nothing
    if (painter && layerUsable(canvas) && painter->contains(pressCanvasPos)) pick(painter);
}

void QPickerTool::pick(QImagePainter *painter) {
    // Works at the press point, wherever the button was let go.
    const uchar index = painter->indexAt(pressCanvasPos);
    QImagePalette *pal = canvas->imagePalette();
    if (releaseButton == Qt::LeftButton)
        pal->setForeground(index);
    else if (releaseButton == Qt::RightButton)
        pal->setBackground(index);
}

void QPickerTool::paintOverlay(QPainter *painter, QPoint screen, double zoom) {
    invertingBrush(painter);
    // screen is the pixel's top left corner; half a pixel further centres the cross, 4 at zoom 8
    // and 0 at zoom 1.
    const int half = int(std::floor(zoom * 0.5));
    drawCrosshair(painter, screen + QPoint(half, half));
}

void QFloodFillTool::pick(QImagePainter *painter) {
    // mouseRelease has already made sure that there is a visible layer and that the point lies
    // inside the picture. The foreground is used for either button, and the whole picture is
    // reported because the extent of the fill is not known here.
    canvas->pushEdit(canvas->currentLayer());
    painter->setColor(canvas->imagePalette()->foreground());
    painter->floodFill(pressCanvasPos);
    emit layerChanged();
}

#include "moc_qimagetools.cpp"

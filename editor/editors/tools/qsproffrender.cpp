/*
 * Places two animation frames and their crosshairs on one zoomable view, paints them over a
 * background and turns mouse drags into new positions. For each slot, setAnimation picks an
 * animation and setFrame turns one of its frames into a picture; computeGeometry then derives the
 * rectangles used for both painting and hit testing. Slot 0 stands on the shared axis and slot 1
 * at the axis plus the offset, which is kept in local units. Positions are stored without zoom.
 * setResolution has to precede setScale, and refresh applies changed settings to the view.
 */
#include "editor/editors/tools/qsproffrender.h"

#include <QCursor>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

#include "editor/model/pcximage.h"
#include "editor/model/qsprites.h"
#include "editor/project/qanimations.h"
#include "editor/settings/shellhelpers.h"
#include "editor/settings/qkitsavefile.h"

// The built-in screens and crosshairs live in the editors' resources.
static void initViewImages() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this function stands outside
    // the anonymous one below.
    Q_INIT_RESOURCE(canvasimages);
}

namespace {

// zoomIndex_ points into this table; index 2 is the natural size and only indexes 0 and 1 shrink
// the view.
const float ZoomTable[QSprOffRender::ZoomLevels] = {0.25f, 0.5f, 1.0f, 2.0f, 3.0f,
                                                    4.0f,  5.0f, 6.0f, 7.0f, 8.0f};

const char *const BuiltInBackground = ":/imgs/Imgs/480p.png";
// Crosshairs of types 0 and 1: slot 0's (the first animation's) and slot 1's.
const char *const BuiltInCrosshairs[2][2] = {
    {":/imgs/Imgs/air.png", ":/imgs/Imgs/extra.png"},
    {":/imgs/Imgs/cruz2.png", ":/imgs/Imgs/cruz3.png"},
};

// Single precision toward zero.
int trunc(float v) {
    return int(v);
}

QPoint nearest(const QPointF &p) {
    return QPoint(qRound(p.x()), qRound(p.y()));
}

QImage builtIn(const char *name) {
    return readKitImage(QLatin1String(name));
}

} // namespace

QSprOffRender::QSprOffRender() {
    initViewImages();
    // Loads built-in pictures, so the resources have to be registered first.
    setCrosshairImages(0, QString(), QString());
}

QSprOffRender::~QSprOffRender() = default;

float QSprOffRender::zoomFactor() const {
    return ZoomTable[std::min<int>(zoomIndex_, ZoomLevels - 1)];
}

// ------------------------------------------------------------------ contents

void QSprOffRender::setSprites(int slot, QSprites *sprites) {
    // Only the pointer is kept. A picture already taken from the earlier sprites stays until the
    // next setFrame.
    source[slot].sprites = sprites;
}

void QSprOffRender::setAnimations(int slot, QAnimations *animations) {
    source[slot].animations = animations;
}

void QSprOffRender::setAnimation(int slot, uint index) {
    QAnimations *animations = source[slot].animations;
    if (animations && index < uint(animations->rowCount())) {
        source[slot].animation = animations->at(int(index));
        return;
    }
    // An index out of range empties the picture but leaves the previous animation selected. A
    // caller that wants the frame gone too has to call setFrame with an index past the end, such
    // as UINT_MAX.
    view[slot].image = QImage();
}

void QSprOffRender::setFrame(int slot, uint index) {
    QSprOffSource &s = source[slot];
    QSprOffView &v = view[slot];
    // The grey copy belongs to the old picture, so it is dropped before anything else can return
    // early.
    v.grey = QImage();
    v.greyLevel = -1;
    if (!s.animation || index >= uint(s.animation->frameCount())) {
        s.frame = nullptr;
        v.image = QImage();
        return;
    }
    QAnimationFrame *frame = s.animation->frameAt(int(index));
    s.frame = frame;
    int at = -1;
    // Negative numbers are sorted out before the cast, since -1 would turn into 4294967295 and be
    // searched for as a real group or index.
    if (s.sprites && frame->spriteGroup() >= 0 && frame->spriteIndex() >= 0)
        at = s.sprites->find(0, quint32(frame->spriteGroup()), quint32(frame->spriteIndex()));
    // A frame whose sprite is not found stays selected without a picture: drawSlot skips the
    // sprite but still draws the crosshair.
    if (at < 0) {
        s.sprite = nullptr;
        s.info = QImageInfo();
        v.image = QImage();
        v.palette.clear();
    } else {
        s.sprite = s.sprites->at(uint(at));
        s.info = s.sprite->imageProperties();
        v.image = s.sprite->image(QSpriteImagePalette::Remapped);
        // The table is empty for a true-colour picture, and greyImage uses that to choose its
        // method.
        v.palette = v.image.colorTable();
    }
    v.flip = quint32(frame->flip());
    if (v.flip != 0 && !v.image.isNull())
        v.image =
            v.image.mirrored(v.flip & QAnimationFrame::Horizontally, v.flip & QAnimationFrame::Vertically);
    fitZoom();
    computeGeometry();
}

// Raises the zoom where a tiny sprite would vanish when sizes are cut to whole pixels, and never
// lowers it. A side of 3 at 0.25 gives 0.75, cut to 0, but at 0.5 it gives 1.5, cut to 1; a side
// of 1 needs the full size.
void QSprOffRender::fitZoom() {
    int smallest = INT_MAX;
    for (const QSprOffSource &s : source)
        smallest = std::min({smallest, int(s.info.width), int(s.info.height)});
    if (smallest < 2)
        zoomIndex_ = std::max<quint8>(zoomIndex_, 2);
    else if (smallest < 4)
        zoomIndex_ = std::max<quint8>(zoomIndex_, 1);
}

void QSprOffRender::flipSecond(bool horizontal, bool vertical) {
    QAnimationFrame *frame = source[1].frame;
    if (!frame) return;
    // Reloading the frame brings back its own flip, so the extra flips start from the same state
    // on each call.
    setFrame(1, uint(std::max(frame->index(), 0)));
    QSprOffView &v = view[1];
    // XOR makes a second flip cancel the first: a frame that is already mirrored horizontally ends
    // up unmirrored, and computeGeometry then uses the plain axis again.
    if (horizontal) v.flip ^= QAnimationFrame::Horizontally;
    if (vertical) v.flip ^= QAnimationFrame::Vertically;
    if (horizontal || vertical) {
        if (!v.image.isNull()) v.image = v.image.mirrored(horizontal, vertical);
        v.grey = QImage();
        v.greyLevel = -1;
        computeGeometry();
    }
}

// ------------------------------------------------------------------ placing

void QSprOffRender::setAxisPos(int x, int y) {
    axis = QPoint(x, y);
}

void QSprOffRender::setOffset(float x, float y) {
    offset_ = QPointF(double(x), double(y));
}

void QSprOffRender::setResolution(int width, int height) {
    resWidth = width;
    resHeight = height;
}

void QSprOffRender::setScale(int slot, const QSize &local, float xscale, float yscale, bool wide) {
    // The wide case takes the height that a 16:9 picture of this width would have. At 640 x 480
    // that is 360, so a local height of 240 gives a factor of 1.5; the other case gives 480 / 240
    // = 2.
    const float base = wide ? float(resWidth) * 9.0f * 0.0625f : float(resHeight);
    // A definition may give a local height of 0; the engine's default height stands for it.
    const int height = local.height() != 0 ? local.height() : 240;
    // This factor is one field for both slots, so the latest call decides how the offset is
    // converted to pixels.
    scaleFactor_ = base / float(height);
    view[slot].xScale = scaleFactor_ * xscale;
    view[slot].yScale = scaleFactor_ * yscale;
}

void QSprOffRender::setBackground(const QColor &start, const QColor &end, uchar type, const QString &file) {
    startColor = start;
    endColor = end;
    rebuildBrush();
    // With type 5, an empty or unusable file leaves no picture and only the gradient shows. The
    // other types use the built-in screen.
    if (type == 5)
        background = file.isEmpty() || !isUsablePicture(file) ? QImage() : ::loadImage(file);
    else
        background = builtIn(BuiltInBackground);
}

void QSprOffRender::setCrosshairImages(uchar type, const QString &animationFile, const QString &extraFile) {
    if (type == 0 || type == 1) {
        for (int slot = 0; slot < 2; ++slot)
            view[slot].crosshair = builtIn(BuiltInCrosshairs[type][slot]);
    } else if (type == 2) {
        const QString files[2] = {animationFile, extraFile};
        for (int slot = 0; slot < 2; ++slot) {
            QImage picture;
            if (!files[slot].isEmpty() && isUsablePicture(files[slot])) picture = ::loadImage(files[slot]);
            // Each slot falls back to its built-in crosshair separately, so one bad file does not
            // affect the other. A type above 2 leaves both crosshairs as they were.
            view[slot].crosshair = picture.isNull() ? builtIn(BuiltInCrosshairs[0][slot]) : picture;
        }
    }
}

void QSprOffRender::rebuildBrush() {
    // The gradient spans the widget's height, so it has to be rebuilt on a resize; before there is
    // a widget the height counts as 0.
    const int height = widget ? widget->height() : 0;
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, height));
    gradient.setColorAt(0, startColor);
    gradient.setColorAt(1, endColor);
    backBrush = QBrush(gradient);
}

QPoint QSprOffRender::axisInView(int slot) const {
    QPoint p = axis;
    // The offset is rounded to whole pixels before the zoom. With the axis at (256, 400), an
    // offset of (100, 0), a factor of 2 and zoom 0.5, slot 1 stands at (456, 400) * 0.5 = (228,
    // 200).
    if (slot == 1) p += nearest(offset_ * double(scaleFactor_));
    const float z = zoomFactor();
    return nearest(QPointF(p) * double(z));
}

void QSprOffRender::computeGeometry() {
    const float z = zoomFactor();
    const int left = trunc(float(backPos.x()) * z), top = trunc(float(backPos.y()) * z);
    // QRect takes its bottom right corner as part of the rectangle, hence the -1 here and in the
    // rectangles below.
    backRect = QRect(QPoint(left, top), QPoint(left + trunc(float(background.width()) * z) - 1,
                                               top + trunc(float(background.height()) * z) - 1));
    // Crosshairs grow by whole steps and never shrink below their own size. `h` centres the middle
    // pixel on the enlarged axis pixel: at zoom 3, a crosshair 5 wide covers 15, starts at p.x - 7
    // + 1, and its middle pixel covers p.x to p.x + 2.
    const int k = trunc(std::max(z, 1.0f));
    const int h = k / 2;
    for (int slot = 0; slot < 2; ++slot) {
        const QSprOffSource &s = source[slot];
        QSprOffView &v = view[slot];
        const QPoint p = axisInView(slot);
        if (!v.image.isNull()) {
            const int axisX = s.sprite ? s.sprite->offsetX() : 0;
            const int axisY = s.sprite ? s.sprite->offsetY() : 0;
            // A mirrored picture has its axis counted from the other side: with a width of 50,
            // axis 10 moves to 50 - 10 - 1 = 39.
            const int ax = (v.flip & QAnimationFrame::Horizontally) ? int(s.info.width) - axisX - 1 : axisX;
            const int ay = (v.flip & QAnimationFrame::Vertically) ? int(s.info.height) - axisY - 1 : axisY;
            const int frameX = s.frame ? s.frame->offsetX() : 0;
            const int frameY = s.frame ? s.frame->offsetY() : 0;
            // The anchor is the distance from the picture's corner to the axis, scaled but not
            // zoomed, because drawSlot applies it inside its own zoom. An axis of 39, a frame
            // offset of 5 and a scale of 2 give 68.
            v.anchor = QPoint(trunc(float(ax - frameX) * v.xScale), trunc(float(ay - frameY) * v.yScale));
            v.spriteRect.setLeft(trunc(float(p.x()) - float(v.anchor.x()) * z));
            v.spriteRect.setTop(trunc(float(p.y()) - float(v.anchor.y()) * z));
        }
        v.spriteRect.setRight(v.spriteRect.left() + trunc(float(s.info.width) * z * v.xScale) - 1);
        v.spriteRect.setBottom(v.spriteRect.top() + trunc(float(s.info.height) * z * v.yScale) - 1);
        const int cw = v.crosshair.width() * k, ch = v.crosshair.height() * k;
        const int cl = p.x() - cw / 2 + h, ct = p.y() - ch / 2 + h;
        v.crossRect = QRect(QPoint(cl, ct), QPoint(cl + cw - 1, ct + ch - 1));
    }
}

void QSprOffRender::refresh() {
    computeGeometry();
    update();
}

// The test order follows what lies on top: slot 0 is painted after slot 1, and within a slot the
// crosshair is painted after the sprite.
int QSprOffRender::itemAt(const QPoint &position) const {
    if (view[0].crossRect.contains(position)) return FirstCross;
    if (view[0].spriteRect.contains(position)) return FirstSprite;
    if (view[1].crossRect.contains(position)) return SecondCross;
    if (view[1].spriteRect.contains(position)) return SecondSprite;
    return Scene;
}

// ------------------------------------------------------------------ input

void QSprOffRender::keyPress(QKeyEvent *) {}

void QSprOffRender::keyRelease(QKeyEvent *) {}

void QSprOffRender::setCursor(Qt::CursorShape shape) {
    if (widget) widget->setCursor(QCursor(shape));
}

void QSprOffRender::mousePress(QMouseEvent *event) {
    dragging = true;
    // The starting values are saved so that mouseMove can work from the total distance since the
    // press; adding up small rounded steps would drift.
    pressPos = event->pos();
    savedOffset = offset_;
    savedBackPos = backPos;
    savedAxis = axis;
    grabbed = itemAt(event->pos());
}

void QSprOffRender::mouseMove(QMouseEvent *event) {
    // During a drag the item stays the one grabbed at the press, even when the pointer passes over
    // another.
    const int item = dragging ? grabbed : itemAt(event->pos());
    if (item == Scene)
        setCursor(dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else if (item >= FirstCross && item <= SecondSprite)
        setCursor(Qt::SizeAllCursor);
    else
        setCursor(Qt::ArrowCursor);
    if (!dragging) return;

    const double z = double(zoomFactor());
    QPointF d = QPointF(event->pos() - pressPos);
    // The axis holds whole numbers, so when zoomed in a slot 0 drag is cut to whole unzoomed
    // pixels: 7 mouse pixels at zoom 3 count as 2. The same distance then goes into the axis and
    // the offset.
    if (z > 1 && (grabbed == FirstCross || grabbed == FirstSprite))
        d = QPointF(std::floor(d.x() / z), std::floor(d.y() / z));
    else if (grabbed != Scene)
        d /= z;

    switch (grabbed) {
    case Scene:
        backPos = savedBackPos + nearest(d);
        axis = savedAxis + nearest(d);
        computeGeometry();
        break;
    case FirstCross:
    case FirstSprite:
        // The offset runs from slot 0 to slot 1. Moving the axis by d while taking d out of the
        // offset keeps animation 2 where it is on the screen.
        offset_ = savedOffset - d / double(scaleFactor_);
        axis = savedAxis + nearest(d);
        computeGeometry();
        emit offsetChanged(offset_);
        break;
    case SecondCross:
    case SecondSprite:
        // Here the axis stays put and only the offset grows: 30 pixels at zoom 1 with a factor of
        // 2 make 15 local units.
        offset_ = savedOffset + d / double(scaleFactor_);
        computeGeometry();
        emit offsetChanged(offset_);
        break;
    default:
        break;
    }
    update();
}

void QSprOffRender::mouseRelease(QMouseEvent *) {
    if (grabbed == Scene) setCursor(Qt::OpenHandCursor);
    dragging = false;
}

void QSprOffRender::wheel(QWheelEvent *event) {
    // A usual wheel notch reports 120, so it moves one zoom level; a smaller delta divides to 0
    // and is ignored.
    const int steps = event->angleDelta().y() / 120;
    zoomIndex_ = quint8(std::clamp(int(zoomIndex_) + steps, 0, ZoomLevels - 1));
    computeGeometry();
    update();
}

void QSprOffRender::resize() {
    rebuildBrush();
    if (widget)
        backPos = QPoint(widget->width() - background.width(), widget->height() - background.height());
}

// ------------------------------------------------------------------ painting

const QImage &QSprOffRender::greyImage(int slot, int level) {
    // Gives the sprite's outline filled with a single grey, its transparency kept. The result is
    // cached for one level per slot, so code that changes the picture has to clear the cache.
    QSprOffView &v = view[slot];
    if (v.greyLevel == level && !v.grey.isNull()) return v.grey;
    if (!v.palette.isEmpty()) {
        // For an indexed picture it is enough to recolour the table, and the pixels stay
        // untouched.
        QVector<QRgb> table = v.palette;
        for (QRgb &c : table)
            c = qRgba(level, level, level, qAlpha(c));
        v.grey = v.image.copy();
        v.grey.setColorTable(table);
    } else {
        // A true-colour picture keeps its alpha and takes the factor as its colour.
        v.grey = v.image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < v.grey.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(v.grey.scanLine(y));
            for (int x = 0; x < v.grey.width(); ++x)
                line[x] = qRgba(level, level, level, qAlpha(line[x]));
        }
    }
    v.greyLevel = level;
    return v.grey;
}

void QSprOffRender::drawSlot(QPainter *painter, int slot) {
    const QSprOffSource &s = source[slot];
    QSprOffView &v = view[slot];
    if (s.sprites && s.frame && !v.image.isNull()) {
        const QAnimationFrame *frame = s.frame;
        painter->save();
        const qreal z = qreal(zoomFactor());
        // A scale of 0 counts as 1, as it would otherwise collapse the picture to nothing.
        const qreal fx = frame->scaleX() != 0 ? frame->scaleX() : 1.0;
        const qreal fy = frame->scaleY() != 0 ? frame->scaleY() : 1.0;
        // QPainter applies these steps to the picture in reverse order: it is scaled, moved by the
        // anchor, zoomed, turned and last put on the axis, so the rotation goes round the axis.
        // The angle is negated because QPainter turns clockwise for positive values.
        painter->translate(QPointF(axisInView(slot)));
        painter->rotate(-frame->angle());
        painter->scale(z, z);
        painter->translate(-v.anchor.x(), -v.anchor.y());
        painter->scale(qreal(v.xScale) * fx, qreal(v.yScale) * fy);
        switch (frame->blend()) {
        case QAnimationFrame::NoBlend:
            painter->drawImage(0, 0, v.image);
            break;
        case QAnimationFrame::Addition: {
            const QBlendTarget target = frame->blendTarget();
            // The background under the sprite is first dimmed by multiplying it with the grey
            // outline, which a destination of 256 makes unnecessary. The sprite is then added at
            // source / 256 opacity, so a source of 128 adds half of it.
            if (target.destination < 256) {
                painter->setCompositionMode(QPainter::CompositionMode_Multiply);
                painter->drawImage(0, 0, greyImage(slot, std::min<int>(target.destination, 255)));
            }
            painter->setCompositionMode(QPainter::CompositionMode_Plus);
            painter->setOpacity(qreal(target.source) * (1.0 / 256.0));
            painter->drawImage(0, 0, v.image);
            break;
        }
        case QAnimationFrame::Subtraction:
            // Lighten followed by Difference subtracts without going below 0. For an opaque pixel,
            // background 200 and sprite 50 give 200, then 150; background 30 gives 50, then 0.
            painter->setCompositionMode(QPainter::CompositionMode_Lighten);
            painter->drawImage(0, 0, v.image);
            painter->setCompositionMode(QPainter::CompositionMode_Difference);
            painter->drawImage(0, 0, v.image);
            break;
        default:
            break;
        }
        // Drops the transformation, opacity and composition mode, so the crosshair is drawn
        // upright in plain view coordinates.
        painter->restore();
    }
    if (!v.crosshair.isNull() && v.crossRect.isValid()) painter->drawImage(v.crossRect, v.crosshair);
}

void QSprOffRender::paint(QPainter *painter, QPaintEvent *event) {
    painter->fillRect(event->rect(), backBrush);
    if (!background.isNull() && backRect.isValid()) painter->drawImage(backRect, background);
    // The second animation first, so that the first stands over it and its crosshair.
    drawSlot(painter, 1);
    drawSlot(painter, 0);
}

#include "moc_qsproffrender.cpp"

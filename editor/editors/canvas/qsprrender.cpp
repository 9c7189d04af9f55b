/*
 * Draws one sprite or one animation frame into a host widget and turns mouse, wheel and key input
 * into panning, zooming, axis moves and box edits. setItem() and setFrame() pick the content,
 * updateGeometry() turns document positions into widget rectangles, paint() draws from those
 * rectangles and hitTest() reads them to find what lies under the mouse. The axis is the shared
 * origin, held in widget pixels, while offsets and guide positions are in sprite pixels, so a
 * position maps to position * zoom + axis. Many setters just store a value; refresh() or
 * updateGeometry() has to follow before the rectangles agree with it.
 */
#include "editor/editors/canvas/qsprrender.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor/editors/canvas/qsprrender_math.h"
#include "editor/model/pcximage.h"
#include "editor/model/qsprites.h"
#include "editor/project/qanimations.h"
#include "editor/settings/shellhelpers.h"
#include "editor/settings/qkitsavefile.h"

// The built-in pictures live in the editors' resources.
static void initCanvasImages() {
    // The macro declares a function where it stands, so this wrapper has to stay outside the
    // namespace below. Calling it registers the pictures even when they are linked in from a
    // static library.
    Q_INIT_RESOURCE(canvasimages);
}

namespace {

// The row is the zoom mode, where a nonzero mode means the second row, and the column is the zoom
// level. zoomFactor() caps the column at HighestZoomLevel, so that constant must stay below 12.
// Levels 0 and 1 are 0.25 and 0.5 in both rows.
const float ZoomFactors[2][12] = {
    {0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 2.25f, 2.5f, 2.75f, 3.0f, 3.5f, 4.0f},
    {0.25f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f},
};
// The 1:1 level of each zoom mode.
const uchar ActualLevel[2] = {3, 2};

// Indexed by the background type less one; see setBackground().
const char *const BackgroundPictures[4] = {":/imgs/Imgs/240p.png", ":/imgs/Imgs/480p.png",
                                           ":/imgs/Imgs/720p.png", ":/imgs/Imgs/1080p.png"};
// The row is the crosshair type. The columns follow crossImages: sprite axis, animation axis,
// extra cross.
const char *const CrosshairSets[2][3] = {
    {":/imgs/Imgs/sff.png", ":/imgs/Imgs/air.png", ":/imgs/Imgs/extra.png"},
    {":/imgs/Imgs/cruz.png", ":/imgs/Imgs/cruz2.png", ":/imgs/Imgs/cruz3.png"},
};

} // namespace

// Sets defaults with which the canvas can already paint before settings are applied. The resources
// must be registered before the first readKitImage() call.
QSprRender::QSprRender() {
    initCanvasImages();
    for (int i = 0; i < 3; ++i)
        crossImages[i] = drawable(readKitImage(QLatin1String(CrosshairSets[0][i])));
    setClsnColors(Qt::red, Qt::magenta, Qt::blue, Qt::darkBlue, 100);
    rulerPen = QPen(Qt::black);
    handlePen = QPen(Qt::gray, 1, Qt::SolidLine);
    whiteBrush = QBrush(Qt::white);
    rulerBackBrush = QBrush(backStart);
    guidePen = QPen(QColor(0, 255, 255), 1, Qt::SolidLine);
    rebuildGradient();
}

QSprRender::~QSprRender() = default;

// Converts to the format QPainter blends fastest, so the conversion is paid once and not at each
// repaint. A null picture stays null, which the drawing code tests for.
QImage QSprRender::drawable(const QImage &picture) {
    if (picture.isNull()) return QImage();
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

float QSprRender::zoomFactor() const {
    return ZoomFactors[zoomMode_ ? 1 : 0][std::min<int>(zoomLevel_, HighestZoomLevel)];
}

// Levels 0 to 2 give 1; above that the factor is cut to a whole number, so 2.5 gives 2.
// drawGuides() and hitTest() share it, which keeps the grab area on the drawn line.
int QSprRender::lineThickness() const {
    return zoomLevel_ <= 2 ? 1 : int(zoomFactor());
}

// ------------------------------------------------------------------ documents and contents

void QSprRender::setSprites(QSprites *s) {
    // Only the pointer changes. The current sprite, picture and palette stay until clear(),
    // setItem() or setFrame() replaces them.
    sprites = s;
}

void QSprRender::setAnimations(QAnimations *a) {
    animations = a;
}

// Mode 0 shows a sprite of the archive, mode 1 a frame of an animation. The content of the old
// mode is dropped because the two modes read different members.
void QSprRender::setViewMode(int mode) {
    viewMode_ = mode;
    clear();
}

// Drops the shown item but keeps the documents, the view and the onion sprite. The rectangles are
// not recomputed here; setItem() does that at its end.
void QSprRender::clear() {
    sprite = nullptr;
    animation = nullptr;
    frame = nullptr;
    frameIndex = -1;
    imageWidth = imageHeight = 0;
    boxes.clear();
    hovered = -1;
    selection = false;
    image = QImage();
    displayPalette.clear();
}

// In mode 0 this loads the sprite itself. Otherwise it only selects the animation, and nothing is
// drawn for it until setFrame() names a frame.
void QSprRender::setItem(uint index) {
    clear();
    if (viewMode_ == 0) {
        sprite = sprites ? sprites->at(index) : nullptr;
        if (sprite) {
            const QImageInfo info = sprite->imageProperties();
            imageWidth = info.width;
            imageHeight = info.height;
            // Needs the two sizes just set, and must run before updateGeometry() since it may
            // change the zoom level.
            enforceMinimumZoom();
        }
        loadImage();
    } else {
        // Capping at INT_MAX keeps a huge unsigned index from turning negative in the cast.
        animation = animations ? animations->at(int(std::min<uint>(index, uint(INT_MAX)))) : nullptr;
    }
    updateGeometry();
}

// Needs an animation chosen by setItem(). An index past the end is ignored and the present frame
// stays.
void QSprRender::setFrame(uint index) {
    if (!animation || index >= uint(animation->frameCount())) return;
    frame = animation->frameAt(int(index));
    frameIndex = int(index);
    sprite = nullptr;
    imageWidth = imageHeight = 0;
    // A negative group or index refers to no sprite. Without this test the cast would turn -1 into
    // 4294967295 and search for that.
    if (sprites && frame->spriteGroup() >= 0 && frame->spriteIndex() >= 0) {
        const int at = sprites->find(0, quint32(frame->spriteGroup()), quint32(frame->spriteIndex()));
        sprite = at >= 0 ? sprites->at(uint(at)) : nullptr;
    }
    if (sprite) {
        const QImageInfo info = sprite->imageProperties();
        imageWidth = info.width;
        imageHeight = info.height;
    }
    // Both loads rely on the frame and sprite set above: the picture is mirrored as the frame's
    // flip says.
    loadImage();
    loadFrameBoxes();
    if (sprite) enforceMinimumZoom();
    updateGeometry();
}

void QSprRender::loadImage() {
    if (!sprite) {
        image = QImage();
        displayPalette.clear();
        return;
    }
    // The palette that the archive's remapping leads to is used here, as in setPalette().
    image = sprite->image(QSpriteImagePalette::Remapped);
    if (viewMode_ == 1 && frame && frame->flip() != 0 && !image.isNull())
        image = image.mirrored(frame->flip() & QAnimationFrame::Horizontally,
                               frame->flip() & QAnimationFrame::Vertically);
    // Replaces a table chosen through setPalette(), so that choice has to be made again after a
    // new item or frame. A true-colour picture yields an empty table.
    displayPalette = image.colorTable();
}

// Changes the display table and leaves the picture's own table alone; shownImage() notices the
// difference at the next paint. An index outside the archive's palettes falls back to the sprite's
// own palette, and with no sprite either the table stays as it is.
void QSprRender::setPalette(int index) {
    if (!sprites) return;
    QSpritePalette *palette = nullptr;
    if (index >= 0 && index < sprites->paletteCount())
        palette = sprites->paletteAt(uint(index));
    else if (sprite)
        palette = sprite->palette();
    if (!palette) return;
    QSubItem destination;
    // Follows the remapping from the palette's group and number to its destination. If there is no
    // mapping, or the destination is not in the archive, the palette picked above is kept.
    if (sprites->remap()->remap(QSubItem(palette->itemGroup(), palette->itemIndex()), destination)) {
        const int at = sprites->findPalette(0, destination.group, destination.number);
        if (at >= 0) palette = sprites->paletteAt(uint(at));
    }
    displayPalette = palette->colors();
}

// Recolours a table in place and keeps alpha. For the colour 240, 100, 20 effect 1 gives grey 120,
// effect 2 gives 255, 132, 52 and effect 3 gives 208, 68, 0, both clamped to the byte range. Other
// effects leave the colours unchanged.
void QSprRender::transformColors(int effect, QVector<QRgb> &colors) {
    for (QRgb &c : colors) {
        const int r = qRed(c), g = qGreen(c), b = qBlue(c), a = qAlpha(c);
        switch (effect) {
        case 1: {
            const int mean = (r + g + b) / 3;
            c = qRgba(mean, mean, mean, a);
            break;
        }
        case 2:
            c = qRgba(std::min(r + 32, 255), std::min(g + 32, 255), std::min(b + 32, 255), a);
            break;
        case 3:
            c = qRgba(std::max(r - 32, 0), std::max(g - 32, 0), std::max(b - 32, 0), a);
            break;
        default:
            break;
        }
    }
}

// The effect is baked into the picture here, so setOnion() must come first for a new effect to
// show.
void QSprRender::setOnionSprite(uint index) {
    onionSprite = sprites ? sprites->at(index) : nullptr;
    if (onionSprite) {
        QImage picture = onionSprite->image(QSpriteImagePalette::Default);
        // Only an indexed picture has a table to recolour; a true-colour one is shown as it is.
        if (picture.format() == QImage::Format_Indexed8) {
            QVector<QRgb> table = picture.colorTable();
            transformColors(onionEffect, table);
            picture.setColorTable(table);
        }
        onionImage = drawable(picture);
    } else {
        onionImage = QImage();
    }
    updateGeometry();
}

// Stores the values without touching the picture or its rectangle. The effect waits for
// setOnionSprite(), and switching the onion on waits for updateGeometry(), which leaves the
// rectangle empty while it is off.
void QSprRender::setOnion(bool enabled, int effect, int opacityPercent) {
    onionOn = enabled;
    onionEffect = effect;
    onionOpacity = float(opacityPercent) / 100.0f;
}

void QSprRender::setShowTransColor(bool on) {
    transColorShown = on;
    if (widget) widget->repaint();
}

void QSprRender::setColorPickMode(bool on) {
    colorPickMode = on;
}

void QSprRender::setLocked(bool on) {
    locked = on;
}

// Hides the background, sprites, boxes, crosshairs and guides; paint() still draws the gradient
// and the rulers.
void QSprRender::setContentHidden(bool hidden) {
    contentHidden = hidden;
}

// ------------------------------------------------------------------ appearance

void QSprRender::rebuildGradient() {
    // The gradient spans the widget's height, so it has to be rebuilt on each resize. Without a
    // widget the height is 0 until one is there.
    const int height = widget ? widget->height() : 0;
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, backStart);
    gradient.setColorAt(1, backEnd);
    gradientBrush = QBrush(gradient);
}

// Types 1 to 4 take a built-in picture, 5 takes the user's file if it is usable, and other values
// mean no picture. The offset is in unzoomed pixels from the axis, so the picture pans and zooms
// with the sprite once updateGeometry() has run.
void QSprRender::setBackground(const QColor &start, const QColor &end, uchar type, int x, int y,
                               const QString &file) {
    backStart = start;
    backEnd = end;
    // The rulers share the gradient's start colour.
    rulerBackBrush = QBrush(backStart);
    rebuildGradient();
    backgroundOffset = QPoint(x, y);
    if (type >= 1 && type <= 4)
        background = drawable(readKitImage(QLatin1String(BackgroundPictures[type - 1])));
    else if (type == 5)
        background = isUsablePicture(file) ? drawable(::loadImage(file)) : QImage();
    else
        background = QImage();
}

// Types 0 and 1 take a built-in set. Type 2 takes the user's files, and a file that is empty or
// unusable is replaced by the matching picture of set 0. Other types leave the present pictures.
// The rectangles depend on the picture sizes, so updateGeometry() has to follow.
void QSprRender::setCrosshairImages(uchar type, const QString &spriteFile, const QString &animationFile,
                                    const QString &extraFile) {
    if (type == 0 || type == 1) {
        for (int i = 0; i < 3; ++i)
            crossImages[i] = drawable(readKitImage(QLatin1String(CrosshairSets[type][i])));
    } else if (type == 2) {
        const QString files[3] = {spriteFile, animationFile, extraFile};
        for (int i = 0; i < 3; ++i) {
            crossImages[i] = drawable(!files[i].isEmpty() && isUsablePicture(files[i])
                                          ? ::loadImage(files[i])
                                          : readKitImage(QLatin1String(CrosshairSets[0][i])));
        }
    }
}

void QSprRender::setClsnColors(const QColor &clsn1, const QColor &clsn1Default, const QColor &clsn2,
                               const QColor &clsn2Default, int opacityPercent) {
    // The slots are not in parameter order: both plain classes come first, then both defaults. The
    // constructor's red, magenta, blue, dark blue is thus stored as red, blue, magenta, dark blue.
    // setClsnVisibility() uses the same slots.
    clsnColors[0] = clsn1;
    clsnColors[1] = clsn2;
    clsnColors[2] = clsn1Default;
    clsnColors[3] = clsn2Default;
    for (int k = 0; k < 4; ++k) {
        clsnSolid[k] = QBrush(clsnColors[k]);
        // The hatch leans one way for the plain classes and the other way for the defaults, so
        // they can be told apart even in equal colours.
        clsnHatch[k] = QBrush(clsnColors[k], k < 2 ? Qt::BDiagPattern : Qt::FDiagPattern);
    }
    clsnOpacity = float(opacityPercent) / 100.0f;
}

void QSprRender::setClsnVisibility(bool clsn1, bool clsn2, bool clsn1Default, bool clsn2Default,
                                   bool rulers) {
    clsnVisible[0] = clsn1;
    clsnVisible[1] = clsn2;
    clsnVisible[2] = clsn1Default;
    clsnVisible[3] = clsn2Default;
    rulersShown = rulers;
}

// Both flags steer paint() and hitTest() alike, so that the item drawn on top is also the one the
// mouse takes.
void QSprRender::setDrawOrder(bool boxesOver, bool spriteOver) {
    boxesOverCrosshairs = boxesOver;
    spriteOverGuides = spriteOver;
}

void QSprRender::setCrossVisibility(bool spriteCross, bool animationCross) {
    spriteCrossShown = spriteCross;
    animationCrossShown = animationCross;
}

void QSprRender::setExtraCrossVisible(bool visible) {
    extraCrossShown = visible;
}

void QSprRender::setGuidesVisible(bool visible) {
    guidesShown = visible;
}

// The position is in sprite pixels from the axis. Its rectangle follows at the next
// updateGeometry().
void QSprRender::setExtraCrossPos(const QPoint &position) {
    extraPos = position;
}

// ------------------------------------------------------------------ view

void QSprRender::setAxisPos(int x, int y) {
    // In widget pixels, so this value is not scaled by the zoom.
    axis = QPoint(x, y);
}

void QSprRender::setZoomCenter(int mode) {
    zoomCenter_ = mode;
}

// The level number is kept, not the factor: level 3 is 1.0 in mode 0 but 2.0 in mode 1.
void QSprRender::setZoomMode(uchar mode) {
    zoomMode_ = mode;
    zoomLevel_ = std::min<uchar>(zoomLevel_, HighestZoomLevel);
    updateGeometry();
}

void QSprRender::setZoomLevel(uchar level) {
    setZoomLevelKeepingCentre(level);
}

// With zoom centre 1 the sprite point in the middle of the widget stays there; otherwise the axis
// keeps its place and the picture grows around it. For a centre at 200 and an axis at 260, going
// from 1.0 to 2.0 keeps a distance of 60 sprite pixels and puts the axis at 320. Callers update
// the rectangles themselves.
void QSprRender::setZoomLevelKeepingCentre(int level) {
    const QPoint centre = widget ? QPoint(widget->width() / 2, widget->height() / 2) : QPoint();
    const float z = zoomFactor();
    // The distance must be taken with the old factor, before the level changes below.
    const QPoint d(canvas::nearest(float(axis.x() - centre.x()) / z),
                   canvas::nearest(float(axis.y() - centre.y()) / z));
    // Clamped while still an int, since -1 stored in a uchar would become 255.
    zoomLevel_ = uchar(std::min(std::max(level, 0), int(HighestZoomLevel)));
    if (zoomCenter_ == 1) {
        const float z2 = zoomFactor();
        axis = centre + QPoint(canvas::nearest(float(d.x()) * z2), canvas::nearest(float(d.y()) * z2));
    }
}

void QSprRender::zoomIn() {
    setZoomLevelKeepingCentre(zoomLevel_ + 1);
    updateGeometry();
    update();
}

// Stops where a small picture would shrink too far, with the same limits as enforceMinimumZoom();
// otherwise that function would raise the level again at the next item.
void QSprRender::zoomOut() {
    if (sprite) {
        if (zoomLevel_ == 1 && (imageWidth < 4 || imageHeight < 4)) return;
        if (zoomLevel_ == 2 && (imageWidth < 2 || imageHeight < 2)) return;
    }
    if (zoomLevel_ > 0) setZoomLevelKeepingCentre(zoomLevel_ - 1);
    updateGeometry();
    update();
}

void QSprRender::zoomActual() {
    setZoomLevelKeepingCentre(ActualLevel[zoomMode_ ? 1 : 0]);
    updateGeometry();
    update();
}

// Raises the level for tiny pictures and never lowers it. A picture 3 pixels wide at 0.25 would
// get int(0.75) = 0 widget pixels and vanish; level 1 gives it 1. Call it only with a sprite,
// because the zero sizes of an empty canvas would force level 2.
void QSprRender::enforceMinimumZoom() {
    if ((imageWidth < 2 || imageHeight < 2) && zoomLevel_ < 2)
        zoomLevel_ = 2;
    else if ((imageWidth < 4 || imageHeight < 4) && zoomLevel_ == 0)
        zoomLevel_ = 1;
}

void QSprRender::refresh() {
    updateGeometry();
    if (widget) widget->repaint();
}

// Recomputes the rectangles that paint() and hitTest() share. It has to run after a change of
// zoom, axis, content, offsets or pictures, or the mouse and the drawing work with old places.
void QSprRender::updateGeometry() {
    const float z = zoomFactor();
    const float ax = float(axis.x()), ay = float(axis.y());

    if (background.isNull())
        backgroundRect = QRect();
    else
        backgroundRect =
            QRect(int(float(backgroundOffset.x()) * z + ax), int(float(backgroundOffset.y()) * z + ay),
                  int(float(background.width()) * z), int(float(background.height()) * z));

    spriteRect = QRect();
    if (sprite && viewMode_ == 0) {
        drawnAxis = QPoint(sprite->offsetX(), sprite->offsetY());
    } else if (sprite && viewMode_ == 1 && frame) {
        // drawnAxis is the picture point that lies on the axis. A flip mirrors it: width 40 and
        // offset 10 give 40 - 10 - 1 = 29. The frame's offset is then taken off, because a
        // positive one moves the picture right or down; with 5 the result is 24.
        const int sx = sprite->offsetX(), sy = sprite->offsetY();
        drawnAxis = QPoint(
            ((frame->flip() & QAnimationFrame::Horizontally) ? imageWidth - sx - 1 : sx) - frame->offsetX(),
            ((frame->flip() & QAnimationFrame::Vertically) ? imageHeight - sy - 1 : sy) - frame->offsetY());
    }
    // With the axis at 100, drawnAxis 10, zoom 2 and width 40, the left edge is 80 and the width
    // 80.
    if (sprite && (viewMode_ == 0 || frame))
        spriteRect = QRect(int(ax - float(drawnAxis.x()) * z), int(ay - float(drawnAxis.y()) * z),
                           int(float(imageWidth) * z), int(float(imageHeight) * z));

    // The onion sprite is placed by its own axis in both view modes; frame offsets do not move it.
    onionRect = QRect();
    if (onionOn && onionSprite && !onionImage.isNull())
        onionRect =
            QRect(int(ax - float(onionSprite->offsetX()) * z), int(ay - float(onionSprite->offsetY()) * z),
                  int(float(onionImage.width()) * z), int(float(onionImage.height()) * z));

    // Crosshair pictures scale by whole factors and not below 1, so they stay sharp and visible
    // when zoomed out. The half step h centres them on a magnified pixel: a picture 9 wide at zoom
    // 4 starts at axis - 18 + 2 = axis - 16, so its middle pixel covers axis to axis + 3.
    const int s = int(std::max(1.0f, z));
    const int h = s / 2;
    const QImage &spriteCross = crossImages[0];
    crossRects[0] =
        QRect(axis.x() - (spriteCross.width() * s) / 2 + h, axis.y() - (spriteCross.height() * s) / 2 + h,
              spriteCross.width() * s, spriteCross.height() * s);
    auto placed = [&](const QImage &picture, const QPoint &position) {
        return QRect(int(float(position.x()) * z + float(h - (picture.width() * s) / 2) + ax),
                     int(float(position.y()) * z + float(h - (picture.height() * s) / 2) + ay),
                     picture.width() * s, picture.height() * s);
    };
    crossRects[1] = frame ? placed(crossImages[1], QPoint(frame->offsetX(), frame->offsetY())) : QRect();
    crossRects[2] = placed(crossImages[2], extraPos);

    // Comes last because the box views depend on the same zoom and axis.
    if (viewMode_ == 1) updateBoxViews();
}

// ------------------------------------------------------------------ painting

const QImage &QSprRender::shownImage(ImageVariant variant, bool entryZeroOpaque, int grey) {
    // Gives the picture ready to draw, from a cache with one slot per variant. The reference
    // points into that slot, so the next call for the same variant may overwrite what it refers
    // to.
    ShownImage &s = shown[variant];
    if (image.format() == QImage::Format_Indexed8) {
        // Palette tricks work on the colour table: the pixels are mapped once
        // through it and again only when the table or the image changes.
        QRgb table[256];
        const int n = std::min(displayPalette.size(), 256);
        for (int i = 0; i < n; ++i)
            table[i] = displayPalette.at(i);
        // Filling up to 256 entries makes pixels beyond a short palette transparent and keeps the
        // lookup inside the table. It also lets the whole table be compared below.
        for (int i = n; i < 256; ++i)
            table[i] = 0;
        // Done before the variants and before premultiplying, both of which read the alpha.
        if (entryZeroOpaque) table[0] |= 0xff000000u;
        for (QRgb &c : table) {
            if (variant == InvertedAlpha)
                c = qRgba(qRed(c), qGreen(c), qBlue(c), 255 - qAlpha(c));
            else if (variant == GreyColors)
                c = qRgba(grey, grey, grey, qAlpha(c));
            c = qPremultiply(c);
        }
        // The cache key covers new pixels; the table covers a changed palette, grey value or
        // visible transparent colour, as these are already worked into it.
        if (s.valid && s.sourceKey == image.cacheKey() && std::memcmp(s.table, table, sizeof table) == 0)
            return s.argb;
        if (s.argb.size() != image.size()) s.argb = QImage(image.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y) {
            const uchar *from = image.constScanLine(y);
            QRgb *to = reinterpret_cast<QRgb *>(s.argb.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                to[x] = table[from[x]];
        }
        std::memcpy(s.table, table, sizeof table);
        s.sourceKey = image.cacheKey();
        s.grey = -1;
        s.valid = true;
        return s.argb;
    }
    // A true-colour picture has no table: its variants are made on a copy of its pixels.
    const int key = variant == GreyColors ? grey : -1;
    // The grey value is compared only for the grey variant. entryZeroOpaque plays no part here, as
    // there is no entry 0.
    if (s.valid && s.sourceKey == image.cacheKey() && s.grey == key) return s.argb;
    // Without premultiplied colours the alpha can be inverted or the colour replaced on its own;
    // premultiplying waits until the end.
    QImage copy = image.convertToFormat(QImage::Format_ARGB32);
    if (variant != PlainColors) {
        for (int y = 0; y < copy.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(copy.scanLine(y));
            for (int x = 0; x < copy.width(); ++x) {
                const QRgb c = line[x];
                line[x] = variant == InvertedAlpha ? qRgba(qRed(c), qGreen(c), qBlue(c), 255 - qAlpha(c))
                                                   : qRgba(grey, grey, grey, qAlpha(c));
            }
        }
    }
    s.argb = copy.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    s.sourceKey = image.cacheKey();
    s.grey = key;
    s.valid = true;
    return s.argb;
}

// Draws from back to front: gradient, background picture, onion, then sprite, boxes and crosshairs
// in the chosen order, with the guides either under the sprite or above everything but the rulers.
// hitTest() tests in the reverse order, so change both together.
void QSprRender::paint(QPainter *painter, QPaintEvent *event) {
    painter->fillRect(event->rect(), gradientBrush);
    if (!contentHidden) {
        if (!background.isNull() && !backgroundRect.isEmpty()) painter->drawImage(backgroundRect, background);
        if (onionOn && !onionImage.isNull() && !onionRect.isEmpty()) {
            painter->setOpacity(onionOpacity);
            painter->drawImage(onionRect, onionImage);
            // The painter is shared with the steps that follow, which expect full opacity.
            painter->setOpacity(1.0);
        }
        if (spriteOverGuides) drawGuides(painter);
        drawSprite(painter);
        if (boxesOverCrosshairs) {
            drawCrosshairs(painter);
            if (viewMode_ == 1) drawBoxes(painter);
        } else {
            if (viewMode_ == 1) drawBoxes(painter);
            drawCrosshairs(painter);
        }
        if (!spriteOverGuides) drawGuides(painter);
    }
    if (rulersShown) drawRulers(painter);
}

// The sprite view just fills spriteRect. A frame may be rotated, scaled and blended, so it is
// drawn through a painter transform instead.
void QSprRender::drawSprite(QPainter *painter) {
    if (!sprites || image.isNull()) return;
    if (viewMode_ == 0) {
        if (!spriteRect.isEmpty()) painter->drawImage(spriteRect, shownImage(PlainColors, transColorShown));
        return;
    }
    if (!frame) return;
    const float z = zoomFactor();
    painter->save();
    // The transforms act on the picture in reverse order: it is shifted so that drawnAxis is at
    // the origin, scaled, rotated and then moved to the axis. Scaling and rotation therefore turn
    // about the axis. QPainter turns clockwise for positive angles, hence the minus sign.
    painter->translate(axis);
    painter->rotate(-frame->angle());
    // A scale of 0 counts as 1; used as it is, it would flatten the picture to nothing.
    const double sx = frame->scaleX() == 0 ? 1.0 : frame->scaleX();
    const double sy = frame->scaleY() == 0 ? 1.0 : frame->scaleY();
    painter->scale(double(z) * sx, double(z) * sy);
    painter->translate(-drawnAxis);
    const int blend = frame->blend();
    if (blend == QAnimationFrame::NoBlend) {
        painter->drawImage(0, 0, shownImage(PlainColors, transColorShown));
    } else {
        // With inverted alpha only the transparent parts show, in their palette colour. This has
        // to be drawn while the normal composition mode is still set.
        if (transColorShown) painter->drawImage(0, 0, shownImage(InvertedAlpha, false));
        const QBlendTarget target = frame->blendTarget();
        if (blend == QAnimationFrame::Addition) {
            // Multiplying by a grey darkens what is already there: 128 leaves about half. At 255
            // the step would change nothing and is skipped.
            if (target.destination < 255) {
                painter->setCompositionMode(QPainter::CompositionMode_Multiply);
                painter->drawImage(0, 0,
                                   shownImage(GreyColors, false, std::min<int>(target.destination, 255)));
            }
            painter->setCompositionMode(QPainter::CompositionMode_Plus);
            // The source share counts in 256ths, so 128 adds half of the sprite's colour and 256
            // all of it.
            painter->setOpacity(double(target.source) / 256.0);
            painter->drawImage(0, 0, shownImage(PlainColors, false));
        } else {
            // Two passes make a subtraction that stops at zero. Lighten leaves the larger of
            // backdrop and sprite, and Difference takes the sprite off again. Where the sprite is
            // opaque, backdrop 200 and sprite 50 give 200, then 150; backdrop 30 gives 50, then 0.
            const QImage &plain = shownImage(PlainColors, false);
            painter->setCompositionMode(QPainter::CompositionMode_Lighten);
            painter->drawImage(0, 0, plain);
            painter->setCompositionMode(QPainter::CompositionMode_Difference);
            painter->drawImage(0, 0, plain);
        }
    }
    // Brings back the transform, opacity and composition mode for the boxes and crosshairs.
    painter->restore();
}

void QSprRender::drawCrosshairs(QPainter *painter) {
    if (spriteCrossShown && !crossImages[0].isNull()) painter->drawImage(crossRects[0], crossImages[0]);
    if (animationCrossShown && viewMode_ == 1 && frame && !crossImages[1].isNull())
        painter->drawImage(crossRects[1], crossImages[1]);
    if (extraCrossShown && !crossImages[2].isNull()) painter->drawImage(crossRects[2], crossImages[2]);
}

void QSprRender::drawGuides(QPainter *painter) {
    if (!guidesShown || !widget) return;
    const float z = zoomFactor();
    const int t = lineThickness();
    const int width = canvas::nearest(z);
    if (guidePen.width() != width) guidePen.setWidth(width);
    painter->setPen(guidePen);
    // The guide position is in sprite pixels, so the line follows pan and zoom. Half the thickness
    // puts the pen's middle inside the magnified pixel, and the ends reach past the widget so that
    // no line cap shows.
    const int y = int(float(guidePos.y()) * z + float(axis.y()) + float(t / 2));
    painter->drawLine(-t, y, widget->width() + t, y);
    const int x = int(float(guidePos.x()) * z + float(axis.x()) + float(t / 2));
    painter->drawLine(x, -t, x, widget->height() + t);
}

void QSprRender::drawRulerLabel(QPainter *painter, int value, const QRect &rect) {
    // Labels are laid out once per value and font, so a repaint of the same
    // view lays out no text.
    if (painter->font() != rulerFont) {
        // A prepared text fits one font, so a font change empties the whole cache.
        rulerLabels.clear();
        rulerFont = painter->font();
    }
    auto it = rulerLabels.constFind(value);
    if (it == rulerLabels.constEnd()) {
        QStaticText text(QString::number(value));
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), rulerFont);
        it = rulerLabels.insert(value, text);
    }
    const QSizeF size = it->size();
    painter->drawStaticText(QPointF(rect.x() + (rect.width() - size.width()) / 2.0,
                                    rect.y() + (rect.height() - size.height()) / 2.0),
                            *it);
}

void QSprRender::drawRulers(QPainter *painter) {
    if (!widget) return;
    const int width = widget->width(), height = widget->height();
    painter->fillRect(QRect(0, 0, 30, height), rulerBackBrush);
    painter->fillRect(QRect(30, 0, width - 30, 30), rulerBackBrush);
    painter->fillRect(QRect(10, 10, 10, height), whiteBrush);
    painter->fillRect(QRect(20, 10, width - 10, 10), whiteBrush);
    painter->setPen(rulerPen);
    const float z = zoomFactor();
    // step is the number of sprite pixels between ticks and spacing the same distance in widget
    // pixels, kept near 10. Zoom 4 gives step 2 and spacing 8; zoom 0.25 gives 40 and 10. The
    // lower bound of 1 protects the divisions below.
    const int step = std::max(1, int(10.0f / z));
    const int spacing = std::max(1, int(float(step) * z));

    // along the top
    int x = (axis.x() - 30) % spacing + 30;
    // n counts the ticks left until the axis and v is the sprite coordinate. With the axis at 105,
    // spacing 10 and step 10, the first tick is at 35, n is 7 and v is -70, so 0 falls on 105.
    int n = (axis.x() - x) / spacing;
    int v = -n * step;
    for (int i = 0; i <= (width - 30) / spacing; ++i) {
        // Counting from the axis makes 0 and each fifth tick from it long and labelled, however
        // the view is panned. The first tick gets no label because it lies at the corner where the
        // rulers meet.
        if (n % 5 == 0) {
            painter->drawLine(x, 20, x, 29);
            if (i > 0) drawRulerLabel(painter, v, QRect(x - 5 * spacing, 0, 10 * spacing, 30));
        } else {
            painter->drawLine(x, 24, x, 29);
        }
        x += spacing;
        v += step;
        --n;
    }
    // along the left side
    int y = (axis.y() - 30) % spacing + 30;
    // The same scheme as along the top, with the height in place of the width; values grow
    // downwards.
    n = (axis.y() - y) / spacing;
    v = -n * step;
    for (int i = 0; i <= (height - 30) / spacing; ++i) {
        if (n % 5 == 0) {
            painter->drawLine(20, y, 29, y);
            if (i > 0) drawRulerLabel(painter, v, QRect(0, y - 5 * spacing, 30, 10 * spacing));
        } else {
            painter->drawLine(24, y, 29, y);
        }
        y += spacing;
        v += step;
        --n;
    }
}

// ------------------------------------------------------------------ hit test and input

int QSprRender::hitTest(const QPoint &point) {
    // A locked canvas reports the background everywhere, so a drag can only pan.
    if (locked) return Background;
    const int width = widget ? widget->width() : 0, height = widget ? widget->height() : 0;
    // The bands along the top and left edges belong to the rulers, and nothing beneath them can be
    // grabbed.
    if (QRect(0, 0, 30, height).contains(point) || QRect(0, 0, width, 30).contains(point)) return Background;
    const float z = zoomFactor();
    const int t = lineThickness();
    // The grab band starts one pixel before the line and is two wider than it, so a line of
    // thickness 1 can be caught over 3 pixels.
    const QPoint g(axis.x() + canvas::nearest(float(guidePos.x()) * z) - 1,
                   axis.y() + canvas::nearest(float(guidePos.y()) * z) - 1);
    const bool onVertical = g.x() <= point.x() && point.x() < g.x() + t + 2;
    const bool onHorizontal = g.y() <= point.y() && point.y() < g.y() + t + 2;
    if (guidesShown && !spriteOverGuides) {
        if (onVertical) return VerticalGuide;
        if (onHorizontal) return HorizontalGuide;
    }
    // While boxes are being drawn, whatever lies below the guides is ignored, so a new box can
    // start on top of the sprite or another box.
    if (viewMode_ == 1 && drawMode) return Background;
    if (boxesOverCrosshairs) {
        const int b = hitTestBoxes(point);
        if (b >= 0) return b;
    }
    if (extraCrossShown && crossRects[2].contains(point)) return ExtraCross;
    if (animationCrossShown && viewMode_ == 1 && crossRects[1].contains(point)) return AnimationCross;
    // Grabbing the sprite crosshair pans the view, as it marks the axis itself.
    if (spriteCrossShown && crossRects[0].contains(point)) return Background;
    if (!boxesOverCrosshairs) {
        const int b = hitTestBoxes(point);
        if (b >= 0) return b;
    }
    if (spriteRect.contains(point)) return Sprite;
    if (guidesShown && spriteOverGuides) {
        if (onVertical) return VerticalGuide;
        if (onHorizontal) return HorizontalGuide;
    }
    return Background;
}

void QSprRender::applyCursor(int z, Qt::KeyboardModifiers modifiers) {
    if (!widget) return;
    Qt::CursorShape shape;
    // Ctrl pans from any place, see mousePress(), so the hand is shown whatever lies under the
    // mouse.
    if (modifiers == Qt::ControlModifier) {
        shape = Qt::OpenHandCursor;
    } else {
        switch (z) {
        case Background:
            shape = dragging ? Qt::ClosedHandCursor
                             : (drawMode && viewMode_ == 1 ? Qt::CrossCursor : Qt::OpenHandCursor);
            break;
        case Sprite:
            shape = colorPickMode ? Qt::CrossCursor : Qt::SizeAllCursor;
            break;
        case AnimationCross:
        case ExtraCross:
        case Box:
            shape = Qt::SizeAllCursor;
            break;
        case HorizontalGuide:
        // Codes 7 to 14 are the selection handles. Their cursors pair opposite ones: 8 with 13, 10
        // with 11, 7 with 14 and 9 with 12.
        case 8:
        case 13:
            shape = Qt::SizeVerCursor;
            break;
        case VerticalGuide:
        case 10:
        case 11:
            shape = Qt::SizeHorCursor;
            break;
        case 7:
        case 14:
            shape = Qt::SizeFDiagCursor;
            break;
        case 9:
        case 12:
            shape = Qt::SizeBDiagCursor;
            break;
        default:
            shape = Qt::ArrowCursor;
            break;
        }
    }
    widget->setCursor(shape);
}

// Works from the plain rectangle, so a frame's rotation and scale are not taken into account.
QPoint QSprRender::spritePixelAt(const QPoint &point) const {
    const float z = zoomFactor();
    return QPoint(canvas::nearest(float(point.x() - spriteRect.left()) / z),
                  canvas::nearest(float(point.y() - spriteRect.top()) / z));
}

void QSprRender::captureColor(const QPoint &point) {
    if (image.format() != QImage::Format_Indexed8) return;
    const QPoint p = spritePixelAt(point);
    // Rounding or a drag beyond the edge can give a point outside the picture, and valid() filters
    // it out. The signal carries the palette index, not the colour.
    if (image.valid(p)) emit colorCaptured(uchar(image.pixelIndex(p)));
}

void QSprRender::mousePress(QMouseEvent *event) {
    const QPoint point = event->pos();
    if (event->button() != Qt::LeftButton) {
        // A right press only notes the zone; the work is done in mouseRelease(). During a left
        // drag the zone must not change.
        if (!dragging) zone = hitTest(point);
        return;
    }
    if (widget) widget->setFocus();
    dragging = true;
    moved = false;
    lastPos = point;
    if (viewMode_ == 1 && drawMode) {
        pressBoxes(-1, event->modifiers(), point);
        return;
    }
    // Ctrl turns the press into a pan even over a box or the sprite.
    zone = (event->modifiers() & Qt::ControlModifier) ? int(Background) : hitTest(point);
    if (zone >= Box && zone <= HandleLast) {
        pressBoxes(zone, event->modifiers(), point);
        applyCursor(zone, event->modifiers());
        return;
    }
    // A press outside the boxes and handles drops the selection.
    clearSelection();
    if (zone == Sprite && colorPickMode) captureColor(point);
    // The drag works on a copy of the offset. The document is not touched until the button is
    // released.
    if (zone == Sprite) {
        if (viewMode_ == 1 && frame)
            dragValue = QPoint(frame->offsetX(), frame->offsetY());
        else if (sprite)
            dragValue = QPoint(sprite->offsetX(), sprite->offsetY());
    } else if (zone == AnimationCross && frame) {
        dragValue = QPoint(frame->offsetX(), frame->offsetY());
    }
    applyCursor(zone, event->modifiers());
}

void QSprRender::mouseMove(QMouseEvent *event) {
    const QPoint point = event->pos();
    // The zone is fixed at the press, so a drag keeps its target even when the mouse runs over
    // something else.
    if (!dragging) zone = hitTest(point);
    applyCursor(zone, event->modifiers());
    emit cursorChanged(point - axis);
    if (!dragging) return;
    if (colorPickMode && zone != Background) {
        captureColor(point);
        return;
    }
    const float z = zoomFactor();
    QPoint d;
    if (z <= 1.0f || zone == Background) {
        d = point - lastPos;
        // For handles lastPos stays at the press point, so d is the whole distance since then and
        // not the last step.
        if (zone < HandleFirst) lastPos += d;
        if (z < 1.0f && zone != Background)
            d = QPoint(canvas::nearest(float(d.x()) / z), canvas::nearest(float(d.y()) / z));
    } else {
        int dx = 0, dy = 0;
        // Above 1.0 the content moves in whole sprite pixels. At zoom 4 a move of 10 gives dx 2
        // and lastPos advances by 8; the remaining 2 count towards the next event. Horizontal
        // guides and the edge handles 8 and 13 ignore sideways movement, the vertical ones up and
        // down.
        if (zone != HorizontalGuide && zone != 8 && zone != 13) dx = int(float(point.x() - lastPos.x()) / z);
        if (zone < HandleFirst) lastPos.rx() = int(float(lastPos.x()) + float(dx) * z);
        if (zone != VerticalGuide && zone != 10 && zone != 11) dy = int(float(point.y() - lastPos.y()) / z);
        if (zone < HandleFirst) lastPos.ry() = int(float(lastPos.y()) + float(dy) * z);
        d = QPoint(dx, dy);
    }
    // Less than one sprite pixel changes nothing and does not count as a move.
    if (d.isNull()) return;
    moved = true;
    const QPoint viewDelta(canvas::nearest(float(d.x()) * z), canvas::nearest(float(d.y()) * z));
    switch (zone) {
    case Background:
        axis += d;
        updateGeometry();
        break;
    case Sprite:
    case AnimationCross:
        // A sprite's offset is the picture point on the axis, so dragging the picture 3 to the
        // right makes it 3 smaller. A frame's offset is a shift of the picture and grows by 3.
        if (zone == Sprite && viewMode_ == 0)
            dragValue -= d;
        else
            dragValue += d;
        drawnAxis -= d;
        // The rectangles are shifted directly. updateGeometry() would read the old offset from the
        // document, which is not written until release, and the picture would jump back.
        spriteRect.translate(viewDelta);
        crossRects[1].translate(viewDelta);
        emit axisChanged(dragValue);
        break;
    case ExtraCross:
        extraPos += d;
        crossRects[2].translate(viewDelta);
        emit extraAxisChanged();
        break;
    case HorizontalGuide:
        guidePos.ry() += d.y();
        break;
    case VerticalGuide:
        guidePos.rx() += d.x();
        break;
    case Box:
        // Only the views and handles move during the drag; releaseBoxes() takes over when the
        // button is let go.
        for (BoxEntry &e : boxes)
            if (e.selected) e.view.translate(viewDelta);
        for (QPoint &h : handles)
            h += viewDelta;
        break;
    default:
        if (zone >= HandleFirst && zone <= HandleLast) transformSelection(zone, viewDelta.x(), viewDelta.y());
        break;
    }
    if (widget) widget->repaint();
}

void QSprRender::mouseRelease(QMouseEvent *event) {
    // Cleared first, so that applyCursor() shows the open hand again.
    dragging = false;
    if (zone == Background) applyCursor(zone, event->modifiers());
    if (event->button() == Qt::LeftButton) {
        // A click without movement writes nothing. After a drag the offset is written once, with
        // the final value.
        if ((zone == Sprite || zone == AnimationCross) && moved) {
            if (viewMode_ == 1 && frame) {
                frame->setOffset(dragValue);
                refetchFrame();
            } else if (viewMode_ == 0 && sprite) {
                sprite->setAxis(dragValue);
            }
        } else if (zone >= Box && zone <= HandleLast) {
            releaseBoxes();
        }
    } else if (event->button() == Qt::RightButton) {
        // Releasing the right button leaves box drawing, and the signal tells listeners that the
        // mode has ended.
        drawMode = false;
        emit clsnModeExit();
    }
    moved = false;
}

void QSprRender::wheel(QWheelEvent *event) {
    // One wheel notch is 120 units. Smaller steps, as from a touchpad, round to 0 and leave the
    // level alone.
    const int steps = event->angleDelta().y() / 120;
    // The wheel has its own upper limit, apart from the one for the zoom commands.
    setZoomLevelKeepingCentre(std::min(std::max(zoomLevel_ + steps, 0), int(HighestWheelLevel)));
    updateGeometry();
    update();
}

void QSprRender::resize() {
    // The other rectangles hang on the axis and not on the widget's size, so only the gradient
    // changes.
    rebuildGradient();
}

void QSprRender::keyPress(QKeyEvent *event) {
    // The modifier is passed explicitly, since the event for the Ctrl key itself may not yet
    // report it.
    if (event->key() == Qt::Key_Control) applyCursor(zone, Qt::ControlModifier);
    // Delete and the arrows act only without modifiers, which leaves key combinations free for
    // others.
    if (event->modifiers() != Qt::NoModifier) return;
    switch (event->key()) {
    case Qt::Key_Delete:
        deleteSelectedBoxes();
        break;
    case Qt::Key_Left:
        moveSelection(QPoint(-1, 0));
        break;
    case Qt::Key_Up:
        moveSelection(QPoint(0, -1));
        break;
    case Qt::Key_Right:
        moveSelection(QPoint(1, 0));
        break;
    case Qt::Key_Down:
        moveSelection(QPoint(0, 1));
        break;
    default:
        break;
    }
}

void QSprRender::keyRelease(QKeyEvent *event) {
    if (event->key() != Qt::Key_Control || !widget) return;
    // The mouse may have moved since the last event, so its present place is tested. In the middle
    // of a drag the cursor is updated but the zone stays, as it names what is being dragged.
    const int under = hitTest(widget->mapFromGlobal(QCursor::pos()));
    if (!dragging) zone = under;
    applyCursor(under, event->modifiers());
}

#include "moc_qsprrender.cpp"

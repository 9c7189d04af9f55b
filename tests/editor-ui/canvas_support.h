// Helpers of the sprite canvas tests: a canvas in a raster host of 640 x 480
// over a sprite archive and an animation document built by the test, input
// events, and a look at the canvas's private state (the box list, rectangles,
// handles and the conversions between view and sprite pixels).
#ifndef PM3_TESTS_EDITOR_UI_CANVAS_SUPPORT_H
#define PM3_TESTS_EDITOR_UI_CANVAS_SUPPORT_H

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include "editor/editors/common/qrenderer.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/model/qsprites.h"
#include "tests/editor-project/animations_support.h"
#include "tests/editor-ui/golden_support.h"

struct QSprRenderTestAccess {
    static int boxCount(const QSprRender &r) { return r.boxes.size(); }
    static QRect boxView(const QSprRender &r, int i) { return r.boxes.at(i).view; }
    static QCollisionBox *box(const QSprRender &r, int i) { return r.boxes.at(i).box; }
    static bool selected(const QSprRender &r, int i) { return r.boxes.at(i).selected; }
    static bool hasSelection(const QSprRender &r) { return r.selection; }
    static int hovered(const QSprRender &r) { return r.hovered; }
    static QPoint handle(const QSprRender &r, int i) { return r.handles[i]; }
    static QRect spriteRect(const QSprRender &r) { return r.spriteRect; }
    static QRect onionRect(const QSprRender &r) { return r.onionRect; }
    static QRect backgroundRect(const QSprRender &r) { return r.backgroundRect; }
    static QRect crossRect(const QSprRender &r, int i) { return r.crossRects[i]; }
    static QImage crossImage(const QSprRender &r, int i) { return r.crossImages[i]; }
    static QBoxRect viewToBoxRect(const QSprRender &r, const QRect &view) { return r.viewToBoxRect(view); }
    static void select(QSprRender &r, int i) {
        r.boxes[i].selected = true;
        r.selection = true;
        r.updateHandles();
    }
    static QString selectedText(const QSprRender &r) { return r.selectedBoxesText(); }
};

namespace canvastest {

// Palette (1,1): entry i = (i, 255 - i, 4 i), entry 0 transparent.
inline QVector<QRgb> rampColors() {
    QVector<QRgb> c(256);
    for (int i = 0; i < 256; ++i)
        c[i] = qRgba(i, 255 - i, (i * 4) & 255, i == 0 ? 0 : 255);
    return c;
}

// An indexed picture whose pixel (x, y) is 1 + (x + 2 y) % 200, with a
// transparent (index 0) border one pixel wide when `border` is set.
inline QImage indexedPicture(int w, int h, bool border = false) {
    QImage img(w, h, QImage::Format_Indexed8);
    img.setColorTable(rampColors());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = border && (x == 0 || y == 0 || x == w - 1 || y == h - 1);
            img.scanLine(y)[x] = uchar(edge ? 0 : 1 + (x + 2 * y) % 200);
        }
    return img;
}

inline QSprite *addSprite(QSprites &sprites, quint32 group, quint32 number, QPoint axis,
                          QSpritePalette *palette, const QImage &picture) {
    QSprite *s = sprites.add();
    s->setInfo(QSubItem(group, number), axis, palette, 0);
    s->setImage(picture, QSpriteShareMode::NoShare, false, QSpritePaletteMode::Ignore, QSubItem());
    return s;
}

// Sprites, by archive position: 0 (0,0) 33 x 17 axis (20, 40); 1 (1,0) 3 x 10
// axis (1, 1); 2 (2,0) 1 x 10; 3 (3,0) a true-colour 6 x 4 picture axis (0, 0).
inline void buildSprites(QSprites &sprites) {
    QSpritePalette *pal = sprites.addPalette(rampColors(), false, 1, 1);
    addSprite(sprites, 0, 0, QPoint(20, 40), pal, indexedPicture(33, 17, true));
    addSprite(sprites, 1, 0, QPoint(1, 1), pal, indexedPicture(3, 10));
    addSprite(sprites, 2, 0, QPoint(0, 0), pal, indexedPicture(1, 10));
    QImage colour(6, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            colour.setPixel(x, y, x == 0 && y == 0 ? qRgba(0, 0, 0, 0) : qRgba(40 * x, 60 * y, 200, 255));
    addSprite(sprites, 3, 0, QPoint(0, 0), nullptr, colour);
}

// A canvas as the graphic workspace sets it up, in a raster host of 640 x 480
// that is never shown: main axis (250, 250), zoom mode 1, no rulers, no
// crosshairs, every box kind shown.
struct Canvas {
    AnswerPrompt prompt;
    QSprites sprites{nullptr, 0, false};
    AnimationDocument anim;
    QSprRender render;
    QRenderWidget host{&render, nullptr};

    explicit Canvas(const QString &animationText = QString(), int viewMode = 0) : anim(animationText) {
        host.resize(640, 480);
        buildSprites(sprites);
        render.setSprites(&sprites);
        render.setAnimations(&anim.model);
        render.setBackground(Qt::black, Qt::black, 0, 0, 0, QString());
        render.setClsnVisibility(true, true, true, true, false);
        render.setCrossVisibility(false, false);
        render.setDrawOrder(false, false);
        render.setViewMode(viewMode);
    }
    // Animation view on frame `f` of action `a`.
    void showFrame(int a, int f) {
        render.setViewMode(1);
        render.setItem(uint(a));
        render.setFrame(uint(f));
    }
    int boxes() const { return QSprRenderTestAccess::boxCount(render); }
    QRect view(int i) const { return QSprRenderTestAccess::boxView(render, i); }

    void press(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), b, b, m);
        render.mousePress(&e);
    }
    void move(QPoint p, Qt::MouseButtons held = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), Qt::NoButton, held, m);
        render.mouseMove(&e);
    }
    void release(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(p), b, Qt::NoButton, m);
        render.mouseRelease(&e);
    }
    void click(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
        press(p, Qt::LeftButton, m);
        release(p, Qt::LeftButton, m);
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        render.keyPress(&e);
    }
    void wheel(int delta) {
        QWheelEvent e(QPointF(320, 240), QPointF(320, 240), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        render.wheel(&e);
    }
    // One paint of the whole canvas into a 640 x 480 picture with the tests' font.
    QImage paint() {
        QImage out(640, 480, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        p.setFont(pinnedFont());
        QPaintEvent event(QRect(0, 0, 640, 480));
        render.paint(&p, &event);
        p.end();
        return out.convertToFormat(QImage::Format_RGB32);
    }
    static QFont pinnedFont() {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(9);
        font.setHintingPreference(QFont::PreferFullHinting);
        font.setStyleStrategy(QFont::NoAntialias);
        return font;
    }
};

// Compares a picture with the golden one of that name (TK_UPDATE_GOLDEN=1
// rewrites it); a mismatch leaves the actual picture in the test's folder.
using goldentest::expectGolden;

} // namespace canvastest

#endif

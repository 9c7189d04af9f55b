// What the tests of the two-animation view and its dialogs share: sprites of
// known sizes and axes, frame lines, input events for the renderer, a paint of
// the whole view into a picture, and golden pictures under
// tests/scripting/golden/ (TK_UPDATE_GOLDEN=1 writes them anew).
#ifndef PM3_TESTS_SCRIPTING_OFFSET_SUPPORT_H
#define PM3_TESTS_SCRIPTING_OFFSET_SUPPORT_H

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include "editor/model/qsprites.h"
#include "editor/project/qanimations.h"
#include "editor/editors/tools/qsproffrender.h"

namespace offsettest {

// Palette (0,0): entry 0 transparent, entry i = (i, 255 - i, 4 i) else.
inline QVector<QRgb> rampColors() {
    QVector<QRgb> c(256);
    for (int i = 0; i < 256; ++i)
        c[i] = qRgba(i, 255 - i, (i * 4) & 255, i == 0 ? 0 : 255);
    return c;
}

// A standing figure w x h in palette colours (head, body, legs), index 0 around it.
inline QImage figure(int w, int h) {
    QImage img(w, h, QImage::Format_Indexed8);
    img.setColorTable(rampColors());
    img.fill(0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int hx = x - w / 2, hy = y - h / 7;
            const bool head = hx * hx + hy * hy <= (w / 5) * (w / 5);
            const bool body = y >= h / 4 && y < 2 * h / 3 && x >= w / 4 && x < 3 * w / 4;
            const bool legs =
                y >= 2 * h / 3 && (std::abs(x - w / 3) < w / 8 || std::abs(x - 2 * w / 3) < w / 8);
            if (head) img.scanLine(y)[x] = uchar(200);
            if (body) img.scanLine(y)[x] = uchar(60 + (x + y) % 30);
            if (legs) img.scanLine(y)[x] = uchar(120);
        }
    return img;
}

// A disc of diameter d in palette colours from the middle outwards.
inline QImage disc(int d) {
    QImage img(d, d, QImage::Format_Indexed8);
    img.setColorTable(rampColors());
    img.fill(0);
    const int r = d / 2;
    for (int y = 0; y < d; ++y)
        for (int x = 0; x < d; ++x) {
            const int dx = x - r, dy = y - r;
            const int q = dx * dx + dy * dy;
            if (q <= r * r) img.scanLine(y)[x] = uchar(20 + 200 * q / (r * r + 1));
        }
    return img;
}

inline QImage solid(int w, int h, QRgb colour) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(colour);
    return img;
}

inline QSprite *addSprite(QSprites &sprites, quint32 group, quint32 number, QPoint axis,
                          const QImage &picture) {
    QSpritePalette *palette = sprites.paletteCount() ? sprites.paletteAt(0) : nullptr;
    QSprite *s = sprites.add();
    s->setInfo(QSubItem(group, number), axis, picture.format() == QImage::Format_Indexed8 ? palette : nullptr,
               0);
    s->setImage(picture, QSpriteShareMode::NoShare, false, QSpritePaletteMode::Ignore, QSubItem());
    return s;
}

// Sprites by group: 0 a figure 40 x 64 axis (20, 63); 1 a 3 x 3 square; 2 a
// 1 x 5 line; 3 a true-colour 20 x 20 square (0, 0, 100) axis (10, 10); 4 a
// disc of 70 axis (35, 35); 5 a true-colour red bar 20 x 4 axis (0, 0).
inline void buildSprites(QSprites &sprites) {
    sprites.addPalette(rampColors(), false, 0, 0);
    addSprite(sprites, 0, 0, QPoint(20, 63), figure(40, 64));
    addSprite(sprites, 1, 0, QPoint(1, 1), disc(3));
    addSprite(sprites, 2, 0, QPoint(0, 0), figure(1, 5));
    addSprite(sprites, 3, 0, QPoint(10, 10), solid(20, 20, qRgb(0, 0, 100)));
    addSprite(sprites, 4, 0, QPoint(35, 35), disc(70));
    addSprite(sprites, 5, 0, QPoint(0, 0), solid(20, 4, qRgb(255, 0, 0)));
}

// A frame line as the animation text writes it.
inline QString frameLine(int group, int x = 0, int y = 0, int flip = 0, int blend = 0,
                         QBlendTarget target = QBlendTarget(), double angle = 0) {
    return QAnimationFrame::lineText(group, 0, x, y, 10, flip, blend, target, 0, 0, angle) +
           QLatin1Char('\n');
}

inline void press(QSprOffRender &r, QPoint p) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    r.mousePress(&e);
}
inline void move(QSprOffRender &r, QPoint p, Qt::MouseButtons held = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseMove, QPointF(p), Qt::NoButton, held, Qt::NoModifier);
    r.mouseMove(&e);
}
inline void release(QSprOffRender &r, QPoint p) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    r.mouseRelease(&e);
}
inline void wheel(QSprOffRender &r, int delta) {
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    r.wheel(&e);
}
// Drags from `from` by `by` and lets go.
inline void drag(QSprOffRender &r, QPoint from, QPoint by) {
    press(r, from);
    move(r, from + by);
    release(r, from + by);
}

// One paint of the whole view into a w x h picture.
inline QImage paintView(QSprOffRender &r, int w = 640, int h = 480) {
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    QPaintEvent event(QRect(0, 0, w, h));
    r.paint(&p, &event);
    p.end();
    return out.convertToFormat(QImage::Format_RGB32);
}

inline void expectGolden(const QImage &actual, const QString &name) {
    const QString golden =
        QStringLiteral(TK_SOURCE_DIR "/tests/scripting/golden/") + name + QStringLiteral(".png");
    if (qEnvironmentVariableIsSet("TK_UPDATE_GOLDEN")) {
        ASSERT_TRUE(actual.save(golden));
    }
    const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "missing golden " << golden.toStdString();
    if (actual != expected) {
        const QString out = name + QStringLiteral(".actual.png");
        actual.save(out);
        ADD_FAILURE() << "the picture differs from " << golden.toStdString() << "; see "
                      << QDir::current().filePath(out).toStdString();
    }
}

} // namespace offsettest

#endif

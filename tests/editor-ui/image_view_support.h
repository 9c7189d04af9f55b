// Helpers of the image view and editor tests: the view over a palette of the
// tests' own in a raster host that is never shown, with one layer of a
// picture the test gives, and input events at canvas pixels.
#ifndef PM3_TESTS_EDITOR_UI_IMAGE_VIEW_SUPPORT_H
#define PM3_TESTS_EDITOR_UI_IMAGE_VIEW_SUPPORT_H

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "editor/editors/image/qimagerender.h"
#include "editor/editors/image/qimagetools.h"
#include "editor/editors/common/qrenderer.h"
#include "tests/editor-model/image_support.h"

namespace imageviewtest {

using namespace imagetest;

// The view on a 400 x 300 host showing the zoomed pane alone at zoom 10: the
// canvas centre sits on (200, 150), so canvas pixel (x, y) has its top-left
// corner at (200 - 10 * (w / 2) + 10 x, 150 - 10 * (h / 2) + 10 y).
struct View {
    TablePalette palette;
    QImageRender render{&palette};
    QRenderWidget host{&render, nullptr};
    QImageLayer *layer = nullptr;

    View(const QImage &picture, int tool) {
        render.createTools();
        QImageCanvas &c = canvas();
        c.setFormat(picture.format() == QImage::Format_Indexed8 ? QImageCanvas::Indexed : QImageCanvas::RGBA,
                    false);
        c.setSize(picture.size(), QPoint(0, 0), false);
        layer = c.addLayer(&picture);
        c.undoStack().clear();
        host.resize(400, 300);
        render.setViewMode(false, true);
        render.resize();
        c.setZoom(10.0);
        render.setCurrentLayer(layer);
        render.setTool(tool);
    }
    QImageCanvas &canvas() { return render.imageCanvas(); }
    QImage &picture() { return layer->image(); }
    int steps() { return canvas().undoStack().count(); }
    template <class T> T *tool(int index) { return static_cast<T *>(render.tool(index)); }

    // The widget point of a canvas pixel's top-left corner in the zoomed pane.
    QPoint at(QPoint pixel) {
        const QRect z = render.zoomedRect();
        const double s = canvas().zoom();
        return QPoint(z.left() + qRound(pixel.x() * s), z.top() + qRound(pixel.y() * s));
    }
    void press(QPoint pixel, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
        pressAt(at(pixel), b, m);
    }
    void pressAt(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), b, b, m);
        render.mousePress(&e);
    }
    void move(QPoint pixel, Qt::MouseButtons held = Qt::LeftButton,
              Qt::KeyboardModifiers m = Qt::NoModifier) {
        moveAt(at(pixel), held, m);
    }
    void moveAt(QPoint p, Qt::MouseButtons held = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), Qt::NoButton, held, m);
        render.mouseMove(&e);
    }
    void release(QPoint pixel, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
        releaseAt(at(pixel), b, m);
    }
    void releaseAt(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(p), b, Qt::NoButton, m);
        render.mouseRelease(&e);
    }
    void click(QPoint pixel, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
        press(pixel, b, m);
        release(pixel, b, m);
    }
    // A stroke through the pixels, pressed at the first and released at the last.
    void drag(std::initializer_list<QPoint> pixels, Qt::MouseButton b = Qt::LeftButton,
              Qt::KeyboardModifiers m = Qt::NoModifier) {
        const QPoint *p = pixels.begin();
        press(*p, b, m);
        for (++p; p != pixels.end(); ++p)
            move(*p, b, m);
        release(*(pixels.end() - 1), b, m);
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        render.keyPress(&e);
    }
    void wheel(int delta) {
        QWheelEvent e(QPointF(200, 150), QPointF(200, 150), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        render.wheel(&e);
    }
};

} // namespace imageviewtest

#endif

// The two-animation view of the offset viewer and the throw creator: the
// current frame of a first animation (slot 0) at an axis point and the current
// frame of a second animation (slot 1) at an offset from it, as two fighters
// stand on one screen, each with a crosshair on its axis, over a vertical
// gradient and an optional background picture. The user drags either
// animation or the whole scene and zooms with the wheel; a drag that changes
// the offset between the two emits offsetChanged.
//
// Scene positions (the axis, the background's place) are view pixels at zoom 1;
// every one is multiplied by the zoom when drawn, so the view scales about the
// host's top-left corner. The offset is held in local units of the
// animations' own coordinates; the scale factor (view pixels per local unit)
// converts it. The renderer only reads the project model it is given.
//
// Owners set it up in this order: construct; make the host with the renderer;
// setBackground and setCrosshairImages; setSprites and setAnimations per slot;
// setResolution, setAxisPos, setScale per slot, setOffset; setAnimation and
// setFrame per slot; refresh. After a later change of frame, flip, offset,
// axis, scale or resolution they call refresh. Nothing repaints by itself
// except in answer to the mouse and the wheel.
#ifndef PM3_EDITORS_TOOLS_QSPROFFRENDER_H
#define PM3_EDITORS_TOOLS_QSPROFFRENDER_H

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include "editor/editors/common/qrenderer.h"
#include "editor/model/qstreamcache.h"

class QSprites;
class QSprite;
class QAnimations;
class QAnimation;
class QAnimationFrame;

// What a slot shows; the pointers are borrowed from the project.
struct QSprOffSource {
    QSprites *sprites = nullptr;
    QAnimations *animations = nullptr;
    // The current frame's sprite; null when the frame's sprite does not exist.
    QSprite *sprite = nullptr;
    // The sprite's image properties; zero without a sprite.
    QImageInfo info;
    QAnimation *animation = nullptr;
    QAnimationFrame *frame = nullptr;
};

// What a slot draws.
struct QSprOffView {
    // The frame's sprite image, already mirrored by the flip; null for nothing.
    QImage image;
    // From the image's top-left corner to the slot's axis, in view pixels at zoom 1.
    QPoint anchor;
    // Where the scaled image lies in the view (hit testing).
    QRect spriteRect;
    QRect crossRect;
    QImage crosshair;
    // The colour table of the image as loaded; empty for a true-colour image.
    QVector<QRgb> palette;
    float xScale = 1.0f;
    float yScale = 1.0f;
    // Flip applied to image: bit 0 vertical, bit 1 horizontal.
    quint32 flip = 0;
    // The darkening pass of an additive true-colour image: the image's alpha
    // with every colour set to greyLevel; made at the first paint that needs it.
    QImage grey;
    int greyLevel = -1;
};

class QSprOffRender : public QRenderer {
    Q_OBJECT
  public:
    // Items under the mouse.
    enum Item { Scene = 0, FirstCross = 1, FirstSprite = 2, SecondCross = 3, SecondSprite = 4 };
    enum { ZoomLevels = 10 };

    QSprOffRender();
    ~QSprOffRender() override;

    void setSprites(int slot, QSprites *sprites);
    void setAnimations(int slot, QAnimations *animations);
    QAnimation *animation(int slot) const { return source[slot].animation; }
    // Makes animation `index` of the slot's document current; an index past the
    // end blanks the slot's image and keeps the animation shown before.
    void setAnimation(int slot, uint index);
    // Loads frame `index` of the slot's animation: no frame and no image past
    // the end; raises the zoom for tiny sprites and recomputes the geometry.
    void setFrame(int slot, uint index);
    // Reloads slot 1's frame and mirrors it on top of the frame's own flip.
    void flipSecond(bool horizontal, bool vertical);
    void setAxisPos(int x, int y);
    void setOffset(float x, float y);
    void setResolution(int width, int height);
    // The scale factor from the local coordinate of the slot's project (its
    // height stands for the resolution's height, or with `wide` for the 16:9
    // height of its width) and the slot's drawing scales from the character's
    // constant scale. A local height of 0 counts as 240.
    void setScale(int slot, const QSize &local, float xscale, float yscale, bool wide);
    // Gradient colours and the background picture: for type 5 the file (none
    // when it cannot be read), for any other type the built-in 480p screen.
    void setBackground(const QColor &start, const QColor &end, uchar type, const QString &file);
    // Type 0 and 1: the built-in crosshairs; 2: the named files, a missing one
    // the built-in picture of type 0; any other type keeps the pictures.
    void setCrosshairImages(uchar type, const QString &animationFile, const QString &extraFile);
    void computeGeometry();
    // computeGeometry, then a repaint of the host.
    void refresh();
    // The item under a widget position (Item).
    int itemAt(const QPoint &position) const;
    // Raises the zoom for tiny sprites: to 1 when a side of either sprite is
    // below 2 pixels, to 0.5 when below 4; never lowers it.
    void fitZoom();

    QPointF offset() const { return offset_; }
    QPoint axisPos() const { return axis; }
    QPoint backgroundPos() const { return backPos; }
    QRect backgroundRect() const { return backRect; }
    int zoomIndex() const { return zoomIndex_; }
    float zoomFactor() const;
    float scaleFactor() const { return scaleFactor_; }
    QSize resolution() const { return QSize(resWidth, resHeight); }
    const QSprOffSource &slotSource(int slot) const { return source[slot]; }
    const QSprOffView &slotView(int slot) const { return view[slot]; }
    bool isDragging() const { return dragging; }

    void keyPress(QKeyEvent *event) override;
    void keyRelease(QKeyEvent *event) override;
    void mousePress(QMouseEvent *event) override;
    void mouseRelease(QMouseEvent *event) override;
    void mouseMove(QMouseEvent *event) override;
    void wheel(QWheelEvent *event) override;
    void resize() override;
    void paint(QPainter *painter, QPaintEvent *event) override;

  signals:
    // The new offset after a drag of either animation moved it.
    void offsetChanged(QPointF offset);

  private:
    void rebuildBrush();
    // The slot's axis in the view at the current zoom.
    QPoint axisInView(int slot) const;
    void drawSlot(QPainter *painter, int slot);
    const QImage &greyImage(int slot, int level);
    void setCursor(Qt::CursorShape shape);

    QSprOffSource source[2];
    QColor startColor;
    QColor endColor;
    QBrush backBrush;
    QPoint axis{250, 250};
    QPoint backPos;
    QPointF offset_;
    QImage background;
    quint8 zoomIndex_ = 2;
    QSprOffView view[2];
    float scaleFactor_ = 1.0f;
    int resWidth = 640;
    int resHeight = 480;
    QRect backRect;
    bool dragging = false;
    QPoint pressPos;
    QPointF savedOffset;
    QPoint savedBackPos;
    QPoint savedAxis;
    int grabbed = Scene;
};

#endif

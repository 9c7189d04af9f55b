// The sprite canvas of the graphic workspace. View mode 0 shows one sprite of
// the sprite archive (sprites, palettes and sounds editors), view mode 1 one
// frame of an animation (animations editor): its sprite placed by the frame's
// offset, flips, scale, angle and blending, with the collision boxes that apply
// to it. Back to front it draws a vertical gradient, a background picture, an
// onion-skin sprite, guide lines, the sprite, crosshairs, collision boxes and
// rulers. The user pans the view, drags the sprite's axis or the frame's
// offset, the extra crosshair and the guides, zooms by fixed steps, picks
// colours, and selects, moves, resizes, draws, deletes, converts, copies and
// pastes collision boxes.
//
// View pixels are the host widget's; sprite pixels are pixels of the unzoomed
// sprite counted from the main axis (the view point where the sprite's axis or
// the frame's position is drawn). The canvas owns no document: every change is
// written through the documents' own operations, once, when a drag ends.
#ifndef PM3_EDITORS_CANVAS_QSPRRENDER_H
#define PM3_EDITORS_CANVAS_QSPRRENDER_H

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QStaticText>
#include <QVector>

#include <vector>

#include "editor/editors/common/qrenderer.h"

class QSprites;
class QSprite;
class QAnimations;
class QAnimation;
class QAnimationFrame;
class QCollisionBox;
struct QBoxRect;

class QSprRender : public QRenderer {
    Q_OBJECT
  public:
    // Zones of the hit test; they also choose the mouse cursor.
    enum Zone {
        Background = 0,
        Sprite = 1,
        AnimationCross = 2,
        ExtraCross = 3,
        HorizontalGuide = 4,
        VerticalGuide = 5,
        Box = 6,
        HandleFirst = 7, // 7 to 14: the eight handles of the selected boxes
        HandleLast = 14
    };
    enum { HighestZoomLevel = 11, HighestWheelLevel = 9 };

    QSprRender();
    ~QSprRender() override;

    // --- documents and contents
    void setSprites(QSprites *sprites);
    void setAnimations(QAnimations *animations);
    // Forgets sprite, animation, frame, boxes, image and display palette.
    void setViewMode(int mode);
    void clear();
    // Sprite view: the sprite at that archive position; animation view: the
    // animation at that position (no frame until setFrame).
    void setItem(uint index);
    // The frame at that position of the current animation; nothing when there
    // is no animation or no such frame.
    void setFrame(uint index);
    // The display palette: archive palette `index`, or the shown sprite's own
    // palette when the index is out of range; passed through the remap table.
    void setPalette(int index);
    void setOnionSprite(uint index);
    // The onion sprite setOnionSprite selected, null for none.
    QSprite *currentOnionSprite() const { return onionSprite; }
    void setOnion(bool enabled, int effect, int opacityPercent);
    void setShowTransColor(bool shown);
    void setColorPickMode(bool on);
    void setLocked(bool locked);
    void setContentHidden(bool hidden);

    // --- appearance
    // Type 1 to 4: the built-in 240p, 480p, 720p or 1080p screen; 5 the named
    // file; any other type no picture. (x, y): the picture's top-left in sprite
    // pixels from the axis.
    void setBackground(const QColor &start, const QColor &end, uchar type, int x, int y, const QString &file);
    // Type 0 and 1: the built-in sets; 2 the named files (the built-in image of
    // type 0 for a missing one); any other type keeps the images.
    void setCrosshairImages(uchar type, const QString &sprite, const QString &animation,
                            const QString &extra);
    void setClsnColors(const QColor &clsn1, const QColor &clsn1Default, const QColor &clsn2,
                       const QColor &clsn2Default, int opacityPercent);
    void setClsnVisibility(bool clsn1, bool clsn2, bool clsn1Default, bool clsn2Default, bool rulers);
    void setDrawOrder(bool boxesOverCrosshairs, bool spriteOverGuides);
    void setCrossVisibility(bool sprite, bool animation);
    void setExtraCrossVisible(bool visible);
    void setGuidesVisible(bool visible);

    // --- view
    void setAxisPos(int x, int y);
    void setZoomCenter(int mode);
    void setZoomMode(uchar mode);
    void setZoomLevel(uchar level);
    void zoomIn();
    void zoomOut();
    void zoomActual();
    void enforceMinimumZoom();
    void updateGeometry();
    // updateGeometry, then an immediate repaint.
    void refresh();
    // The extra crosshair's position in sprite pixels from the axis.
    void setExtraCrossPos(const QPoint &position);

    // --- collision boxes (animation view)
    void setClsnDrawMode(bool on, int kind);
    void clearSelection();
    void moveSelection(const QPoint &delta);
    void convertSelectedBoxes(bool toggleDefault);
    void deleteSelectedBoxes();
    // True when a selection was present (its text is now on the clipboard).
    bool copyBoxes();
    // True when the clipboard's box text was pasted into the current frame.
    bool pasteBoxes();

    // --- read by the editors
    int viewMode() const { return viewMode_; }
    QPoint extraCrossPos() const { return extraPos; }
    bool isEditingBoxes() const { return editingBoxes; }
    float zoomFactor() const;
    uchar zoomLevel() const { return zoomLevel_; }
    uchar zoomMode() const { return zoomMode_; }
    QPoint axisPos() const { return axis; }
    // What setItem and setFrame selected: the sprite shown, the animation and its frame.
    QSprite *currentSprite() const { return sprite; }
    QAnimation *currentAnimation() const { return animation; }
    QAnimationFrame *currentFrame() const { return frame; }
    // The place of the horizontal guide (y) and of the vertical guide (x).
    QPoint guidePosition() const { return guidePos; }
    // The zone under a view point.
    int hitTest(const QPoint &point);

    // --- QRenderer
    void keyPress(QKeyEvent *event) override;
    void keyRelease(QKeyEvent *event) override;
    void mousePress(QMouseEvent *event) override;
    void mouseRelease(QMouseEvent *event) override;
    void mouseMove(QMouseEvent *event) override;
    void wheel(QWheelEvent *event) override;
    void resize() override;
    void paint(QPainter *painter, QPaintEvent *event) override;

  signals:
    // The new sprite axis or frame offset while it is dragged.
    void axisChanged(QPoint value);
    void extraAxisChanged();
    // Box drawing mode ended with a right-button release.
    void clsnModeExit();
    void colorCaptured(uchar index);
    // The pointer minus the main axis, in view pixels.
    void cursorChanged(QPoint position);

  private:
    // One collision box on screen. A box being drawn has no document box yet.
    struct BoxEntry {
        QCollisionBox *box = nullptr;
        QRect view;
        QRect start;
        bool selected = false;
    };
    // A picture converted for drawing; the buffer is reused while the size stays.
    struct ShownImage {
        QImage argb;
        QRgb table[256];
        qint64 sourceKey = 0;
        int grey = -1;
        bool valid = false;
    };
    enum ImageVariant { PlainColors, InvertedAlpha, GreyColors, VariantCount };

    void loadImage();
    void loadFrameBoxes();
    void refetchFrame();
    // The clipboard text of the selected boxes.
    QString selectedBoxesText() const;
    void updateHandles();
    void updateBoxViews();
    int hitTestBoxes(const QPoint &point);
    void transformSelection(int zone, int dx, int dy);
    QBoxRect viewToBoxRect(const QRect &view) const;
    int boxKind(const BoxEntry &entry) const;
    int lineThickness() const;
    QPoint spritePixelAt(const QPoint &point) const;
    void captureColor(const QPoint &point);
    void applyCursor(int zone, Qt::KeyboardModifiers modifiers);
    void pressBoxes(int zone, Qt::KeyboardModifiers modifiers, const QPoint &point);
    void releaseBoxes();
    void setZoomLevelKeepingCentre(int level);
    void rebuildGradient();
    static QImage drawable(const QImage &image);
    static void transformColors(int effect, QVector<QRgb> &colors);

    // The current image as drawn: through the display palette (entry 0 opaque
    // when asked) for an indexed image, or as it is for a true-colour one.
    const QImage &shownImage(ImageVariant variant, bool entryZeroOpaque, int grey = 0);

    void drawSprite(QPainter *painter);
    void drawCrosshairs(QPainter *painter);
    void drawGuides(QPainter *painter);
    void drawBoxes(QPainter *painter);
    void drawRulers(QPainter *painter);
    void drawRulerLabel(QPainter *painter, int value, const QRect &rect);

    // documents (not owned)
    QSprites *sprites = nullptr;
    QAnimations *animations = nullptr;
    QSprite *sprite = nullptr;
    QAnimation *animation = nullptr;
    QAnimationFrame *frame = nullptr;
    int frameIndex = -1;
    QSprite *onionSprite = nullptr;
    quint16 imageWidth = 0, imageHeight = 0;

    int viewMode_ = 0;
    QPoint axis{250, 250};
    uchar zoomMode_ = 1;
    uchar zoomLevel_ = 2;
    int zoomCenter_ = 0;
    QPoint extraPos{100, -100};
    QPoint guidePos{0, 0};
    QPoint backgroundOffset;
    QPoint drawnAxis;

    // appearance
    QColor backStart{Qt::white}, backEnd{Qt::white};
    QBrush gradientBrush;
    QBrush rulerBackBrush;
    QImage background;
    QImage crossImages[3]; // sprite, animation, extra
    int onionEffect = 1;
    float onionOpacity = 1.0f;
    QImage onionImage;
    QColor clsnColors[4]; // by box kind
    QBrush clsnSolid[4], clsnHatch[4];
    float clsnOpacity = 1.0f;
    QPen guidePen, rulerPen, handlePen;
    QBrush whiteBrush;
    QHash<int, QStaticText> rulerLabels;
    QFont rulerFont;

    // flags
    bool spriteCrossShown = true;
    bool animationCrossShown = false;
    bool onionOn = false;
    bool transColorShown = false;
    bool colorPickMode = false;
    bool rulersShown = true;
    bool extraCrossShown = false;
    bool guidesShown = false;
    bool locked = false;
    bool contentHidden = false;
    bool boxesOverCrosshairs = false;
    bool spriteOverGuides = false;
    bool clsnVisible[4] = {true, true, true, true};

    // the current image and its display palette
    QImage image;
    QVector<QRgb> displayPalette;
    ShownImage shown[VariantCount];

    // rectangles in view pixels
    QRect backgroundRect, spriteRect, onionRect;
    QRect crossRects[3];

    // drag
    bool dragging = false;
    bool moved = false;
    QPoint lastPos;
    int zone = 0;
    QPoint dragValue;

    // collision boxes
    std::vector<BoxEntry> boxes;
    int hovered = -1;
    bool selection = false;
    bool editingBoxes = false;
    bool drawMode = false;
    int drawKind = 0;
    QPoint handles[8];
    QRect dragBounds;

    friend struct QSprRenderTestAccess;
};

#endif

// The image editor's view: a renderer in a raster host that owns the canvas
// and the nine tools, keeps a composite of the visible layers over a
// checkerboard, shows it in an actual-size pane, a zoomed pane or both side by
// side, turns mouse positions into canvas pixels for the current tool (for
// the pan tool while a Ctrl press lasts) and lets the tool draw its overlay.
#ifndef PM3_EDITORS_IMAGE_QIMAGERENDER_H
#define PM3_EDITORS_IMAGE_QIMAGERENDER_H

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include "editor/editors/image/qimagecanvas.h"
#include "editor/editors/common/qrenderer.h"

#include <QStackedLayout>

class QImageTool;
struct QImageToolEvent;

class QImageRender : public QRenderer {
    Q_OBJECT
  public:
    static constexpr int toolCount = 9;

    explicit QImageRender(QImagePalette *palette);
    ~QImageRender() override;

    QImageCanvas &imageCanvas() { return canvas; }
    // One page per tool, page i for tool i; the editor places it in a widget,
    // which then owns it.
    QStackedLayout *optionsArea() const { return options; }
    QImageTool *tool(int index) const { return index >= 0 && index < toolCount ? tools[index] : nullptr; }
    QImageTool *currentTool() const { return current; }
    int currentToolIndex() const;
    const QImage &composite() const { return image; }
    QPoint cursorPixel() const { return cursor; }
    bool showsActual() const { return showActual; }
    bool showsZoomed() const { return showZoomed; }
    int paneWidth() const { return paneW; }
    QRect actualRect() const { return actual; }
    QRect zoomedRect() const { return zoomed; }
    bool isLocked() const { return lockCount > 0; }

    void createTools();
    void setTool(int index);
    void setCurrentLayer(QImageLayer *layer);
    void setViewMode(bool showActual, bool showZoomed);
    void remapLayers(const QRGBAColor *oldColors, QRGBPal *newColors);
    void lock();
    void unlock();
    // The canvas pixel of a point of the host widget, by the pane it lies in
    // (zoomedPane) or by the given pane.
    bool inZoomedPane(QPoint point) const;
    QPoint canvasPixel(QPoint point, bool zoomedPane) const;

    void keyPress(QKeyEvent *event) override;
    void keyRelease(QKeyEvent *event) override;
    void mousePress(QMouseEvent *event) override;
    void mouseRelease(QMouseEvent *event) override;
    void mouseMove(QMouseEvent *event) override;
    void wheel(QWheelEvent *event) override;
    void resize() override;
    void paint(QPainter *painter, QPaintEvent *event) override;

  public slots:
    // Rebuilds the composite and repaints (only repaints while locked).
    void layerChanged();
    // Rebuilds the area (canvas pixels) of the composite and repaints.
    void areaChanged(const QRect &area);

  private slots:
    void canvasPosChanged();
    void canvasZoomChanged();
    void canvasSizeChanged();

  private:
    void updateView(bool zoomOnly);
    void rebuild(const QRect &area);
    void applyCursor(const QCursor &c);
    // The tools' record of a mouse event with `button`, its canvas pixel in the
    // pane the press was in.
    QImageToolEvent toolEvent(const QMouseEvent *event, Qt::MouseButton button) const;
    int hostWidth() const;
    int hostHeight() const;

    QColor topColor{Qt::lightGray};
    QColor bottomColor{Qt::gray};
    QBrush background;
    QImage image;
    bool showActual = true;
    bool showZoomed = true;
    bool split = true;
    bool pressZoomed = false;
    int lockCount = 0;
    QImagePalette *palette;
    QImageCanvas canvas;
    QPoint cursor;
    QPoint hotspot;
    QPointer<QStackedLayout> options;
    QImageTool *current = nullptr;
    QImageTool *tools[toolCount] = {};
    int paneW = 0;
    QRect actual;
    QRect zoomed;
    bool panning = false;
};

#endif

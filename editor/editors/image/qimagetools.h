// The image editor's nine tools, in the order the view numbers them: 0 pan
// the view, 1 move the selected pixels, 2 rectangle selection, 3 free-hand
// selection, 4 colour picker, 5 pen, 6 eraser, 7 colour replace, 8 flood fill.
// Each receives the view's input already translated into canvas pixels,
// changes the canvas through the canvas painter or the selection, records its
// undo step, sets the pointer shape, draws its overlay and offers an options
// page (the brush size of the pen tools, the remap pairs of the replace tool).
#ifndef PM3_EDITORS_IMAGE_QIMAGETOOLS_H
#define PM3_EDITORS_IMAGE_QIMAGETOOLS_H

#include <QImage>
#include <QPoint>
#include <QRect>

#include "editor/editors/image/qimagepalette.h"
#include "editor/editors/image/qimagetool.h"

class QImageLayer;
class QImagePainter;
class QIndexPainter;
class QSlider;

// A rectangle outline as four one-pixel strips of the painter's brush that
// never overlap, so a Difference-mode outline inverts each pixel once.
void drawOutline(QPainter *painter, const QRect &r);

class QCanvasMoveTool : public QImageTool {
    Q_OBJECT
  public:
    using QImageTool::QImageTool;
    void mousePress(const QImageToolEvent &event, QCursor &cursor) override;
    void mouseRelease(const QImageToolEvent &event, QCursor &cursor) override;
    void mouseMove(const QImageToolEvent &event, QCursor &cursor) override;

  private:
    QPoint startPosition;
};

class QSelMoveTool : public QImageTool {
    Q_OBJECT
  public:
    using QImageTool::QImageTool;
    void activate() override;
    void reset() override;
    bool keyPress(uint modifiers, int key) override;
    void mousePress(const QImageToolEvent &event, QCursor &cursor) override;
    void mouseRelease(const QImageToolEvent &event, QCursor &cursor) override;
    void mouseMove(const QImageToolEvent &event, QCursor &cursor) override;

  private:
    QPoint dragOffset(const QImageToolEvent &event) const;
    void render(QPoint at);

    QPoint offset;
    QImage hole;
    QImage floating;
};

class QRectSelTool : public QImageTool {
    Q_OBJECT
  public:
    using QImageTool::QImageTool;
    void mouseRelease(const QImageToolEvent &event, QCursor &cursor) override;
    void mouseMove(const QImageToolEvent &event, QCursor &cursor) override;
    void paintOverlay(QPainter *painter, QPoint screen, double zoom) override;

  private:
    QPoint drag;
};

// The pen tools: pen, eraser, replace and free-hand selection paint a square
// brush of the slider's size from press to release.
class QBasePenTool : public QImageTool {
    Q_OBJECT
  public:
    // snapshot: record the layer's picture at each press.
    QBasePenTool(QImageCanvas *canvas, bool snapshot);

    QSlider *sizeSlider() const { return slider; }
    bool keyPress(uint modifiers, int key) override;
    void mousePress(const QImageToolEvent &event, QCursor &cursor) override;
    void mouseMove(const QImageToolEvent &event, QCursor &cursor) override;
    void paintOverlay(QPainter *painter, QPoint screen, double zoom) override;

    virtual void paintAt(QPoint point);
    virtual void plot(QPoint point, QImagePainter *painter);

  protected:
    bool usableLayer() const;
    // The brush at the point for the first point of a stroke, else a line
    // from the last point.
    void stroke(QPoint point, QImagePainter *painter);
    // Adds the pixels a line of the brush from `from` to `to` may change to
    // the area the current dab touched.
    void touch(QPoint from, QPoint to);
    // Emits areaChanged with what the dab touched, or layerChanged when it
    // touched nothing it knows of.
    void reportDab();

    QSlider *slider;
    QRect touched;
    bool snapshot;
    bool leftButton = false;
    bool shiftHeld = false;
};

class QPenSelTool : public QBasePenTool {
    Q_OBJECT
  public:
    explicit QPenSelTool(QImageCanvas *canvas);
    ~QPenSelTool() override;

    void activate() override;
    void deactivate() override;
    void reset() override;
    void mousePress(const QImageToolEvent &event, QCursor &cursor) override;
    void paintAt(QPoint point) override;

  private:
    QMonoPalette mono;
    QImage working;
    QIndexPainter *maskPainter;
};

class QPickerTool : public QImageTool {
    Q_OBJECT
  public:
    using QImageTool::QImageTool;
    void mouseRelease(const QImageToolEvent &event, QCursor &cursor) override;
    void mouseMove(const QImageToolEvent &event, QCursor &cursor) override;
    void paintOverlay(QPainter *painter, QPoint screen, double zoom) override;

    virtual void pick(QImagePainter *painter);

  protected:
    uint releaseButton = 0;
};

class QPenTool : public QBasePenTool {
    Q_OBJECT
  public:
    explicit QPenTool(QImageCanvas *canvas) : QBasePenTool(canvas, true) {}
    void plot(QPoint point, QImagePainter *painter) override;

  private:
    QPoint strokeEnd{0, 0};
};

class QEraserTool : public QBasePenTool {
    Q_OBJECT
  public:
    explicit QEraserTool(QImageCanvas *canvas) : QBasePenTool(canvas, true) {}
    void plot(QPoint point, QImagePainter *painter) override;
};

class QReplaceTool : public QBasePenTool {
    Q_OBJECT
  public:
    explicit QReplaceTool(QImageCanvas *canvas);

    QPalRemapWidget *remapWidget() const { return remap; }
    bool keyPress(uint modifiers, int key) override;
    void mousePress(const QImageToolEvent &event, QCursor &cursor) override;
    void plot(QPoint point, QImagePainter *painter) override;
    bool paletteClicked(bool rightButton, uchar index) override;

  private slots:
    void palChanged();

  private:
    QPalRemapWidget *remap;
};

class QFloodFillTool : public QPickerTool {
    Q_OBJECT
  public:
    using QPickerTool::QPickerTool;
    void pick(QImagePainter *painter) override;
};

#endif

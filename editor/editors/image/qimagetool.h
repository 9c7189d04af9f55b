// The base of the image editor's tools: the record of a mouse event in view
// and canvas coordinates, and QImageTool, whose operations the view calls with
// the input of the image view. The base does what every tool starts from
// (press and release keep the pressed state and the press position) and
// nothing else; the tools derive from it.
#ifndef PM3_EDITORS_IMAGE_QIMAGETOOL_H
#define PM3_EDITORS_IMAGE_QIMAGETOOL_H

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QCursor;
class QImageCanvas;
class QPainter;

struct QImageToolEvent {
    uint modifiers = 0; // Qt::KeyboardModifiers
    uint button = 0;    // Qt::MouseButton; Qt::NoButton for moves
    QPoint pos;         // in the view widget
    QPoint canvasPos;   // the canvas pixel under the pointer
};

class QImageTool : public QObject {
    Q_OBJECT
  public:
    explicit QImageTool(QImageCanvas *canvas);
    ~QImageTool() override;

    // The tool's options page (an empty widget for a tool without options);
    // owned by the tool (unless a parent widget that holds it goes first).
    QWidget *optionsPage() const { return options; }
    QImageCanvas *imageCanvas() const { return canvas; }
    bool isPressed() const { return pressed; }

    virtual void activate();
    virtual void deactivate();
    // The current layer or the canvas size changed.
    virtual void reset();
    // True when the tool used the key.
    virtual bool keyPress(uint modifiers, int key);
    virtual void mousePress(const QImageToolEvent &event, QCursor &cursor);
    virtual void mouseRelease(const QImageToolEvent &event, QCursor &cursor);
    virtual void mouseMove(const QImageToolEvent &event, QCursor &cursor);
    // `screen`: the view position of the pixel under the pointer.
    virtual void paintOverlay(QPainter *painter, QPoint screen, double zoom);
    // A click on a palette entry; true when the tool used it (the palette then
    // leaves the foreground and background alone).
    virtual bool paletteClicked(bool rightButton, uchar index);

  signals:
    // Pixels or the selection changed anywhere.
    void layerChanged();
    // Pixels or the selection changed inside the area (canvas pixels) only.
    void areaChanged(const QRect &area);

  protected:
    // Replaces the options page (the old one is deleted).
    void setOptionsPage(QWidget *page);

    QPointer<QWidget> options;
    QImageCanvas *canvas;
    bool pressed = false;
    QPoint pressPos;
    QPoint pressCanvasPos;
};

#endif

// View renderers and their host widgets. A renderer keeps a zoomable view's
// state, answers its input and paints it with a QPainter; a host widget only
// forwards its events to the renderer. QRenderWidget is a plain raster widget,
// QOGLRenderWidget an OpenGL widget whose painter draws through Qt's OpenGL
// paint engine; a renderer works in either without knowing which one it has.
// Renderer and host belong to the code that makes them: deleting a host never
// deletes its renderer, and a host may be replaced while its renderer lives.
#ifndef PM3_EDITORS_COMMON_QRENDERER_H
#define PM3_EDITORS_COMMON_QRENDERER_H

#include <QGLWidget>
#include <QObject>
#include <QWidget>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QPaintEvent;
class QPainter;

class QRenderer : public QObject {
    Q_OBJECT
  public:
    QRenderer() : QObject(nullptr) {}

    // The host widget, null until a host is made for the renderer.
    QWidget *widget = nullptr;

    virtual void keyPress(QKeyEvent *event) = 0;
    virtual void keyRelease(QKeyEvent *event) = 0;
    virtual void mousePress(QMouseEvent *event) = 0;
    virtual void mouseRelease(QMouseEvent *event) = 0;
    virtual void mouseMove(QMouseEvent *event) = 0;
    virtual void wheel(QWheelEvent *event) = 0;
    // The host's size changed; the renderer reads the new size from the host.
    virtual void resize() = 0;
    virtual void paint(QPainter *painter, QPaintEvent *event) = 0;

    // Asks the host for a repaint.
    void update();
};

class QRenderWidget : public QWidget {
    Q_OBJECT
  public:
    QRenderWidget(QRenderer *renderer, QWidget *parent);
    QRenderer *renderer() const { return renderer_; }

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    QRenderer *renderer_;
};

class QOGLRenderWidget : public QGLWidget {
    Q_OBJECT
  public:
    QOGLRenderWidget(QRenderer *renderer, QWidget *parent);
    QRenderer *renderer() const { return renderer_; }

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    QRenderer *renderer_;
};

// The host for a view: the OpenGL one when the setting use_opengl is on, the
// raster one otherwise; it expands in both directions. The caller puts it in
// its layout and owns it.
QWidget *createRenderHost(QRenderer *renderer, QWidget *parent);

#endif

// The renderer's two hosts on a real X display: events reach the renderer in
// both (mouse moves without a button too), a resize reaches it once, and the
// same canvas moved from the raster host into a rebuilt OpenGL host keeps its
// view and paints the same picture within a small tolerance.
#include "tests/editor-ui/canvas_support.h"

#include <QElapsedTimer>
#include <QGLWidget>
#include <QTest>

using namespace canvastest;
using Access = QSprRenderTestAccess;

namespace {

// Counts what reaches it.
class CountingRenderer : public QRenderer {
  public:
    int keys = 0, presses = 0, releases = 0, moves = 0, wheels = 0, resizes = 0, paints = 0;
    QSize sizeAtResize;
    void keyPress(QKeyEvent *) override { ++keys; }
    void keyRelease(QKeyEvent *) override {}
    void mousePress(QMouseEvent *) override { ++presses; }
    void mouseRelease(QMouseEvent *) override { ++releases; }
    void mouseMove(QMouseEvent *) override { ++moves; }
    void wheel(QWheelEvent *) override { ++wheels; }
    void resize() override {
        ++resizes;
        sizeAtResize = widget->size();
    }
    void paint(QPainter *, QPaintEvent *) override { ++paints; }
};

bool haveDisplay() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

TEST(RenderHosts, EventsReachTheRendererInBothHosts) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    for (bool opengl : {false, true}) {
        SCOPED_TRACE(opengl ? "OpenGL host" : "raster host");
        CountingRenderer r;
        QWidget *host = opengl ? static_cast<QWidget *>(new QOGLRenderWidget(&r, nullptr))
                               : static_cast<QWidget *>(new QRenderWidget(&r, nullptr));
        EXPECT_EQ(r.widget, host);
        host->resize(200, 150);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
        EXPECT_GE(r.paints, 1);
        r.resizes = 0;
        host->resize(300, 170);
        QApplication::processEvents();
        EXPECT_EQ(r.resizes, 1);
        EXPECT_EQ(r.sizeAtResize, QSize(300, 170));
        // the pointer is moved on the X server: its motion events arrive in their own time
        QElapsedTimer waited;
        waited.start();
        for (int i = 0; r.moves == 0 && waited.elapsed() < 30000; ++i) {
            QTest::mouseMove(host, QPoint(20 + i % 50, 20 + i % 30));
            QTest::qWait(20);
        }
        EXPECT_GE(r.moves, 1) << "a move without a button must arrive";
        QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        EXPECT_EQ(r.presses, 1);
        EXPECT_EQ(r.releases, 1);
        host->setFocus();
        QTest::keyClick(host, Qt::Key_A);
        EXPECT_EQ(r.keys, 1);
        delete host; // the renderer lives on
        EXPECT_EQ(r.presses, 1);
    }
}

TEST(RenderHosts, TheSettingChoosesTheHost) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    for (bool opengl : {false, true}) {
        SCOPED_TRACE(opengl);
        tarkoModel()->settings[QStringLiteral("use_opengl")] = opengl;
        CountingRenderer r;
        QWidget parent;
        QWidget *host = createRenderHost(&r, &parent);
        EXPECT_EQ(qobject_cast<QGLWidget *>(host) != nullptr, opengl);
        EXPECT_EQ(r.widget, host);
        EXPECT_EQ(host->parentWidget(), &parent);
        EXPECT_EQ(host->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        EXPECT_EQ(host->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    }
    tarkoModel()->settings.remove(QStringLiteral("use_opengl")); // a missing value counts as false
    CountingRenderer r;
    QWidget parent;
    EXPECT_EQ(qobject_cast<QGLWidget *>(createRenderHost(&r, &parent)), nullptr);
}

// An OpenGL host that leaves the painted picture in its back buffer, where
// grabFrameBuffer reads it.
class UnswappedGLHost : public QOGLRenderWidget {
  public:
    explicit UnswappedGLHost(QRenderer *renderer) : QOGLRenderWidget(renderer, nullptr) {
        setAutoBufferSwap(false);
    }
};

QImage grabHost(QWidget *host) {
    if (auto *gl = qobject_cast<QGLWidget *>(host)) {
        gl->repaint();
        return gl->grabFrameBuffer().convertToFormat(QImage::Format_RGB32);
    }
    host->repaint();
    return host->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(RenderHosts, TheCanvasPaintsTheSameInARebuiltOpenGLHost) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    Canvas c(QStringLiteral("[Begin Action 0]\n"
                            "Clsn2Default: 1\n"
                            "  Clsn2[0] = -12, -64, 12, 0\n"
                            "Clsn1: 1\n"
                            "  Clsn1[0] = 10, -50, 40, -36\n"
                            "0,0, 0,0, 5\n"));
    c.render.setBackground(QColor(230, 236, 250), QColor(150, 160, 190), 1, -213, -208, QString());
    c.render.setCrossVisibility(true, true);
    c.render.setClsnVisibility(true, true, true, true, false);
    c.render.setZoomLevel(4);
    c.showFrame(0, 0);
    c.click(c.view(0).center());
    c.host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c.host));
    const QImage raster = grabHost(&c.host);
    const QPoint axis = c.render.axisPos();
    const uchar level = c.render.zoomLevel();

    auto *gl = new UnswappedGLHost(&c.render);
    EXPECT_EQ(c.render.widget, gl);
    c.host.hide();
    gl->resize(640, 480);
    gl->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(gl));
    ASSERT_TRUE(gl->isValid()) << "no OpenGL context";
    EXPECT_EQ(c.render.axisPos(), axis);
    EXPECT_EQ(c.render.zoomLevel(), level);
    EXPECT_TRUE(Access::selected(c.render, 0));
    const QImage opengl = grabHost(gl);
    ASSERT_EQ(opengl.size(), raster.size());

    // the same picture: nearly every pixel within a few levels per channel
    int off = 0;
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x) {
            const QRgb a = raster.pixel(x, y), b = opengl.pixel(x, y);
            if (qAbs(qRed(a) - qRed(b)) > 8 || qAbs(qGreen(a) - qGreen(b)) > 8 ||
                qAbs(qBlue(a) - qBlue(b)) > 8)
                ++off;
        }
    if (off > raster.width() * raster.height() / 200) {
        raster.save(QStringLiteral("canvas_raster.actual.png"));
        opengl.save(QStringLiteral("canvas_opengl.actual.png"));
        ADD_FAILURE() << off << " pixels differ; see canvas_raster.actual.png and canvas_opengl.actual.png";
    }
    c.render.widget = &c.host; // back to the raster host before the OpenGL one goes
    delete gl;
}

} // namespace

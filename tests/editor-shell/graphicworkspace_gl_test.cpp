// The graphic workspace switching its render host when use_opengl changes and
// the configuration is applied, on an X display of its own (a virtual server
// started here, with Qt's xcb platform) so that the OpenGL host gets a real
// context: the canvas moves into the other kind of host at once and keeps its
// axis, zoom and toggles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGLWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

#include "editor/editors/canvas/qanimspriteworkspace.h"
#include "editor/editors/common/qrenderer.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/frame/qinterface.h"
#include "editor/settings/qactionmanager.h"
#include "editor/settings/qtarkomodel.h"
#include "tests/editor-common/xdisplayenvironment.h"

namespace {

::testing::Environment *const glEnvironment =
    ::testing::AddGlobalTestEnvironment(new XDisplayEnvironment("editor-gl", true));

} // namespace

TEST(GraphicWorkspaceHost, AppliedSettingSwitchesTheHostKeepingTheView) {
    if (!qApp || QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X display";
    tarkoModel()->loadDefaults();
    QInterface::setProgramFolder(QDir::currentPath());
    auto *window = new QMainWindow;
    window->setCentralWidget(new QWidget);
    for (const char *title : {"Project", "Edit", "View", "Tools", "Help"})
        window->menuBar()->addMenu(QString::fromLatin1(title));
    auto *frame = new QInterface(window, nullptr, nullptr);
    auto *graphic = new QAnimSpriteWorkspace(window->centralWidget());
    window->resize(500, 400);
    graphic->widget()->resize(400, 300);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    QSprRender *canvas = graphic->renderer();
    canvas->setAxisPos(77, 66);
    canvas->setZoomLevel(5);
    QAction *rulers = frame->actions()->findAction(QStringLiteral("view_rulers"));
    ASSERT_NE(rulers, nullptr);
    rulers->setChecked(false);

    for (bool opengl : {true, false}) {
        SCOPED_TRACE(opengl ? "to OpenGL" : "back to raster");
        tarkoModel()->settings[QStringLiteral("use_opengl")] = opengl;
        graphic->applyConfig();
        QWidget *host = graphic->renderHost();
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(qobject_cast<QGLWidget *>(host) != nullptr, opengl);
        EXPECT_EQ(canvas->widget, host);
        QApplication::processEvents(); // the layout shows a new child of a shown page
        EXPECT_TRUE(host->isVisible());
        if (auto *gl = qobject_cast<QGLWidget *>(host)) {
            EXPECT_TRUE(gl->isValid());
        }
        EXPECT_EQ(canvas->axisPos(), QPoint(77, 66));
        EXPECT_EQ(canvas->zoomLevel(), 5);
        EXPECT_FALSE(rulers->isChecked());
    }
    delete graphic;
    delete frame;
    delete window;
}

// The animations editor in a window of its own: the interface with the
// placeholder text workspace and editors of the shell tests, a graphic
// workspace stand-in that owns a real sprite canvas in a raster host, and the
// animations editor registered as editor 2. The current project gets a small
// sprite archive and the fixture animation text: three actions with a
// LoopStart, Default boxes and blends.
#ifndef PM3_TESTS_EDITOR_UI_ANIMEDITOR_SUPPORT_H
#define PM3_TESTS_EDITOR_UI_ANIMEDITOR_SUPPORT_H

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QVBoxLayout>

#include <functional>

#include "editor/editors/animations/animdialogs.h"
#include "editor/editors/canvas/canvasdialogs.h"
#include "editor/editors/animations/qanimationseditor.h"
#include "editor/editors/canvas/qgraphicworkspace.h"
#include "editor/editors/common/qrenderer.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/frame/qinterface.h"
#include "editor/model/qsprites.h"
#include "editor/project/qanimations.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/settings/qtarkomodel.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-shell/interface_placeholders.h"
#include "tests/editor-ui/canvas_support.h"

// The graphic workspace as the editors see it: the canvas in a raster host
// and the extra crosshair's dialog.
class GraphicWorkspaceStandIn : public QGraphicWorkspace {
    Q_OBJECT
  public:
    explicit GraphicWorkspaceStandIn(QWidget *dialogParent)
        : page(new QWidget), host(new QRenderWidget(&canvas, page)), dialog(dialogParent) {
        host->resize(480, 360);
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(host);
        canvas.setBackground(QColor(230, 236, 250), QColor(150, 160, 190), 1, -213, -208, QString());
        canvas.setClsnVisibility(true, true, true, true, false);
        canvas.setCrossVisibility(false, true);
        canvas.setDrawOrder(false, false);
        canvas.setAxisPos(240, 280);
    }
    ~GraphicWorkspaceStandIn() override { delete page; }
    QWorkspaceType type() override { return QWorkspaceType::Graphic; }
    const char *name() override { return "animsprites"; }
    QWidget *widget() override { return page; }
    void applyConfig() override {}
    void setProject(QProject *project) override {
        canvas.setSprites(project ? project->sprites() : nullptr);
        canvas.setAnimations(project ? project->animations() : nullptr);
    }
    void retranslate(QTranslationUnit *) override {}
    QSprRender *renderer() override { return &canvas; }
    ExAxisDlg *extraCrossDialog() override { return &dialog; }

    QSprRender canvas;
    QWidget *page;
    QRenderWidget *host;
    ExAxisDlg dialog;
};

namespace animtest {

// Three actions: a standing loop with Default boxes and a LoopStart, a punch
// with own boxes and blends, and a one-frame action shown forever.
inline QString fixtureText() {
    return QStringLiteral("; Stand\n"
                          "[Begin Action 0]\n"
                          "Clsn2Default: 1\n"
                          "  Clsn2[0] = -10, -80, 9, -1\n"
                          "0,0, 0,0, 5\n"
                          "0,1, 0,0, 6\n"
                          "LoopStart\n"
                          "0,2, 0,0, 4\n"
                          "0,1, 0,0, 4\n"
                          "\n"
                          "; Punch\n"
                          "[Begin Action 200]\n"
                          "Clsn2: 1\n"
                          "  Clsn2[0] = -12, -78, 10, 0\n"
                          "10,0, 0,0, 3\n"
                          "Clsn1: 1\n"
                          "  Clsn1[0] = 15, -60, 40, -50\n"
                          "Clsn2: 1\n"
                          "  Clsn2[0] = -12, -78, 10, 0\n"
                          "10,0, 5,0, 3, , A\n"
                          "10,0, 0,0, 6, H, AS128D128\n"
                          "\n"
                          "[Begin Action 5000]\n"
                          "10,1, 0,0, -1, , S\n");
}

// A standing figure of 40 x 64 in palette colours: head, body, arms and legs.
inline QImage figure() {
    QImage img(40, 64, QImage::Format_Indexed8);
    img.setColorTable(canvastest::rampColors());
    img.fill(0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 40; ++x) {
            const int hx = x - 20, hy = y - 9;
            int part = 0;
            if (hx * hx + hy * hy <= 64)
                part = 1;
            else if (y >= 18 && y < 40 && x >= 10 && x < 30)
                part = 2;
            else if (y >= 20 && y < 36 && ((x >= 4 && x < 10) || (x >= 30 && x < 36)))
                part = 3;
            else if (y >= 40 && ((x >= 11 && x < 18) || (x >= 22 && x < 29)))
                part = 4;
            if (part) img.scanLine(y)[x] = uchar(40 * part + (x + y) % 12);
        }
    return img;
}

// Sprites (0,0), (0,1), (0,2) and (1,0) of the canvas tests' pictures, and
// (10,0), a figure, whose linked copy is (10,1).
inline void fillSprites(QSprites &sprites) {
    QSpritePalette *pal = sprites.addPalette(canvastest::rampColors(), false, 1, 1);
    canvastest::addSprite(sprites, 0, 0, QPoint(16, 30), pal, canvastest::indexedPicture(33, 30, true));
    canvastest::addSprite(sprites, 0, 1, QPoint(16, 32), pal, canvastest::indexedPicture(33, 32, true));
    canvastest::addSprite(sprites, 0, 2, QPoint(16, 34), pal, canvastest::indexedPicture(33, 34, true));
    canvastest::addSprite(sprites, 1, 0, QPoint(1, 1), pal, canvastest::indexedPicture(3, 10));
    canvastest::addSprite(sprites, 10, 0, QPoint(20, 63), pal, figure());
    // (10,1): a linked copy of (10,0), the same image under another number.
    sprites.at(uint(sprites.count() - 1))->duplicate();
    sprites.at(uint(sprites.count() - 1))->setSubItem(QSubItem(10, 1));
}

// The window: the editor made current on the fixture with the canvas's
// animation view, settings at their defaults, and prompts answered by script.
struct AnimWindow {
    ScriptedPrompt prompt;
    QMainWindow *window;
    QInterface *frame;
    PlaceholderTextWorkspace *text;
    GraphicWorkspaceStandIn *graphic;
    QInterfaceEditor *others[6] = {};
    QAnimationsEditor *editor;
    QInterfaceExtraEditor *extras[3];

    // `settings` runs on the default settings before the interface starts;
    // `thumbnails`, when given, makes the side-panel editor of type 2.
    explicit AnimWindow(const QString &content = fixtureText(), const QString &definitions = QString(),
                        const std::function<void()> &settings = {},
                        const std::function<QInterfaceExtraEditor *()> &thumbnails = {}) {
        tarkoModel()->loadDefaults();
        if (settings) settings();
        frameLog().clear();
        QInterface::setProgramFolder(QDir::currentPath());
        window = new QMainWindow;
        window->setCentralWidget(new QWidget);
        for (const char *title : {"Project", "Edit", "View", "Tools", "Help"})
            window->menuBar()->addMenu(QString::fromLatin1(title));
        frame = new QInterface(window, nullptr, nullptr);
        frame->addWorkspace(text = new PlaceholderTextWorkspace);
        frame->addWorkspace(graphic = new GraphicWorkspaceStandIn(window));
        for (int t = 0; t < 6; ++t) {
            QInterfaceEditor *e;
            if (t == 2)
                e = editor = new QAnimationsEditor;
            else if (t == 1 || t == 5)
                e = others[t] = new PlaceholderEditor(t);
            else
                e = others[t] = new PlaceholderTextEditor(t);
            frame->addEditor(e);
        }
        for (int t = 0; t < 3; ++t)
            frame->addExtraEditor(extras[t] =
                                      t == 2 && thumbnails ? thumbnails() : new PlaceholderExtraEditor(t));
        frame->init();
        frame->retranslate();
        QProject *p = project();
        fillSprites(*p->sprites());
        if (!definitions.isEmpty()) {
            p->definitions()->document()->setPlainText(definitions);
            p->definitions()->updateHierarchy();
        }
        p->animationText()->document()->setPlainText(content);
        p->animationText()->document()->setModified(false);
        frame->switchEditor(QProjectFileType::AirFile);
    }
    // The interface deletes the projects, then the editors and workspaces.
    ~AnimWindow() {
        delete frame;
        delete window;
    }

    QProject *project() const { return frame->current(); }
    QAnimations *model() const { return project()->animations(); }
    QString plain() const { return project()->animationText()->toPlainText(); }
    QSprRender &canvas() const { return graphic->canvas; }
    QAction *action(const char *name) const { return frame->actions()->findAction(QLatin1String(name)); }
    template <class W> W *control(const char *name) const {
        return qobject_cast<W *>(frame->controlWidget(QLatin1String(name), 0));
    }
    // Selects animation a and its frame f through the selectors, as the user does.
    void select(int a, int f = 0) {
        editor->definePos(a);
        emit editor->setFrameSelPos(f);
    }
    void undo() { project()->animationText()->document()->undo(); }
};

} // namespace animtest

#endif

// The graphic workspace: the toggles and the axis restored from the settings
// and written back, the View menu and the side-panel controls, axis centring,
// the canvas's look from the settings and colour set, the render host, the
// extra crosshair with its dialog and where the dialog comes back, and the
// status-bar click (the archive-version question in the sprites editor only,
// not in the sounds editor that shares the sprite view, nor in the animation
// view or without a project).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "editor/editors/canvas/canvasdialogs.h"
#include "editor/editors/canvas/qanimspriteworkspace.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/editors/canvas/spritedialogs.h"
#include "editor/model/qsprites.h"
#include "editor/editors/common/qrenderer.h"
#include "editor/frame/qclickablelabel.h"
#include "editor/project/qproject.h"
#include "editor/settings/qcolorset.h"
#include "editor/settings/qtranslationunit.h"
#include "editor/widgets/qinterfacecontrol.h"
#include "tests/editor-shell/interface_support.h"
#include "tests/editor-common/qstringprint.h"

// What the canvas was told, read back.
struct QSprRenderTestAccess {
    // CLSN 1, CLSN 2, CLSN 1 default, CLSN 2 default, rulers, guides, sprite
    // cross, animation cross, extra cross
    static QList<bool> shown(const QSprRender &r) {
        return {r.clsnVisible[0], r.clsnVisible[1],   r.clsnVisible[2],      r.clsnVisible[3], r.rulersShown,
                r.guidesShown,    r.spriteCrossShown, r.animationCrossShown, r.extraCrossShown};
    }
    static QColor clsnColour(const QSprRender &r, int kind) { return r.clsnColors[kind]; }
    static float clsnOpacity(const QSprRender &r) { return r.clsnOpacity; }
    static QColor backStart(const QSprRender &r) { return r.backStart; }
    static QColor backEnd(const QSprRender &r) { return r.backEnd; }
    static bool boxesOver(const QSprRender &r) { return r.boxesOverCrosshairs; }
    static bool spriteOver(const QSprRender &r) { return r.spriteOverGuides; }
    static int zoomCenter(const QSprRender &r) { return r.zoomCenter_; }
};

namespace {

// Answers every version dialog that comes up with 1.1 and counts them.
struct VersionAnswers : QObject {
    VersionAnswers() {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<SaveSpr *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            ++shown;
            presetVersion = dialog->version();
            dialog->choiceOf(QSprites::Version_201)->setChecked(true);
            dialog->accept();
        });
        timer.start();
    }
    QTimer timer;
    int shown = 0;
    quint32 presetVersion = 0;
};

// The kept toggles: their settings and actions, in the canvas's order above.
const char *const toggleSettings[] = {"show_clsn1",  "show_clsn2",  "show_clsn_def1", "show_clsn_def2",
                                      "show_rulers", "show_guides", "show_spr_cross", "show_anim_cross"};
const char *const toggleActions[] = {"view_attack_clsn",   "view_collision_clsn", "view_default_clsn1",
                                     "view_default_clsn2", "view_rulers",         "view_guide_lines",
                                     "view_spr_cross",     "view_anim_cross"};

// A main window with the interface, the real graphic workspace as type 1 and
// placeholders for the rest: editors 1 and 5 show the graphic workspace, the
// text editors the text one.
struct GraphicWindow {
    QMainWindow *window;
    QInterface *frame;
    QAnimSpriteWorkspace *graphic;

    GraphicWindow() {
        QInterface::setProgramFolder(QDir::currentPath());
        window = new QMainWindow;
        window->setCentralWidget(new QWidget);
        for (const char *title : {"Project", "Edit", "View", "Tools", "Help"})
            window->menuBar()->addMenu(QString::fromLatin1(title));
        frame = new QInterface(window, nullptr, nullptr);
        frame->addWorkspace(new PlaceholderTextWorkspace);
        frame->addWorkspace(graphic = new QAnimSpriteWorkspace(window->centralWidget()));
        for (int t = 0; t < 6; ++t)
            frame->addEditor(t == 1 || t == 5 ? static_cast<QInterfaceEditor *>(new PlaceholderEditor(t))
                                              : new PlaceholderTextEditor(t));
        for (int t = 0; t < 3; ++t)
            frame->addExtraEditor(new PlaceholderExtraEditor(t));
    }
    ~GraphicWindow() {
        closeInterface();
        delete window;
    }
    // The interface deletes the workspace, which writes the settings.
    void closeInterface() {
        delete frame;
        frame = nullptr;
    }
    QSprRender *canvas() const { return graphic->renderer(); }
    QAction *action(const char *name) const { return frame->actions()->findAction(QLatin1String(name)); }
    QList<bool> toggles() const {
        QList<bool> out;
        for (const char *name : toggleActions)
            out << action(name)->isChecked();
        return out;
    }
};

QStringList entryNames(const QList<QAction *> &entries) {
    QStringList out;
    for (QAction *a : entries)
        out << (a->isSeparator() ? QStringLiteral("-")
                : a->menu()      ? QStringLiteral("menu")
                                 : QActionInfo::of(a)->name);
    return out;
}

} // namespace

// Every toggle, the axis and the zoom level come from the settings, reach the
// canvas (also a toggle restored unchecked, which the canvas starts with on)
// and go back to the settings when the workspace ends.
TEST(GraphicWorkspace, RestoresAndWritesBackItsSettings) {
    const struct {
        const char *name;
        QList<bool> kept;
    } cases[] = {
        {"all on", {true, true, true, true, true, true, true, true}},
        {"all off", {false, false, false, false, false, false, false, false}},
        {"mixed", {false, true, true, false, true, false, false, true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        freshSettings();
        QMap<QString, QVariant> &s = tarkoModel()->settings;
        for (int i = 0; i < 8; ++i)
            s[QLatin1String(toggleSettings[i])] = c.kept[i];
        s["main_axis_x"] = 123;
        s["main_axis_y"] = 77;
        s["zoom_level"] = 4;
        GraphicWindow w;
        EXPECT_EQ(w.toggles(), c.kept);
        EXPECT_EQ(QSprRenderTestAccess::shown(*w.canvas()), c.kept + QList<bool>{false});
        EXPECT_FALSE(w.action("view_extra_cross")->isChecked());
        EXPECT_EQ(w.canvas()->axisPos(), QPoint(123, 77));
        EXPECT_EQ(w.canvas()->zoomLevel(), 4);

        // the user's toggles reach the canvas and, at the end, the settings
        QList<bool> flipped;
        for (int i = 0; i < 8; ++i) {
            w.action(toggleActions[i])->trigger();
            flipped << !c.kept[i];
        }
        EXPECT_EQ(QSprRenderTestAccess::shown(*w.canvas()), flipped + QList<bool>{false});
        w.action("view_zoomin")->trigger();
        const int zoomed = w.canvas()->zoomLevel();
        EXPECT_EQ(zoomed, 5);
        w.canvas()->setAxisPos(40, -9);
        s["main_axis_x"] = 0;
        w.closeInterface();
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(s.value(QLatin1String(toggleSettings[i])).toBool(), flipped[i]) << toggleSettings[i];
        EXPECT_EQ(s.value("main_axis_x").toInt(), 40);
        EXPECT_EQ(s.value("main_axis_y").toInt(), -9);
        EXPECT_EQ(s.value("zoom_level").toInt(), zoomed);
    }
}

// The View menu ends with a separator, the ten toggles and commands and the zoom
// submenu; eleven side-panel controls stand for them; the zoom menu takes its
// title with the texts.
TEST(GraphicWorkspace, FillsTheViewMenuAndRegistersItsControls) {
    freshSettings();
    GraphicWindow w;
    QMenu *view = w.window->menuBar()->actions().at(2)->menu();
    ASSERT_NE(view, nullptr);
    // the interface's own entries stand above
    const QStringList entries = entryNames(view->actions());
    EXPECT_EQ(entries.mid(entries.size() - 12),
              QStringList({"-", "view_center_axis", "view_spr_cross", "view_anim_cross", "view_extra_cross",
                           "view_rulers", "view_guide_lines", "view_attack_clsn", "view_collision_clsn",
                           "view_default_clsn1", "view_default_clsn2", "menu"}));
    EXPECT_EQ(view->actions().last()->menu(), w.graphic->zoomMenu());
    EXPECT_EQ(entryNames(w.graphic->zoomMenu()->actions()),
              QStringList({"view_zoomreset", "view_zoomout", "view_zoomin"}));

    const struct {
        const char *control, *action;
    } controls[] = {
        {"view_center_axis", "view_center_axis"},
        {"view_extra_cross", "view_extra_cross"},
        {"view_rulers", "view_rulers"},
        {"view_guide_lines", "view_guide_lines"},
        {"view_clsn1", "view_attack_clsn"},
        {"view_clsn2", "view_collision_clsn"},
        {"view_default_clsn1", "view_default_clsn1"},
        {"view_default_clsn2", "view_default_clsn2"},
        {"view_zoomreset", "view_zoomreset"},
        {"view_zoomout", "view_zoomout"},
        {"view_zoomin", "view_zoomin"},
    };
    for (const auto &c : controls) {
        SCOPED_TRACE(c.control);
        auto *control = dynamic_cast<QInterfaceControlAction *>(w.frame->control(QLatin1String(c.control)));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->action, w.action(c.action));
    }
    EXPECT_EQ(w.frame->control(QStringLiteral("view_spr_cross")), nullptr);

    EXPECT_TRUE(w.graphic->zoomMenu()->title().isEmpty());
    w.frame->retranslate();
    EXPECT_EQ(w.graphic->zoomMenu()->title(), QInterface::uiText(53));
}

// "Centralize axis" puts the axis in the middle of the host, rounded down;
// the zoom commands step the canvas's zoom.
TEST(GraphicWorkspace, CentresTheAxisAndZooms) {
    freshSettings();
    tarkoModel()->settings["zoom_level"] = 3;
    GraphicWindow w;
    w.graphic->renderHost()->resize(501, 301);
    w.action("view_center_axis")->trigger();
    EXPECT_EQ(w.canvas()->axisPos(), QPoint(250, 150));
    w.action("view_zoomout")->trigger();
    EXPECT_EQ(w.canvas()->zoomLevel(), 2);
    w.action("view_zoomreset")->trigger();
    const int actual = w.canvas()->zoomLevel();
    w.action("view_zoomin")->trigger();
    EXPECT_EQ(w.canvas()->zoomLevel(), actual + 1);
}

// Applying the configuration makes a new host of the kind use_opengl names and
// gives the canvas the colour set's colours (a role the set lacks as black)
// and the settings' drawing order, box opacity and zoom centre.
TEST(GraphicWorkspace, ApplyingTheConfigurationRebuildsTheHostAndTheLook) {
    freshSettings();
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("graphic_colours"));
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/NoClsn2.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<!DOCTYPE ZWQColorsML>\n<colors>\n"
               "    <color name=\"back_start\" value=\"10,20,30\" bold=\"false\" italic=\"false\"/>\n"
               "    <color name=\"back_end\" value=\"40,50,60\" bold=\"false\" italic=\"false\"/>\n"
               "    <color name=\"clsn1\" value=\"255,0,0\" bold=\"false\" italic=\"false\"/>\n"
               "    <color name=\"clsn1def\" value=\"255,128,128\" bold=\"false\" italic=\"false\"/>\n"
               "    <color name=\"clsn2def\" value=\"128,128,255\" bold=\"false\" italic=\"false\"/>\n"
               "</colors>\n");
    file.close();
    QColorsetManager colours(folder);
    ASSERT_EQ(QColorsetManager::instance(), &colours);
    ASSERT_TRUE(colours.load(QStringLiteral("NoClsn2"), true));
    QMap<QString, QVariant> &s = tarkoModel()->settings;
    s["clsn_opacity"] = 40;
    s["clsn_over_axis"] = true;
    s["sprite_over_guides"] = false;
    s["zoom_center"] = 1;

    GraphicWindow w;
    // The host before is known by a mark it carries (a new host may take its address).
    QPointer<QWidget> before = w.graphic->renderHost();
    ASSERT_NE(before.data(), nullptr);
    EXPECT_EQ(w.canvas()->widget, before.data());
    before->setProperty("tk_test_host_before", true);
    w.graphic->applyConfig();
    EXPECT_TRUE(before.isNull()) << "the host before is gone";
    QWidget *host = w.graphic->renderHost();
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(host->property("tk_test_host_before").isValid()) << "a new host";
    EXPECT_TRUE(qobject_cast<QRenderWidget *>(host));
    EXPECT_EQ(host->parentWidget(), w.graphic->widget());
    EXPECT_EQ(w.canvas()->widget, host);
    EXPECT_EQ(w.graphic->widget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);

    const QSprRender &c = *w.canvas();
    EXPECT_EQ(QSprRenderTestAccess::backStart(c), QColor(10, 20, 30));
    EXPECT_EQ(QSprRenderTestAccess::backEnd(c), QColor(40, 50, 60));
    EXPECT_EQ(QSprRenderTestAccess::clsnColour(c, 0), QColor(255, 0, 0));
    EXPECT_EQ(QSprRenderTestAccess::clsnColour(c, 1), QColor(Qt::black));
    EXPECT_EQ(QSprRenderTestAccess::clsnColour(c, 2), QColor(255, 128, 128));
    EXPECT_EQ(QSprRenderTestAccess::clsnColour(c, 3), QColor(128, 128, 255));
    EXPECT_TRUE(colours.colors.contains(QStringLiteral("clsn2")));
    EXPECT_FLOAT_EQ(QSprRenderTestAccess::clsnOpacity(c), 0.4f);
    EXPECT_TRUE(QSprRenderTestAccess::boxesOver(c));
    EXPECT_FALSE(QSprRenderTestAccess::spriteOver(c));
    EXPECT_EQ(QSprRenderTestAccess::zoomCenter(c), 1);
}

// The extra crosshair shows, with its dialog, only in the animation view; the
// dialog comes back where it was last hidden, with its size; closing it
// unchecks the toggle; an editor of the text workspace hides it.
TEST(GraphicWorkspace, ExtraCrossAndItsDialog) {
    freshSettings();
    GraphicWindow w;
    w.frame->init();
    w.window->show();
    ExAxisDlg *dialog = w.graphic->extraCrossDialog();
    ASSERT_NE(dialog, nullptr);
    QAction *extra = w.action("view_extra_cross");
    auto extraShown = [&] { return QSprRenderTestAccess::shown(*w.canvas()).last(); };

    // the sprite view: the toggle keeps its state, nothing is seen
    w.frame->switchEditor(QProjectFileType::SffFile);
    w.canvas()->setViewMode(0);
    extra->setChecked(true);
    EXPECT_TRUE(extra->isChecked());
    EXPECT_FALSE(extraShown());
    EXPECT_FALSE(dialog->isVisible());
    extra->setChecked(false);

    // the animation view: shown with the canvas's position, hidden again
    w.canvas()->setViewMode(1);
    w.canvas()->setExtraCrossPos(QPoint(12, -30));
    extra->setChecked(true);
    EXPECT_TRUE(extraShown());
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->xVal->value(), 12);
    EXPECT_EQ(dialog->yVal->value(), -30);
    const QRect placed(QPoint(310, 205), QSize(260, 60));
    dialog->setGeometry(placed);
    extra->setChecked(false);
    EXPECT_FALSE(extraShown());
    EXPECT_FALSE(dialog->isVisible());
    dialog->move(0, 0); // where it stands while hidden does not count
    extra->setChecked(true);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->geometry(), placed);

    // a dialog that is shown keeps its place and fields
    w.canvas()->setExtraCrossPos(QPoint(1, 2));
    w.graphic->showExtraCrossDialog(true, QPoint(1, 2));
    EXPECT_EQ(dialog->xVal->value(), 12);

    // an editor of the text workspace hides it and remembers its place; the
    // animation view brings it back there
    const QRect moved(QPoint(120, 90), placed.size());
    dialog->setGeometry(moved);
    w.frame->switchEditor(QProjectFileType::DefFile);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(extra->isChecked());
    dialog->move(0, 0);
    w.frame->switchEditor(QProjectFileType::SndFile); // the canvas is still in the animation view
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->geometry(), moved);

    // closing the dialog unchecks the toggle, which hides the crosshair
    dialog->reject();
    EXPECT_FALSE(extra->isChecked());
    EXPECT_FALSE(extraShown());
    EXPECT_FALSE(dialog->isVisible());

    // the sprite view at activation: neither the crosshair nor the dialog
    extra->setChecked(true);
    ASSERT_TRUE(dialog->isVisible());
    w.canvas()->setViewMode(0);
    w.frame->switchEditor(QProjectFileType::SffFile);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(extraShown());
    EXPECT_TRUE(extra->isChecked());
}

// A status-bar label reports a press of the left button only.
TEST(GraphicWorkspace, ClickableLabelReportsLeftPresses) {
    QClickableLabel label;
    label.resize(80, 20);
    QSignalSpy clicks(&label, SIGNAL(clicked()));
    const struct {
        Qt::MouseButton button;
        int clicks;
    } cases[] = {{Qt::LeftButton, 1}, {Qt::RightButton, 0}, {Qt::MiddleButton, 0}};
    for (const auto &c : cases) {
        clicks.clear();
        QTest::mousePress(&label, c.button, Qt::NoModifier, QPoint(5, 5));
        EXPECT_EQ(clicks.count(), c.clicks) << int(c.button);
        QTest::mouseRelease(&label, c.button, Qt::NoModifier, QPoint(5, 5));
        EXPECT_EQ(clicks.count(), c.clicks) << int(c.button);
    }
}

TEST(GraphicWorkspace, VersionQuestionOnlyInTheSpritesEditor) {
    freshSettings();
    const struct {
        const char *name;
        QProjectFileType editor;
        int viewMode;
        bool withProject;
        bool asks;
    } cases[] = {
        {"sprites editor", QProjectFileType::SffFile, 0, true, true},
        {"sounds editor", QProjectFileType::SndFile, 0, true, false},
        {"animation view", QProjectFileType::SffFile, 1, true, false},
        {"no project", QProjectFileType::SffFile, 0, false, false},
    };
    for (const auto &c : cases) {
        TestWindow w;
        w.frame->init();
        w.frame->switchEditor(c.editor);
        ASSERT_EQ(w.frame->currentEditorType(), c.editor) << c.name;
        QProject project(0, false);
        project.sprites()->setVersion(QSprites::Version_101);
        QAnimSpriteWorkspace workspace(w.window->centralWidget());
        workspace.setProject(c.withProject ? &project : nullptr);
        workspace.renderer()->setViewMode(c.viewMode);
        VersionAnswers answers;
        workspace.statusClicked();
        EXPECT_EQ(answers.shown, c.asks ? 1 : 0) << c.name;
        EXPECT_EQ(project.sprites()->version(), c.asks ? QSprites::Version_201 : QSprites::Version_101)
            << c.name;
        if (c.asks) {
            EXPECT_EQ(answers.presetVersion, QSprites::Version_101) << c.name;
        }
        workspace.setProject(nullptr);
    }
}

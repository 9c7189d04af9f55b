// UI presets applied to a small interface with fake editor pages, on a virtual
// display of the resolution PM3_TEST_DPI gives (96 or 120; the suite is
// PM3_TEST_SUITE): tool bars filled,
// controls at their scaled places, panel metrics; and the titled panel drawn
// with its bold title.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QMap>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

#include "editor/settings/qactionmanager.h"
#include "editor/widgets/qinterfacecontrol.h"
#include "editor/widgets/qpanelwidget.h"
#include "editor/widgets/qpresetmanager.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/common/virtualdisplay.h"
#include "tests/editor-common/qtfiles.h"

namespace {

const int dpi = PM3_TEST_DPI;

class DisplayEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        display = new VirtualDisplay(
            dpi, QDir::current().absoluteFilePath(QStringLiteral("xvfb.log")).toStdString());
        if (display->name().empty()) return;
        qputenv("DISPLAY", display->name().c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
        // No OpenGL integration: nothing here is drawn with OpenGL, and the software OpenGL
        // driver Qt would load for it keeps an allocation it never frees, unloaded before the
        // leak check can name it.
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        app = new QApplication(argc, argv);
        // The panel's title is drawn in a pinned font.
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        font.setHintingPreference(QFont::PreferNoHinting);
        QApplication::setFont(font);
    }
    void TearDown() override {
        delete app;
        app = nullptr;
        delete display;
        display = nullptr;
    }

  private:
    VirtualDisplay *display = nullptr;
    QApplication *app = nullptr;
    int argc = 1;
    char name[20] = "editor-shell-preset";
    char *argv[2] = {name, nullptr};
};

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// An interface of two side panels, the sounds editor's page and the organizer's,
// tool bar contents "main" and "sounds", and a few controls.
class FakeInterface : public QPresetHost {
  public:
    FakeInterface() : actions(&window), left(&window), right(&window) {
        sounds = new QWidget(&left);
        organizer = new QWidget(&right);
        lists[QStringLiteral("main")] = &mainList;
        lists[QStringLiteral("sounds")] = &soundsList;
        QAction *save = actions.createAction({7, -1}, QStringLiteral("file_save"), 5, false);
        save->setEnabled(false);
        actions.createAction({7, -1}, QStringLiteral("file_open"), 1, false);
        QAction *play = actions.createAction({5, -1}, QStringLiteral("snd_play"), 233, true);
        actions.retranslate();
        static const QInterfaceControlWidgetBase::SpinBoxRange range{0, 65535};
        registered[QStringLiteral("snd_play")] = new QInterfaceControlAction(play);
        registered[QStringLiteral("snd_grp_lb")] = new QInterfaceControlWidget(2, 239);
        registered[QStringLiteral("snd_grp")] =
            new QInterfaceControlWidget(5, 346, nullptr, nullptr, nullptr, nullptr, &range);
        registered[QStringLiteral("snd_sel")] = new QInterfaceControlWidget(3, 346);
        registered[QStringLiteral("org_line")] = new QInterfaceControlWidget(13, 346);
    }
    ~FakeInterface() override { qDeleteAll(registered); }

    QActionManager *actionManager() override { return &actions; }
    QList<ToolBarList *> toolBarLists() override { return lists.values(); }
    ToolBarList *toolBarList(const QString &name) override { return lists.value(name); }
    QPanelWidget *sidePanel(bool extra) override { return extra ? &right : &left; }
    QWidget *panelPage(const QString &name, bool extra) override {
        if (!extra && name == QLatin1String("sounds")) return sounds;
        if (extra && name == QLatin1String("organizer")) return organizer;
        return nullptr;
    }
    QList<QInterfaceControl *> controls() override { return registered.values(); }
    QInterfaceControl *control(const QString &name) override { return registered.value(name); }

    QWidget window;
    QActionManager actions;
    QPanelWidget left, right;
    QWidget *sounds, *organizer;
    ToolBarList mainList, soundsList;
    QMap<QString, ToolBarList *> lists;
    QMap<QString, QInterfaceControl *> registered;
};

int scale(int v) {
    return v * dpi / 96;
}

TEST(PM3_TEST_SUITE, PlaceControlsScaledToTheScreen) {
    ASSERT_NE(QCoreApplication::instance(), nullptr) << "no virtual display";
    ASSERT_EQ(qRound(QGuiApplication::primaryScreen()->physicalDotsPerInchX()), dpi);
    const QString program = QDir::current().absoluteFilePath(QStringLiteral("program"));
    writeAll(
        program + QStringLiteral("/presets/Small.xml"),
        "<!DOCTYPE ZWQPresetML>\n"
        "<preset panel-metric=\"200,4,25\" extra-metric=\"20,x,3\">\n"
        "  <toolbar name=\"main\" iconsize=\"24\">\n"
        "    <button name=\"file_open\"/><separator/><button name=\"file_save\"/><button name=\"nothing\"/>\n"
        "  </toolbar>\n"
        "  <toolbar name=\"unknown\"><button name=\"file_open\"/></toolbar>\n"
        "  <panel name=\"sounds\">\n"
        "    <control name=\"snd_grp_lb\" position=\"10,50\" size=\"60,20\" align=\"right,center\"/>\n"
        "    <control name=\"snd_grp\" position=\"75,50\" size=\"80,22\"/>\n"
        "    <control name=\"snd_sel\" position=\"10,200\" size=\"5x5\" orientation=\"vertical\"/>\n"
        "    <control name=\"snd_play\" position=\"10,100\" size=\"30,30\" flat=\"true\" icon=\"20\"/>\n"
        "    <control name=\"snd_play\" position=\"1000,100\"/>\n"
        "    <control name=\"missing\" position=\"1,1\"/>\n"
        "  </panel>\n"
        "  <panel name=\"organizer\"><control name=\"org_line\" position=\"5,5\" size=\"100,3\"/></panel>\n"
        "  <panel name=\"organizer\" parent=\"extra\"><control name=\"org_line\" position=\"4,8\" "
        "size=\"100,3\"/></panel>\n"
        "</preset>\n");
    writeAll(program + QStringLiteral("/presets/Bare.xml"), "<!DOCTYPE ZWQPresetML>\n<preset/>\n");
    writeAll(program + QStringLiteral("/presets/Broken.xml"), "<preset><toolbar></preset>");
    // A link is no preset of the folder, even to a good one.
    QFile::remove(program + QStringLiteral("/presets/Linked.xml"));
    ASSERT_TRUE(QFile::link(program + QStringLiteral("/presets/Small.xml"),
                            program + QStringLiteral("/presets/Linked.xml")));
    QPresetManager presets(program);
    EXPECT_EQ(presets.count(), 3);
    EXPECT_EQ(presets.name(2), QStringLiteral("Small"));
    FakeInterface ui;
    presets.setHost(&ui);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        presets.apply(QStringLiteral("Small"), QString(), QString(), QString());
        EXPECT_EQ(presets.scaled(16), scale(16));
        EXPECT_EQ(ui.left.minimumWidth(), scale(200));
        EXPECT_EQ(ui.left.bandTop(), scale(4));
        EXPECT_EQ(ui.left.bandHeight(), scale(25));
        // A malformed metric leaves the panel as it was.
        EXPECT_EQ(ui.right.minimumWidth(), 0);
        EXPECT_EQ(ui.right.bandHeight(), 0);

        EXPECT_EQ(ui.mainList.iconSize, scale(24));
        const QList<QAction *> main{ui.actions.findAction(QStringLiteral("file_open")), nullptr,
                                    ui.actions.findAction(QStringLiteral("file_save"))};
        EXPECT_EQ(ui.mainList.actions, main);
        EXPECT_TRUE(main[2]->isEnabled());
        EXPECT_EQ(ui.soundsList.count(), 0);

        auto *label = ui.sounds->findChild<QLabel *>(QStringLiteral("snd_grp_lb"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->geometry(), QRect(scale(10), scale(50), scale(60), scale(20)));
        EXPECT_EQ(label->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        EXPECT_TRUE(label->isVisibleTo(ui.sounds));
        auto *spin = ui.sounds->findChild<QSpinBox *>(QStringLiteral("snd_grp"));
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->geometry(), QRect(scale(75), scale(50), scale(80), scale(22)));
        auto *bar = ui.sounds->findChild<QScrollBar *>(QStringLiteral("snd_sel"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->pos(), QPoint(scale(10), scale(200)));
        EXPECT_EQ(bar->size(), bar->sizeHint());
        EXPECT_EQ(bar->orientation(), Qt::Vertical);
        // One button per place of the action, however often the preset applies.
        const QList<QToolButton *> buttons =
            ui.sounds->findChildren<QToolButton *>(QStringLiteral("snd_play"));
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_EQ(buttons[0]->pos(), QPoint(scale(10), scale(100)));
        EXPECT_EQ(buttons[0]->minimumSize(), QSize(scale(30), scale(30)));
        EXPECT_TRUE(buttons[0]->autoRaise());
        EXPECT_EQ(buttons[0]->iconSize(), QSize(scale(20), scale(20)));
        EXPECT_FALSE(buttons[1]->autoRaise());
        // "position" has at most three digits: 1000 falls back to the corner.
        EXPECT_EQ(buttons[1]->pos(), QPoint(0, 0));
        // Only the panel with another parent than "editor" finds the organizer.
        auto *line = ui.organizer->findChild<QFrame *>(QStringLiteral("org_line"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->pos(), QPoint(scale(4), scale(8)));
        EXPECT_EQ(line->frameShape(), QFrame::HLine);
    }

    // A preset without children empties every content and detaches every control,
    // and gives the panels the default metrics; a broken one, a missing one and
    // names that are not listed (a link, a path out of the folder) do the same
    // but leave the metrics alone; only the broken one says why.
    struct Case {
        const char *name;
        bool read;
    };
    const Case cases[] = {{"Bare", true},    {"Broken", false},           {"Missing", false},
                          {"Linked", false}, {"../presets/Small", false}, {"", false}};
    ScriptedPrompt prompt;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        presets.apply(QStringLiteral("Small"), QString(), QString(), QString());
        presets.apply(QString::fromLatin1(c.name), QString(), QString(), QString());
        EXPECT_EQ(ui.mainList.count(), 0);
        EXPECT_TRUE(ui.sounds->findChildren<QWidget *>().isEmpty());
        EXPECT_TRUE(ui.organizer->findChildren<QWidget *>().isEmpty());
        EXPECT_EQ(ui.left.minimumWidth(), scale(c.read ? 220 : 200));
        EXPECT_EQ(ui.left.bandTop(), scale(c.read ? 0 : 4));
        EXPECT_EQ(ui.left.bandHeight(), scale(c.read ? 30 : 25));
        if (c.read) {
            EXPECT_EQ(ui.right.minimumWidth(), scale(220));
        }
    }
    EXPECT_EQ(prompt.boxes.size(), 1);

    // A tool bar filled from a content.
    QToolBar toolBar;
    QToolbarHolder holder(&toolBar);
    presets.apply(QStringLiteral("Small"), QString(), QString(), QString());
    holder.fill(&ui.mainList, false);
    EXPECT_EQ(toolBar.iconSize(), QSize(scale(24), scale(24)));
    EXPECT_EQ(toolBar.actions().size(), 3);
    EXPECT_TRUE(toolBar.actions()[1]->isSeparator());
    EXPECT_FALSE(toolBar.isHidden());
    holder.fill(&ui.soundsList, true);
    EXPECT_EQ(toolBar.actions().size(), 3);
    EXPECT_FALSE(toolBar.isHidden());
    holder.fill(nullptr, false);
    EXPECT_TRUE(toolBar.actions().isEmpty());
    EXPECT_TRUE(toolBar.isHidden());
}

TEST(PM3_TEST_SUITE, TitledPanelDrawsItsBoldTitle) {
    if (dpi != 96) GTEST_SKIP() << "the picture is compared at 96 dots per inch";
    QPanelWidget panel;
    EXPECT_EQ(panel.contentsMargins(), QMargins(2, 30, 2, 2));
    panel.resize(220, 60);
    panel.setAutoFillBackground(true);
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Window, QColor(236, 233, 216));
    palette.setColor(QPalette::WindowText, QColor(40, 40, 90));
    panel.setPalette(palette);
    panel.setTitle(QStringLiteral("Sounds"));
    panel.setMetric(4, 25);
    const QImage actual = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);

    const QString golden = QStringLiteral(TK_SOURCE_DIR "/tests/editor-shell/golden/panel_title.png");
    if (qEnvironmentVariableIsSet("TK_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(golden).path());
        ASSERT_TRUE(actual.save(golden));
    }
    const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "missing golden " << golden.toStdString();
    if (actual != expected) {
        actual.save(QStringLiteral("panel_title.actual.png"));
        FAIL() << "the panel differs from " << golden.toStdString() << "; see "
               << QDir::current().filePath(QStringLiteral("panel_title.actual.png")).toStdString();
    }
}

} // namespace

// Fontconfig keeps its caches, and the desktop bus of the X platform its
// buffers, until the process ends; those are not leaks of this program.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

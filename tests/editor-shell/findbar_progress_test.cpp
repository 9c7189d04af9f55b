// The find bar's requests and remembered toggles, the progress dialog with the
// taskbar button it mirrors on, and the thumbnail picture of a project.
#include <gtest/gtest.h>

#include <functional>

#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "editor/frame/qprogress.h"
#include "editor/frame/qquickfind.h"
#include "editor/frame/qwin7taskbar.h"
#include "editor/settings/qtarkomodel.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-shell/interface_support.h"

Q_DECLARE_METATYPE(QQuickFindOptions)

namespace {
QQuickFindOptions optionsOf(const QList<QVariant> &arguments, int at) {
    return arguments.at(at).value<QQuickFindOptions>();
}
} // namespace

TEST(FindBar, ButtonsAndReturnKeysSendTheirRequests) {
    tarkoModel()->loadDefaults();
    qRegisterMetaType<QQuickFindOptions>("QMap<QQuickFindOption,bool>");
    QWidget parent;
    auto *bar = new QQuickFind(&parent);
    parent.show();
    QSignalSpy finds(bar, SIGNAL(doFind(QString, QMap<QQuickFindOption, bool>)));
    QSignalSpy replaces(bar, SIGNAL(doReplace(QString, QString, QMap<QQuickFindOption, bool>, bool)));
    bar->findField()->setText("src");
    bar->replaceField()->setText("dst");

    QTest::keyClick(bar->findField(), Qt::Key_Return);
    QTest::mouseClick(bar->findPushButton(), Qt::LeftButton);
    ASSERT_EQ(finds.size(), 2);
    EXPECT_EQ(finds[0][0].toString(), QStringLiteral("src"));
    // All four toggles off: four false values, never an empty map.
    const QQuickFindOptions none = optionsOf(finds[0], 1);
    EXPECT_EQ(none.size(), 4);
    for (bool on : none)
        EXPECT_FALSE(on);

    // Return in the replacement field replaces once; the button replaces all.
    QTest::keyClick(bar->replaceField(), Qt::Key_Return);
    QTest::mouseClick(bar->replacePushButton(), Qt::LeftButton);
    QTest::mouseClick(bar->replaceAllPushButton(), Qt::LeftButton);
    ASSERT_EQ(replaces.size(), 3);
    const bool all[3] = {false, false, true};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(replaces[i][0].toString(), QStringLiteral("src"));
        EXPECT_EQ(replaces[i][1].toString(), QStringLiteral("dst"));
        EXPECT_EQ(replaces[i][3].toBool(), all[i]) << i;
    }
    EXPECT_EQ(parent.focusWidget(), bar->replaceAllPushButton());

    // Each toggle sets its own key.
    for (int option = 0; option < 4; ++option) {
        SCOPED_TRACE(option);
        for (int i = 0; i < 4; ++i)
            bar->optionButton(i)->setChecked(i == option);
        QTest::mouseClick(bar->findPushButton(), Qt::LeftButton);
        const QQuickFindOptions sent = optionsOf(finds.last(), 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(sent.value(QQuickFindOption(i)), i == option) << i;
    }
}

TEST(FindBar, TogglesPersistAndShowingSelectsTheText) {
    tarkoModel()->loadDefaults();
    const bool pattern[4] = {true, false, true, true};
    {
        QQuickFind bar(nullptr);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(bar.optionButton(i)->isChecked()) << i;
            bar.optionButton(i)->setChecked(pattern[i]);
        }
    }
    const char *keys[4] = {"quicksearch_regexp", "quicksearch_case", "quicksearch_back",
                           "quicksearch_circular"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tarkoModel()->settings[keys[i]].toBool(), pattern[i]) << keys[i];
    QQuickFind again(nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(again.optionButton(i)->isChecked(), pattern[i]) << i;

    // Closed with its button and shown again: the old text selected, focused.
    again.findField()->setText("kept");
    again.show();
    QTest::mouseClick(again.closeToolButton(), Qt::LeftButton);
    EXPECT_FALSE(again.isVisible());
    again.findField()->deselect();
    again.show();
    again.activateWindow();
    EXPECT_EQ(again.findField()->selectedText(), QStringLiteral("kept"));
    EXPECT_EQ(again.focusWidget(), again.findField());
}

TEST(Progress, ReportsShowTheDialogAndMirrorOnTheTaskbar) {
    QWidget window;
    QWin7Taskbar taskbar(&window);
    {
        QProgress progress(&window, "Loading project...", &taskbar);
        EXPECT_EQ(progress.windowTitle(), QStringLiteral("Loading project..."));
        EXPECT_EQ(progress.windowModality(), Qt::ApplicationModal);
        EXPECT_FALSE(progress.isVisible());
        struct Step {
            uint pos, max;
        };
        const Step steps[] = {{0, 10}, {5, 10}, {9, 20}};
        for (const Step &s : steps) {
            SCOPED_TRACE(s.pos);
            bool allow = false;
            progress.onProgress(s.pos, s.max, allow);
            EXPECT_TRUE(allow);
            EXPECT_TRUE(progress.isVisible());
            // The range of the first report holds.
            EXPECT_EQ(progress.maximum(), 10);
            EXPECT_EQ(progress.value(), int(s.pos));
            EXPECT_EQ(taskbar.progressValue(), int(s.pos));
            EXPECT_EQ(taskbar.progressMaximum(), 10);
        }
        progress.cancel();
        bool allow = true;
        progress.onProgress(6, 10, allow);
        EXPECT_FALSE(allow);
        EXPECT_FALSE(progress.setProgress(7));
    }
    // Destroyed in the middle of an operation: the button's progress is cleared.
    EXPECT_EQ(taskbar.progressState(), 0);
    EXPECT_EQ(taskbar.progressValue(), 0);
}

TEST(Progress, AFirstReportPastZeroKeepsTheDefaultRange) {
    QWidget window;
    QWin7Taskbar taskbar(&window);
    QProgress progress(&window, "Saving", &taskbar);
    bool allow = false;
    progress.onProgress(3, 10, allow);
    EXPECT_TRUE(allow);
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(progress.maximum(), 100);
    EXPECT_EQ(progress.value(), 3);
    progress.setLimits(2, 4);
    EXPECT_EQ(progress.minimum(), 2);
    EXPECT_EQ(progress.maximum(), 4);
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(progress.setProgress(3));
    EXPECT_EQ(taskbar.progressValue(), 3);
    EXPECT_EQ(taskbar.progressMaximum(), 4);
}

// A question asked in the middle of the work (a modal window) is never covered by the progress:
// shown before it, the progress steps aside while it is up and comes back once it is answered;
// asked to show while it is up (as the dialog does by itself once the work has taken a while), it
// shows only after it; hidden by the work meanwhile, it stays hidden. A window that asks nothing
// (not modal) changes nothing.
TEST(Progress, AQuestionAskedDuringTheWorkIsNeverCovered) {
    auto waitFor = [](const std::function<bool()> &done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 30000)
            QTest::qWait(5);
        return done();
    };
    const struct Case {
        const char *what;
        bool modal;
        std::function<void(QProgress &)> before, during;
        bool visibleDuring, visibleAfter;
    } cases[] = {
        {"shown before the question", true, [](QProgress &p) { p.show(); }, [](QProgress &) {}, false, true},
        {"shown by a first report before the question", true,
         [](QProgress &p) {
             bool allow = false;
             p.onProgress(0, 10, allow);
         },
         [](QProgress &) {}, false, true},
        {"asked to show during the question", true, [](QProgress &) {}, [](QProgress &p) { p.show(); }, false,
         true},
        {"hidden by the work during the question", true, [](QProgress &p) { p.show(); },
         [](QProgress &p) { p.hide(); }, false, false},
        {"a window that is not modal", false, [](QProgress &p) { p.show(); }, [](QProgress &) {}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        QProgress progress(&window, "Saving project...", nullptr);
        c.before(progress);
        QDialog question(&window);
        question.setModal(c.modal);
        question.show();
        c.during(progress);
        QCoreApplication::processEvents();
        EXPECT_EQ(progress.isVisible(), c.visibleDuring);
        question.hide();
        if (c.visibleAfter) {
            EXPECT_TRUE(waitFor([&] { return progress.isVisible(); }));
        } else {
            QTest::qWait(50);
            EXPECT_FALSE(progress.isVisible());
        }
    }
}

// No taskbar service announces the button here: the tab calls change nothing
// and the thumbnail picture still comes from the project.
TEST(Taskbar, ThumbnailIsThePortraitOrTheUnknownPicture) {
    tarkoModel()->loadDefaults();
    ScriptedPrompt prompt;
    TestWindow w;
    w.frame->init();
    QWin7Taskbar *taskbar = w.frame->taskbarButton();
    EXPECT_FALSE(taskbar->isActive());
    EXPECT_FALSE(taskbar->handleMessage(nullptr));
    taskbar->moveTab(0, 3);
    taskbar->removeTab(5);

    const QPixmap unknown = taskbar->tabBitmap(0, QSize(32, 32), false);
    ASSERT_FALSE(unknown.isNull());
    EXPECT_EQ(unknown.size(), QSize(32, 32));
    EXPECT_TRUE(taskbar->tabBitmap(-1, QSize(32, 32), false).isNull());

    // A large portrait, 40 x 20: scaled into the size with its aspect kept.
    QSprites *sprites = w.frame->current()->sprites();
    QSprite *portrait = sprites->add();
    portrait->setInfo(QSubItem(9000, 1), QPoint(0, 0), nullptr, 0);
    QImage picture(40, 20, QImage::Format_Indexed8);
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(i, 255 - i, 0);
    picture.setColorTable(table);
    picture.fill(7);
    portrait->setImage(picture, QSpriteShareMode::NoShare, false, QSpritePaletteMode::Ignore, QSubItem());
    const QPixmap thumb = taskbar->tabBitmap(0, QSize(32, 32), false);
    EXPECT_EQ(thumb.size(), QSize(32, 16));

    // A live preview is the whole window, scaled.
    // (wide enough for the status bar, which names the project's type and version)
    w.window->resize(1200, 600);
    const QPixmap live = taskbar->tabBitmap(0, QSize(100, 100), true);
    EXPECT_EQ(live.size(), QSize(100, 50));
}

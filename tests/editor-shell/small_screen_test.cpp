// The editor on the screen of a small laptop (1024 x 768, a virtual X server
// of the test's own), its window as the first start makes it (1000 x 736):
// every control of every side panel and every button of every tool bar can be
// reached in each editor (in sight, by scrolling its panel, or through its tool
// bar's extension button), the main tool bar with Run stays whole, the image
// and palette editors' windows fit the screen, and the action list shows its
// texts whole. Pictures: the animations panel scrolled to its end and the tool
// bars of the sprites editor (TK_UPDATE_GOLDEN=1 makes them anew). Every
// dialog and window of the editor opens within the screen with room for a
// window manager's title bar above it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>

#include "editor/editors/animations/animdialogs.h"
#include "editor/editors/canvas/canvasdialogs.h"
#include "editor/editors/canvas/spritedialogs.h"
#include "editor/editors/common/rangedialogs.h"
#include "editor/editors/common/shareddialogs.h"
#include "editor/editors/common/tabimport.h"
#include "editor/editors/image/imgdialogs.h"
#include "editor/editors/image/imgedit.h"
#include "editor/editors/palettes/paleditor.h"
#include "editor/editors/palettes/palfxdlg.h"
#include "editor/editors/sprites/palettedialogs.h"
#include "editor/editors/sprites/spralign.h"
#include "editor/editors/sprites/sprsheetdlg.h"
#include "editor/editors/text/qsctrlmanager.h"
#include "editor/editors/text/qtextdocumenteditors.h"
#include "editor/editors/tools/aboutdlg.h"
#include "editor/editors/tools/calculator.h"
#include "editor/editors/tools/exphtmldlg.h"
#include "editor/editors/tools/finddlgmlt.h"
#include "editor/editors/tools/offsetdlg.h"
#include "editor/editors/tools/thrwdlg.h"
#include "editor/frame/backupsdlg.h"
#include "editor/frame/encdlg.h"
#include "editor/project/qproject.h"
#include "editor/scripting/projdlg.h"
#include "editor/scripting/scripted.h"
#include "editor/shell/options.h"
#include "editor/shell/startup/clipdlg.h"
#include "editor/shell/tarkodlg.h"
#include "editor/widgets/snipdlg.h"
#include "editor/model/qsprites.h"
#include "editor/settings/qactionmanager.h"
#include "editor/widgets/qpanelwidget.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-common/xdisplayenvironment.h"
#include "tests/editor-shell/every_dialog.h"
#include "tests/editor-shell/mainwindow_support.h"
#include "tests/editor-ui/golden_support.h"

namespace {

::testing::Environment *const laptop =
    ::testing::AddGlobalTestEnvironment(new XDisplayEnvironment("editor-laptop", false, "1024x768x24"));

const QRect laptopScreen(0, 0, 1024, 768);

QRect onScreen(const QWidget *w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// Scrolls `area` as a user would to see the whole of `w` (the area's own
// ensureWidgetVisible only brings a field's text cursor into view).
void scrollTo(QScrollArea *area, QWidget *w) {
    const QRect r(w->mapTo(area->widget(), QPoint(0, 0)), w->size());
    const QSize room = area->viewport()->size();
    for (QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        const bool across = bar == area->horizontalScrollBar();
        const int from = across ? r.left() : r.top(), to = across ? r.right() + 1 : r.bottom() + 1;
        const int shown = across ? room.width() : room.height();
        if (from < bar->value())
            bar->setValue(from);
        else if (to > bar->value() + shown)
            bar->setValue(to - shown);
    }
}

// Brings `w` into view in every scroll area around it, then tells whether it
// shows whole: no ancestor clips it and it lies on the laptop's screen.
bool reachable(QWidget *w) {
    for (QWidget *p = w; !p->isWindow(); p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p->parentWidget()->parentWidget()))
            if (area->widget() == p) scrollTo(area, w);
    QApplication::processEvents();
    if (!w->isVisible()) return false;
    const QRect whole = onScreen(w);
    if (!laptopScreen.contains(whole)) return false;
    for (const QWidget *p = w; !p->isWindow(); p = p->parentWidget())
        if (!onScreen(p->parentWidget()).contains(whole)) return false;
    return true;
}

QString describe(const QString &where, const QWidget *w) {
    const QRect r = onScreen(w);
    return QStringLiteral("%1: %2 %3 at %4,%5 %6x%7")
        .arg(where, QString::fromLatin1(w->metaObject()->className()), w->objectName())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// The widgets a user works with: buttons, fields, lists, sliders and the like.
bool interactive(const QWidget *w) {
    return w->isVisible() && (w->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton *>(w));
}

// Every control a preset placed on a shown panel page (its direct children;
// labels included, a user reads them).
int checkPanelPage(QWidget *page, const QString &where, QStringList &faults) {
    int checked = 0;
    for (QWidget *w : page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->isHidden()) continue;
        ++checked;
        if (!reachable(w)) faults << describe(where, w);
    }
    return checked;
}

// Every visible action of `bar` shows its button; where `extension` allows it,
// a button the bar has no room for shows once its extension button is pressed.
int checkToolBar(QToolBar *bar, bool extension, const QString &where, QStringList &faults) {
    int checked = 0;
    QList<QAction *> folded;
    for (QAction *a : bar->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        QWidget *button = bar->widgetForAction(a);
        if (!button) continue;
        ++checked;
        if (reachable(button)) {
            for (QWidget *part : button->findChildren<QWidget *>())
                if (interactive(part) && !reachable(part)) faults << describe(where, part);
        } else if (extension) {
            folded << a;
        } else {
            faults << QStringLiteral("%1: %2 out of sight").arg(where, a->text());
        }
    }
    if (folded.isEmpty()) return checked;
    auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    if (!more || !reachable(more)) {
        for (QAction *a : folded)
            faults << QStringLiteral("%1: %2 out of sight, no extension button").arg(where, a->text());
        return checked;
    }
    const QSize oneRow = bar->size();
    more->click();
    const auto allShown = [&] {
        for (QAction *a : folded)
            if (!reachable(bar->widgetForAction(a))) return false;
        return true;
    };
    if (!QTest::qWaitFor(allShown, 5000))
        for (QAction *a : folded)
            if (!reachable(bar->widgetForAction(a)))
                faults
                    << QStringLiteral("%1: %2 out of sight with the tool bar extended").arg(where, a->text());
    more->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->size() == oneRow; }, 5000))
        << where.toStdString() << ": the tool bar stays extended";
    return checked;
}

bool inToolBar(const QWidget *w) {
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QToolBar *>(p)) return true;
    return false;
}

// Every interactive widget of a window (its tool bars' buttons as above).
int checkWindow(QWidget *window, const QString &where, QStringList &faults) {
    int checked = 0;
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        if (bar->isVisible()) checked += checkToolBar(bar, true, where + QStringLiteral(" tool bar"), faults);
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!interactive(w) || inToolBar(w)) continue;
        // the parts a scroll area shows and its bars, which come and go with the content
        if (qobject_cast<QScrollBar *>(w) &&
            qobject_cast<QAbstractScrollArea *>(w->parentWidget()->parentWidget()))
            continue;
        ++checked;
        if (!reachable(w)) faults << describe(where, w);
    }
    return checked;
}

// The window as a first start on the laptop makes it: the settings' defaults,
// sized and placed for the screen.
struct LaptopWindow {
    ScriptedPrompt prompt;
    ProgramSetup program;
    std::unique_ptr<MainWindow> window;
    QInterface *frame = nullptr;

    LaptopWindow() {
        MainWindowStart start;
        start.firstStart = true;
        window = std::make_unique<MainWindow>(start);
        frame = window->frame();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QAction *action(const char *name) const { return frame->actions()->findAction(QLatin1String(name)); }
    void show(QProjectFileType type, bool organizer) {
        if (action("view_organizer")->isChecked() != organizer) action("view_organizer")->trigger();
        frame->switchEditor(type);
        QApplication::processEvents();
    }
};

const QProjectFileType documentEditors[] = {QProjectFileType::DefFile,   QProjectFileType::SffFile,
                                            QProjectFileType::AirFile,   QProjectFileType::CmdFile,
                                            QProjectFileType::StateFile, QProjectFileType::SndFile};
// The panel pages: the document editors' on the left, the extra editors' on the right.
const struct {
    const char *name;
    bool right;
} panelPages[] = {{"definitions", false}, {"sprites", false}, {"animations", false},
                  {"commands", false},    {"states", false},  {"sounds", false},
                  {"organizer", true},    {"palettes", true}, {"thumbnails", true}};

} // namespace

TEST(SmallScreen, EveryPanelControlAndToolBarButtonCanBeReached) {
    ASSERT_NE(QApplication::instance(), nullptr) << "no virtual X display";
    LaptopWindow w;
    ASSERT_EQ(w.window->size(), QSize(1000, 736));
    ASSERT_TRUE(w.action("view_right_panel")->isChecked());
    QStringList faults;
    QStringList pagesSeen;
    // as the first start shows them, then once more after the configuration
    // was applied anew (Options, OK), which places every control again
    for (const char *when : {"", " after Options"}) {
        if (*when) {
            ASSERT_TRUE(QMetaObject::invokeMethod(w.frame, "applyConfig"));
            QApplication::processEvents();
            EXPECT_EQ(w.window->size(), QSize(1000, 736)) << "the window changed its size";
        }
        for (bool organizer : {false, true})
            for (QProjectFileType type : documentEditors) {
                w.show(type, organizer);
                const QString editor =
                    QString::fromLatin1(w.frame->editor(type)->panelKey()) + QLatin1String(when);
                int checked = 0;
                for (const auto &page : panelPages) {
                    QWidget *p = w.frame->panelPage(QLatin1String(page.name), page.right);
                    if (!p || !p->isVisible()) continue;
                    const QString where = editor + QStringLiteral(" editor, ") + QLatin1String(page.name) +
                                          QStringLiteral(" panel");
                    const int placed = checkPanelPage(p, where, faults);
                    EXPECT_GT(placed, 0) << where.toStdString();
                    checked += placed;
                    if (!pagesSeen.contains(QLatin1String(page.name))) pagesSeen << QLatin1String(page.name);
                }
                const char *const bars[] = {"main", "extra", "workspace"};
                for (int i = 0; i < 3; ++i) {
                    QToolBar *bar = w.frame->toolBar(i);
                    if (!bar->isVisible()) continue;
                    // the main tool bar (the editors and Run) stays whole
                    checked += checkToolBar(bar, i != 0,
                                            editor + QStringLiteral(" editor, ") + QLatin1String(bars[i]) +
                                                QStringLiteral(" tool bar"),
                                            faults);
                }
                EXPECT_GT(checked, 20) << editor.toStdString();
            }
    }
    EXPECT_EQ(pagesSeen.size(), 9) << pagesSeen.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(w.prompt.boxes.isEmpty());
}

// The windows the sprites editor and the palettes panel open, as they open on
// the laptop: the image editor with each of its tools (each shows its own
// options in the tool bar), the advanced palette editor and the PalFX editor.
TEST(SmallScreen, TheImageAndPaletteEditorsFitTheScreen) {
    ASSERT_NE(QApplication::instance(), nullptr) << "no virtual X display";
    LaptopWindow w;
    QStringList faults;

    w.show(QProjectFileType::SffFile, false);
    w.action("spr_edit_img")->trigger();
    auto *image = w.window->findChild<ImgEdit *>();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(image));
    auto *tools = image->findChild<QToolBar *>(QStringLiteral("toolBar"));
    ASSERT_NE(tools, nullptr);
    int toolCount = 0;
    for (QAction *tool : tools->actions()) {
        if (!tool->isCheckable()) continue;
        ++toolCount;
        tool->trigger();
        QApplication::processEvents();
        EXPECT_GT(checkWindow(image, QStringLiteral("image editor, ") + tool->text(), faults), 12);
    }
    EXPECT_EQ(toolCount, 9);
    image->close();

    QMap<QString, QString> paths;
    PalEditor palettes(w.window.get(), &paths, nullptr);
    palettes.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&palettes));
    EXPECT_GT(checkWindow(&palettes, QStringLiteral("advanced palette editor"), faults), 20);
    palettes.close();

    QSprites sprites(nullptr, 0, false);
    PalFXDlg palfx(w.window.get(), &sprites, QStringLiteral(TK_BIN_DIR "/palFX"));
    palfx.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&palfx));
    EXPECT_GT(checkWindow(&palfx, QStringLiteral("PalFX editor"), faults), 5);
    palfx.close();

    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// One notch of the mouse wheel at `global` (downwards for a negative
// `notches`), delivered as the window system delivers it: to the widget under
// the pointer, which gives the focus by the wheel where its policy asks for it
// and passes on what it does not take.
void turnWheel(const QPoint &global, int notches) {
    QWidget *under = QApplication::widgetAt(global);
    ASSERT_NE(under, nullptr);
    QWheelEvent wheel(QPointF(under->mapFromGlobal(global)), QPointF(global), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(under, &wheel);
}

// The wheel over a side panel scrolls the panel: the spin boxes it passes
// over keep their values, so the sprite keeps its axis and its archive gets
// no step of history; a spin box clicked into takes the wheel.
TEST(SmallScreen, TheWheelOverAPanelScrollsItAndChangesNoValue) {
    ASSERT_NE(QApplication::instance(), nullptr) << "no virtual X display";
    LaptopWindow w;
    QSprites *sprites = w.frame->current()->sprites();
    QRGBPal pal;
    for (int i = 0; i < 256; ++i)
        pal[i] = QRGBAColor(quint8(i), quint8(255 - i), quint8(i / 2), 255);
    QImage picture(40, 60, QImage::Format_Indexed8);
    picture.fill(7);
    QSprite *sprite = sprites->add();
    sprite->setInfo(QSubItem(0, 0), QPoint(20, 55), sprites->addRGBPalette(&pal, false, 1, 1), 0);
    sprite->setImage(picture, QSpriteShareMode::NoShare, false, QSpritePaletteMode::Ignore, QSubItem());
    w.show(QProjectFileType::SffFile, false);
    w.frame->rebindProject();
    // a window lower than the page, so that the page scrolls
    w.window->resize(w.window->width(), 420);
    QWidget *page = w.frame->panelPage(QStringLiteral("sprites"), false);
    auto *x = page->findChild<QSpinBox *>(QStringLiteral("spr_xaxis"));
    ASSERT_NE(x, nullptr);
    auto *area = qobject_cast<QScrollArea *>(page->parentWidget()->parentWidget());
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->verticalScrollBar()->maximum() > 0; }, 5000));
    area->verticalScrollBar()->setValue(0);
    scrollTo(area, x);
    QApplication::processEvents();
    ASSERT_TRUE(x->isEnabled());
    ASSERT_EQ(x->value(), 20);
    const int steps = sprites->undoStack()->count();
    const int scrolled = area->verticalScrollBar()->value();

    // eight notches down with the pointer over "X axis"
    const QPoint pointer = x->mapToGlobal(x->rect().center());
    for (int notch = 0; notch < 8; ++notch)
        turnWheel(pointer, -1);
    EXPECT_EQ(x->value(), 20);
    EXPECT_EQ(sprite->offsetX(), 20);
    EXPECT_EQ(sprites->undoStack()->count(), steps);
    EXPECT_GT(area->verticalScrollBar()->value(), scrolled);
    EXPECT_FALSE(x->hasFocus());

    // clicked into, the field takes the wheel: one notch up, one more
    scrollTo(area, x);
    QApplication::setActiveWindow(w.window.get());
    QApplication::processEvents();
    QTest::mouseClick(x->findChild<QLineEdit *>(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return x->hasFocus(); }, 5000));
    turnWheel(x->mapToGlobal(x->rect().center()), 1);
    EXPECT_EQ(x->value(), 21);
    EXPECT_EQ(sprite->offsetX(), 21);
}

// Whether the list's row `index` shows its text whole: the row lies within the
// list, and the entry, measured at the row's width as the list's delegate
// measures it (its text broken between words beside its icon), needs no more
// room than the row has.
bool shownWhole(QListView *list, const QModelIndex &index, QString &why) {
    const QRect item = list->visualRect(index);
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.widget = list;
    option.rect = item;
    option.font = list->font();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.decorationPosition = QStyleOptionViewItem::Left;
    if (list->wordWrap()) option.features |= QStyleOptionViewItem::WrapText;
    const int icon = list->style()->pixelMetric(QStyle::PM_ListViewIconSize, nullptr, list);
    option.decorationSize = list->iconSize().isValid() ? list->iconSize() : QSize(icon, icon);
    const QSize needed = list->itemDelegate()->sizeHint(option, index);
    if (list->viewport()->rect().contains(item) && needed.width() <= item.width() &&
        needed.height() <= item.height())
        return true;
    why = QStringLiteral("needs %1x%2 in a row %3,%4 %5x%6 of a list %7 wide")
              .arg(needed.width())
              .arg(needed.height())
              .arg(item.x())
              .arg(item.y())
              .arg(item.width())
              .arg(item.height())
              .arg(list->viewport()->width());
    return false;
}

// The action list keeps the width of its dock: each entry's text is shown
// whole within the list, over more lines where it is long, in every editor
// (each lists its own actions), once the list has laid its rows out for its
// width (it does so a moment after that width changes).
TEST(SmallScreen, TheActionListShowsItsTextsWhole) {
    ASSERT_NE(QApplication::instance(), nullptr) << "no virtual X display";
    LaptopWindow w;
    auto *list = w.window->findChild<QListView *>(QStringLiteral("actList"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    QStringList faults;
    for (QProjectFileType type : documentEditors) {
        w.show(type, false);
        QAbstractItemModel *model = list->model();
        ASSERT_GT(model->rowCount(), 5);
        // every row in turn, brought into view, until all show whole (or the time is up)
        const auto rowsCut = [&] {
            QStringList cut;
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, 0);
                list->scrollTo(index);
                QString why;
                if (!shownWhole(list, index, why))
                    cut << QStringLiteral("%1: \"%2\": %3")
                               .arg(QLatin1String(w.frame->editor(type)->panelKey()), index.data().toString(),
                                    why);
            }
            return cut;
        };
        if (!QTest::qWaitFor([&] { return rowsCut().isEmpty(); }, 3000)) faults << rowsCut();
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The pictures a new user on the laptop meets: the animations panel scrolled
// to its last controls, and the sprites editor's tool bars with Run in sight.
TEST(SmallScreen, TheAnimationsPanelAndTheSpritesToolBarsMatchTheirGoldens) {
    ASSERT_NE(QApplication::instance(), nullptr) << "no virtual X display";
    LaptopWindow w;
    w.show(QProjectFileType::AirFile, false);
    QWidget *last = w.frame->panelPage(QStringLiteral("animations"), false)
                        ->findChild<QWidget *>(QStringLiteral("air_frame_intp_angle"));
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(reachable(last));
    QPanelWidget *panel = w.frame->panel(false);
    goldentest::expectGolden(panel->grab().toImage().convertToFormat(QImage::Format_RGB32),
                             QStringLiteral("small_screen_animations_panel"),
                             QStringLiteral("editor-shell/golden"));

    w.show(QProjectFileType::SffFile, false);
    QToolBar *main = w.frame->toolBar(0), *extra = w.frame->toolBar(1);
    const QRect bars = main->geometry().united(extra->geometry());
    goldentest::expectGolden(w.window->grab(QRect(0, bars.top(), w.window->width(), bars.height()))
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32),
                             QStringLiteral("small_screen_sprites_tool_bars"),
                             QStringLiteral("editor-shell/golden"));
}

// Every dialog and window of the editor, opened over the window on the laptop's screen, lies
// whole on the screen with room above it for a window manager's title bar (and around it for
// its border): none is larger than the screen leaves room for, and none opens with its title
// bar out of reach.
TEST(SmallScreen, EveryDialogFitsTheScreenWithItsTitleBarInReach) {
    ASSERT_NE(QApplication::instance(), nullptr) << "no virtual X display";
    LaptopWindow w;
    QWidget *window = w.window.get();
    QProject *project = w.frame->current();
    ASSERT_NE(project, nullptr);
    QMap<QString, QString> paths;
    // A window manager's frame: a title bar of 28 pixels and a border of 4.
    const QMargins frame(4, 28, 4, 4);
    const std::vector<NamedWindow> dialogs = everyDialog(window, project, paths, w.program.folder);
    QStringList faults;
    for (const auto &d : dialogs) {
        SCOPED_TRACE(d.name);
        std::unique_ptr<QWidget> dialog(d.make());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        const QRect whole = dialog->geometry().marginsAdded(frame);
        if (!laptopScreen.contains(whole))
            faults << QStringLiteral("%1: %2x%3 at %4,%5 with its frame")
                          .arg(QLatin1String(d.name))
                          .arg(whole.width())
                          .arg(whole.height())
                          .arg(whole.x())
                          .arg(whole.y());
        dialog->close();
    }
    // and the window itself
    const QRect whole = w.window->geometry().marginsAdded(frame);
    if (!laptopScreen.contains(whole)) faults << QStringLiteral("main window");
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(w.prompt.boxes.isEmpty()) << w.prompt.boxes.value(0).text.toStdString();
}

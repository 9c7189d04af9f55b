// The offset viewer and the throw creator over projects made by the test: their
// first state, the resolution list, the animation and frame lists, X and Y (or
// the bind editors) kept in step with drags in the view without writing back,
// the character's scale; and the throw script turning the throw creator's
// values into text at the code editor's cursor, the shipped script included.
#include "tests/scripting/editor_model_support.h"
#include "tests/scripting/offset_support.h"

#include "editor/language/qsyntaxprocessor.h"
#include "editor/project/qdefinitions.h"
#include "editor/editors/tools/offsetdlg.h"
#include "editor/editors/tools/thrwdlg.h"
#include "editor/scripting/throwscript.h"
#include "editor/widgets/qtexteditor.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-project/animations_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>

#include <cmath>

using namespace offsettest;

namespace {

// "; Name\n[Begin Action n]\n" and `frames` frame lines of sprite group 0.
QString action(int number, int frames, const QString &name = QString(),
               const QString &frameText = frameLine(0)) {
    // The action comes back ready to be joined to others with +, because the blank line added at
    // the end separates it from the next one. With a name it starts with a comment line, which the
    // animation lists show behind the number: action 0 named Stand appears as "0 - Stand", an
    // unnamed action 200 as plain "200".
    QString text;
    if (!name.isEmpty()) text += QStringLiteral("; ") + name + QLatin1Char('\n');
    text += QStringLiteral("[Begin Action %1]\n").arg(number);
    for (int i = 0; i < frames; ++i)
        text += frameText;
    return text + QLatin1Char('\n');
}

// Gives the texts in list order, so comparing the result with an expected list checks content,
// count and order at once.
QStringList items(const QComboBox *list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

// Base of the three fixtures below. It turns a bare project into a character with known contents
// and reaches the dialogs' widgets by object name, so the tests need no access to the dialogs'
// private members.
class ToolDialogTest : public ModelTest {
  protected:
    // Gives a project its sprites, animation text, definition (with the title
    // the outline shows) and state files.
    void fill(QProject *p, const QString &title, const QString &air,
              const QString &definition = QStringLiteral("[Info]\n"), const QStringList &states = {}) {
        // The sprites go in before the animation text, whose frame lines refer to sprite group 0.
        buildSprites(*p->sprites());
        load(p->animationText(), air);
        load(p->definitions(), definition);
        p->definitions()->updateHierarchy();
        // The title is set after updateHierarchy, so that the update cannot replace it. It is the
        // text by which the projs list shows the project, as "First" and "Second" in the offset
        // viewer tests.
        p->definitions()->processor()->hierarchy()->setTitle(title);
        // Files are added in the order of the list, as s0.cns, s1.cns and so on. The scale tests
        // depend on that order, because a value in a later file wins over the same value in an
        // earlier one.
        for (int i = 0; i < states.size(); ++i) {
            QSyntaxTextEditor *s = p->addState(QStringLiteral("s%1.cns").arg(i));
            load(s, states.at(i));
            s->updateHierarchy();
        }
    }
    // Finds a widget by object name and type, so renaming a widget in a dialog breaks the tests
    // that use it. The check names the missing widget, but it does not stop the test: the caller
    // still gets the null pointer.
    template <class T> static T *child(QWidget *dialog, const char *name) {
        T *widget = dialog->findChild<T *>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // The real screen differs between machines, so the dialog tests pass this size through
    // toolDialogSize instead of expecting fixed numbers. The arithmetic itself is checked with
    // fixed desktops in ToolDialogSizes.
    static QSize desktop() { return QApplication::desktop()->size(); }
    // The slider moved by the user (a move the program makes is no slider move).
    static void moveSlider(QWidget *dialog, int position) {
        auto *slider = child<QSlider>(dialog, "horizontalSlider");
        // QAbstractSlider emits sliderMoved only while the slider is down, hence the press before
        // and the release after the move. Asking for the position the slider already has emits
        // nothing.
        slider->setSliderDown(true);
        slider->setSliderPosition(position);
        slider->setSliderDown(false);
    }
};

// ------------------------------------------------------------------ shared arithmetic

TEST(ToolDialogSizes, ResolutionListAndDialogSize) {
    // Indexes 0 to 5 are the entries of the resolution list. One past the end (6) and no selection
    // (-1) must both fall back to 320 x 240, so that a dialog has a usable size in either case.
    const struct {
        int index;
        QSize resolution;
    } list[] = {{0, {320, 240}},  {1, {640, 480}},   {2, {800, 600}}, {3, {1024, 768}},
                {4, {1280, 720}}, {5, {1920, 1080}}, {6, {320, 240}}, {-1, {320, 240}}};
    for (const auto &c : list)
        EXPECT_EQ(toolResolution(c.index), c.resolution) << c.index;

    // The wanted size is the resolution with the extra height added, cut to the desktop less 50 in
    // width and 150 in height. For 1280 x 720 on 1366 x 768 the height 720 + 80 = 800 is cut to
    // 768 - 150 = 618, while the width 1280 stays below 1316. For 1920 x 1080 on 1600 x 900 both
    // are cut, to 1550 and 750.
    const struct {
        QSize resolution, desktop;
        int extra;
        QSize size;
    } sizes[] = {
        {{1280, 720}, {1366, 768}, 80, {1280, 618}}, // the offset viewer on a small laptop
        {{640, 480}, {1366, 768}, 80, {640, 560}},
        {{1920, 1080}, {1600, 900}, 100, {1550, 750}}, // the throw creator
        {{320, 240}, {1024, 768}, 100, {320, 340}},
    };
    for (const auto &c : sizes)
        EXPECT_EQ(toolDialogSize(c.resolution, c.desktop, c.extra), c.size) << c.resolution.width();
}

// Covers the defaults and the reading rules: a missing value counts as 1, a value that is no
// number as 0, and xscale outside the Size section is ignored. The two axes are independent, so
// giving only xscale leaves y at 1.
TEST_F(ToolDialogTest, CharacterScaleFromTheStateFiles) {
    const struct {
        QStringList states;
        QPointF scale;
    } cases[] = {
        {{}, {1, 1}},
        {{"[Size]\nxscale = .75\n"}, {0.75, 1}},
        {{"[Size]\nxscale = 0.75\nyscale = 2\n"}, {0.75, 2}},
        // a later file without the value keeps the earlier one; one with it wins
        {{"[Size]\nxscale = .5\n", "[Size]\nheight = 60\n"}, {0.5, 1}},
        {{"[Size]\nxscale = .5\n", "[Size]\nxscale = 1\n"}, {1, 1}},
        {{"[Size]\nxscale = big\n"}, {0, 1}},
        {{"[Data]\nxscale = 3\n"}, {1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.states.join(QStringLiteral(" | ")).toStdString());
        // A new project for each case, because fill adds state files and those of an earlier case
        // would otherwise take part in the scale.
        QProject *p = openAnother();
        fill(p, QStringLiteral("P"), QString(), QStringLiteral("[Info]\n"), c.states);
        EXPECT_EQ(characterScale(p), c.scale);
    }
}

// ------------------------------------------------------------------ the offset viewer

class OffsetViewerTest : public ToolDialogTest {
  protected:
    // Two projects are open so that a dialog which wrongly took the first one would be noticed:
    // their titles, animation numbers and frame counts all differ. The frames of action 300 carry
    // a vertical flip of their own for the flip test.
    void SetUp() override {
        ToolDialogTest::SetUp();
        // The dialog works on the second open project; the first is another character.
        fill(project.get(), QStringLiteral("First"), action(7, 1));
        own = openAnother();
        fill(own, QStringLiteral("Second"),
             action(0, 2, QStringLiteral("Stand")) + action(200, 4) +
                 action(300, 4, QString(), frameLine(0, 0, 0, QAnimationFrame::Vertically)),
             QStringLiteral("[Info]\nname = Second\n"));
    }
    QProject *own = nullptr;
};

// Pins the state before any user action. The axis follows from the resolution as two fifths of the
// width and five sixths of the height: 640 * 2 / 5 = 256 and 480 * 5 / 6 = 400.
TEST_F(OffsetViewerTest, OpensAt640x480WithAnimationTwoMirroredInItsOwnProject) {
    OffsetDlg dialog(nullptr, own);
    QSprOffRender *render = dialog.renderer();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Offset viewer"));
    EXPECT_EQ(child<QComboBox>(&dialog, "res")->currentIndex(), 1);
    EXPECT_EQ(render->resolution(), QSize(640, 480));
    EXPECT_EQ(render->axisPos(), QPoint(256, 400));
    EXPECT_EQ(child<QDoubleSpinBox>(&dialog, "xoff")->value(), 100.0);
    EXPECT_EQ(child<QDoubleSpinBox>(&dialog, "yoff")->value(), 0.0);
    EXPECT_EQ(render->offset(), QPointF(100, 0));
    EXPECT_TRUE(child<QCheckBox>(&dialog, "fliph")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&dialog, "flipv")->isChecked());

    const QStringList animations = {"0 - Stand", "200", "300"};
    EXPECT_EQ(items(child<QComboBox>(&dialog, "anim1")), animations);
    // Action 0 has two frames, and the frame list numbers them from 0.
    EXPECT_EQ(items(child<QComboBox>(&dialog, "frame1")), QStringList({"0", "1"}));
    EXPECT_EQ(items(child<QComboBox>(&dialog, "projs")), QStringList({"First", "Second"}));
    EXPECT_EQ(child<QComboBox>(&dialog, "projs")->currentIndex(), 1);
    EXPECT_EQ(items(child<QComboBox>(&dialog, "anim2")), animations);
    EXPECT_EQ(render->animation(1), own->animations()->at(0));
    EXPECT_EQ(render->slotView(1).flip, quint32(QAnimationFrame::Horizontally));
    // The flip flag alone would not show that the picture was turned, so the image is compared
    // with the mirrored sprite as well.
    EXPECT_EQ(render->slotView(1).image,
              own->sprites()->at(0)->image(QSpriteImagePalette::Remapped).mirrored(true, false));
    // the definition gives no version: the resolution's height over 240
    EXPECT_FLOAT_EQ(render->scaleFactor(), 2.0f);
    // not shown yet, so its layout has not enlarged it to its minimum
    EXPECT_EQ(dialog.size(), toolDialogSize(QSize(640, 480), desktop(), 80));
}

TEST_F(OffsetViewerTest, ResolutionPlacesTheAxisAndSizesTheDialog) {
    OffsetDlg dialog(nullptr, own);
    // The dialog opens on index 1, and neighbouring rows differ, so each row is a real change of
    // the list; setting a QComboBox to its current index would signal nothing. Clearing the
    // selection with -1 must place the axis just as index 0 does.
    const struct {
        int index;
        QSize resolution;
        QPoint axis;
    } cases[] = {{4, {1280, 720}, {512, 600}},
                 {0, {320, 240}, {128, 200}},
                 {5, {1920, 1080}, {768, 900}},
                 {-1, {320, 240}, {128, 200}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        child<QComboBox>(&dialog, "res")->setCurrentIndex(c.index);
        EXPECT_EQ(dialog.renderer()->resolution(), c.resolution);
        EXPECT_EQ(dialog.renderer()->axisPos(), c.axis);
        // The own definition gives neither a version nor a local coordinate, so the scale is the
        // resolution's height over 240: 3 for 720 and 4.5 for 1080.
        EXPECT_FLOAT_EQ(dialog.renderer()->scaleFactor(), float(c.resolution.height()) / 240.0f);
        EXPECT_EQ(dialog.size(), toolDialogSize(c.resolution, desktop(), 80));
    }
}

// Offsets are in character units and drags in view pixels, so a drag is divided by scale times
// zoom. At 640 x 480 the scale is 2, and 30 pixels at zoom 1 make 15 units. The offset is the
// distance from the first axis to the second, which is why dragging animation 1 to the right makes
// it smaller.
TEST_F(OffsetViewerTest, TypingMovesAnimationTwoAndDraggingShowsTheOffset) {
    OffsetDlg dialog(nullptr, own);
    QSprOffRender *render = dialog.renderer();
    auto *x = child<QDoubleSpinBox>(&dialog, "xoff");
    auto *y = child<QDoubleSpinBox>(&dialog, "yoff");
    x->setValue(40);
    y->setValue(-12.5);
    EXPECT_EQ(render->offset(), QPointF(40, -12.5));
    // two view pixels per unit: the second axis 80 right of and 25 above the first
    EXPECT_EQ(render->slotView(1).crossRect.center() - render->slotView(0).crossRect.center(),
              QPoint(80, -25));

    // animation 2 dragged 30 view pixels right at zoom 1: X rises by 15
    QSignalSpy spy(render, &QSprOffRender::offsetChanged);
    // Copied before the drag, which moves the sprite and with it the rectangle. Later drags read
    // the rectangle again, so that they still press on the sprite at its new place and zoom.
    const QRect second = render->slotView(1).spriteRect;
    drag(*render, second.topLeft() + QPoint(10, 40), QPoint(30, 0));
    EXPECT_EQ(x->value(), 55.0);
    EXPECT_EQ(y->value(), -12.5);
    // animation 1 dragged the same way: X falls by 15 and animation 2 stays
    const QRect before = render->slotView(1).spriteRect;
    drag(*render, render->slotView(0).spriteRect.topLeft() + QPoint(10, 40), QPoint(30, 0));
    EXPECT_EQ(x->value(), 40.0);
    EXPECT_EQ(render->slotView(1).spriteRect, before);
    // The spy was made after the two values were typed, so it counts the drags alone: one signal
    // for each, and none more from the boxes being updated.
    EXPECT_EQ(spy.count(), 2);

    // at zoom 3 one view pixel is a sixth of a unit: the box shows three
    // decimals while the view keeps the exact offset (nothing written back)
    wheel(*render, 240);
    drag(*render, render->slotView(1).spriteRect.topLeft() + QPoint(10, 40), QPoint(1, 0));
    // The pixel adds 1 / (2 * 3) of a unit to 40. Had the box written its rounded 40.167 back to
    // the view, the offset would be about 0.0003 too large and this comparison would fail.
    EXPECT_DOUBLE_EQ(render->offset().x(), 40.0 + 1.0 / 6.0);
    EXPECT_EQ(x->value(), 40.167);
}

// Choosing an animation has to refill its frame list, since frame counts differ: action 0 has two
// frames, action 200 has four. The tests compare pointers with the project's own animations and
// frames, so an equal-looking frame of another action does not pass.
TEST_F(OffsetViewerTest, AnimationAndFrameListsFollowTheChoice) {
    OffsetDlg dialog(nullptr, own);
    QSprOffRender *render = dialog.renderer();
    auto *anim1 = child<QComboBox>(&dialog, "anim1");
    auto *frame1 = child<QComboBox>(&dialog, "frame1");
    anim1->setCurrentIndex(1);
    EXPECT_EQ(items(frame1), QStringList({"0", "1", "2", "3"}));
    EXPECT_EQ(render->animation(0), own->animations()->at(1));
    frame1->setCurrentIndex(2);
    EXPECT_EQ(render->slotSource(0).frame, own->animations()->at(1)->frameAt(2));

    // animation 2 in the first project: its one animation
    auto *projs = child<QComboBox>(&dialog, "projs");
    // Changing the project must switch the sprites together with the animation. A frame only names
    // a group and image, so with the old sprites it would show a picture of the wrong character.
    projs->setCurrentIndex(0);
    EXPECT_EQ(items(child<QComboBox>(&dialog, "anim2")), QStringList({"7"}));
    EXPECT_EQ(items(child<QComboBox>(&dialog, "frame2")), QStringList({"0"}));
    EXPECT_EQ(render->slotSource(1).sprites, project->sprites());
    EXPECT_EQ(render->animation(1), project->animations()->at(0));
}

TEST_F(OffsetViewerTest, FlipBoxesMirrorTheShownFrameOnTopOfItsOwnFlip) {
    OffsetDlg dialog(nullptr, own);
    QSprOffRender *render = dialog.renderer();
    child<QComboBox>(&dialog, "anim2")->setCurrentIndex(2); // frames flipped vertically
    child<QComboBox>(&dialog, "frame2")->setCurrentIndex(3);
    // The box for the horizontal flip is ticked from the start and the frame brings the vertical
    // one, which gives both flags: 3.
    EXPECT_EQ(render->slotView(1).flip, 3u);
    child<QCheckBox>(&dialog, "fliph")->setChecked(false);
    EXPECT_EQ(render->slotSource(1).frame, own->animations()->at(2)->frameAt(3));
    EXPECT_EQ(render->slotView(1).flip, quint32(QAnimationFrame::Vertically));
    child<QCheckBox>(&dialog, "flipv")->setChecked(true);
    // The box and the frame's own flip cancel each other, as in an exclusive or: vertical with
    // vertical leaves no flip, and the sprite appears as stored.
    EXPECT_EQ(render->slotView(1).flip, 0u);
    EXPECT_EQ(render->slotView(1).image, own->sprites()->at(0)->image(QSpriteImagePalette::Remapped));
}

// The vertical scale is the view height divided by the slot's local height. At 640 x 480 with a
// local height of 480 that is 1, and with the default 240 it is 2. When the own project has a
// version, 360 replaces 480 for both slots: 360 / 480 = 0.75 and 360 / 240 = 1.5. A version in the
// other project changes nothing, as the second case shows.
TEST_F(OffsetViewerTest, EachSlotIsScaledByItsProjectWideByTheOwnProject) {
    const struct {
        const char *what;
        QString ownDefinition, otherDefinition;
        float first, second;
    } cases[] = {
        // an engine version in the own project: the 16:9 height of 640 (360)
        // for both; the other project gives no local coordinate: 320 x 240
        {"wide", "[Info]\nlocalcoord = 640, 480\ntarkoversion = 1.1\n", "[Info]\nname = Other\n", 0.75f,
         1.5f},
        {"not wide", "[Info]\nlocalcoord = 640, 480\n", "[Info]\ntarkoversion = 1.1\n", 1.0f, 2.0f},
        // a local height of 0 counts as 240 instead of dividing by zero
        {"local height 0", "[Info]\nlocalcoord = 640, 0\n", "[Info]\nlocalcoord = 320, 0\n", 2.0f, 2.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QProject *mine = openAnother();
        // Different x and y scales for the own character show that its xscale reaches the first
        // slot's width alone. The other character has no Size section and so keeps 1 for both.
        fill(mine, QStringLiteral("Mine"), action(0, 1), c.ownDefinition,
             {QStringLiteral("[Size]\nxscale = .5\nyscale = 1\n")});
        QProject *other = openAnother();
        fill(other, QStringLiteral("Other"), action(0, 1), c.otherDefinition);
        OffsetDlg dialog(nullptr, mine);
        // The projects of earlier cases are still in the list, so the position is looked up
        // instead of being written as a number. Until this choice the second slot shows the own
        // project.
        child<QComboBox>(&dialog, "projs")->setCurrentIndex(openScriptProjects().indexOf(other));
        const QSprOffView &first = dialog.renderer()->slotView(0);
        const QSprOffView &second = dialog.renderer()->slotView(1);
        // A division by a local height of 0 would give infinity, and this check reports that more
        // plainly than the comparisons after it.
        EXPECT_TRUE(std::isfinite(first.yScale) && std::isfinite(second.yScale));
        EXPECT_FLOAT_EQ(first.yScale, c.first);
        EXPECT_FLOAT_EQ(first.xScale, c.first * 0.5f) << "the own character's xscale";
        EXPECT_FLOAT_EQ(second.yScale, c.second);
        EXPECT_FLOAT_EQ(second.xScale, c.second);
    }
}

// An empty animation file must leave both slots empty, without a leftover frame from another
// project, and the view must still be able to paint itself.
TEST_F(OffsetViewerTest, ProjectWithoutAnimationsLeavesTheListsEmpty) {
    QProject *bare = openAnother();
    fill(bare, QStringLiteral("Bare"), QString());
    OffsetDlg dialog(nullptr, bare);
    for (const char *name : {"anim1", "frame1", "anim2", "frame2"})
        EXPECT_EQ(child<QComboBox>(&dialog, name)->count(), 0) << name;
    EXPECT_EQ(dialog.renderer()->animation(0), nullptr);
    // animation 2 showed the first project's animation before: nothing now
    EXPECT_EQ(dialog.renderer()->slotSource(1).frame, nullptr);
    EXPECT_TRUE(dialog.renderer()->slotView(1).image.isNull());
    EXPECT_FALSE(paintView(*dialog.renderer()).isNull());
}

TEST_F(OffsetViewerTest, RunsModallyUntilClosed) {
    OffsetDlg dialog(nullptr, own);
    QImage shown;
    // Registered before exec, which blocks until the dialog closes; the function then runs inside
    // the dialog's own event loop. It takes the picture before reject, while the dialog is still
    // open.
    whenModal<OffsetDlg>([&shown](OffsetDlg *d) {
        shown = d->grab().toImage();
        d->reject();
    });
    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
    EXPECT_FALSE(shown.isNull());
}

// ------------------------------------------------------------------ the throw creator

class ThrowCreatorTest : public ToolDialogTest {
  protected:
    // Actions 0, 800 (2 frames), 810 (3 frames), 820 (6 frames), 5000, 830 (5 frames).
    void SetUp() override {
        ToolDialogTest::SetUp();
        // The lists hold positions, not action numbers: 800, 810, 820 and 830 are at 1, 2, 3 and
        // 5. Action 5000 stands before 830, so a mix-up of number and position shows. The thrown
        // 820 has more frames than the throwing 810, which the test for the held last frame needs.
        fill(project.get(), QStringLiteral("Kid"),
             action(0, 1) + action(800, 2) + action(810, 3) + action(820, 6) + action(5000, 1) +
                 action(830, 5));
    }
    // The container's value() returns a default bind for an index outside the list, and a default
    // bind has x 75, y 0 and priority 0. A missing frame therefore looks like an untouched one, so
    // a test that cares about the number of binds has to check the size.
    static ThrowBind bind(ThrwDlg &d, int i) { return d.values().binds.value(i); }
};

// The dialog looks for 800 as the start, 810 as the throw and 820 as the thrown animation. Each is
// searched for on its own, and one that is missing falls back to the first entry: with actions 5
// and 820 alone the positions are 0, 0 and 1.
TEST_F(ThrowCreatorTest, PreselectsTheThrowAnimationsByNumber) {
    const struct {
        const char *what;
        QString air;
        int start, throwing, thrown;
    } cases[] = {
        {"all there", action(0, 1) + action(800, 1) + action(810, 1) + action(820, 1) + action(5000, 1), 1, 2,
         3},
        {"no 820", action(0, 1) + action(800, 1) + action(810, 1) + action(5000, 1), 1, 2, 0},
        {"only 820", action(5, 1) + action(820, 1), 0, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QProject *p = openAnother();
        fill(p, QStringLiteral("P"), c.air);
        ThrwDlg dialog(nullptr, p);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Throw Creator"));
        EXPECT_EQ(child<QComboBox>(&dialog, "p1AnimStart")->currentIndex(), c.start);
        EXPECT_EQ(child<QComboBox>(&dialog, "p1Anim")->currentIndex(), c.throwing);
        EXPECT_EQ(child<QComboBox>(&dialog, "p2Anim")->currentIndex(), c.thrown);
        EXPECT_EQ(dialog.renderer()->animation(1), p->animations()->at(c.thrown));
        EXPECT_TRUE(child<QPushButton>(&dialog, "ins")->isEnabled());
    }
}

TEST_F(ThrowCreatorTest, OneDefaultBindPerFrameOfTheThrownAnimation) {
    ThrwDlg dialog(nullptr, project.get());
    auto *slider = child<QSlider>(&dialog, "horizontalSlider");
    // The slider counts frames from 0, so its maximum is one less than the number of frames: 5 for
    // 820 and 4 for 830.
    EXPECT_EQ(slider->maximum(), 5);                         // 820 has six frames
    child<QComboBox>(&dialog, "p2Anim")->setCurrentIndex(5); // 830, five frames
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 4);
    const ThrowValues v = dialog.values();
    ASSERT_EQ(v.binds.size(), 5);
    for (const ThrowBind &b : v.binds) {
        EXPECT_EQ(b.x, 75.0);
        EXPECT_EQ(b.y, 0.0);
        EXPECT_EQ(b.sprPriority, 0);
    }
    // The values carry the action numbers the script will write, not the positions in the lists:
    // position 5 comes out as 830.
    EXPECT_EQ(v.p1AnimStart, 800);
    EXPECT_EQ(v.p1Anim, 810);
    EXPECT_EQ(v.p2Anim, 830);
    // the preview shows frame 0 with the victim at (75, 0), mirrored
    EXPECT_EQ(dialog.renderer()->offset(), QPointF(75, 0));
    EXPECT_EQ(dialog.renderer()->slotView(1).flip, quint32(QAnimationFrame::Horizontally));
}

TEST_F(ThrowCreatorTest, BindEditorsChangeTheCurrentFrameUntilTheThrownAnimationChanges) {
    ThrwDlg dialog(nullptr, project.get());
    auto *x = child<QDoubleSpinBox>(&dialog, "bindX");
    auto *y = child<QDoubleSpinBox>(&dialog, "bindY");
    auto *priority = child<QSpinBox>(&dialog, "bindPriority");
    // The editors act on the frame the slider stands on, so the slider has to be moved before the
    // values are set.
    moveSlider(&dialog, 2);
    x->setValue(40);
    y->setValue(-7.5);
    priority->setValue(3);
    EXPECT_EQ(dialog.renderer()->offset(), QPointF(40, -7.5));
    EXPECT_EQ(bind(dialog, 2).x, 40.0);
    EXPECT_EQ(bind(dialog, 2).y, -7.5);
    EXPECT_EQ(bind(dialog, 2).sprPriority, 3);
    EXPECT_EQ(bind(dialog, 1).x, 75.0);

    // another frame shows its own bind in the editors, without changing frame 2
    moveSlider(&dialog, 1);
    EXPECT_EQ(x->value(), 75.0);
    EXPECT_EQ(priority->value(), 0);
    EXPECT_EQ(bind(dialog, 2).x, 40.0);
    moveSlider(&dialog, 2);
    EXPECT_EQ(x->value(), 40.0);

    // the attacker's animation leaves the binds; the thrown one resets them
    child<QComboBox>(&dialog, "p1Anim")->setCurrentIndex(0);
    EXPECT_EQ(bind(dialog, 2).x, 40.0);
    child<QComboBox>(&dialog, "p2Anim")->setCurrentIndex(5);
    // The list already stood on 820 at position 3, and choosing the current entry again signals no
    // change. Going through 830 makes it a real change, so the binds are made anew although the
    // same animation is shown in the end.
    child<QComboBox>(&dialog, "p2Anim")->setCurrentIndex(3);
    EXPECT_EQ(bind(dialog, 2).x, 75.0);
    EXPECT_EQ(bind(dialog, 2).sprPriority, 0);
}

TEST_F(ThrowCreatorTest, TheAttackersLastFrameIsHeldWhileTheThrownAnimationGoesOn) {
    ThrwDlg dialog(nullptr, project.get()); // throwing 810: 3 frames; thrown 820: 6
    QAnimation *throwing = project->animations()->at(2);
    for (int position = 0; position < 6; ++position) {
        moveSlider(&dialog, position);
        // Action 810 has frames 0 to 2, so positions 3, 4 and 5 keep showing frame 2 while the
        // victim's frames run on to 5.
        EXPECT_EQ(dialog.renderer()->slotSource(0).frame, throwing->frameAt(std::min(position, 2)))
            << position;
        EXPECT_EQ(dialog.renderer()->slotSource(1).frame, project->animations()->at(3)->frameAt(position));
    }
}

TEST_F(ThrowCreatorTest, DraggingTheVictimSetsTheBindWithoutWritingBack) {
    ThrwDlg dialog(nullptr, project.get());
    dialog.show(); // 640 x 480: two view pixels per unit
    moveSlider(&dialog, 1);
    QSprOffRender *render = dialog.renderer();
    QSignalSpy spy(render, &QSprOffRender::offsetChanged);
    // zoom 3 at two view pixels per unit: one view pixel is a sixth of a unit
    wheel(*render, 240);
    // Six pixels up make 6 / 6 = 1 unit, and up is negative, so y goes from 0 to -1 exactly. The x
    // step of one pixel is a sixth and cannot be shown in three decimals, which separates the
    // stored bind from the value in the box.
    drag(*render, render->slotView(1).spriteRect.center(), QPoint(1, -6));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_DOUBLE_EQ(render->offset().x(), 75.0 + 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(render->offset().y(), -1.0);
    // The bind takes the exact offset from the view, not the rounded 75.167 of the box, so the
    // script later receives the unrounded number.
    EXPECT_DOUBLE_EQ(bind(dialog, 1).x, 75.0 + 1.0 / 6.0);
    EXPECT_EQ(bind(dialog, 1).y, -1.0);
    EXPECT_EQ(child<QDoubleSpinBox>(&dialog, "bindX")->value(), 75.167);
    EXPECT_EQ(child<QDoubleSpinBox>(&dialog, "bindY")->value(), -1.0);
    // Dragging on frame 1 must leave the binds of its neighbours alone.
    EXPECT_EQ(bind(dialog, 0).x, 75.0);
}

TEST_F(ThrowCreatorTest, EveryShowStandsFor640x480Again) {
    ThrwDlg dialog(nullptr, project.get());
    auto *res = child<QComboBox>(&dialog, "res");
    dialog.show();
    EXPECT_EQ(res->currentIndex(), 1);
    EXPECT_EQ(dialog.renderer()->resolution(), QSize(640, 480));
    res->setCurrentIndex(5);
    EXPECT_EQ(dialog.renderer()->resolution(), QSize(1920, 1080));
    // The dialog is visible here, so its layout enforces the minimum size; the expected size is
    // enlarged in the same way.
    EXPECT_EQ(dialog.size(),
              toolDialogSize(QSize(1920, 1080), desktop(), 100).expandedTo(dialog.minimumSizeHint()));
    dialog.hide();
    dialog.show();
    EXPECT_EQ(res->currentIndex(), 1);
    EXPECT_EQ(dialog.renderer()->resolution(), QSize(640, 480));
    // the attacker stands a third in from the left, five sixths down the view
    const QSize view = dialog.viewWidget()->size();
    // Unlike the offset viewer, the axis comes from the real size of the view widget, not from the
    // resolution. The integer division is done before the multiplication, so the order matters: a
    // height of 485 gives 80 * 5 = 400, not 404.
    EXPECT_EQ(dialog.renderer()->axisPos(), QPoint(view.width() / 3, view.height() / 6 * 5));
    dialog.hide();
}

TEST_F(ThrowCreatorTest, EditorRanges) {
    ThrwDlg dialog(nullptr, project.get());
    // The velocities have no sign here. The shipped script adds the minus itself, turning 4 and 7
    // into x = -4 and y = -7.
    for (const char *name : {"p1SDef", "xVel", "yVel", "bindPriority"}) {
        auto *box = child<QSpinBox>(&dialog, name);
        EXPECT_EQ(box->minimum(), 0) << name;
        EXPECT_EQ(box->maximum(), 99) << name;
    }
    for (const char *name : {"bindX", "bindY"}) {
        auto *box = child<QDoubleSpinBox>(&dialog, name);
        EXPECT_EQ(box->minimum(), -1000.0) << name;
        EXPECT_EQ(box->maximum(), 1000.0) << name;
        EXPECT_EQ(box->decimals(), 3) << name;
    }
}

TEST_F(ThrowCreatorTest, WithoutAnimationsInsertIsDisabled) {
    QProject *bare = openAnother();
    fill(bare, QStringLiteral("Bare"), QString());
    ThrwDlg dialog(nullptr, bare);
    EXPECT_FALSE(child<QPushButton>(&dialog, "ins")->isEnabled());
    const ThrowValues v = dialog.values();
    EXPECT_TRUE(v.binds.isEmpty());
    // With no frames the maximum stays 0 and does not become -1, so the slider keeps a valid
    // range.
    EXPECT_EQ(child<QSlider>(&dialog, "horizontalSlider")->maximum(), 0);
    // the bind editors change nothing then
    child<QDoubleSpinBox>(&dialog, "bindX")->setValue(10);
    EXPECT_TRUE(dialog.values().binds.isEmpty());
}

// ------------------------------------------------------------------ the throw script

class ThrowScriptTest : public ToolDialogTest {
  protected:
    // The seven numbers differ from one another, so two swapped fields would show up in the text.
    // The first bind is left at its defaults and the second has fractions and a negative value.
    static ThrowValues sample() {
        ThrowValues v;
        v.stateDef = 80;
        v.p1AnimStart = 800;
        v.p1Anim = 810;
        v.p2Anim = 820;
        v.xVelocity = 4;
        v.yVelocity = 9;
        v.binds = {ThrowBind(), ThrowBind{40.5, -3.25, 2}};
        return v;
    }
    // A state document shown in the program's code editor.
    QSyntaxTextEditor *states() {
        // Made on the first call and then reused, so a test may call this several times and keep
        // one document. A test has to call it before it uses editor, which is null until then.
        if (!stateDoc) {
            stateDoc = project->addState(QStringLiteral("throw.cns"));
            load(stateDoc, QStringLiteral("[Statedef 0]\ntype = S\n"));
            editor = std::make_unique<QTextEditor>(nullptr);
            editor->setDocument(stateDoc->document());
        }
        return stateDoc;
    }
    // The editor shows a document that belongs to the project's state file, so it is destroyed
    // before the base class takes down the rest.
    void TearDown() override {
        editor.reset();
        ToolDialogTest::TearDown();
    }
    // Comes from the project and is not deleted here, unlike the editor, which the fixture owns.
    QSyntaxTextEditor *stateDoc = nullptr;
    std::unique_ptr<QTextEditor> editor;
};

// The script writes every field back as text, which pins the names the Lua side sees. The binds
// are a Lua array starting at 1, and BindCount agrees with its length: both come out as 2. Whole
// numbers must arrive without a decimal part, 75 and not 75.0.
TEST_F(ThrowScriptTest, MakeThrowReceivesTheValuesAndBinds) {
    write(
        "common/Throw.lua",
        "function makeThrow(p, b)\n"
        "  local t = {p.StateDef, p.P1AnimStart, p.P1Anim, p.P2Anim, p.XVelocity, p.YVelocity, p.BindCount}\n"
        "  local out = table.concat(t, ' ')\n"
        "  for i = 1, p.BindCount do\n"
        "    out = out .. '|' .. b[i].X .. ',' .. b[i].Y .. ',' .. b[i].SprPriority\n"
        "  end\n"
        "  return out .. '|' .. #b\n"
        "end\n");
    scripts().scanScripts();
    EXPECT_EQ(makeThrowText(&scripts(), sample()).toStdString(),
              "80 800 810 820 4 9 2|75,0,0|40.5,-3.25,2|2");
    scripts().close();
}

TEST_F(ThrowScriptTest, TheReturnedTextReplacesTheSelectionAtTheCursor) {
    write("common/Throw.lua", "function makeThrow(p, b) return '[Statedef ' .. p.StateDef .. ']\\n' end\n");
    scripts().scanScripts();
    states();
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(13); // "[Statedef 0]\n" | "type"
    cursor.setPosition(17, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    AnswerPrompt prompt;
    EXPECT_TRUE(insertThrowText(&scripts(), sample(), editor.get()));
    EXPECT_EQ(text(stateDoc), "[Statedef 0]\n[Statedef 80]\n = S\n");
    // The cursor ends behind the inserted text: it started at 13, and "[Statedef 80]" with its
    // line end is 14 characters long.
    EXPECT_EQ(editor->textCursor().position(), 13 + 14);
    EXPECT_FALSE(editor->textCursor().hasSelection());
    EXPECT_TRUE(prompt.titles.isEmpty());
    EXPECT_EQ(scripts().state(), nullptr) << "the run is closed";
}

// Each way the script can fail must leave the document as it was, show one message box and close
// the Lua run. A returned number counts as a failure too, although Lua itself would readily
// convert it to text.
TEST_F(ThrowScriptTest, FailuresInsertNothingAndSayWhy) {
    const struct {
        const char *what;
        const char *script;  // null: no file
        const char *message; // a part of the box's text
    } cases[] = {
        {"a number", "function makeThrow(p, b) return 5 end", "unable to make cast"},
        {"nil", "function makeThrow(p, b) end", "unable to make cast"},
        {"no makeThrow", "function other() return 'x' end", "attempt to call a nil value"},
        {"an error", "function makeThrow(p, b) error('no throw today') end", "no throw today"},
        {"a syntax error", "function makeThrow(", "Throw.lua"},
        {"no script", nullptr, "common/Throw"},
    };
    states();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The file of the previous case is removed and the folder scanned again; without that, the
        // last case would still find a script.
        QFile::remove(QString::fromStdString(program + "/scripts/common/Throw.lua"));
        if (c.script) write("common/Throw.lua", c.script);
        scripts().scanScripts();
        AnswerPrompt prompt;
        EXPECT_FALSE(insertThrowText(&scripts(), sample(), editor.get()));
        EXPECT_EQ(text(stateDoc), "[Statedef 0]\ntype = S\n");
        // This one stops the test on failure, because the next check reads the first text and
        // needs it to exist.
        ASSERT_EQ(prompt.titles, QStringList({"Throw script error"}));
        EXPECT_EQ(prompt.texts.at(0).count(QLatin1String(c.message)), 1)
            << "said once: " << prompt.texts.at(0).toStdString();
        EXPECT_EQ(scripts().state(), nullptr);
    }
}

TEST_F(ThrowScriptTest, TheShippedScriptWritesStatesTheCheckerAccepts) {
    QFile shipped(QStringLiteral(TK_BIN_DIR "/scripts/common/Throw.lua"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << "the editor's data is built";
    write("common/Throw.lua", shipped.readAll().toStdString());
    scripts().scanScripts();
    // the values as the throw creator hands them back, binds edited on frame 1
    ThrowValues values;
    {
        // Action 820 has three frames here, so the script gets three binds, of which the middle
        // one is edited below.
        fill(project.get(), QStringLiteral("Kid"), action(800, 2) + action(810, 3) + action(820, 3));
        ThrwDlg dialog(nullptr, project.get());
        child<QSpinBox>(&dialog, "p1SDef")->setValue(90);
        child<QSpinBox>(&dialog, "xVel")->setValue(4);
        child<QSpinBox>(&dialog, "yVel")->setValue(7);
        moveSlider(&dialog, 1);
        child<QDoubleSpinBox>(&dialog, "bindX")->setValue(40.5);
        child<QDoubleSpinBox>(&dialog, "bindY")->setValue(-3.25);
        child<QSpinBox>(&dialog, "bindPriority")->setValue(2);
        // The values are copied out before the dialog goes away at the end of the block, so the
        // insertion works without it.
        values = dialog.values();
    }
    states();
    // The text goes in at the cursor, so moving it to the end keeps the existing Statedef 0 whole.
    editor->moveCursor(QTextCursor::End);
    AnswerPrompt prompt;
    ASSERT_TRUE(insertThrowText(&scripts(), values, editor.get()))
        << prompt.texts.join(QLatin1Char('\n')).toStdString();
    const QString written = stateDoc->toPlainText();
    // The three states are numbered upward from the entered one: 90, 91 and 92. Slider position 1
    // becomes element 2 in the trigger, because animation elements count from 1, and the value
    // after it is the priority 2 set above. Frames left alone keep the default position 75, 0.
    for (const char *part :
         {"[Statedef 90]", "anim = 800", "p1stateno = 91", "p2stateno = 92", "[Statedef 91]", "anim = 810",
          "pos = 75, 0", "pos = 40.5, -3.25", "[Statedef 92]", "value = 820",
          "trigger1 = AnimElemNo(0) = 2\nvalue = 2", "x = -4", "y = -7", "value = 5050"})
        EXPECT_TRUE(written.contains(QLatin1String(part))) << part << "\n" << written.toStdString();
    // The checker has to run first, since the messages read next are its result.
    stateDoc->check();
    EXPECT_EQ(stateDoc->messages.count(0), 0u) << written.toStdString();
}

// The states editor's contract, as it reads with the throw creator run modally.
TEST_F(ThrowCreatorTest, InsertHandsTheValuesToTheScript) {
    write("common/Throw.lua",
          "function makeThrow(p, b) return p.P1AnimStart .. ' ' .. p.P2Anim .. ' ' .. p.BindCount end\n");
    scripts().scanScripts();
    QSyntaxTextEditor *doc = project->addState(QStringLiteral("throw.cns"));
    QTextEditor editor(nullptr);
    editor.setDocument(doc->document());
    ThrwDlg dialog(nullptr, project.get());
    // The click happens inside exec, and the dialog is expected to close as accepted. Its values
    // are read only after that, so they must outlast the closing. The script's answer ends in 6,
    // one bind for each frame of action 820.
    whenModal<ThrwDlg>([](ThrwDlg *d) { child<QPushButton>(d, "ins")->click(); });
    ASSERT_EQ(dialog.exec(), int(QDialog::Accepted));
    AnswerPrompt prompt;
    EXPECT_TRUE(insertThrowText(&scripts(), dialog.values(), &editor));
    EXPECT_EQ(text(doc), "800 820 6");
}

} // namespace

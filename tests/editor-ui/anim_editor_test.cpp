// The animations editor on the fixture text: the controls after a selection,
// the exact text after each editing action with one undo step each, playback
// at 15 ms per tick with LoopStart, the gating of the new-version controls,
// text mode, and how the editor follows edits made elsewhere.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextBlock>

#include <climits>
#include <functional>

#include "editor/frame/qclickablelabel.h"
#include "editor/settings/qcolorset.h"
#include "editor/widgets/qpanelwidget.h"
#include "editor/widgets/qtexteditor.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-ui/animeditor_support.h"

using namespace animtest;

namespace {

QString replacedPairs(QString text, const QStringList &pairs) {
    for (int i = 0; i + 1 < pairs.size(); i += 2) {
        EXPECT_TRUE(text.contains(pairs[i])) << pairs[i].toStdString();
        text.replace(pairs[i], pairs[i + 1]);
    }
    return text;
}

QString label(const AnimWindow &w, const char *name) {
    QLabel *l = w.control<QLabel>(name);
    return l ? l->text() : QStringLiteral("<none>");
}

bool enabled(const AnimWindow &w, const char *name) {
    QWidget *widget = w.frame->controlWidget(QLatin1String(name), 0);
    EXPECT_TRUE(widget) << name;
    return widget && widget->isEnabled();
}

} // namespace

TEST(AnimationsEditor, ActivationShowsTheFirstAnimation) {
    AnimWindow w;
    EXPECT_EQ(w.frame->currentEditorType(), QProjectFileType::AirFile);
    EXPECT_EQ(w.frame->currentWorkspaceType(), QWorkspaceType::Graphic);
    EXPECT_EQ(w.canvas().viewMode(), 1);
    EXPECT_EQ(label(w, "air_sel_lb"), QStringLiteral("1 / 3"));
    EXPECT_EQ(w.control<QSpinBox>("air_number")->value(), 0);
    EXPECT_EQ(w.control<QLineEdit>("air_name")->text(), QStringLiteral("Stand"));
    EXPECT_EQ(label(w, "air_frame_sel_lb"), QStringLiteral("1 / 4 - 5 ticks"));
    EXPECT_EQ(w.control<QScrollBar>("air_sel")->maximum(), 2);
    EXPECT_EQ(w.control<QScrollBar>("air_frame_sel")->maximum(), 3);
    EXPECT_EQ(w.control<QSpinBox>("air_frame_time")->value(), 5);
    EXPECT_TRUE(w.action("air_delete")->isEnabled());
    EXPECT_TRUE(w.action("air_frame_delete")->isEnabled());
    EXPECT_TRUE(enabled(w, "air_frame_grp"));
    // The canvas shows the frame with the Default box declared with it.
    ASSERT_TRUE(w.canvas().currentFrame());
    EXPECT_EQ(w.canvas().currentFrame(), w.model()->at(0)->frameAt(0));
    EXPECT_EQ(QSprRenderTestAccess::boxCount(w.canvas()), 1);
    // The menu stands before the last but one menu of the bar.
    const QList<QAction *> menus = w.window->menuBar()->actions();
    ASSERT_EQ(menus.size(), 6);
    EXPECT_EQ(menus.at(3)->menu(), w.editor->menu());
    EXPECT_EQ(w.prompt.boxes.size(), 0);
}

TEST(AnimationsEditor, FrameLabelCountsTicksUpToTheFrame) {
    struct Case {
        int animation, frame;
        const char *label;
        int time;
    };
    const Case cases[] = {
        {0, 1, "2 / 4 - 11 ticks", 6},
        {0, 3, "4 / 4 - 19 ticks", 4},
        {1, 2, "3 / 3 - 12 ticks", 6},
        {2, 0, "1 / 1 - -1 ticks", -1},
    };
    AnimWindow w;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.label);
        w.select(k.animation, k.frame);
        EXPECT_EQ(label(w, "air_frame_sel_lb"), QLatin1String(k.label));
        EXPECT_EQ(w.control<QSpinBox>("air_frame_time")->value(), k.time);
        EXPECT_EQ(label(w, "air_sel_lb"), QStringLiteral("%1 / 3").arg(k.animation + 1));
    }
    // Times 5, 6, -1, 4: the sum stops at the negative time.
    AnimWindow minus(
        QStringLiteral("[Begin Action 1]\n0,0, 0,0, 5\n0,0, 0,0, 6\n0,0, 0,0, -1\n0,0, 0,0, 4\n"));
    minus.select(0, 2);
    EXPECT_EQ(label(minus, "air_frame_sel_lb"), QStringLiteral("3 / 4 - -1 ticks"));
    minus.select(0, 1);
    EXPECT_EQ(label(minus, "air_frame_sel_lb"), QStringLiteral("2 / 4 - 11 ticks"));
}

// The label follows a time changed in the panel, and an undo of the change.
TEST(AnimationsEditor, FrameLabelFollowsAChangedTime) {
    AnimWindow w;
    w.select(0, 1);
    ASSERT_EQ(label(w, "air_frame_sel_lb"), QStringLiteral("2 / 4 - 11 ticks"));
    const struct {
        int time;
        const char *label;
    } steps[] = {{20, "2 / 4 - 25 ticks"}, {-1, "2 / 4 - -1 ticks"}, {0, "2 / 4 - 5 ticks"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.label);
        w.control<QSpinBox>("air_frame_time")->setValue(step.time);
        EXPECT_EQ(label(w, "air_frame_sel_lb"), QLatin1String(step.label));
    }
    // undone: the time it had before, and the label with it
    w.model()->document()->document()->undo();
    const int time = w.model()->at(0)->frameAt(1)->time();
    EXPECT_EQ(time, -1);
    EXPECT_EQ(label(w, "air_frame_sel_lb"), QStringLiteral("2 / 4 - -1 ticks"));
    w.control<QSpinBox>("air_frame_time")->setValue(0);
    // the first frame's time counts in the later frames' labels
    w.select(0, 0);
    w.control<QSpinBox>("air_frame_time")->setValue(7);
    EXPECT_EQ(label(w, "air_frame_sel_lb"), QStringLiteral("1 / 4 - 7 ticks"));
    w.select(0, 3);
    EXPECT_EQ(label(w, "air_frame_sel_lb"), QStringLiteral("4 / 4 - 15 ticks")); // 7 + 0 + 4 + 4
}

TEST(AnimationsEditor, EmptyDocumentAndAnimationWithoutFrames) {
    AnimWindow empty{QString()};
    EXPECT_EQ(label(empty, "air_sel_lb"), QStringLiteral("0 / 0"));
    EXPECT_EQ(empty.control<QSpinBox>("air_number")->value(), 0);
    EXPECT_TRUE(empty.control<QLineEdit>("air_name")->text().isEmpty());
    for (const char *name : {"air_delete", "air_duplicate", "air_play", "air_frame_add", "air_frame_delete",
                             "air_clsn_add1", "air_next_anim"})
        EXPECT_FALSE(empty.action(name)->isEnabled()) << name;
    for (const char *name :
         {"air_add", "air_new", "air_open", "air_save", "air_saveas", "air_text_mode", "air_import_proj"})
        EXPECT_TRUE(empty.action(name)->isEnabled()) << name;
    EXPECT_FALSE(enabled(empty, "air_number"));
    EXPECT_FALSE(enabled(empty, "air_frame_time"));

    AnimWindow bare(QStringLiteral("[Begin Action 7]\n"));
    EXPECT_EQ(label(bare, "air_sel_lb"), QStringLiteral("1 / 1"));
    EXPECT_EQ(label(bare, "air_frame_sel_lb"), QStringLiteral("0 / 0"));
    EXPECT_EQ(bare.control<QSpinBox>("air_frame_time")->value(), 0);
    EXPECT_TRUE(bare.action("air_frame_add")->isEnabled());
    EXPECT_FALSE(bare.action("air_frame_delete")->isEnabled());
    EXPECT_FALSE(enabled(bare, "air_frame_grp"));
}

// The scale, angle and interpolation controls need a frame and engine version 1.1 exactly.
TEST(AnimationsEditor, NewVersionControlsFollowTheDefinitionsVersion) {
    struct Case {
        const char *definitions;
        bool enabled;
    };
    const Case cases[] = {
        {"", true},
        {"[Info]\nname = \"Kit\"\ntarkoversion = 1.1\n", true},
        {"[Info]\nname = \"Kit\"\ntarkoversion = 1.0\n", false},
        {"[Info]\nname = \"Kit\"\ntarkoversion = 1.1.1\n", false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.definitions);
        AnimWindow w(fixtureText(), QString::fromLatin1(k.definitions));
        EXPECT_TRUE(enabled(w, "air_frame_grp"));
        for (const char *name : {"air_frame_xscale", "air_frame_yscale", "air_frame_angle", "air_frame_intp",
                                 "air_frame_intp_offset", "air_frame_xscale_lb"})
            EXPECT_EQ(enabled(w, name), k.enabled) << name;
        EXPECT_TRUE(enabled(w, "air_frame_grp_lb"));
    }
    // Without a frame the new controls are off whatever the version.
    AnimWindow bare(QStringLiteral("[Begin Action 7]\n"));
    EXPECT_FALSE(enabled(bare, "air_frame_xscale"));
}

// A frame shows the scale it is drawn at: its own, or 1 where its line gives none (the engine
// draws such a frame at its own size); showing it writes nothing into the text.
TEST(AnimationsEditor, AFrameWithoutAScaleShowsOne) {
    const QString text = QStringLiteral("[Begin Action 1]\n0,0, 0,0, 5\n0,0, 0,0, 5, , , 2.5, 0.5\n"
                                        "0,0, 0,0, 5, , , 3\n0,0, 0,0, 5, H\n");
    AnimWindow w(text);
    const struct {
        int frame;
        double x, y;
    } frames[] = {{0, 1, 1}, {1, 2.5, 0.5}, {2, 3, 1}, {3, 1, 1}, {0, 1, 1}};
    for (const auto &f : frames) {
        SCOPED_TRACE(f.frame);
        w.select(0, f.frame);
        EXPECT_EQ(w.control<QDoubleSpinBox>("air_frame_xscale")->value(), f.x);
        EXPECT_EQ(w.control<QDoubleSpinBox>("air_frame_yscale")->value(), f.y);
    }
    EXPECT_EQ(w.plain(), text);
    EXPECT_TRUE(w.prompt.boxes.isEmpty());
}

// Every editing action on the fixture: the exact text after it, and one undo
// step that gives the original back.
TEST(AnimationsEditor, ActionsWriteTheTextAndUndoInOneStep) {
    struct Case {
        const char *name;
        int animation, frame;
        QList<QUserPrompt::Button> answers;
        std::function<void(AnimWindow &)> act;
        QStringList changes; // pairs of old and new text of the fixture
    };
    auto trigger = [](const char *name) { return [name](AnimWindow &w) { w.action(name)->trigger(); }; };
    const Case cases[] = {
        {"apply time to the next frames",
         0,
         1,
         {},
         trigger("air_frameall_time"),
         {"0,2, 0,0, 4\n0,1, 0,0, 4\n", "0,2, 0,0, 6\n0,1, 0,0, 6\n"}},
        {"apply flip to the next frames",
         1,
         1,
         {},
         trigger("air_frameall_flip"),
         {"10,0, 0,0, 6, H, AS128D128", "10,0, 0,0, 6, , AS128D128"}},
        {"apply transparency to the next frames",
         1,
         1,
         {},
         trigger("air_frameall_trans"),
         {"10,0, 0,0, 6, H, AS128D128", "10,0, 0,0, 6, H, A"}},
        {"add a frame after the current one",
         0,
         0,
         {},
         trigger("air_frame_add"),
         {"0,0, 0,0, 5\n", "0,0, 0,0, 5\n-1,0, 0,0, 10\n"}},
        {"delete the last frame",
         0,
         3,
         {QUserPrompt::Yes},
         trigger("air_frame_delete"),
         {"0,2, 0,0, 4\n0,1, 0,0, 4\n", "0,2, 0,0, 4\n"}},
        {"delete a frame with its boxes",
         1,
         1,
         {QUserPrompt::Yes},
         trigger("air_frame_delete"),
         {"Clsn1: 1\n  Clsn1[0] = 15, -60, 40, -50\nClsn2: 1\n  Clsn2[0] = -12, -78, 10, 0\n10,0, 5,0, 3, , "
          "A\n",
          ""}},
        {"delete the animation",
         1,
         0,
         {QUserPrompt::Yes},
         trigger("air_delete"),
         {"; Punch\n[Begin Action 200]\nClsn2: 1\n  Clsn2[0] = -12, -78, 10, 0\n10,0, 0,0, 3\nClsn1: 1\n"
          "  Clsn1[0] = 15, -60, 40, -50\nClsn2: 1\n  Clsn2[0] = -12, -78, 10, 0\n10,0, 5,0, 3, , A\n"
          "10,0, 0,0, 6, H, AS128D128\n\n",
          ""}},
        {"duplicate keeping the number",
         2,
         0,
         {QUserPrompt::No},
         trigger("air_duplicate"),
         {"10,1, 0,0, -1, , S\n", "10,1, 0,0, -1, , S\n[Begin Action 5000]\n10,1, 0,0, -1, , S\n"}},
        {"start the loop in a frame",
         1,
         2,
         {},
         [](AnimWindow &w) { w.control<QCheckBox>("air_frame_loop")->click(); },
         {"10,0, 0,0, 6, H", "LoopStart\n10,0, 0,0, 6, H"}},
        {"stop the loop in its frame",
         0,
         2,
         {},
         [](AnimWindow &w) { w.control<QCheckBox>("air_frame_loop")->click(); },
         {"LoopStart\n", ""}},
        {"interpolate the offset",
         0,
         1,
         {},
         [](AnimWindow &w) { w.control<QCheckBox>("air_frame_intp_offset")->click(); },
         {"0,1, 0,0, 6\n", "Interpolate Offset\n0,1, 0,0, 6\n"}},
        {"subtraction from the combo box",
         1,
         0,
         {},
         [](AnimWindow &w) { w.control<QComboBox>("air_frame_trans")->setCurrentIndex(2); },
         {"10,0, 0,0, 3\n", "10,0, 0,0, 3, , S\n"}},
        {"flip from the combo box",
         0,
         0,
         {},
         [](AnimWindow &w) { w.control<QComboBox>("air_frame_flip")->setCurrentIndex(3); },
         {"0,0, 0,0, 5\n", "0,0, 0,0, 5, HV\n"}},
        {"group and time from the spin boxes",
         0,
         0,
         {},
         [](AnimWindow &w) { w.control<QSpinBox>("air_frame_grp")->setValue(1); },
         {"0,0, 0,0, 5\n", "1,0, 0,0, 5\n"}},
        {"x scale",
         1,
         0,
         {},
         [](AnimWindow &w) { w.control<QDoubleSpinBox>("air_frame_xscale")->setValue(1.5); },
         {"10,0, 0,0, 3\n", "10,0, 0,0, 3, , , 1.5\n"}},
        {"move 1px up", 1, 1, {}, trigger("air_pos_up"), {"10,0, 5,0, 3, , A", "10,0, 5,-1, 3, , A"}},
        {"move 1px left", 1, 1, {}, trigger("air_pos_left"), {"10,0, 5,0, 3, , A", "10,0, 4,0, 3, , A"}},
        {"action number",
         1,
         0,
         {},
         [](AnimWindow &w) { w.control<QSpinBox>("air_number")->setValue(201); },
         {"[Begin Action 200]", "[Begin Action 201]"}},
        {"name",
         1,
         0,
         {},
         [](AnimWindow &w) { w.control<QLineEdit>("air_name")->setText(QStringLiteral("Jab")); },
         {"; Punch\n", "; Jab\n"}},
        {"delete the boxes of the frame",
         1,
         1,
         {},
         trigger("air_clsn_delall"),
         {"Clsn1: 1\n  Clsn1[0] = 15, -60, 40, -50\nClsn2: 1\n  Clsn2[0] = -12, -78, 10, 0\n10,0, 5,0",
          "10,0, 5,0"}},
        {"delete the boxes of the animation",
         0,
         1,
         {},
         trigger("air_clsn_delall_anim"),
         {"Clsn2Default: 1\n  Clsn2[0] = -10, -80, 9, -1\n", ""}},
        {"copy the boxes of the previous frame over the frame's own",
         1,
         1,
         {},
         trigger("air_clsn_prev"),
         {"Clsn1: 1\n  Clsn1[0] = 15, -60, 40, -50\nClsn2: 1\n  Clsn2[0] = -12, -78, 10, 0\n10,0, 5,0",
          "Clsn2: 1\n  Clsn2[0] = -12, -78, 10, 0\n10,0, 5,0"}},
        {"copy the boxes of the previous frame to a frame without",
         1,
         2,
         {},
         trigger("air_clsn_prev"),
         {"10,0, 5,0, 3, , A\n10,0, 0,0, 6", "10,0, 5,0, 3, , A\nClsn1: 1\n  Clsn1[0] = 15, -60, 40, "
                                             "-50\nClsn2: 1\n  Clsn2[0] = -12, -78, 10, 0\n"
                                             "10,0, 0,0, 6"}},
        // Frame 0 of the punch shows (10,0): the frame at offset (5, 0) gets the
        // box 5 to the right, the frame without boxes and the linked copy (10,1)
        // get it as it is; the standing frames show other pictures and keep theirs.
        {"boxes in every instance of the frame",
         1,
         0,
         {QUserPrompt::Yes},
         trigger("air_clsn_allinst"),
         {"Clsn1: 1\n  Clsn1[0] = 15, -60, 40, -50\nClsn2: 1\n  Clsn2[0] = -12, -78, 10, 0\n10,0, 5,0",
          "Clsn2: 1\n  Clsn2[0] = -7, -78, 15, 0\n10,0, 5,0", "10,0, 5,0, 3, , A\n10,0, 0,0, 6",
          "10,0, 5,0, 3, , A\nClsn2: 1\n  Clsn2[0] = -12, -78, 10, 0\n10,0, 0,0, 6", "[Begin Action 5000]\n",
          "[Begin Action 5000]\nClsn2: 1\n  Clsn2[0] = -12, -78, 10, 0\n"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        AnimWindow w;
        w.select(k.animation, k.frame);
        w.prompt.answers = k.answers;
        const QString before = w.plain();
        k.act(w);
        EXPECT_EQ(w.plain(), replacedPairs(before, k.changes));
        EXPECT_TRUE(w.prompt.answers.isEmpty());
        w.undo();
        EXPECT_EQ(w.plain(), before);
    }
}

// Add asks the number in the number dialog; duplicate asks first whether to.
TEST(AnimationsEditor, AddAndDuplicateAskTheNumber) {
    struct Case {
        const char *name;
        int animation;
        const char *action;
        QList<QUserPrompt::Button> answers;
        int preset; // the number the dialog shows, -1: no dialog
        int number; // typed, 0: cancelled
        QStringList changes;
        int current; // the animation current afterwards
    };
    const Case cases[] = {
        {"add after the first",
         0,
         "air_add",
         {},
         1,
         300,
         {"\n; Punch\n[Begin Action 200]",
          "\n[Begin Action 300]\n-1,0, 0,0, 10\n\n; Punch\n[Begin Action 200]"},
         1},
        {"add after the last",
         2,
         "air_add",
         {},
         5000,
         7,
         {"10,1, 0,0, -1, , S\n", "10,1, 0,0, -1, , S\n\n[Begin Action 7]\n-1,0, 0,0, 10\n"},
         3},
        {"add cancelled", 1, "air_add", {}, 200, 0, {}, 1},
        {"duplicate with a new number",
         2,
         "air_duplicate",
         {QUserPrompt::Yes},
         5000,
         5001,
         {"10,1, 0,0, -1, , S\n", "10,1, 0,0, -1, , S\n[Begin Action 5001]\n10,1, 0,0, -1, , S\n"},
         3},
        {"duplicate with the number dialog cancelled",
         2,
         "air_duplicate",
         {QUserPrompt::Yes},
         5000,
         0,
         {"10,1, 0,0, -1, , S\n", "10,1, 0,0, -1, , S\n[Begin Action 5000]\n10,1, 0,0, -1, , S\n"},
         3},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        AnimWindow w;
        w.select(k.animation);
        w.prompt.answers = k.answers;
        const QString before = w.plain();
        int shown = -1;
        whenModal<GtoToDlg>([&](GtoToDlg *d) {
            shown = d->value();
            if (k.number) {
                d->spinBox->setValue(k.number);
                d->accept();
            } else {
                d->reject();
            }
        });
        w.action(k.action)->trigger();
        EXPECT_EQ(shown, k.preset);
        EXPECT_EQ(w.plain(), replacedPairs(before, k.changes));
        EXPECT_EQ(w.model()->currentIndex(), k.current);
        if (!k.changes.isEmpty()) {
            // the new animation is shown
            EXPECT_EQ(label(w, "air_sel_lb"), QStringLiteral("%1 / 4").arg(k.current + 1));
            w.undo();
            EXPECT_EQ(w.plain(), before);
        }
    }
}

TEST(AnimationsEditor, AddOnAnEmptyDocumentStartsAtOne) {
    AnimWindow w{QString()};
    int shown = -1;
    whenModal<GtoToDlg>([&](GtoToDlg *d) {
        shown = d->value();
        d->accept();
    });
    w.action("air_add")->trigger();
    EXPECT_EQ(shown, 1); // preset 0, the dialog's smallest value is 1
    EXPECT_EQ(w.plain(), QStringLiteral("\n[Begin Action 1]\n-1,0, 0,0, 10\n"));
    EXPECT_EQ(label(w, "air_sel_lb"), QStringLiteral("1 / 1"));
    EXPECT_TRUE(w.action("air_delete")->isEnabled());
}

// Deleting asks only while confirm_delete is on; No keeps everything.
TEST(AnimationsEditor, DeleteQuestions) {
    AnimWindow w;
    w.select(0, 3);
    w.action("air_frame_delete")->trigger(); // answered No
    ASSERT_EQ(w.prompt.boxes.size(), 1);
    EXPECT_EQ(w.prompt.boxes[0].title, QStringLiteral("Delete frame"));
    EXPECT_EQ(w.prompt.boxes[0].text, QStringLiteral("Do you really want to delete the frame?"));
    EXPECT_EQ(w.prompt.boxes[0].defaultButton, QUserPrompt::Yes);
    EXPECT_EQ(w.plain(), fixtureText());
    tarkoModel()->settings[QStringLiteral("confirm_delete")] = false;
    w.action("air_frame_delete")->trigger();
    EXPECT_EQ(w.prompt.boxes.size(), 1);
    // The previous frame becomes current.
    EXPECT_EQ(label(w, "air_frame_sel_lb"), QStringLiteral("3 / 3 - 15 ticks"));
    w.select(2);
    w.action("air_delete")->trigger();
    EXPECT_EQ(w.model()->count(), 2);
    EXPECT_EQ(label(w, "air_sel_lb"), QStringLiteral("2 / 2"));

    // Replicating the boxes asks first, No preselected; No changes nothing.
    w.select(1, 0);
    const QString kept = w.plain();
    w.action("air_clsn_allinst")->trigger();
    ASSERT_EQ(w.prompt.boxes.size(), 2);
    EXPECT_EQ(w.prompt.boxes[1].title, QStringLiteral("Confirmation"));
    EXPECT_EQ(w.prompt.boxes[1].defaultButton, QUserPrompt::No);
    EXPECT_EQ(w.plain(), kept);

    // Deleting the only frame leaves the animation without frames.
    AnimWindow one(QStringLiteral("[Begin Action 9]\n0,0, 3,4, 5\n"));
    tarkoModel()->settings[QStringLiteral("confirm_delete")] = false;
    one.action("air_frame_delete")->trigger();
    EXPECT_EQ(one.plain(), QStringLiteral("[Begin Action 9]\n"));
    EXPECT_EQ(label(one, "air_frame_sel_lb"), QStringLiteral("0 / 0"));
    EXPECT_EQ(one.control<QSpinBox>("air_frame_xaxis")->value(), 0);
    EXPECT_FALSE(enabled(one, "air_frame_xaxis"));
}

// Playback: each frame waits its time at 15 ms per tick; after the last frame
// it goes on at the last LoopStart it passed, or at frame 0.
TEST(AnimationsEditor, PlaybackTimingAndLoopStart) {
    struct Step {
        int frame;
        int interval;
    };
    struct Case {
        const char *name;
        int start;
        QList<Step> steps; // after each timeout
    };
    const Case cases[] = {
        {"from the first frame", 0, {{1, 90}, {2, 60}, {3, 60}, {2, 60}, {3, 60}, {2, 60}}},
        {"from after the loop start", 3, {{0, 75}, {1, 90}, {2, 60}, {3, 60}, {2, 60}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        AnimWindow w;
        w.select(0, k.start);
        w.action("air_play")->trigger();
        EXPECT_TRUE(w.action("air_play")->isChecked());
        EXPECT_FALSE(w.action("air_stop")->isChecked());
        ASSERT_TRUE(w.editor->playTimer()->isActive());
        EXPECT_EQ(w.editor->playTimer()->interval(), w.model()->at(0)->frameAt(k.start)->time() * 15);
        // The frame controls rest while playing.
        EXPECT_FALSE(enabled(w, "air_frame_time"));
        EXPECT_FALSE(w.action("air_frame_delete")->isEnabled());
        for (const Step &s : k.steps) {
            w.editor->playTimeOut();
            EXPECT_EQ(w.model()->at(0)->currentFrameIndex(), s.frame);
            EXPECT_EQ(w.control<QScrollBar>("air_frame_sel")->value(), s.frame);
            EXPECT_EQ(w.editor->playTimer()->interval(), s.interval);
        }
        w.action("air_stop")->trigger();
        EXPECT_FALSE(w.editor->playTimer()->isActive());
        EXPECT_TRUE(w.action("air_stop")->isChecked());
        EXPECT_FALSE(w.action("air_play")->isChecked());
        EXPECT_TRUE(enabled(w, "air_frame_time"));
        // Stop while stopped keeps Stop checked.
        w.action("air_stop")->trigger();
        EXPECT_TRUE(w.action("air_stop")->isChecked());
    }
}

TEST(AnimationsEditor, PlaybackStopsOnAFrameShownForever) {
    AnimWindow w(QStringLiteral("[Begin Action 1]\n0,0, 0,0, 3, , A\n0,1, 0,0, -1, , S\n0,2, 0,0, 2\n"));
    w.action("air_play")->trigger();
    EXPECT_EQ(w.editor->playTimer()->interval(), 45);
    EXPECT_FALSE(enabled(w, "air_frame_transsrc"));
    // Reaching a blended frame while playing leaves its fields resting.
    w.editor->frameSelPosChanged(0);
    EXPECT_FALSE(enabled(w, "air_frame_transsrc"));
    w.editor->playTimeOut();
    EXPECT_EQ(w.model()->at(0)->currentFrameIndex(), 1);
    EXPECT_FALSE(w.editor->playTimer()->isActive());
    EXPECT_TRUE(w.action("air_stop")->isChecked());
    EXPECT_TRUE(enabled(w, "air_frame_time"));
    // Stopped on subtraction: Source and Dest follow the Stop, for Addition only.
    EXPECT_FALSE(enabled(w, "air_frame_transsrc"));

    // Starting on such a frame starts no timer; the view stays playing until Stop.
    w.action("air_play")->trigger();
    EXPECT_TRUE(w.action("air_play")->isChecked());
    EXPECT_FALSE(w.editor->playTimer()->isActive());
    // An editing action stops playback first.
    w.action("air_frame_add")->trigger();
    EXPECT_TRUE(w.action("air_stop")->isChecked());

    // A time too long for the timer waits as long as the timer can.
    w.select(0, 3);
    w.control<QSpinBox>("air_frame_time")->setValue(200000000);
    w.action("air_play")->trigger();
    EXPECT_TRUE(w.editor->playTimer()->isActive());
    EXPECT_EQ(w.editor->playTimer()->interval(), INT_MAX);
    w.action("air_stop")->trigger();
}

// Source and Dest are editable for Addition; a selected frame with
// Subtraction enables them too, choosing Subtraction does not.
TEST(AnimationsEditor, BlendFieldsFollowTheTransparency) {
    AnimWindow w;
    w.select(2, 0); // subtraction
    EXPECT_TRUE(enabled(w, "air_frame_transsrc"));
    EXPECT_EQ(w.control<QComboBox>("air_frame_trans")->currentIndex(), 2);
    w.select(1, 0); // none
    EXPECT_FALSE(enabled(w, "air_frame_transdst"));
    w.control<QComboBox>("air_frame_trans")->setCurrentIndex(1);
    EXPECT_TRUE(enabled(w, "air_frame_transdst"));
    w.control<QComboBox>("air_frame_trans")->setCurrentIndex(2);
    EXPECT_FALSE(enabled(w, "air_frame_transdst"));
    w.select(1, 2);
    EXPECT_EQ(w.control<QSpinBox>("air_frame_transsrc")->value(), 128);
    w.control<QSpinBox>("air_frame_transsrc")->setValue(64);
    EXPECT_TRUE(w.plain().contains(QStringLiteral("10,0, 0,0, 6, H, AS64D128\n")));
}

TEST(AnimationsEditor, NavigationStopsAtTheEnds) {
    AnimWindow w;
    w.action("air_prev_anim")->trigger();
    EXPECT_EQ(w.model()->currentIndex(), 0);
    w.action("air_next_anim")->trigger();
    w.action("air_next_anim")->trigger();
    EXPECT_EQ(w.model()->currentIndex(), 2);
    w.action("air_next_anim")->trigger();
    EXPECT_EQ(w.model()->currentIndex(), 2);
    w.select(0, 2);
    w.action("air_next_frame")->trigger();
    w.action("air_next_frame")->trigger();
    EXPECT_EQ(w.model()->at(0)->currentFrameIndex(), 3);
    w.action("air_prev_frame")->trigger();
    EXPECT_EQ(w.model()->at(0)->currentFrameIndex(), 2);
    // Each animation keeps its frame.
    w.select(1, 1);
    w.editor->definePos(0);
    EXPECT_EQ(label(w, "air_frame_sel_lb"), QStringLiteral("3 / 4 - 15 ticks"));
}

// Text mode shows the document in the text workspace and follows the selection.
TEST(AnimationsEditor, TextModeSwitchesWorkspaceAndFollowsTheFrame) {
    AnimWindow w;
    w.action("air_text_mode")->trigger();
    EXPECT_EQ(w.frame->currentWorkspaceType(), QWorkspaceType::Text);
    EXPECT_EQ(w.frame->currentEditorType(), QProjectFileType::AirFile);
    EXPECT_EQ(w.text->editor->document(), w.project()->animationText()->document());
    w.select(1, 1);
    EXPECT_EQ(w.text->editor->textCursor().blockNumber(), 19); // "10,0, 5,0, 3, , A"
    w.select(2);
    EXPECT_EQ(w.text->editor->textCursor().blockNumber(), 23);
    // An animation without frames: its header line.
    w.action("air_frame_add")->trigger();
    EXPECT_EQ(w.text->editor->textCursor().block().text(), QStringLiteral("-1,0, 0,0, 10"));
    // Edits typed in the text keep the cursor where the user is.
    QTextCursor typing(w.project()->animationText()->document()->findBlockByNumber(5));
    w.text->editor->setTextCursor(typing);
    typing.movePosition(QTextCursor::EndOfBlock);
    typing.insertText(QStringLiteral("0"));
    EXPECT_EQ(w.text->editor->textCursor().blockNumber(), 5);
    w.action("air_text_mode")->trigger();
    EXPECT_EQ(w.frame->currentWorkspaceType(), QWorkspaceType::Graphic);

    // Navigation to a line turns text mode on.
    w.editor->navigateTo(0, 0, 12);
    EXPECT_TRUE(w.action("air_text_mode")->isChecked());
    EXPECT_EQ(w.frame->currentWorkspaceType(), QWorkspaceType::Text);
    EXPECT_EQ(w.text->editor->textCursor().blockNumber(), 12);
}

// The text mode's cursor and scroll position stay with each project's
// animation document: leaving the editor or the project and coming back
// shows the document where it was left.
TEST(AnimationsEditor, TextModeKeepsThePositionPerDocument) {
    AnimWindow w;
    w.window->resize(400, 200);
    w.window->show();
    w.action("air_text_mode")->trigger();
    QTextEditor *edit = w.text->editor;
    auto place = [&](int line, int column) {
        QTextCursor c(edit->document()->findBlockByNumber(line));
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, column);
        edit->setTextCursor(c);
    };
    auto at = [&] {
        const QTextCursor c = edit->textCursor();
        return QPoint(c.positionInBlock(), c.blockNumber());
    };
    place(19, 4);
    // The view scrolled to show the cursor.
    const int scroll = edit->verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);
    QSyntaxTextEditor *first = w.project()->animationText();

    // Another editor and back.
    w.frame->switchEditor(QProjectFileType::DefFile);
    EXPECT_NE(edit->document(), first->document());
    w.frame->switchEditor(QProjectFileType::AirFile);
    EXPECT_EQ(edit->document(), first->document());
    EXPECT_EQ(at(), QPoint(4, 19));
    EXPECT_EQ(edit->verticalScrollBar()->value(), scroll);

    // Another project's document has its own position.
    w.frame->newProject();
    w.frame->switchEditor(QProjectFileType::AirFile);
    QSyntaxTextEditor *second = w.project()->animationText();
    ASSERT_NE(second, first);
    second->document()->setPlainText(fixtureText());
    place(3, 2);
    EXPECT_EQ(second->viewPosition.line, 3);
    w.frame->tabs()->setCurrentIndex(0);
    w.frame->switchEditor(QProjectFileType::AirFile);
    ASSERT_EQ(edit->document(), first->document());
    EXPECT_EQ(at(), QPoint(4, 19));
    EXPECT_EQ(first->viewPosition.line, 19);
    EXPECT_EQ(second->viewPosition.line, 3);
}

// Applying the options gives the "Edit as text" dialog's code editor the
// code-editor settings and the colour set's colours.
TEST(AnimationsEditor, ApplyConfigSetsTheTextEditorOptions) {
    QColorsetManager colours(QStringLiteral("no-colour-sets"));
    AnimWindow w;
    QTextEditor *edit = w.editor->textDialog()->editor();
    colours.colors["line"].color = QColor(10, 20, 30);
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        for (const char *key : {"code_line_numbers", "code_highlight_line", "code_folding_markers",
                                "code_paren_matching", "code_highlight_blocks"})
            tarkoModel()->settings[key] = on;
        w.editor->applyConfig();
        EXPECT_EQ(edit->lineNumbers, on);
        EXPECT_EQ(edit->highlightLine, on);
        EXPECT_EQ(edit->foldingMarkers, on);
        EXPECT_EQ(edit->parenMatching, on);
        EXPECT_EQ(edit->highlightBlocks, on);
        EXPECT_EQ(edit->lineColor, QColor(10, 20, 30));
    }
}

// Edits made elsewhere (typing, undo) reach the controls.
TEST(AnimationsEditor, FollowsTheText) {
    AnimWindow w;
    w.select(0, 1);
    w.action("air_frameall_time")->trigger();
    w.select(0, 3);
    EXPECT_EQ(w.control<QSpinBox>("air_frame_time")->value(), 6);
    w.undo();
    EXPECT_EQ(w.control<QSpinBox>("air_frame_time")->value(), 4);
    EXPECT_EQ(label(w, "air_frame_sel_lb"), QStringLiteral("4 / 4 - 19 ticks"));
    // An animation removed in the text: the list is reloaded, the index kept in range.
    w.select(2);
    QTextCursor c(w.project()->animationText()->document()->findBlockByNumber(22));
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    EXPECT_EQ(label(w, "air_sel_lb"), QStringLiteral("2 / 2"));
    EXPECT_EQ(w.control<QScrollBar>("air_sel")->maximum(), 1);
    // The editor's name carries the modified mark.
    EXPECT_TRUE(w.editor->isModified());
}

// Edits made in the animation text elsewhere (a script, the text editor of
// another window): the editor's selectors and its heading follow each.
TEST(AnimationsEditor, FollowsEditsOfTheTextMadeElsewhere) {
    const struct {
        const char *what;
        std::function<void(QTextDocument *)> edit;
        const char *selection; // the animation selector's label after the edit
        int last;              // its last position
        int time;              // the time of the first frame shown
    } cases[] = {
        {"an animation added",
         [](QTextDocument *d) { QTextCursor(d).insertText("[Begin Action 7]\n1,0, 0,0, 9\n\n"); }, "1 / 4", 3,
         9},
        {"an animation removed",
         [](QTextDocument *d) {
             QTextCursor c(d->findBlockByNumber(0));
             c.setPosition(d->findBlockByNumber(10).position(), QTextCursor::KeepAnchor);
             c.removeSelectedText();
         },
         "1 / 2", 1, 3},
        {"a frame's time changed",
         [](QTextDocument *d) {
             QTextCursor c(d->findBlockByNumber(4));
             c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
             c.insertText("0,0, 0,0, 8");
         },
         "1 / 3", 2, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        AnimWindow w;
        w.select(0, 0);
        ASSERT_EQ(w.frame->panel(false)->panelTitle().endsWith('*'), false);
        c.edit(w.project()->animationText()->document());
        EXPECT_EQ(label(w, "air_sel_lb"), QString::fromLatin1(c.selection));
        EXPECT_EQ(w.control<QScrollBar>("air_sel")->maximum(), c.last);
        EXPECT_EQ(w.control<QSpinBox>("air_frame_time")->value(), c.time);
        EXPECT_TRUE(w.frame->panel(false)->panelTitle().endsWith('*'))
            << w.frame->panel(false)->panelTitle().toStdString();
    }
}

// Edit as text: the dialog shows the animation; Apply replaces its lines.
TEST(AnimationsEditor, EditAsTextReplacesTheAnimation) {
    AnimWindow w;
    w.select(1, 2);
    w.action("air_edit_text")->trigger();
    AnimEditTxt *dialog = w.editor->textDialog();
    EXPECT_TRUE(dialog->isVisible());
    const QString animation = w.model()->at(1)->text();
    EXPECT_EQ(dialog->editor()->toPlainText(), QString(animation).replace(QChar(0x2029), QLatin1Char('\n')));
    // A control edit refreshes the dialog while it is shown.
    w.control<QSpinBox>("air_frame_time")->setValue(8);
    EXPECT_TRUE(dialog->editor()->toPlainText().contains(QStringLiteral("10,0, 0,0, 8, H")));
    dialog->setText(dialog->editor()->toPlainText().replace(QStringLiteral("10,0, 5,0, 3, , A"),
                                                            QStringLiteral("10,0, 5,0, 9, , A")));
    dialog->pushButton_2->click();
    EXPECT_EQ(w.plain(), replacedPairs(fixtureText(), {"10,0, 5,0, 3, , A", "10,0, 5,0, 9, , A",
                                                       "10,0, 0,0, 6, H", "10,0, 0,0, 8, H"}));
    EXPECT_EQ(label(w, "air_frame_sel_lb"), QStringLiteral("3 / 3 - 20 ticks"));
    // Deactivation hides it.
    w.frame->switchEditor(QProjectFileType::DefFile);
    EXPECT_FALSE(dialog->isVisible());
}

// The box drawing modes exclude each other and end with the canvas's.
TEST(AnimationsEditor, BoxDrawingModes) {
    AnimWindow w;
    w.action("air_clsn_add1")->trigger();
    EXPECT_TRUE(w.action("air_clsn_add1")->isChecked());
    w.action("air_clsn_add2")->trigger();
    EXPECT_TRUE(w.action("air_clsn_add2")->isChecked());
    EXPECT_FALSE(w.action("air_clsn_add1")->isChecked());
    emit w.canvas().clsnModeExit();
    EXPECT_FALSE(w.action("air_clsn_add1")->isChecked());
    EXPECT_FALSE(w.action("air_clsn_add2")->isChecked());
}

TEST(AnimationsEditor, StatusLineTellsPositionAndGuides) {
    AnimWindow w;
    emit w.canvas().cursorChanged(QPoint(12, -40));
    EXPECT_EQ(w.frame->statusText(0), QStringLiteral("Position: 12, -40"));
    EXPECT_EQ(w.frame->statusText(1), QStringLiteral("Horizontal guide: 0, Vertical guide: 0"));
    EXPECT_TRUE(w.frame->statusText(2).isEmpty());
    // The extra crosshair's dialog moves the canvas's crosshair, and back.
    emit w.graphic->dialog.axisChanged(QPoint(30, -70));
    EXPECT_EQ(w.canvas().extraCrossPos(), QPoint(30, -70));
    w.canvas().setExtraCrossPos(QPoint(-4, 9));
    emit w.canvas().extraAxisChanged();
    EXPECT_EQ(w.graphic->dialog.xVal->value(), -4);
    EXPECT_EQ(w.graphic->dialog.yVal->value(), 9);
    // The canvas drags the offset; the controls follow.
    emit w.canvas().axisChanged(QPoint(7, -3));
    EXPECT_EQ(w.control<QSpinBox>("air_frame_xaxis")->value(), 7);
    EXPECT_EQ(w.plain(), fixtureText());
}

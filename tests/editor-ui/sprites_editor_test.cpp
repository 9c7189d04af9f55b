// The sprites editor in an editor window over the fixture project: what it
// shows of the current sprite, navigation, find, the status bar, the display
// options and the onion skin, and every edit command through its actions,
// controls and dialogs with scripted answers, each undone to the file's
// contents.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QSpinBox>

#include "editor/editors/canvas/canvasdialogs.h"
#include "editor/editors/common/rangedialogs.h"
#include "editor/editors/sprites/spralign.h"
#include "editor/editors/canvas/spritedialogs.h"
#include "editor/project/qanimations.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-ui/sprites_editor_support.h"

namespace {

// The archive's image cache decodes through its registered filters.
class SpritesEditorEnvironment : public ::testing::Environment {
  public:
    // gtest runs this before the first test, so the filters are registered by the time a fixture
    // archive is written or read back.
    void SetUp() override {
        QStreamCache::registerCacheFilters();
        tarkoModel()->loadDefaults();
    }
};
::testing::Environment *const spritesEnvironment =
    ::testing::AddGlobalTestEnvironment(new SpritesEditorEnvironment);

// The settings model and the frame log outlive a single test, so values set by one, such as
// reverse_spr_axis or confirm_delete, would leak into the next. Call this before building a
// SpritesWindow, so that the window starts from the defaults.
void freshSettings() {
    tarkoModel()->loadDefaults();
    frameLog().clear();
}

// The number picks between controls registered under one name: 0 is the first panel's, 1 the
// second panel's copy. A missing label gives a text that no test expects, so the comparison fails
// with a readable message instead of a null pointer being followed.
QString labelText(const SpritesWindow &w, const char *name, int i = 0) {
    QLabel *label = w.control<QLabel>(name, i);
    return label ? label->text() : QStringLiteral("<none>");
}

// -99999 stands for a missing spin box; it is outside the values the tests compare with, so a lost
// control can't pass for a real number.
int spinValue(const SpritesWindow &w, const char *name) {
    QSpinBox *box = w.control<QSpinBox>(name);
    return box ? box->value() : -99999;
}

// Builds the "group,index" form that the find tests search for, such as "10,13". A null sprite
// gives "none", so an empty canvas can be compared as well.
QString key(const QSprite *s) {
    return s ? QStringLiteral("%1,%2").arg(s->itemGroup()).arg(s->itemIndex()) : QStringLiteral("none");
}

} // namespace

TEST(SpritesEditor, ShowsTheCurrentSpriteInItsControls) {
    freshSettings();
    ScriptedPrompt prompt;
    SpritesWindow w(writeSpritesFixture());

    EXPECT_EQ(w.frame->currentEditorType(), QProjectFileType::SffFile);
    EXPECT_TRUE(w.editor->isActive());
    // The label counts from one and the scroll bar from zero: with 21 sprites, position 0 reads "1
    // / 21" and the bar ends at 20.
    EXPECT_EQ(labelText(w, "spr_sel_lb"), QStringLiteral("1 / 21"));
    EXPECT_EQ(w.control<QScrollBar>("spr_sel")->maximum(), 20);
    EXPECT_EQ(labelText(w, "spr_info_lb"), QStringLiteral("6 x 5 px (8 bit) - unique"));
    EXPECT_EQ(key(w.canvas()->currentSprite()), QStringLiteral("0,0"));
    // the one canvas, whichever way an editor asks the workspace for it
    auto *canvasSide = dynamic_cast<QCanvasWorkspace *>(w.frame->workspace(QWorkspaceType::Graphic));
    ASSERT_TRUE(canvasSide);
    EXPECT_EQ(canvasSide->canvas(), w.canvas());

    struct Case {
        int position;
        QString pos, info;
        int group, number, x, y;
    };
    // The order matters: the last row leaves position 3 current, and both the stale label check
    // and the duplicate check below start from that 9 x 5 sprite.
    const Case cases[] = {
        {10, "11 / 21", "7 x 6 px (8 bit) - unique", 5, 2, 3, 4},
        {20, "21 / 21", "9 x 7 px (24 bit) - unique", 10, 20, 4, 6},
        {999, "21 / 21", "9 x 7 px (24 bit) - unique", 10, 20, 4, 6}, // beyond the end: the last
        {3, "4 / 21", "9 x 5 px (8 bit) - unique", 0, 3, 3, -3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        w.editor->definePos(c.position);
        EXPECT_EQ(labelText(w, "spr_sel_lb"), c.pos);
        EXPECT_EQ(labelText(w, "spr_info_lb"), c.info);
        EXPECT_EQ(spinValue(w, "spr_grp"), c.group);
        EXPECT_EQ(spinValue(w, "spr_num"), c.number);
        EXPECT_EQ(spinValue(w, "spr_xaxis"), c.x);
        EXPECT_EQ(spinValue(w, "spr_yaxis"), c.y);
        // Compared with the archive's index and not with the requested position, because 999 is
        // cut to 20 and the bar has to show 20.
        EXPECT_EQ(w.control<QScrollBar>("spr_sel")->value(), w.sprites()->currentIndex());
    }

    // the same position again still rebuilds the display
    w.control<QLabel>("spr_sel_lb")->setText(QStringLiteral("stale"));
    // Position 3 is already current, so only a rebuild that doesn't depend on the index changing
    // can replace the stale text.
    w.editor->definePos(3);
    EXPECT_EQ(labelText(w, "spr_sel_lb"), QStringLiteral("4 / 21"));

    // a shared picture says so
    w.action("spr_duplicate")->trigger();
    // The duplicate uses the same picture as sprite 3, so the size and depth stay as they were and
    // only the last word changes.
    EXPECT_EQ(labelText(w, "spr_info_lb"), QStringLiteral("9 x 5 px (8 bit) - shared"));

    // the menu: before the second entry from the end, twenty actions in three sections
    const QList<QAction *> bar = w.window->menuBar()->actions();
    // Guards the at(3) below. The window starts with five menus, Project to Help, where index 3 is
    // Tools; the sprites menu is inserted there and pushes Tools and Help towards the end.
    ASSERT_GE(bar.size(), 6);
    EXPECT_EQ(bar.at(3)->menu(), w.editor->menu());
    EXPECT_EQ(w.editor->menu()->title(), QStringLiteral("Sprites"));
    // Separators become "|" and whatever follows a tab in an action's text is cut off, so one
    // string pins the names, the order and the sections of the menu without depending on
    // shortcuts.
    QStringList entries;
    for (QAction *a : w.editor->menu()->actions())
        entries << (a->isSeparator() ? QStringLiteral("|") : a->text().section(QLatin1Char('\t'), 0, 0));
    EXPECT_EQ(
        entries.join(QLatin1Char(';')),
        QStringLiteral(
            "New;Open;Save;Save as...;|;Add;Delete;Change image...;Save image...;"
            "Save image (aligned)...;Crop image;Duplicate;Delete group;Rename group;"
            "Alignment Tool;Image editor;Split channels;|;Export...;Import...;"
            "Import from another project...;Import from a sprite sheet...;|;Switch to the frame's sprite"));
    // The prompt collects the message boxes raised while it exists, so an empty list means that
    // neither the navigation nor the duplicate asked or reported anything.
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

TEST(SpritesEditor, AnEmptyArchiveShowsNoImageAndDisablesWhatNeedsASprite) {
    freshSettings();
    // The braces are needed: with round brackets, C++ would read this line as the declaration of a
    // function taking a function. An empty path makes the constructor skip load().
    SpritesWindow w{QString()};
    EXPECT_EQ(labelText(w, "spr_sel_lb"), QStringLiteral("0 / 0"));
    EXPECT_EQ(labelText(w, "spr_info_lb"), QStringLiteral("No image"));
    EXPECT_EQ(labelText(w, "spr_onion_lb"), QStringLiteral("0 / 0"));
    // With no sprite the fields are both zeroed and disabled, so a value can't be typed for a
    // sprite that isn't there.
    for (const char *name : {"spr_grp", "spr_num", "spr_xaxis", "spr_yaxis"}) {
        EXPECT_EQ(spinValue(w, name), 0) << name;
        EXPECT_FALSE(w.control<QSpinBox>(name)->isEnabled()) << name;
    }
    for (const char *name : {"spr_delete", "spr_openimg", "spr_crop", "spr_duplicate", "spr_delete_grp",
                             "spr_rename_grp", "spr_align", "spr_split_channels", "spr_export",
                             "spr_prev_grp", "spr_next_grp", "spr_pos_left", "spr_prev", "spr_next"})
        EXPECT_FALSE(w.action(name)->isEnabled()) << name;
    // These stay usable with an empty archive; adding and importing, for instance, are how it gets
    // its first sprite.
    for (const char *name : {"spr_new", "spr_add", "spr_import", "spr_edit_img", "spr_align_topleft"})
        EXPECT_TRUE(w.action(name)->isEnabled()) << name;
    EXPECT_FALSE(w.control<QCheckBox>("spr_onion_skin")->isEnabled());

    // the first sprite enables them again
    w.load(writeSpritesFixture());
    // No navigation is needed here: load() selects sprite 0 and, since the sprites editor is
    // current, calls refresh(), which works out the enabled states again.
    EXPECT_TRUE(w.action("spr_delete")->isEnabled());
    EXPECT_TRUE(w.control<QSpinBox>("spr_grp")->isEnabled());
}

TEST(SpritesEditor, NavigatesBySpriteAndByGroup) {
    freshSettings();
    SpritesWindow w(writeSpritesFixture());
    // positions 0..7 group 0, 8..14 group 5, 15..20 group 10
    struct Case {
        int from;
        const char *action;
        int to;
    };
    // Single steps stop at the ends: 0 stays 0 and 20 stays 20. Group steps land on the first
    // sprite of a group: 3 goes to 8 and 17 goes back to 8. The next group after the last wraps,
    // 16 to 0, but the previous group from the first doesn't: 2 goes to 0.
    const Case cases[] = {
        {0, "spr_next", 1},     {0, "spr_prev", 0},      {20, "spr_next", 20},
        {20, "spr_prev", 19},   {3, "spr_next_grp", 8},  {16, "spr_next_grp", 0},
        {8, "spr_prev_grp", 0}, {17, "spr_prev_grp", 8}, {2, "spr_prev_grp", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << " from " << c.from);
        w.editor->definePos(c.from);
        w.action(c.action)->trigger();
        EXPECT_EQ(w.sprites()->currentIndex(), c.to);
        // The archive's index and the canvas's sprite are checked apart, since the index could
        // move while the canvas still shows the old picture.
        EXPECT_EQ(w.canvas()->currentSprite(), w.sprites()->at(uint(c.to)));
        EXPECT_EQ(labelText(w, "spr_sel_lb"), QStringLiteral("%1 / 21").arg(c.to + 1));
    }

    // navigation from the palette side goes to the palette, any other kind to the sprite
    w.editor->navigateTo(0, 1, 1);
    EXPECT_EQ(w.sprites()->currentPalette(), 1);
    w.editor->navigateTo(0, 12, 0);
    EXPECT_EQ(w.sprites()->currentIndex(), 12);
}

TEST(SpritesEditor, FindsSpritesByTheirKey) {
    freshSettings();
    ScriptedPrompt prompt;
    SpritesWindow w(writeSpritesFixture());
    struct Case {
        const char *name;
        int current;
        QString text;
        bool regExp, backward, circular;
        int found; // -1: "No sprite found!"
    };
    // A plain text has to equal the whole key, while an expression may match part of it. From
    // position 2, plain "0,1" finds nothing ahead, though the key 10,10 at position 15 contains
    // it; as an expression it stops at 15. The search starts beside the current sprite, so that
    // sprite's own key is found only after wrapping round.
    const Case cases[] = {
        {"the current sprite's own key, circular: found on the second pass", 0, "0,0", false, false, true, 0},
        {"the current sprite's own key, not circular", 0, "0,0", false, false, false, -1},
        {"a fixed key matches only itself", 2, "0,1", false, false, true, 1},
        {"a fixed key is not found in a longer one", 2, "0,1", false, false, false, -1},
        {"an expression is found inside a key", 2, "0,1", true, false, false, 15},
        {"backward", 15, "5,3", false, true, false, 11},
        {"backward from the first, circular", 0, "10,20", false, true, true, 20},
        {"an expression over groups", 0, "^5,", true, false, false, 8},
        {"an empty text", 4, "", false, false, true, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.editor->definePos(c.current);
        // One prompt serves the whole loop, so a box left from an earlier case would spoil the
        // count of exactly one below.
        prompt.boxes.clear();
        QMap<QQuickFindOption, bool> options;
        options[QQuickFindOption(0)] = c.regExp;
        options[QQuickFindOption(2)] = c.backward;
        options[QQuickFindOption(3)] = c.circular;
        w.editor->find(c.text, options);
        if (c.found < 0) {
            ASSERT_EQ(prompt.boxes.size(), 1);
            EXPECT_EQ(prompt.boxes.first().title, QStringLiteral("Find"));
            EXPECT_EQ(prompt.boxes.first().text, QStringLiteral("No sprite found!"));
            // A failed search must leave the user on the sprite where it began.
            EXPECT_EQ(w.sprites()->currentIndex(), c.current);
        } else {
            EXPECT_TRUE(prompt.boxes.isEmpty());
            EXPECT_EQ(w.sprites()->currentIndex(), c.found);
        }
    }
}

TEST(SpritesEditor, TheAxisFieldsFollowTheReversedAxisSetting) {
    freshSettings();
    SpritesWindow w(writeSpritesFixture());
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        // Written straight into the settings map, so it has to come before definePos(), which
        // fills the axis fields under the new sign.
        tarkoModel()->settings["reverse_spr_axis"] = reversed;
        // The sign applies in both directions. Reversed, the stored axis (3, 4) shows as -3 and
        // -4, and entering 7 and -2 stores -7 and 2.
        const int sign = reversed ? -1 : 1;
        w.editor->definePos(10); // axis (3, 4)
        EXPECT_EQ(spinValue(w, "spr_xaxis"), 3 * sign);
        EXPECT_EQ(spinValue(w, "spr_yaxis"), 4 * sign);
        w.control<QSpinBox>("spr_xaxis")->setValue(7);
        w.control<QSpinBox>("spr_yaxis")->setValue(-2);
        EXPECT_EQ(w.sprites()->at(10)->offsetX(), 7 * sign);
        EXPECT_EQ(w.sprites()->at(10)->offsetY(), -2 * sign);
        // Puts the stored axis back to (3, 4); otherwise the second pass would start from the
        // values entered in the first.
        w.undoAll();
        EXPECT_EQ(w.sprites()->at(10)->offsetX(), 3);
    }
}

TEST(SpritesEditor, TheStatusBarTellsPointerGuidesAndVersion) {
    freshSettings();
    SpritesWindow w(writeSpritesFixture());
    // The signal is emitted by hand in place of real mouse movement, so the text doesn't depend on
    // the zoom or on where the window is.
    emit w.canvas()->cursorChanged(QPoint(5, -3));
    EXPECT_EQ(w.frame->statusText(0), QStringLiteral("Position: 5, -3"));
    EXPECT_EQ(w.frame->statusText(1), QStringLiteral("Horizontal guide: 0, Vertical guide: 0"));
    EXPECT_EQ(w.frame->statusText(2), QStringLiteral("Version: 2.0.1.0"));
    w.sprites()->setVersion(QSprites::Version_101);
    emit w.canvas()->cursorChanged(QPoint(0, 0));
    EXPECT_EQ(w.frame->statusText(2), QStringLiteral("Version: 1.0.1.0"));

    // another editor current: the canvas no longer writes the sprites editor's texts
    w.frame->switchEditor(QProjectFileType::DefFile);
    emit w.canvas()->cursorChanged(QPoint(9, 9));
    // Only the absence of the pointer text is checked, because what this field holds now is up to
    // the other editor.
    EXPECT_NE(w.frame->statusText(0), QStringLiteral("Position: 9, 9"));
}

TEST(SpritesEditor, TheOnionSkinIsKeptPerArchive) {
    freshSettings();
    const QString fixture = writeSpritesFixture();
    SpritesWindow w(fixture);
    QCheckBox *onion = w.control<QCheckBox>("spr_onion_skin");
    QScrollBar *onionBar = w.control<QScrollBar>("spr_onion_sel");
    ASSERT_TRUE(onion && onionBar);
    EXPECT_FALSE(onion->isChecked());

    w.editor->definePos(5);
    onion->setChecked(true); // moves the onion slider to the current sprite
    EXPECT_TRUE(w.editor->editorData()->onionEnabled);
    EXPECT_EQ(onionBar->value(), 5);
    EXPECT_EQ(w.control<QScrollBar>("spr_onion_sel", 1)->value(), 5); // the second panel's copy
    // The label gives the one-based position and then the group and index: slider value 5 reads as
    // the sixth sprite, 0,5.
    EXPECT_EQ(labelText(w, "spr_onion_lb"), QStringLiteral("6 / 21 (0, 5)"));
    EXPECT_EQ(w.canvas()->currentOnionSprite(), w.sprites()->at(5));
    onionBar->setValue(12);
    EXPECT_EQ(labelText(w, "spr_onion_lb"), QStringLiteral("13 / 21 (5, 4)"));
    EXPECT_EQ(w.editor->editorData()->onionPosition, 12u);

    // a second project with its own archive and onion state
    QSprites *first = w.sprites();
    // The new project becomes current, so w.sprites() returns another archive from here on. The
    // pointer taken before is what lets the later checks compare the canvas with the first
    // project's sprites.
    w.frame->newProject();
    ASSERT_NE(w.sprites(), first);
    // Written under its own name, so the first project's file on disk isn't overwritten.
    w.load(writeSpritesFixture(QStringLiteral("second.sff")));
    w.frame->switchEditor(QProjectFileType::SffFile);
    // This is the same check box as before, now showing the state of the current project; the
    // first project's tick must not carry over.
    EXPECT_FALSE(onion->isChecked());
    EXPECT_EQ(labelText(w, "spr_sel_lb"), QStringLiteral("1 / 21"));
    w.editor->definePos(2);

    w.frame->tabs()->setCurrentIndex(0);
    w.frame->switchEditor(QProjectFileType::SffFile);
    // Back on the first tab, the box, the slider at 12 and the current sprite at index 5 must all
    // return, although the second project has used the same controls meanwhile.
    EXPECT_TRUE(onion->isChecked());
    EXPECT_EQ(onionBar->value(), 12);
    EXPECT_EQ(labelText(w, "spr_sel_lb"), QStringLiteral("6 / 21"));
    EXPECT_EQ(w.canvas()->currentOnionSprite(), first->at(12));
    w.frame->tabs()->setCurrentIndex(1);
    w.frame->switchEditor(QProjectFileType::SffFile);
    EXPECT_EQ(labelText(w, "spr_sel_lb"), QStringLiteral("3 / 21"));
    EXPECT_FALSE(onion->isChecked());

    // removing the onion sprite's end of the list keeps the slider inside the archive
    w.frame->tabs()->setCurrentIndex(0);
    w.frame->switchEditor(QProjectFileType::SffFile);
    // This test installs no scripted prompt, so deletion has to run without asking for
    // confirmation.
    tarkoModel()->settings["confirm_delete"] = false;
    // Deletes positions 20 down to 11, the last sprite each time, so the remaining indexes don't
    // shift. Of 21 sprites 11 are left, 0 to 10, and the onion position 12 has to fall back to 10.
    for (int i = 0; i < 10; ++i) {
        w.editor->definePos(20 - i);
        w.action("spr_delete")->trigger();
    }
    EXPECT_EQ(onionBar->maximum(), 10);
    EXPECT_EQ(onionBar->value(), 10);
    EXPECT_EQ(w.canvas()->currentOnionSprite(), first->at(10));
}

TEST(SpritesEditor, DisplayOptionsAreStoredAsSettings) {
    freshSettings();
    SpritesWindow w(writeSpritesFixture());
    w.control<QCheckBox>("spr_trans_color")->setChecked(true);
    EXPECT_TRUE(tarkoModel()->settings["show_trans_color"].toBool());
    // The option has a copy in each of two panels, and ticking one must update the other.
    EXPECT_TRUE(w.control<QCheckBox>("spr_trans_color", 1)->isChecked());
    w.control<QCheckBox>("spr_switch_pal")->setChecked(false);
    EXPECT_FALSE(tarkoModel()->settings["switch_to_imgpal"].toBool());

    // with palette switching the sprite's palette becomes current, without it the palette stays
    tarkoModel()->settings["switch_to_imgpal"] = true;
    // The setting is changed in the map and not through the check box, so it takes effect when
    // definePos() next selects a sprite. Position 9 brings in palette 1 and position 1, in group
    // 0, brings back palette 0; with the setting off, going to 9 leaves palette 0 current.
    w.editor->definePos(9); // group 5 uses palette 1
    EXPECT_EQ(w.sprites()->currentPalette(), 1);
    w.editor->definePos(1);
    EXPECT_EQ(w.sprites()->currentPalette(), 0);
    tarkoModel()->settings["switch_to_imgpal"] = false;
    w.editor->definePos(9);
    EXPECT_EQ(w.sprites()->currentPalette(), 0);

    // the frame-sprite choice is remembered when the editor goes
    w.action("spr_frame_spr")->setChecked(true);
    w.frame->switchEditor(QProjectFileType::DefFile);
    // The interface owns the registered editors, so deleting it destroys the sprites editor, and
    // the setting can then be checked while the test is still running.
    delete w.frame;
    // The destructor of SpritesWindow deletes this pointer too; deleting null does nothing, while
    // the old address would be freed twice.
    w.frame = nullptr;
    EXPECT_TRUE(tarkoModel()->settings["switch_frame_spr"].toBool());
    // The window goes after the interface, in the same order as in the destructor.
    delete w.window;
    w.window = nullptr;
}

TEST(SpritesEditor, SwitchesToTheSpriteOfTheFrameLeftOnTheCanvas) {
    freshSettings();
    SpritesWindow w(writeSpritesFixture());
    w.frame->current()->animationText()->document()->setPlainText(
        QStringLiteral("[Begin Action 0]\n5,2, 0,0, 10\n10,13, 0,0, 10\n"));
    // One action with two frames must have been read from the text: frame 0 names sprite 5,2 and
    // frame 1 names 10,13. Without it the rest of the test would have no frame to follow.
    ASSERT_EQ(w.frame->current()->animations()->rowCount(), 1);
    // The other editor is made current first, so the canvas is changed while the sprites editor
    // isn't the one in use. The switch back that follows each call is the moment when the frame is
    // looked at.
    const auto leaveFrame = [&](int frame) {
        // what the animations editor leaves on the shared canvas
        w.frame->switchEditor(QProjectFileType::DefFile);
        w.canvas()->setViewMode(1);
        w.canvas()->setItem(0);
        w.canvas()->setFrame(uint(frame));
    };
    // Starts on a sprite that neither frame names, so staying and switching can be told apart.
    w.editor->definePos(1);

    leaveFrame(0);
    w.frame->switchEditor(QProjectFileType::SffFile);
    EXPECT_EQ(w.sprites()->currentIndex(), 1); // the action is off

    w.action("spr_frame_spr")->setChecked(true); // current: applies the rule at once
    leaveFrame(1);
    w.frame->switchEditor(QProjectFileType::SffFile);
    EXPECT_EQ(w.sprites()->currentIndex(), 18); // 10,13
    EXPECT_EQ(labelText(w, "spr_sel_lb"), QStringLiteral("19 / 21"));
    // The same frame that was ignored while the action was off now moves the editor to its sprite.
    leaveFrame(0);
    w.frame->switchEditor(QProjectFileType::SffFile);
    EXPECT_EQ(w.sprites()->currentIndex(), 10); // 5,2
    // leaveFrame() set view mode 1, so 0 shows that the sprites editor takes the shared canvas
    // back into its own mode.
    EXPECT_EQ(w.canvas()->viewMode(), 0);
}

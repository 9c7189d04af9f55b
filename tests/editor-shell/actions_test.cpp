// The action manager's shortcuts: which actions may share keys, the carriers
// that hold them, key presses reaching the actions of the current context, the
// shortcut table of the options, the context list and the shortcuts file.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "editor/settings/qactionmanager.h"
#include "tests/editor-common/qtfiles.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-shell/shellactions.h"

namespace {

// Drives QActionManager through its public calls and watches three results: the keys recorded for
// an action, the carrier actions placed on the window, and the message boxes caught by
// ScriptedPrompt. An action is made with a list of contexts ending in -1, and setShortcut either
// attaches it to a carrier for its keys or refuses with a box. Key presses, the options table, the
// context list and the shortcuts file are then checked against that same state. The prompt is set
// up ahead of the manager, so a refusal ends up in its boxes. Files are written under the current
// directory.
QString here(const QString &name) {
    return QDir::current().absoluteFilePath(name);
}

// A carrier keeps the number of actions that share its keys in its data(), so this count shows
// when a carrier is joined, left or due to be freed.
int uses(const QAction *carrier) {
    return carrier->data().toInt();
}

// Asks the manager's record of the action, because action->shortcut() stays empty even when keys
// are assigned. No record and no assigned keys both give an empty string. Portable text keeps the
// comparison independent of the platform's key names.
QString keysOf(const QAction *action) {
    const QActionInfo *info = QActionInfo::of(action);
    return info && info->shortcut ? info->shortcut->shortcut().toString(QKeySequence::PortableText)
                                  : QString();
}

// Two actions of the given contexts, the first holding Ctrl+K, the second asked
// for the same keys.
struct SharingCase {
    // Context numbers closed by -1. Two lists conflict when they have a number in common or when
    // one of them holds 7, which stands for every context.
    QList<int> first, second;
    bool conflict;
};

// Gives two actions the same keys in a fresh manager for each case. With {0, 2} and {2, 4} the
// common 2 makes the second assignment fail with one box; with {1} and {5} both assignments stand
// and no box appears.
TEST(Shortcuts, WhoMayShareKeys) {
    const SharingCase cases[] = {
        {{1, -1}, {5, -1}, false}, // sprites and sounds never meet
        {{0, 3, -1}, {1, 2, 5, -1}, false},
        {{1, -1}, {1, -1}, true},       // one editor
        {{0, 2, -1}, {2, 4, -1}, true}, // meet in the animations editor
        {{7, -1}, {1, -1}, true},       // every context against one editor
        {{1, -1}, {7, -1}, true},       // and the reverse
        {{7, -1}, {7, -1}, true},
        {{6, -1}, {7, -1}, true},
        {{}, {}, false}, // actions of no context at all
    };
    int row = 0;
    for (const SharingCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << row++);
        ScriptedPrompt prompt;
        QWidget window;
        QActionManager actions(&window);
        QAction *a = actions.createAction(c.first, QStringLiteral("a"), 0, false);
        QAction *b = actions.createAction(c.second, QStringLiteral("b"), 1, false);
        actions.setShortcut(a, QKeySequence(QStringLiteral("Ctrl+K")));
        actions.setShortcut(b, QKeySequence(QStringLiteral("Ctrl+K")));
        EXPECT_EQ(prompt.boxes.size(), c.conflict ? 1 : 0);
        EXPECT_EQ(keysOf(b), c.conflict ? QString() : QStringLiteral("Ctrl+K"));
        EXPECT_EQ(keysOf(a), QStringLiteral("Ctrl+K"));
        // One carrier is right in both outcomes. A refused action leaves the first one's carrier
        // with a count of 1, while an accepted one joins that carrier and raises it to 2 instead
        // of adding a second carrier for the same keys.
        ASSERT_EQ(actions.shortcutCarriers().size(), 1);
        EXPECT_EQ(uses(actions.shortcutCarriers().first()), c.conflict ? 1 : 2);
        if (c.conflict) {
            EXPECT_EQ(prompt.boxes.first().title, QStringLiteral("Conflict!"));
            EXPECT_EQ(prompt.boxes.first().text,
                      QStringLiteral("This shortcut conflict with another that resides in the same scope."));
            EXPECT_EQ(prompt.boxes.first().icon, QUserPrompt::Warning);
            EXPECT_EQ(prompt.boxes.first().buttons, QUserPrompt::Buttons(QUserPrompt::Ok));
        }
    }
}

// Follows the reference count of a carrier through joining, repeating, moving and clearing. The
// steps build on each other, so the expected counts depend on their order.
TEST(Shortcuts, CarriersCountTheirUsers) {
    ScriptedPrompt prompt;
    QWidget window;
    QActionManager actions(&window);
    QAction *spr = actions.createAction({1, -1}, QStringLiteral("spr_next"), 115, false);
    QAction *snd = actions.createAction({5, -1}, QStringLiteral("snd_next"), 244, false);
    QAction *def = actions.createAction({0, -1}, QStringLiteral("def_x"), 65, false);
    // Gives the actions their visible texts; the label checks further down expect those texts with
    // the keys appended.
    actions.retranslate();
    const QKeySequence keys(QStringLiteral("Alt+PgDown"));

    actions.setShortcut(spr, keys);
    actions.setShortcut(snd, keys);
    actions.setShortcut(def, QKeySequence(QStringLiteral("F3")));
    ASSERT_EQ(actions.shortcutCarriers().size(), 2);
    // Carriers are listed in the order their keys were first used: Alt+PgDown at 0 with two users,
    // then F3 at 1 with one.
    QAction *shared = actions.shortcutCarriers().at(0);
    EXPECT_EQ(uses(shared), 2);
    EXPECT_EQ(uses(actions.shortcutCarriers().at(1)), 1);
    // Only carriers are added to the window. If the real actions were there too, this comparison
    // would fail.
    EXPECT_EQ(window.actions(), actions.shortcutCarriers());
    // The real actions never hold keys; their labels show them after a tab.
    EXPECT_TRUE(spr->shortcut().isEmpty());
    EXPECT_EQ(spr->text(), QStringLiteral("Next sprite\t (Alt+PgDown)"));

    // The same keys again change nothing.
    actions.setShortcut(spr, keys);
    // Assigning keys an action already holds must not count it twice, or the carrier would outlive
    // its last user.
    EXPECT_EQ(uses(shared), 2);
    EXPECT_TRUE(prompt.boxes.isEmpty());

    // Moving one user to other keys, then clearing the last user, frees the carrier.
    actions.setShortcut(spr, QKeySequence(QStringLiteral("F3")));
    EXPECT_EQ(uses(shared), 1);
    EXPECT_EQ(uses(actions.shortcutCarriers().at(1)), 2);
    // A QPointer turns null when its object is destroyed, so it can show that the carrier was
    // deleted and not merely taken off the list. The plain pointer shared must not be used after
    // the next call.
    QPointer<QAction> gone(shared);
    actions.setShortcut(snd, QKeySequence());
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(actions.shortcutCarriers().size(), 1);
    EXPECT_EQ(window.actions().size(), 1);
    EXPECT_EQ(snd->text(), QStringLiteral("Next sound"));
    EXPECT_EQ(keysOf(spr), QStringLiteral("F3"));

    // Null actions and actions of no manager are left alone.
    QAction stranger;
    actions.setShortcut(&stranger, keys);
    actions.setShortcut(nullptr, keys);
    EXPECT_EQ(actions.shortcutCarriers().size(), 1);
}

// Records who sent each trigger. sender() is the object whose signal called the slot, so a hit
// shows that the real action fired, not the carrier that holds the keys. Q_OBJECT in a .cpp file
// is why the .moc file is included at the end.
class Counter : public QObject {
    Q_OBJECT
  public slots:
    void hit() { hits << sender(); }

  public:
    QList<QObject *> hits;
};

// Sends real key events to a window and checks which actions fire as the context changes. One
// carrier holds Alt+PgDown for two actions, so the manager has to choose the receiver by context.
TEST(Shortcuts, KeyPressesReachTheCurrentContext) {
    ScriptedPrompt prompt;
    QWidget window;
    QActionManager actions(&window);
    Counter counter;
    QAction *spr =
        actions.createAction({1, -1}, QStringLiteral("spr_next"), 115, false, &counter, SLOT(hit()));
    QAction *snd =
        actions.createAction({5, -1}, QStringLiteral("snd_next"), 244, false, &counter, SLOT(hit()));
    QAction *save =
        actions.createAction({7, -1}, QStringLiteral("file_save"), 5, false, &counter, SLOT(hit()));
    // Lists both one editor and 7. The 7 is enough to make it act elsewhere, which the F2 press in
    // context 3 checks.
    QAction *both =
        actions.createAction({1, 7, -1}, QStringLiteral("spr_save"), 72, false, &counter, SLOT(hit()));
    actions.setShortcut(spr, QKeySequence(QStringLiteral("Alt+PgDown")));
    actions.setShortcut(snd, QKeySequence(QStringLiteral("Alt+PgDown")));
    actions.setShortcut(save, QKeySequence(QStringLiteral("Ctrl+S")));
    actions.setShortcut(both, QKeySequence(QStringLiteral("F2")));
    ASSERT_TRUE(prompt.boxes.isEmpty());
    window.show();
    window.activateWindow();
    // Qt only matches window shortcuts in the active window, so without this wait the key clicks
    // could be lost and the test would fail for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Press {
        int context;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QList<QObject *> reached;
    };
    // Alt+PgDown reaches spr in context 1, snd in context 5 and nobody in context 0. The last row
    // matters because -1 also closes the context lists: a search that ran onto the terminator
    // would wrongly match it.
    const Press presses[] = {
        {1, Qt::Key_PageDown, Qt::AltModifier, {spr}},
        {5, Qt::Key_PageDown, Qt::AltModifier, {snd}},
        {0, Qt::Key_PageDown, Qt::AltModifier, {}},
        {0, Qt::Key_S, Qt::ControlModifier, {save}},
        {6, Qt::Key_S, Qt::ControlModifier, {save}},
        {3, Qt::Key_F2, Qt::NoModifier, {both}},
        // Outside 0 .. 7 no shortcut of the manager acts.
        {8, Qt::Key_S, Qt::ControlModifier, {}},
        {-1, Qt::Key_PageDown, Qt::AltModifier, {}},
    };
    // Hits are cleared before each press and compared as a whole list, so a second delivery or an
    // extra receiver fails as surely as a missing one.
    for (const Press &p : presses) {
        SCOPED_TRACE(testing::Message() << "context " << p.context << " key " << p.key);
        counter.hits.clear();
        actions.setContext(p.context);
        QTest::keyClick(&window, p.key, p.modifiers);
        EXPECT_EQ(counter.hits, p.reached);
    }

    // Keys whose last user was cleared do nothing any more.
    actions.setContext(7);
    actions.setShortcut(save, QKeySequence());
    counter.hits.clear();
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(counter.hits.isEmpty());
}

// Uses the manager itself as the table model: a row is an action in creation order, column 0 its
// description and column 1 its keys.
TEST(Shortcuts, TheTableOfTheOptions) {
    ScriptedPrompt prompt;
    QWidget window;
    QActionManager actions(&window);
    QAction *open = actions.createAction({7, -1}, QStringLiteral("file_open"), 1, false);
    QAction *undo = actions.createAction({7, -1}, QStringLiteral("edit_undo"), 12, false);
    actions.retranslate();

    EXPECT_EQ(actions.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Function"));
    EXPECT_EQ(actions.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Keys"));
    EXPECT_FALSE(actions.headerData(2, Qt::Horizontal).isValid());
    EXPECT_FALSE(actions.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

    // Points at the keys of file_open. A plain model index like this can be reused through the
    // test because no action is added afterwards and the rows stay put.
    const QModelIndex keys = actions.index(0, 1);
    EXPECT_EQ(actions.data(actions.index(0, 0)).toString(), QStringLiteral("Open a project"));
    EXPECT_EQ(actions.data(actions.index(1, 0), Qt::EditRole).toString(),
              QStringLiteral("Undo the last change"));
    // An action without keys gives an invalid QVariant rather than an empty string, and the same
    // holds again after its cell is emptied.
    EXPECT_FALSE(actions.data(keys).isValid());
    EXPECT_FALSE(actions.data(actions.index(0, 0), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(actions.data(QModelIndex()).isValid());
    EXPECT_EQ(actions.flags(keys),
              Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren);
    // Only the keys column can be selected and edited. The description column and an invalid index
    // are merely enabled.
    EXPECT_EQ(actions.flags(actions.index(0, 0)), Qt::ItemIsEnabled);
    EXPECT_EQ(actions.flags(QModelIndex()), Qt::ItemIsEnabled);

    // The edited text goes through the same assignment as setShortcut: it is read as a key
    // sequence, checked for conflicts and shown in the action's label.
    EXPECT_TRUE(actions.setData(keys, QStringLiteral("Ctrl+O")));
    EXPECT_EQ(actions.data(keys).toString(), QStringLiteral("Ctrl+O"));
    EXPECT_EQ(open->text(), QStringLiteral("Open\t (Ctrl+O)"));
    // A refused assignment still answers true.
    EXPECT_TRUE(actions.setData(actions.index(1, 1), QStringLiteral("Ctrl+O")));
    // Both actions belong to context 7, so the second Ctrl+O is refused with a box. As the return
    // value does not show this, the cell has to be read again.
    EXPECT_EQ(prompt.boxes.size(), 1);
    EXPECT_FALSE(actions.data(actions.index(1, 1)).isValid());
    EXPECT_EQ(undo->text(), QStringLiteral("Undo"));
    // Emptying the cell clears the shortcut and the label at once.
    EXPECT_TRUE(actions.setData(keys, QString()));
    EXPECT_FALSE(actions.data(keys).isValid());
    EXPECT_EQ(open->text(), QStringLiteral("Open"));
    // Writing needs the edit role and a valid index; otherwise the answer is false. The empty
    // carrier list at the end shows that neither F4 was assigned.
    EXPECT_FALSE(actions.setData(keys, QStringLiteral("F4"), Qt::DisplayRole));
    EXPECT_FALSE(actions.setData(QModelIndex(), QStringLiteral("F4")));
    EXPECT_TRUE(actions.shortcutCarriers().isEmpty());
}

// The list takes actions that name the chosen context itself, which is stricter than key handling:
// file_new, made for 7, is not listed in context 1 although its keys would act there.
TEST(Shortcuts, ContextListFollowsTheContext) {
    QActionManager actions(nullptr);
    QAction *global = actions.createAction({7, -1}, QStringLiteral("file_new"), 0, false);
    QAction *spr = actions.createAction({1, -1}, QStringLiteral("spr_add"), 74, false);
    QAction *both = actions.createAction({1, 5, -1}, QStringLiteral("x_add"), 226, false);
    QAction *everywhereAndSprites = actions.createAction({7, 1, -1}, QStringLiteral("y"), 1, false);
    actions.retranslate();
    QActionList *list = actions.contextList();
    // The spies count signals, not rows. A switch should announce the old rows in one removal and
    // the new ones in one insertion, and announce nothing for an empty side.
    QSignalSpy removed(list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(list, &QAbstractItemModel::rowsInserted);

    struct Step {
        int context;
        QList<QAction *> listed;
    };
    // The steps run on the same list, so each one starts from the rows of the one before. Going
    // from 5 to 7 removes one row and inserts two; going from 0 to 8 gives no signal.
    const Step steps[] = {
        {1, {spr, both, everywhereAndSprites}},
        {5, {both}},
        {7, {global, everywhereAndSprites}},
        {0, {}},
        {8, {}},
        {-3, {}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.context);
        // Has to be read before setContext, since it decides whether a removal signal is expected.
        const int before = list->rowCount();
        removed.clear();
        inserted.clear();
        list->setContext(s.context);
        QList<QAction *> listed;
        for (int row = 0; row < list->rowCount(); ++row)
            listed << list->actionAt(row);
        EXPECT_EQ(listed, s.listed);
        EXPECT_EQ(removed.size(), before ? 1 : 0);
        EXPECT_EQ(inserted.size(), s.listed.isEmpty() ? 0 : 1);
    }
    list->setContext(1);
    // Context 1 lists three actions, so rows 0 to 2 exist. Row 3 is the first beyond the end and
    // gives null, as does -1.
    EXPECT_EQ(list->actionAt(3), nullptr);
    EXPECT_EQ(list->actionAt(-1), nullptr);
    EXPECT_EQ(list->data(list->index(0)).toString(), QStringLiteral("Add one or more sprites"));
    EXPECT_EQ(list->data(list->index(1), Qt::ToolTipRole).toString(),
              QStringLiteral("Add one or more sounds"));
    // Unlike the manager's own table, this list gives nothing for the edit role.
    EXPECT_FALSE(list->data(list->index(0), Qt::EditRole).isValid());
    EXPECT_FALSE(list->data(list->index(7)).isValid());
}

// The shell's commands and the editors' commands that the shipped shortcut
// file names, with their contexts, in the order the editor makes them.
void createEditorActions(QActionManager &actions, int type) {
    // Sprite and sound commands get only their own editor's context, which lets spr_next and
    // snd_next hold the same keys. Other types add nothing here.
    if (type == 1)
        for (const char *name : {"spr_prev_grp", "spr_next_grp", "spr_pos_left", "spr_pos_up",
                                 "spr_pos_right", "spr_pos_down", "spr_prev", "spr_next"})
            actions.createAction({1, -1}, QString::fromLatin1(name), 0, false);
    if (type == 5)
        for (const char *name :
             {"snd_play", "snd_stop", "snd_prev_grp", "snd_next_grp", "snd_prev", "snd_next"})
            actions.createAction({5, -1}, QString::fromLatin1(name), 0, false);
}

// Hands the function above to createShellActions as a callback, so editor commands are made at
// their place among the shell's. That order matters because saving writes actions in creation
// order.
void createShippedActions(QActionManager &actions) {
    createShellActions(actions, createEditorActions);
}

// Takes the shipped file through load, save and load again. The byte comparison covers the layout
// of the written file as well as its assignments.
TEST(ShortcutsFile, ShippedDefaultsLoadWithoutConflictAndSaveByteForByte) {
    const QString shipped = QStringLiteral(TK_BIN_DIR "/shortcuts.xml");
    const QByteArray original = readAll(shipped);
    ASSERT_FALSE(original.isEmpty()) << "no shipped shortcuts.xml";
    ScriptedPrompt prompt;
    QWidget window;
    QActionManager actions(&window);
    createShippedActions(actions);
    ASSERT_TRUE(actions.loadShortcuts(shipped));
    EXPECT_TRUE(prompt.boxes.isEmpty()) << prompt.boxes.first().text.toStdString();
    // Every element of the file found its action.
    int assigned = 0;
    // Unknown names are skipped silently by the loader, so a successful load alone would not
    // reveal them. A skipped or refused element makes this count smaller than the number of
    // elements in the file.
    for (int row = 0; row < actions.rowCount(); ++row)
        assigned += !keysOf(actions.actionAt(row)).isEmpty();
    EXPECT_EQ(original.count("<shortcut "), assigned);
    // The sprite and sound navigation share their keys.
    int shared = 0;
    // Counts carriers with exactly two users. Four are expected, one for each command the two
    // editors have in common: previous, next, previous group and next group.
    for (QAction *carrier : actions.shortcutCarriers())
        shared += uses(carrier) == 2;
    EXPECT_EQ(shared, 4);

    const QString saved = here(QStringLiteral("shortcuts-saved.xml"));
    ASSERT_TRUE(actions.saveShortcuts(saved));
    EXPECT_EQ(readAll(saved), original);

    // Loaded into a fresh manager, the saved file gives the same assignments.
    QWidget other;
    QActionManager again(&other);
    createShippedActions(again);
    ASSERT_TRUE(again.loadShortcuts(saved));
    again.retranslate();
    // Rows can be compared one to one because both managers were filled by the same function in
    // the same order.
    for (int row = 0; row < again.rowCount(); ++row)
        EXPECT_EQ(keysOf(again.actionAt(row)), keysOf(actions.actionAt(row))) << row;
    EXPECT_EQ(again.findAction(QStringLiteral("file_new"))->text(), QStringLiteral("New\t (Ctrl+N)"));
}

TEST(ShortcutsFile, LoadingAssignsInOrderAndRefusesBadFiles) {
    ScriptedPrompt prompt;
    QWidget window;
    QActionManager actions(&window);
    QAction *spr = actions.createAction({1, -1}, QStringLiteral("spr_next"), 115, false);
    QAction *spr2 = actions.createAction({1, -1}, QStringLiteral("spr_prev"), 114, false);
    QAction *open = actions.createAction({7, -1}, QStringLiteral("file_open"), 1, false);
    // Assigned before any file is read and not named in the mixed file, so it shows that loading
    // leaves other assignments in place.
    actions.setShortcut(open, QKeySequence(QStringLiteral("Ctrl+O")));

    // A later element for the same action replaces the earlier; a conflicting
    // later element is refused; unknown names and other elements are skipped.
    const QString file = here(QStringLiteral("shortcuts-mixed.xml"));
    writeAll(file, "<!DOCTYPE Whatever>\n<shortcuts>\n"
                   "  <shortcut action=\"spr_next\" keys=\"F9\"/>\n"
                   "  <shortcut action=\"spr_next\" keys=\"Ctrl+K, Ctrl+L\"/>\n"
                   "  <shortcut action=\"spr_prev\" keys=\"Ctrl+K, Ctrl+L\"/>\n"
                   "  <shortcut action=\"nothing\" keys=\"F10\"/>\n"
                   "  <key action=\"spr_prev\" keys=\"F11\"/>\n"
                   "  <shortcut keys=\"F12\"/>\n"
                   "</shortcuts>\n");
    // The load succeeds even though one element is refused: spr_prev asks for the sequence
    // spr_next already holds in the same context, which causes the single box.
    ASSERT_TRUE(actions.loadShortcuts(file));
    EXPECT_EQ(keysOf(spr), QStringLiteral("Ctrl+K, Ctrl+L"));
    EXPECT_EQ(keysOf(spr2), QString());
    EXPECT_EQ(keysOf(open), QStringLiteral("Ctrl+O"));
    EXPECT_EQ(prompt.boxes.size(), 1);
    // Two carriers remain, for Ctrl+K, Ctrl+L and for Ctrl+O. The one made for F9 was freed when
    // spr_next moved to its second keys.
    EXPECT_EQ(actions.shortcutCarriers().size(), 2);

    // Files that give false and change nothing.
    const QString wrongRoot = here(QStringLiteral("shortcuts-root.xml"));
    writeAll(wrongRoot, "<keys><shortcut action=\"file_open\" keys=\"F4\"/></keys>");
    const QString malformed = here(QStringLiteral("shortcuts-malformed.xml"));
    writeAll(malformed, "<shortcuts><shortcut action=\"file_open\" keys=\"F4\"></shortcuts>");
    prompt.boxes.clear();
    // The last entry, an empty name, resolves to the current directory and so tries a folder in
    // place of a file. The order here fixes the order of the boxes checked below.
    for (const QString &bad :
         {here(QStringLiteral("no-such-file.xml")), wrongRoot, malformed, here(QString())}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(actions.loadShortcuts(bad));
        EXPECT_EQ(keysOf(open), QStringLiteral("Ctrl+O"));
    }
    // Each but the missing file says why in one box titled "XML" that names it;
    // the malformed one gives the line and the column.
    ASSERT_EQ(prompt.boxes.size(), 3);
    for (const ScriptedPrompt::Box &box : prompt.boxes)
        EXPECT_EQ(box.title, QStringLiteral("XML"));
    EXPECT_EQ(prompt.boxes[0].text,
              QStringLiteral("%1 is not a shortcuts file: its root element is <keys>, not <shortcuts>.")
                  .arg(wrongRoot));
    // Only the start is compared, which leaves the exact column and the parser's wording open.
    EXPECT_TRUE(prompt.boxes[1].text.startsWith(malformed + QStringLiteral(", line 1, column ")))
        << prompt.boxes[1].text.toStdString();
    EXPECT_EQ(prompt.boxes[2].text, QStringLiteral("%1 is not a regular file").arg(here(QString())));

    // Saving writes only actions with shortcuts, in creation order; a folder
    // in the way is refused and stays.
    const QString saved = here(QStringLiteral("shortcuts-out.xml"));
    // spr_prev was refused its keys and so does not appear in the output. The document type
    // written is the manager's own, not the one from the loaded file.
    ASSERT_TRUE(actions.saveShortcuts(saved));
    EXPECT_EQ(readAll(saved), QByteArray("<!DOCTYPE ZWQShortcutML>\n<shortcuts>\n"
                                         "    <shortcut action=\"spr_next\" keys=\"Ctrl+K, Ctrl+L\"/>\n"
                                         "    <shortcut action=\"file_open\" keys=\"Ctrl+O\"/>\n"
                                         "</shortcuts>\n"));
    const QString folder = here(QStringLiteral("shortcuts-folder.xml"));
    QDir().mkpath(folder);
    EXPECT_FALSE(actions.saveShortcuts(folder));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// A shortcuts file that exists but did not load is never written over: the
// next save first keeps it as "<file>.bad", byte for byte, and says so; the
// save after that just writes. Text nested far deeper than any shortcuts file
// is refused, not followed.
TEST(ShortcutsFile, KeepsAFileItCouldNotReadBeforeSaving) {
    const QByteArray shipped = readAll(QStringLiteral(TK_BIN_DIR "/shortcuts.xml"));
    ASSERT_FALSE(shipped.isEmpty());
    struct Case {
        const char *what;
        QByteArray content;
        QString said; // what the load's box says after the file's name
    };
    // The column in the last case follows from the depth limit. The root takes 11 characters and
    // is level 1, so the 256th <a> is level 257; it ends at 11 + 256 * 3 = 779, and the error is
    // reported at column 780.
    const Case cases[] = {
        {"cut short", shipped.left(shipped.size() * 2 / 3), QStringLiteral(", line ")},
        {"empty", QByteArray(), QStringLiteral(", line 1, column 1: ")},
        {"another root", "<keys/>", QStringLiteral(" is not a shortcuts file")},
        {"nested 50 000 deep", "<shortcuts>" + QByteArray("<a>").repeated(50000),
         QStringLiteral(", line 1, column 780: elements nested deeper than 256 levels")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = here(QStringLiteral("shortcuts.xml"));
        const QString bad = file + QStringLiteral(".bad");
        // The cases share one file name, so a copy kept for the previous case has to go before
        // this one can prove that its own was made.
        QFile::remove(bad);
        writeAll(file, c.content);

        ScriptedPrompt prompt;
        QWidget window;
        QActionManager actions(&window);
        QAction *quit = actions.createAction({7, -1}, QStringLiteral("file_exit"), 10, false);
        // The failed load has to come first and in the same manager: it is what makes the later
        // save keep the old content.
        EXPECT_FALSE(actions.loadShortcuts(file));
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_TRUE(prompt.boxes[0].text.startsWith(file + c.said)) << prompt.boxes[0].text.toStdString();

        actions.setShortcut(quit, QKeySequence(QStringLiteral("Ctrl+Q")));
        // Saving still succeeds and adds a second box, a warning that names the kept copy, after
        // the one from the load.
        ASSERT_TRUE(actions.saveShortcuts(file));
        EXPECT_EQ(readAll(bad), c.content);
        ASSERT_EQ(prompt.boxes.size(), 2);
        EXPECT_EQ(prompt.boxes[1].icon, QUserPrompt::Warning);
        EXPECT_TRUE(prompt.boxes[1].text.contains(bad)) << prompt.boxes[1].text.toStdString();
        // A fresh manager reads the file back, which shows that the new content replaced the
        // unreadable one under the original name.
        QWidget other;
        QActionManager again(&other);
        QAction *quitAgain = again.createAction({7, -1}, QStringLiteral("file_exit"), 10, false);
        ASSERT_TRUE(again.loadShortcuts(file));
        EXPECT_EQ(keysOf(quitAgain), QStringLiteral("Ctrl+Q"));

        // Said once: the next save writes over the file it wrote itself.
        writeAll(bad, "older");
        ASSERT_TRUE(actions.saveShortcuts(file));
        EXPECT_EQ(readAll(bad), QByteArray("older"));
        EXPECT_EQ(prompt.boxes.size(), 2);
    }
}

} // namespace

#include "actions_test.moc"

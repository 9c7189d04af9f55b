// The animations' dialogs: the alignment tool's operations on a fixture text
// (one undo step each), its selection buttons, the add dialog's values and
// the edit-as-text dialog's Apply.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <climits>

#include "editor/editors/animations/animdialogs.h"
#include "editor/widgets/qtexteditor.h"
#include "tests/editor-project/animations_support.h"

namespace {

// Rows 0 to 2 of the list are these three actions. Action 0 has one default box and two frames,
// action 1 a one-pixel box belonging to its single frame, and action 2 no box. The lines the cases
// rewrite are all different, so a replacement of one line's text hits one place only.
const char *const alignText = "[Begin Action 0]\n"
                              "Clsn2Default: 1\n"
                              "  Clsn2[0] = -10, -80, 9, -1\n"
                              "0,0, 0,0, 5\n"
                              "0,1, 2,-3, 6\n"
                              "\n"
                              "[Begin Action 1]\n"
                              "Clsn1: 1\n"
                              "  Clsn1[0] = 1, 0, 1, 0\n"
                              "1,0, 4,4, 3\n"
                              "\n"
                              "[Begin Action 2]\n"
                              "2,0, -1,0, 3\n";

// The dialog is given a pointer to doc.model, so doc has to stand before dialog: members are built
// in this order and destroyed in reverse, which keeps the model alive as long as the dialog.
struct Align {
    AnswerPrompt prompt;
    AnimationDocument doc{QString::fromLatin1(alignText)};
    AnimAlign dialog{nullptr, &doc.model};

    // Adds to the selection without clearing it, so rows selected earlier stay selected.
    void select(std::initializer_list<int> rows) {
        for (int r : rows)
            dialog.list->selectionModel()->select(doc.model.index(r), QItemSelectionModel::Select);
    }
    QList<int> selected() const {
        QList<int> rows;
        for (const QModelIndex &i : dialog.list->selectionModel()->selectedRows())
            rows << i.row();
        // selectedRows() promises no order; sorted rows can be compared with a plain list.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Goes through the real controls: the button comes last because the click applies what the
    // fields hold then. Modes by index: 0 offsets the axis, 1 offsets the boxes, 2 and 3 resize at
    // the top-left and bottom-right corner, 4 scales by percent.
    void apply(int mode, int x, int y) {
        dialog.mode->setCurrentIndex(mode);
        dialog.xVal->setValue(x);
        dialog.yVal->setValue(y);
        dialog.pushButton->click();
    }
};

// Applies the pairs in order, each to the result of the one before, and replaces every occurrence.
// An empty list gives the text back unchanged, which is what a case without changes expects.
QString replaced(QString text, const QStringList &pairs) {
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        text.replace(pairs[i], pairs[i + 1]);
    return text;
}

} // namespace

TEST(AnimAlign, FormHasTheOperationsAndRanges) {
    Align a;
    EXPECT_EQ(a.dialog.windowTitle(), QStringLiteral("Alignment tool"));
    // An assertion that ends the test, since the next line reads the fifth entry.
    ASSERT_EQ(a.dialog.mode->count(), 5);
    EXPECT_EQ(a.dialog.mode->itemText(4), QStringLiteral("Scale CLSNs"));
    EXPECT_EQ(a.dialog.xVal->minimum(), -30000);
    EXPECT_EQ(a.dialog.yVal->maximum(), 30000);
    EXPECT_EQ(a.dialog.list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(a.dialog.list->model(), &a.doc.model);
}

// Each operation on the selected animations, the exact text after it, and one
// undo step that gives the original back.
TEST(AnimAlign, OperationsRewriteTheSelectedAnimationsInOneUndoStep) {
    struct Case {
        const char *name;
        std::initializer_list<int> rows;
        int mode, x, y;
        QStringList changes; // pairs of old and new text
    };
    // Box corners are inclusive, so -10 to 9 is 20 wide. Scaling by 50 halves position and size:
    // x1 is -5, the width 10, and x2 = -5 + 10 - 1 = 4. A one-pixel box at 1 scaled by 33 gets
    // position 0 and width 0, hence x2 = -1. Offsetting the axis moves every frame of a selected
    // animation: 2,-3 by 3,-2 gives 5,-5.
    const Case cases[] = {
        {"offset axis on two animations",
         {0, 2},
         0,
         3,
         -2,
         {"0,0, 0,0, 5", "0,0, 3,-2, 5", "0,1, 2,-3, 6", "0,1, 5,-5, 6", "2,0, -1,0, 3", "2,0, 2,-2, 3"}},
        {"offset boxes",
         {0, 1},
         1,
         2,
         1,
         {"-10, -80, 9, -1", "-8, -79, 11, 0", "Clsn1[0] = 1, 0, 1, 0", "Clsn1[0] = 3, 1, 3, 1"}},
        {"resize top-left", {0}, 2, 5, 0, {"-10, -80, 9, -1", "-15, -80, 9, -1"}},
        {"resize bottom-right", {0}, 3, 5, 0, {"-10, -80, 9, -1", "-10, -80, 14, -1"}},
        {"scale by half", {0}, 4, 50, 50, {"-10, -80, 9, -1", "-5, -40, 4, -1"}},
        {"scale to a third of a one-pixel box",
         {1},
         4,
         33,
         100,
         {"Clsn1[0] = 1, 0, 1, 0", "Clsn1[0] = 0, 0, -1, 0"}},
        {"scale by 100 changes nothing", {0, 1, 2}, 4, 100, 100, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // A new document and dialog for each case, so that neither the selection nor the undo
        // history carries over.
        Align a;
        QSignalSpy updates(&a.dialog, &AnimAlign::update);
        a.select(k.rows);
        a.apply(k.mode, k.x, k.y);
        EXPECT_EQ(a.doc.plain(), replaced(QString::fromLatin1(alignText), k.changes));
        // One signal per click, however many animations were selected, and also when the text
        // stays the same.
        EXPECT_EQ(updates.count(), 1);
        // The model follows the text it wrote.
        EXPECT_EQ(dumpModel(a.doc, false), freshModel(a.doc.plain(), false));
        if (!k.changes.isEmpty()) {
            // A single undo must restore everything; an operation split into several steps would
            // leave part of its changes here.
            a.doc.doc()->undo();
            EXPECT_EQ(a.doc.plain(), QString::fromLatin1(alignText));
        }
    }
}

TEST(AnimAlign, ApplyWithoutSelectionChangesNothingAndSignalsNothing) {
    Align a;
    QSignalSpy updates(&a.dialog, &AnimAlign::update);
    a.apply(0, 10, 10);
    EXPECT_EQ(a.doc.plain(), QString::fromLatin1(alignText));
    EXPECT_EQ(updates.count(), 0);
    // Nothing can be undone either, so the click did not leave an empty step behind.
    EXPECT_FALSE(a.doc.doc()->isUndoAvailable());
}

// Box results of the operations, including sizes a negative percentage would
// turn inside out and values past the int range.
TEST(AnimAlign, BoxTransforms) {
    struct Case {
        const char *name;
        int mode;
        QBoxRect box;
        int x, y;
        QBoxRect expected;
    };
    // Scaling by 200 takes x from -3..2, 6 wide, to -6 and width 12, so x2 = -6 + 12 - 1 = 5.
    // Results beyond int are held at INT_MAX or INT_MIN instead of wrapping around. Resizing at
    // the top-left subtracts the amounts, so positive ones enlarge the box: 0 - 5 = -5.
    const Case cases[] = {
        {"scale 50", 4, {-10, -80, 9, -1}, 50, 50, {-5, -40, 4, -1}},
        {"scale 33 x", 4, {1, 0, 1, 0}, 33, 100, {0, 0, -1, 0}},
        {"scale 100", 4, {-10, -80, 9, -1}, 100, 100, {-10, -80, 9, -1}},
        {"scale 200", 4, {-3, 4, 2, 6}, 200, 200, {-6, 8, 5, 13}},
        // a negative percentage mirrors the position; the size stops at 0
        {"scale -50", 4, {-10, -80, 9, -1}, -50, -50, {5, 40, 4, 39}},
        {"scale 0", 4, {-10, -80, 9, -1}, 0, 0, {0, 0, -1, -1}},
        {"scale past the int range", 4, {2000000000, 0, 2000000001, 0}, 200, 100, {INT_MAX, 0, INT_MAX, 0}},
        {"offset past the int range", 1, {INT_MAX - 1, INT_MIN + 1, 0, 0}, 5, -5, {INT_MAX, INT_MIN, 5, -5}},
        {"resize top-left", 2, {0, 0, 4, 4}, 5, 2, {-5, -2, 4, 4}},
        {"resize bottom-right", 3, {0, 0, 4, 4}, 5, -7, {0, 0, 9, -3}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const QBoxRect r = AnimAlign::transformBox(k.mode, k.box, k.x, k.y);
        // Compared as one string, so that a failure prints all four corners together.
        EXPECT_EQ(QStringLiteral("%1,%2,%3,%4").arg(r.x1).arg(r.y1).arg(r.x2).arg(r.y2),
                  QStringLiteral("%1,%2,%3,%4")
                      .arg(k.expected.x1)
                      .arg(k.expected.y1)
                      .arg(k.expected.x2)
                      .arg(k.expected.y2));
    }
}

// Scaling by a negative percentage writes a box of size 0 in the text, never
// one inside out.
TEST(AnimAlign, NegativeScaleWritesNoInsideOutBox) {
    Align a;
    a.select({0});
    a.apply(4, -50, -50);
    EXPECT_EQ(a.doc.plain(), replaced(QString::fromLatin1(alignText), {"-10, -80, 9, -1", "5, 40, 4, 39"}));
    const QBoxRect r =
        a.doc.model.at(0)->frameAt(0)->hitBoxes(QCollisionBoxes::CollisionDefault)->at(0)->rect();
    // Size 0 means x2 = x1 - 1, here 5 and 4, so the limit is x2 + 1 rather than x2.
    EXPECT_LE(r.x1, r.x2 + 1);
    EXPECT_LE(r.y1, r.y2 + 1);
}

TEST(AnimAlign, SelectionButtons) {
    Align a;
    a.select({1});
    a.dialog.pushButton_3->click(); // inverse
    EXPECT_EQ(a.selected(), (QList<int>{0, 2}));
    a.dialog.pushButton_3->click();
    EXPECT_EQ(a.selected(), (QList<int>{1}));
    // Starts from a partial selection, and leaves all rows selected so that the clear button has
    // something to clear.
    a.dialog.pushButton_5->click(); // select all
    EXPECT_EQ(a.selected(), (QList<int>{0, 1, 2}));
    a.dialog.pushButton_4->click(); // clear
    EXPECT_TRUE(a.selected().isEmpty());
}

TEST(AddAnim, ValuesAndRanges) {
    AddAnim dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add animation"));
    EXPECT_EQ(dialog.number->minimum(), -300000);
    EXPECT_EQ(dialog.time->maximum(), 300000);
    EXPECT_EQ(dialog.size(), QSize(271, 133));
    dialog.name->setText(QStringLiteral("Walk"));
    dialog.number->setValue(20);
    // A negative time has to come through values() unchanged.
    dialog.time->setValue(-1);
    const AddAnim::Values v = dialog.values();
    EXPECT_EQ(v.name, QStringLiteral("Walk"));
    EXPECT_EQ(v.number, 20);
    EXPECT_EQ(v.time, -1);
}

TEST(AnimEditTxt, ApplySendsTheWholeTextAndCloseHides) {
    AnimEditTxt dialog(nullptr);
    QSignalSpy texts(&dialog, &AnimEditTxt::updateFromText);
    dialog.setText(QStringLiteral("[Begin Action 3]\n1,0, 0,0, 4\n"));
    // Shown first, because a dialog that was never shown would pass the visibility check at the
    // end anyway.
    dialog.show();
    dialog.pushButton_2->click();
    ASSERT_EQ(texts.count(), 1);
    EXPECT_EQ(texts.at(0).at(0).toString(), QStringLiteral("[Begin Action 3]\n1,0, 0,0, 4\n"));
    // setText replaces the text.
    dialog.setText(QStringLiteral("[Begin Action 4]\n"));
    dialog.pushButton_2->click();
    // The second click adds a second signal, at index 1, carrying only the new text.
    EXPECT_EQ(texts.at(1).at(0).toString(), QStringLiteral("[Begin Action 4]\n"));
    dialog.pushButton->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.editor()->lineWrapMode(), QPlainTextEdit::NoWrap);
}

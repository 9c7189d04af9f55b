// The palette grid: its history of 12 steps, the selection by clicks, moving
// a colour by dragging it, the tool tip, the colour count, the side-panel
// control that builds it, and its picture with a range selected.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QToolTip>

#include <algorithm>

#include "editor/editors/image/qimagepalette.h"
#include "editor/editors/palettes/qpalettewidget.h"
#include "editor/widgets/qinterfacecontrol.h"
#include "tests/editor-ui/golden_support.h"

namespace {

// Red equals the index, so after a move the red of an entry tells which original entry now sits
// there: a red of 7 at index 3 means colour 7 went to 3.
QRGBPal redRamp() {
    QRGBPal colours;
    for (int i = 0; i < 256; ++i)
        colours[i] = QRGBAColor(quint8(i), 0, 0, 255);
    return colours;
}

// A grid of 16 columns over the colours (entry i (i, 0, 0), opaque, unless
// given), history reset.
struct Grid {
    QPaletteWidget w;
    explicit Grid(const QRGBPal &colours = redRamp()) {
        // 192 pixels each way give 16 columns and 16 rows of 12-pixel cells, room for all 256
        // colours. cell() relies on these 16 columns, so a test that resizes the widget has to
        // work out its own points.
        w.resize(16 * 12, 16 * 12);
        w.palette()->setColors(&colours);
        // Leaves the colours just set as the only history entry, so the steps a test counts
        // afterwards are its own.
        w.resetHistory();
    }
    int red(int i) const { return w.palette()->color(quint8(i)).red; }
    // The centre of cell i.
    QPoint cell(int i) const { return QPoint((i % 16) * 12 + 6, (i / 16) * 12 + 6); }
    // Delivers the event at once through sendEvent, so the caller can check the result on its next
    // line, and the event may live on the stack.
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Follows Qt's rules for mouse events: a release names its button but no longer holds it,
        // while a move names no button and only lists those held. A move sent with NoButton is
        // therefore plain hovering.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, at, w.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      mods);
        QApplication::sendEvent(&w, &e);
    }
    // Press and release at the same point with no move between them, which is what sets a click
    // apart from drag().
    void click(int i, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        send(QEvent::MouseButtonPress, cell(i), button, mods);
        send(QEvent::MouseButtonRelease, cell(i), button, mods);
    }
    void drag(int from, int to) {
        send(QEvent::MouseButtonPress, cell(from), Qt::LeftButton);
        // From the centre at 6, three pixels to the right is still inside the 12-pixel cell, so
        // the drag first moves within its source cell and then jumps to the target.
        send(QEvent::MouseMove, cell(from) + QPoint(3, 0), Qt::LeftButton);
        send(QEvent::MouseMove, cell(to), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, cell(to), Qt::LeftButton);
    }
    // Lists the set entries of the mask in ascending order, such as "4 9", and gives "" when none
    // is set. It reads all 256 entries whatever the colour count is.
    std::string selected() const {
        std::string s;
        for (int i = 0; i < 256; ++i)
            if (w.selectionMask()[i]) s += (s.empty() ? "" : " ") + std::to_string(i);
        return s;
    }
};

} // namespace

TEST(PaletteGrid, CellsFollowTheWidthInTwelvePixelSteps) {
    Grid g;
    EXPECT_EQ(g.w.columns(), 16);
    EXPECT_EQ(g.w.cellAt(QPoint(0, 0)), 0);
    // Column 25 / 12 = 2 and row 13 / 12 = 1, so the cell is 1 * 16 + 2 = 18.
    EXPECT_EQ(g.w.cellAt(QPoint(25, 13)), 18);
    // The 16 columns cover x from 0 to 191. A point just past them must give -1 and not run over
    // into the first cell of the next row.
    EXPECT_EQ(g.w.cellAt(QPoint(192, 0)), -1);
    EXPECT_EQ(g.w.cellAt(QPoint(-1, 5)), -1);
    g.w.resize(100, 400);
    // 100 / 12 gives 8 whole columns; the 4 pixels left over hold no cell.
    EXPECT_EQ(g.w.columns(), 8);
    // The same arithmetic with 8 columns: column 1, row 2, so 2 * 8 + 1 = 17.
    EXPECT_EQ(g.w.cellAt(QPoint(13, 25)), 17);
    // narrower than a cell: no cell, and painting draws nothing
    g.w.resize(8, 100);
    EXPECT_EQ(g.w.columns(), 0);
    EXPECT_EQ(g.w.cellAt(QPoint(1, 1)), -1);
    EXPECT_FALSE(g.w.grab().isNull());
}

// The reset entry and 13 changes make 14 states with reds 0 to 13. The limit of 12 drops the two
// oldest, 0 and 1, so reds 2 to 13 stay and the current index is 11.
TEST(PaletteGrid, ThirteenChangesKeepTwelveEntries) {
    Grid g;
    QSignalSpy changed(&g.w, &QPaletteWidget::changed);
    for (int k = 1; k <= 13; ++k)
        g.w.palette()->setColor(0, QRGBAColor(quint8(k), 0, 0, 255));
    EXPECT_EQ(changed.count(), 13);
    EXPECT_EQ(g.w.historyCount(), 12);
    EXPECT_EQ(g.w.historyCurrent(), 11);
    EXPECT_EQ(g.red(0), 13);
    // Eleven undos walk from index 11 to 0. Each one also emits changed, which brings the count
    // from 13 to 24.
    for (int k = 0; k < 11; ++k)
        g.w.undo();
    EXPECT_EQ(g.red(0), 2); // the oldest kept state
    EXPECT_EQ(changed.count(), 24);
    // At the oldest entry undo has nowhere to go: the colours stay and no signal is sent.
    g.w.undo();
    EXPECT_EQ(g.red(0), 2);
    EXPECT_EQ(changed.count(), 24);
    g.w.redo();
    EXPECT_EQ(g.red(0), 3);
}

TEST(PaletteGrid, AChangeAfterUndoDropsTheRedoStates) {
    Grid g;
    // The history now holds reds 0, 10, 20, 30 and 40 for entry 0; two undos stop at 20.
    for (int k = 1; k <= 4; ++k)
        g.w.palette()->setColor(0, QRGBAColor(quint8(10 * k), 0, 0, 255));
    g.w.undo();
    g.w.undo();
    EXPECT_EQ(g.red(0), 20);
    g.w.palette()->setColor(1, QRGBAColor(99, 0, 0, 255));
    // The current entry is the last one, so the states with 30 and 40 are gone and the redo that
    // follows has no effect.
    EXPECT_EQ(g.w.historyCount(), g.w.historyCurrent() + 1);
    g.w.redo();
    EXPECT_EQ(g.red(0), 20);
    EXPECT_EQ(g.red(1), 99);
    // Takes back only the change to entry 1, which returns to its ramp value 1. The state below it
    // still has red 20 in entry 0.
    g.w.undo();
    EXPECT_EQ(g.red(1), 1);
    EXPECT_EQ(g.red(0), 20);
}

TEST(PaletteGrid, LockedHistoryChangesInPlace) {
    Grid g;
    g.w.palette()->setColor(0, QRGBAColor(5, 0, 0, 255));
    g.w.lockHistory();
    // While locked, the change overwrites the current entry: the history goes from reds 0, 5 to 0,
    // 6 and keeps its two entries.
    g.w.palette()->setColor(0, QRGBAColor(6, 0, 0, 255));
    EXPECT_EQ(g.w.historyCount(), 2);
    // Both calls have no effect under the lock. Had the reset worked, the undo after unlocking
    // would have found no earlier entry and red would still be 6.
    g.w.undo();
    g.w.resetHistory();
    EXPECT_EQ(g.red(0), 6);
    g.w.unlockHistory();
    g.w.undo();
    EXPECT_EQ(g.red(0), 0);
    // reset makes the current colours the only entry
    g.w.redo();
    // The redo before it brought back red 6, so 6 is the state the reset keeps.
    g.w.resetHistory();
    EXPECT_EQ(g.w.historyCount(), 1);
    EXPECT_EQ(g.w.historyCurrent(), 0);
    EXPECT_EQ(g.red(0), 6);
    g.w.undo();
    EXPECT_EQ(g.red(0), 6);
}

TEST(PaletteGrid, FirstChangeOfANewGridMakesNoStep) {
    QPaletteWidget w;
    // No resetHistory() was called here, unlike in Grid, so the first change itself becomes the
    // base entry at index 0.
    w.palette()->setColor(3, QRGBAColor(1, 2, 3, 255));
    EXPECT_EQ(w.historyCount(), 1);
    EXPECT_EQ(w.historyCurrent(), 0);
    // Only this second change can be undone, and undo leads back to (1, 2, 3), not to the colours
    // the widget was created with.
    w.palette()->setColor(3, QRGBAColor(4, 5, 6, 255));
    EXPECT_EQ(w.historyCount(), 2);
    w.undo();
    EXPECT_EQ(w.palette()->color(3), QRGBAColor(1, 2, 3, 255));
}

TEST(PaletteGrid, ClicksSelect) {
    struct Step {
        int cell;
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
    };
    // Expected result after all the steps: the mask as selected() prints it, and how often
    // selectionChanged and multiColorClick were emitted.
    struct Case {
        const char *name;
        std::vector<Step> steps;
        const char *selected;
        int selectionSignals, multiSignals;
    };
    // In "shift range" the selection is 2 and 5 before the last click, so the range runs from 5 to
    // 10 and 2 is dropped. Only a range of more than one cell gives a multiColorClick here. Shift
    // with nothing selected does mark the cell, yet sends neither signal.
    const Case cases[] = {
        {"plain", {{4, Qt::LeftButton, {}}, {9, Qt::LeftButton, {}}}, "9", 2, 0},
        {"ctrl adds", {{4, Qt::LeftButton, {}}, {9, Qt::LeftButton, Qt::ControlModifier}}, "4 9", 2, 0},
        {"ctrl on a selected cell keeps it",
         {{4, Qt::LeftButton, {}}, {4, Qt::LeftButton, Qt::ControlModifier}},
         "4",
         2,
         0},
        // the range starts at the highest selected cell
        {"shift range",
         {{2, Qt::LeftButton, {}},
          {5, Qt::LeftButton, Qt::ControlModifier},
          {10, Qt::LeftButton, Qt::ShiftModifier}},
         "5 6 7 8 9 10",
         3,
         1},
        {"shift downwards",
         {{10, Qt::LeftButton, {}}, {7, Qt::LeftButton, Qt::ShiftModifier}},
         "7 8 9 10",
         2,
         1},
        {"shift with nothing selected", {{7, Qt::LeftButton, Qt::ShiftModifier}}, "7", 0, 0},
        {"shift on the highest selected cell",
         {{2, Qt::LeftButton, {}},
          {5, Qt::LeftButton, Qt::ControlModifier},
          {5, Qt::LeftButton, Qt::ShiftModifier}},
         "5",
         3,
         0},
        {"other modifiers leave it",
         {{4, Qt::LeftButton, {}}, {9, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier}},
         "4",
         1,
         0},
        {"right unselects",
         {{4, Qt::LeftButton, {}}, {5, Qt::LeftButton, Qt::ControlModifier}, {4, Qt::RightButton, {}}},
         "5",
         3,
         0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // A new grid for each case, so no selection or signal count carries over.
        Grid g;
        QSignalSpy selection(&g.w, &QPaletteWidget::selectionChanged);
        QSignalSpy multi(&g.w, &QPaletteWidget::multiColorClick);
        std::vector<std::pair<int, Qt::MouseButton>> clicks;
        QObject::connect(&g.w, &QPaletteWidget::colorClick, [&clicks](ushort i, Qt::MouseButton b) {
            clicks.push_back({i, b});
        });
        for (const Step &s : k.steps)
            g.click(s.cell, s.button, s.mods);
        EXPECT_EQ(g.selected(), k.selected);
        EXPECT_EQ(selection.count(), k.selectionSignals);
        EXPECT_EQ(multi.count(), k.multiSignals);
        // Each click reports its cell and button, even one that leaves the selection as it was.
        // The sizes are asserted first because the loop indexes both lists.
        ASSERT_EQ(clicks.size(), k.steps.size());
        for (size_t i = 0; i < clicks.size(); ++i)
            EXPECT_EQ(clicks[i], std::make_pair(k.steps[i].cell, k.steps[i].button));
    }
}

TEST(PaletteGrid, CellsPastTheColourCountDoNothing) {
    Grid g;
    // Cell 20 still has a place in the grid, row 1 and column 4, but is beyond the 16 colours, so
    // clicks on it must be ignored.
    g.w.setColorCount(16);
    int clicks = 0;
    QObject::connect(&g.w, &QPaletteWidget::colorClick, [&clicks] { ++clicks; });
    QSignalSpy doubles(&g.w, &QPaletteWidget::colorDblClick);
    g.click(20);
    g.send(QEvent::MouseButtonDblClick, g.cell(20), Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(doubles.count(), 0);
    EXPECT_EQ(g.selected(), "");
    g.send(QEvent::MouseButtonDblClick, g.cell(3), Qt::LeftButton);
    ASSERT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubles.at(0).at(0).value<ushort>(), 3);
    // a colour count clears the selection, and never passes the 256 colours
    g.click(3);
    // Cell 3 was selected just before, so an empty selection afterwards shows that the call
    // cleared it.
    g.w.setColorCount(300);
    EXPECT_EQ(g.selected(), "");
    EXPECT_EQ(g.w.colorCount(), 256);
    // One column with 300 rows. cellAt() goes by geometry alone and returns 280 although there are
    // only 256 colours, so whoever uses its result must compare it with the colour count.
    g.w.resize(12, 12 * 300);
    EXPECT_EQ(g.w.cellAt(QPoint(5, 12 * 280)), 280);
    // cell(0) is still right with a single column; for other indexes cell() would point at the
    // wrong place.
    g.click(0);
    // The clicks on cells 3 and 0. The double click sent earlier did not count as a colorClick.
    EXPECT_EQ(clicks, 2);
    g.send(QEvent::MouseButtonPress, QPoint(5, 12 * 280 + 5), Qt::LeftButton);
    g.send(QEvent::MouseButtonRelease, QPoint(5, 12 * 280 + 5), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(g.w.grab().isNull());
}

TEST(PaletteGrid, DraggingMovesAColourAndShiftsTheOnesBetween) {
    struct Case {
        // The colour is taken out at `from` and put in at `to`. Moving 3 to 7 shifts 4 to 7 down
        // by one place, and moving 7 to 3 shifts 3 to 6 up by one.
        int from, to;
        std::vector<int> reds; // entries 0 to 9 afterwards
    };
    const Case cases[] = {
        {3, 7, {0, 1, 2, 4, 5, 6, 7, 3, 8, 9}},
        {7, 3, {0, 1, 2, 7, 3, 4, 5, 6, 8, 9}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.from);
        Grid g;
        QSignalSpy moved(&g.w, &QPaletteWidget::colorMoved);
        QSignalSpy changed(&g.w, &QPaletteWidget::changed);
        int clicks = 0;
        QObject::connect(&g.w, &QPaletteWidget::colorClick, [&clicks] { ++clicks; });
        g.drag(k.from, k.to);
        std::vector<int> reds;
        for (int i = 0; i < 10; ++i)
            reds.push_back(g.red(i));
        EXPECT_EQ(reds, k.reds);
        ASSERT_EQ(moved.count(), 1);
        EXPECT_EQ(moved.at(0).at(0).value<ushort>(), k.from);
        EXPECT_EQ(moved.at(0).at(1).value<ushort>(), k.to);
        // One signal for the whole move, although five entries get a new colour.
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(clicks, 0);
        // the move is one history step
        g.w.undo();
        EXPECT_EQ(g.red(k.from), k.from);
        EXPECT_EQ(g.red(k.to), k.to);
    }
}

TEST(PaletteGrid, LettingGoOutsideTheCellsEndsTheDrag) {
    Grid g;
    g.w.setColorCount(16);
    QSignalSpy moved(&g.w, &QPaletteWidget::colorMoved);
    g.send(QEvent::MouseButtonPress, g.cell(3), Qt::LeftButton);
    // Cell 40 lies inside the widget, at row 2 and column 8, but past the 16 colours, so it is no
    // valid target.
    g.send(QEvent::MouseMove, g.cell(40), Qt::LeftButton);
    // This release has to forget the pressed cell 3. If it did not, the click on 7 would finish
    // the drag and move colour 3 there.
    g.send(QEvent::MouseButtonRelease, g.cell(40), Qt::LeftButton);
    // a later click is a click, not the end of the old drag
    g.click(7);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(g.red(3), 3);
    EXPECT_EQ(g.red(7), 7);
    EXPECT_EQ(g.selected(), "7");
}

TEST(PaletteGrid, ToolTipShowsTheComponents) {
    Grid g;
    g.w.palette()->setColor(5, QRGBAColor(255, 0, 0, 255));
    g.w.palette()->setColor(6, QRGBAColor(1, 2, 3, 0));
    g.w.show();
    // No button is held; with one held the move would belong to a drag.
    g.send(QEvent::MouseMove, g.cell(5), Qt::NoButton);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("255, 0, 0, 255"));
    g.send(QEvent::MouseMove, g.cell(6), Qt::NoButton);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("1, 2, 3, 0"));
    // The tool tip is shared by the whole application, so it is hidden before the next test runs.
    QToolTip::hideText();
}

// What an editor's palette control connects to: a slot for the grid's changes
// and signals that set its colour count and enable it.
class PanelEditor : public QObject {
    Q_OBJECT
  signals:
    void setColorCount(ushort count);
    void enabled(bool on);
  public slots:
    void paletteChanged() { ++changes; }

  public:
    int changes = 0;
};

TEST(PaletteGrid, KindTwelveControlsBuildTheGrid) {
    PanelEditor editor;
    // The maker is held outside the controls and has to be in place before they are constructed,
    // because they use it to build the grid.
    QPaletteWidget::installControlMaker();
    QInterfaceControlWidget control(12, 346, &editor, SLOT(paletteChanged()), SIGNAL(setColorCount(ushort)),
                                    SIGNAL(enabled(bool)));
    QInterfaceControlWidget2 twice(12, 346, &editor, SLOT(paletteChanged()), SIGNAL(setColorCount(ushort)));
    // Takes the maker away again so that later tests do not inherit it; the grids already built
    // are not affected.
    QInterfaceControlWidgetBase::setPaletteWidgetMaker(nullptr);
    auto *grid = qobject_cast<QPaletteWidget *>(control.widget(0));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->parent(), nullptr);
    EXPECT_NE(qobject_cast<QPaletteWidget *>(twice.widget(1)), nullptr);
    emit editor.setColorCount(32);
    EXPECT_EQ(grid->colorCount(), 32);
    // Travels the other way, from the grid to the editor's slot. The count of exactly 1 also shows
    // that setting the colour count was not reported as a palette change.
    grid->palette()->setColor(1, QRGBAColor(9, 9, 9, 255));
    EXPECT_EQ(editor.changes, 1);
    emit editor.enabled(false);
    EXPECT_FALSE(grid->isEnabled());
}

TEST(PaletteGrid, DefaultPaletteWithARangeSelected) {
    QRGBPal colours;
    imageEditorDefaultPalette(&colours);
    Grid g(colours);
    g.click(10);
    g.click(37, Qt::LeftButton, Qt::ShiftModifier);
    // The range includes both ends: 37 - 10 + 1 = 28 cells.
    EXPECT_EQ(std::count(g.w.selectionMask(), g.w.selectionMask() + 256, 1), 28);
    goldentest::expectGolden(g.w.grab().toImage().convertToFormat(QImage::Format_RGB32),
                             QStringLiteral("palette_grid_default_range"));
}

#include "palette_widget_test.moc"

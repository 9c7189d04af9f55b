// The sprite-sheet importer: figure detection on indexed and true-colour
// sheets, the zoom steps and their limits, the hover zones at a small zoom,
// panning, and opening a sheet file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>

#include "editor/editors/sprites/sprsheetdlg.h"
#include "editor/model/pcximage.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-ui/sprsheet_support.h"

namespace {

// Drives the sprite sheet dialog and its renderer without a real file question. A dialog subclass
// answers that question from a string the test sets, and four helpers build mouse and wheel events
// and hand them straight to the renderer's handlers, past the event loop. The tests put a sheet
// into the renderer or open one from disk, click the dialog's buttons, and read back the boxes,
// zoom level, origin, zone and cursor. Where a message box may come up, a ScriptedPrompt made
// before the dialog records it.
class ScriptedSheetDlg : public SprSheetDlg {
  public:
    ScriptedSheetDlg() : SprSheetDlg(nullptr) {}
    QString file;
    int asked = 0;

  protected:
    // An empty file, the value until a test sets one, stands for a cancelled question. The counter
    // tells a question that was cancelled from one that was not asked.
    QString askSheetFile() override {
        ++asked;
        return file;
    }
};

void press(QSprSheetRender &r, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), Qt::LeftButton, Qt::LeftButton, m);
    r.mousePress(&e);
}
// The left button is reported as held even in the hover probes, which send no press first. Panning
// must therefore depend on the press that came before, not on the button state of the move.
void move(QSprSheetRender &r, QPoint p) {
    QMouseEvent e(QEvent::MouseMove, QPointF(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    r.mouseMove(&e);
}
void release(QSprSheetRender &r, QPoint p) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    r.mouseRelease(&e);
}
// The delta goes in as the vertical angle, where Qt counts 120 for one notch of a common wheel:
// -240 is two notches back.
void wheel(QSprSheetRender &r, int delta) {
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    r.wheel(&e);
}

} // namespace

TEST(SheetImporter, DetectsTheFiguresOfIndexedAndTrueColourSheets) {
    const QImage indexed = sheettest::drawSheet();
    struct Case {
        const char *what;
        QImage sheet;
    } cases[] = {
        {"indexed", indexed},
        // true-colour sheets are offered too: their figures are found the same way
        {"RGB", indexed.convertToFormat(QImage::Format_RGB32)},
        {"ARGB", indexed.convertToFormat(QImage::Format_ARGB32)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompt prompt;
        ScriptedSheetDlg d;
        d.renderer()->setImage(c.sheet);
        d.autoDet->click();
        EXPECT_EQ(d.renderer()->boxes, sheettest::sheetBoxes());
        EXPECT_TRUE(prompt.boxes.isEmpty());
    }

    // a sheet without figures says so instead of showing nothing
    ScriptedPrompt prompt;
    // One colour all over leaves nothing to tell from a background, so the detection must end in
    // exactly one message box.
    ScriptedSheetDlg d;
    QImage blank(40, 30, QImage::Format_RGB32);
    blank.fill(qRgb(9, 9, 9));
    d.renderer()->setImage(blank);
    d.autoDet->click();
    EXPECT_TRUE(d.renderer()->boxes.isEmpty());
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Sprite sheet importer"));
    // without a sheet the detection does nothing
    prompt.boxes.clear();
    d.renderer()->setImage(QImage());
    // This box is a marker: a detection that ran would replace or clear it, so a size of 1 after
    // the click shows that the boxes were left alone.
    d.renderer()->boxes = {QRect(1, 1, 2, 2)};
    d.autoDet->click();
    EXPECT_EQ(d.renderer()->boxes.size(), 1);
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

TEST(SheetImporter, ZoomStepsAndTheirLimits) {
    struct Case {
        const char *what;
        QSize sheet;
        int from;
        int steps; // + zoom in, - zoom out (buttons)
        int level;
    } cases[] = {
        {"zooming out stops at 0", QSize(50, 50), 1, -3, 0},
        {"zooming in stops at 9", QSize(50, 50), 8, 3, 9},
        {"a sheet 3 pixels wide stays at level 1", QSize(3, 50), 2, -3, 1},
        {"a sheet 1 pixel high stays at level 2", QSize(50, 1), 4, -4, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QSprSheetRender r;
        r.setImage(QImage(c.sheet, QImage::Format_Indexed8));
        // The two loops bring the renderer to the row's start from whichever side it begins. A
        // start that the row's sheet size forbids would keep them turning forever, so a new row
        // needs one that can be reached.
        while (r.zoomLevel() < c.from)
            r.zoomIn();
        while (r.zoomLevel() > c.from)
            r.zoomOut();
        // The steps overshoot on purpose: three in from 8 would make 11 but end at 9, and four out
        // from 4 on the sheet 1 pixel high would make 0 but end at 2.
        for (int i = 0; i < qAbs(c.steps); ++i)
            c.steps > 0 ? r.zoomIn() : r.zoomOut();
        EXPECT_EQ(r.zoomLevel(), c.level);
    }
    // the wheel ignores the small-sheet limits and clamps to 0 .. 9
    QSprSheetRender r;
    r.setImage(QImage(QSize(1, 1), QImage::Format_Indexed8));
    // Two notches out take this sheet of one pixel to 0, where the buttons would have stopped at
    // 2.
    wheel(r, -240);
    EXPECT_EQ(r.zoomLevel(), 0);
    wheel(r, 120 * 20);
    EXPECT_EQ(r.zoomLevel(), 9);
    EXPECT_EQ(r.origin(), QPoint(0, 0));
    // the dialog's buttons step the renderer
    ScriptedSheetDlg d;
    d.renderer()->setImage(sheettest::drawSheet());
    d.zplus->click();
    // The renderer begins at level 2, so one step in gives 3 and two steps out give 1.
    EXPECT_EQ(d.renderer()->zoomLevel(), 3);
    d.zminus->click();
    d.zminus->click();
    EXPECT_EQ(d.renderer()->zoomLevel(), 1);
}

TEST(SheetImporter, HoverAndPanning) {
    ScriptedSheetDlg d;
    QSprSheetRender &r = *d.renderer();
    d.host()->resize(400, 300);
    r.setImage(sheettest::drawSheet());
    r.boxes = sheettest::sheetBoxes();
    // at 0.5 the block (8,6)-(29,29) shows at (4,3)-(14,14)
    r.zoomOut();
    // Halving 8 and 6 gives 4 and 3; 29 halves to 14.5, shown as 14. Both corners belong to the
    // rectangle.
    EXPECT_EQ(r.viewRect(r.boxes.at(0)), QRect(QPoint(4, 3), QPoint(14, 14)));
    struct Probe {
        QPoint at;
        int zone;
    } probes[] = {{{4, 3}, 1}, {{14, 14}, 1}, {{3, 3}, 0}, {{15, 14}, 0}, {{14, 15}, 0}, {{30, 20}, 1}};
    // The zeros lie one pixel left, right and below the block. The last probe hits the ring, whose
    // box (50,10)-(89,49) shows at (25,5)-(44,24).
    for (const Probe &p : probes) {
        move(r, p.at);
        EXPECT_EQ(r.zone(), p.zone) << p.at.x() << "," << p.at.y();
        EXPECT_EQ(d.host()->cursor().shape(), p.zone == 1 ? Qt::SizeAllCursor : Qt::OpenHandCursor);
    }
    // dragging over a box changes nothing; with Ctrl held it pans the sheet
    press(r, QPoint(8, 8));
    move(r, QPoint(18, 13));
    release(r, QPoint(18, 13));
    EXPECT_EQ(r.origin(), QPoint(0, 0));
    press(r, QPoint(8, 8), Qt::ControlModifier);
    move(r, QPoint(18, 13));
    EXPECT_EQ(d.host()->cursor().shape(), Qt::ClosedHandCursor);
    release(r, QPoint(18, 13));
    // The origin moves by the pointer's path: 18 - 8 = 10 across and 13 - 8 = 5 down.
    EXPECT_EQ(r.origin(), QPoint(10, 5));
    // the boxes follow the sheet
    EXPECT_EQ(r.viewRect(r.boxes.at(0)).topLeft(), QPoint(14, 8));
}

TEST(SheetImporter, OpensASheetFile) {
    const QString file = QDir::current().absoluteFilePath(QStringLiteral("sheet.pcx"));
    QImage sheet = sheettest::drawSheet();
    {
        // The enclosing block closes the file before the dialog reads it. The encoder gets a copy,
        // so that sheet stays as drawn for the comparison below.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        QImage copy = sheet;
        ASSERT_TRUE(encodePCX(copy, &out));
    }
    ScriptedSheetDlg d;
    d.renderer()->boxes = {QRect(1, 1, 2, 2)};
    // a cancelled question changes nothing
    d.open->click();
    EXPECT_EQ(d.asked, 1);
    EXPECT_TRUE(d.renderer()->image().isNull());
    d.file = file;
    d.open->click();
    const QImage shown = d.renderer()->image();
    ASSERT_EQ(shown.format(), QImage::Format_Indexed8);
    // Converting both sides compares the colours seen, whatever index or colour table holds them.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), sheet.convertToFormat(QImage::Format_RGB32));
    // the boxes stay until the next detection
    EXPECT_EQ(d.renderer()->boxes.size(), 1);
    d.autoDet->click();
    EXPECT_EQ(d.renderer()->boxes, sheettest::sheetBoxes());
    // an unreadable file shows nothing
    d.file = QDir::current().absoluteFilePath(QStringLiteral("missing.png"));
    d.open->click();
    EXPECT_TRUE(d.renderer()->image().isNull());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Sprite sheet importer"));
    EXPECT_EQ(d.size(), QSize(549, 371));
}

// The image editor's palettes: the editor palette over the palette grid (clicks
// to foreground, background or the current tool, its colours and marks), the
// colour swatches, the two-colour mask palette, the remap widget and the
// default palette.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QToolTip>

#include "editor/editors/image/qimagepalette.h"
#include "editor/editors/image/qimagetool.h"
#include "editor/editors/palettes/qpalettewidget.h"

namespace {

// A tool that takes palette clicks when told to, and records them.
class ClickTool : public QImageTool {
  public:
    explicit ClickTool(bool consume) : QImageTool(nullptr), consume(consume) {}
    // Returning true means that the tool has used the click and the palette must leave its colours
    // alone. The index is stored as an int, so that a failed comparison prints a number and not a
    // character.
    bool paletteClicked(bool right, uchar index) override {
        clicks.push_back({right, index});
        return consume;
    }
    bool consume;
    std::vector<std::pair<bool, int>> clicks;
};

// The grid comes first because the palette is built on its address and has to be destroyed before
// it.
struct EditorPalette {
    QPaletteWidget grid;
    ImgEditPalette palette{&grid};
    EditorPalette() {
        // Makes each of the 16 x 16 cells 12 pixels wide and high, the measure click() computes
        // with.
        grid.resize(16 * 12, 16 * 12);
        QRGBPal colours;
        imageEditorDefaultPalette(&colours);
        grid.palette()->setColors(&colours);
        // Makes the default colours the start of the grid's history, so that an undo in a test
        // takes back the test's own change.
        grid.resetHistory();
        palette.setBackground(0);
        palette.setForeground(255);
    }
    // Aims at the middle of a cell: entry 37 is column 5, row 2, which gives the point (5 x 12 +
    // 6, 2 x 12 + 6) = (66, 30). The release reports no buttons held, as the button is already up
    // by then.
    void click(int i, Qt::MouseButton button) {
        const QPoint at((i % 16) * 12 + 6, (i / 16) * 12 + 6);
        QMouseEvent press(QEvent::MouseButtonPress, at, grid.mapToGlobal(at), button, button, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, grid.mapToGlobal(at), button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&grid, &press);
        QApplication::sendEvent(&grid, &release);
    }
    int marked() const { return int(std::count(grid.selectionMask(), grid.selectionMask() + 256, 1)); }
};

// grab() renders the widget without showing it. The QColor made from the pixel drops the alpha, so
// the tests compare opaque colours.
QColor pixelOf(QWidget &w, int x, int y) {
    return QColor(w.grab().toImage().pixel(x, y));
}

// Follows Qt's rules for the two button arguments: a move is caused by no button, and a release no
// longer lists the button as held.
void sendMouse(QWidget &w, QEvent::Type type, QPoint at, Qt::MouseButton button) {
    QMouseEvent e(type, at, w.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

} // namespace

TEST(ImgEditPalette, ClicksSetForegroundAndBackground) {
    struct Case {
        Qt::MouseButton button;
        int fg, bg;
    };
    // The left and middle buttons set the foreground, the right one the background. The other
    // colour has to keep the value the fixture gave it, 255 or 0.
    const Case cases[] = {{Qt::LeftButton, 37, 0}, {Qt::MiddleButton, 37, 0}, {Qt::RightButton, 255, 37}};
    for (const Case &k : cases) {
        SCOPED_TRACE(int(k.button));
        EditorPalette e;
        e.click(37, k.button);
        EXPECT_EQ(e.palette.foreground(), k.fg);
        EXPECT_EQ(e.palette.background(), k.bg);
        EXPECT_EQ(e.palette.foregroundSwatch()->color(), QColor::fromRgba(e.palette.color(uchar(k.fg))));
        EXPECT_EQ(e.palette.backgroundSwatch()->color(), QColor::fromRgba(e.palette.color(uchar(k.bg))));
    }
}

TEST(ImgEditPalette, TheCurrentToolGetsTheClickFirst) {
    for (bool consume : {true, false}) {
        SCOPED_TRACE(consume);
        EditorPalette e;
        ClickTool tool(consume);
        e.palette.setTool(&tool);
        e.click(40, Qt::LeftButton);
        e.click(41, Qt::RightButton);
        // The tool is offered both clicks even when it declines them; its answer decides only
        // whether the palette goes on to set its colours.
        ASSERT_EQ(tool.clicks.size(), 2u);
        EXPECT_EQ(tool.clicks[0], std::make_pair(false, 40));
        EXPECT_EQ(tool.clicks[1], std::make_pair(true, 41));
        EXPECT_EQ(e.palette.foreground(), consume ? 255 : 40);
        EXPECT_EQ(e.palette.background(), consume ? 0 : 41);
    }
}

TEST(ImgEditPalette, ForegroundLeavesOneMarkInTheGrid) {
    EditorPalette e;
    // a click marks the clicked entry alone
    e.click(10, Qt::LeftButton);
    EXPECT_EQ(e.marked(), 1);
    EXPECT_EQ(e.grid.selectionMask()[10], 1);
    // Marks 20 more entries behind the palette's back, 21 with entry 10. Setting the foreground
    // must clear them all, not just the mark it made before.
    std::fill(e.grid.selectionMask() + 20, e.grid.selectionMask() + 40, 1);
    e.palette.setForeground(200);
    EXPECT_EQ(e.marked(), 1);
    EXPECT_EQ(e.grid.selectionMask()[200], 1);
}

TEST(ImgEditPalette, ColoursComeLiveFromTheGrid) {
    EditorPalette e;
    QSignalSpy changed(&e.palette, &QImagePalette::paletteChanged);
    EXPECT_EQ(e.palette.color(0), 0u);
    EXPECT_EQ(e.palette.color(255), 0xFF000000u);
    e.grid.palette()->setColor(7, QRGBAColor(1, 2, 3, 128));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(e.palette.color(7), qRgba(1, 2, 3, 128));
    // Compares addresses, not contents: the palette hands out the grid's own table, so a later
    // change shows without copying.
    EXPECT_EQ(e.palette.colorTable(), e.grid.palette()->table()->colors);
    EXPECT_EQ(e.palette.colorTable()[7], QRGBAColor(1, 2, 3, 128));
    // No entry has exactly this colour. The search gives the nearest one, and entry 7 differs by a
    // single step of blue.
    EXPECT_EQ(e.palette.indexOf(QColor(1, 2, 4, 128)), 7);
    QRGBAColor out[256];
    e.palette.colors(out);
    EXPECT_EQ(out[7], QRGBAColor(1, 2, 3, 128));
    // after an undo of the grid the palette reads the older entry
    e.grid.undo();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_NE(e.palette.color(7), qRgba(1, 2, 3, 128));
    EXPECT_EQ(e.palette.colorTable(), e.grid.palette()->table()->colors);
    EXPECT_EQ(e.palette.foregroundSwatch()->toolTip(), QStringLiteral("Foreground color"));
    EXPECT_EQ(e.palette.backgroundSwatch()->toolTip(), QStringLiteral("Background color"));
}

TEST(ImgEditPalette, SwatchesGoWithTheWindowThatHoldsThem) {
    auto *window = new QWidget;
    {
        // Grid and palette outlive the window, so the palette's destructor runs when the
        // foreground swatch is already gone and must not delete it again.
        QPaletteWidget grid;
        ImgEditPalette palette(&grid);
        palette.foregroundSwatch()->setParent(window);
        delete window; // takes the foreground swatch with it
        EXPECT_EQ(palette.foregroundSwatch(), nullptr);
        EXPECT_NE(palette.backgroundSwatch(), nullptr);
        // Setting a colour has to work without the swatch that would show it.
        palette.setForeground(3);
    }
}

TEST(ImgEditColor, TransparentColoursShowTheCheckerboard) {
    ImgEditColor swatch;
    swatch.resize(24, 16);
    swatch.setColor(QColor(0, 0, 0, 0));
    // row 0 of squares: grey at columns 0 to 3, white at 4 to 7; row 1 the other way
    EXPECT_EQ(pixelOf(swatch, 2, 2), QColor(Qt::gray));
    EXPECT_EQ(pixelOf(swatch, 6, 2), QColor(Qt::white));
    // The squares are 4 pixels wide and high, so (6, 6) is column 1, row 1. Grey falls where
    // column plus row is even, here 2.
    EXPECT_EQ(pixelOf(swatch, 6, 6), QColor(Qt::gray));
    // the sunken frame
    EXPECT_EQ(pixelOf(swatch, 5, 0), QColor(128, 128, 128));
    EXPECT_EQ(pixelOf(swatch, 5, 15), QColor(Qt::white));
    swatch.setColor(QColor(10, 200, 30));
    // These two points were grey and white before; with an opaque colour no trace of the squares
    // may remain.
    EXPECT_EQ(pixelOf(swatch, 2, 2), QColor(10, 200, 30));
    EXPECT_EQ(pixelOf(swatch, 6, 2), QColor(10, 200, 30));
    EXPECT_EQ(swatch.height(), 16);
}

TEST(QMonoPalette, OnlyOpaqueBlackIsUnselected) {
    QMonoPalette mono;
    struct Case {
        QRgb color;
        int index;
    };
    // The values are ARGB. One step of red, or black at half alpha, is already enough for index 1.
    // The test converts them with fromRgba because a QColor made directly from a QRgb is always
    // opaque, which would turn 0x00000000 into the black of index 0.
    const Case cases[] = {
        {0xFF000000, 0}, {0x00000000, 1}, {0xFFFFFFFF, 1}, {0xFF010000, 1}, {0x80000000, 1}};
    for (const Case &k : cases)
        EXPECT_EQ(mono.indexOf(QColor::fromRgba(k.color)), k.index) << std::hex << k.color;
    EXPECT_EQ(mono.color(0), 0xFF000000u);
    EXPECT_EQ(mono.color(1), 0xFFFFFFFFu);
    // Any index other than 0 reads as white; the palette doesn't reject those above 1.
    EXPECT_EQ(mono.color(200), 0xFFFFFFFFu);
    EXPECT_EQ(mono.background(), 0);
    EXPECT_EQ(mono.foreground(), 1);
    // The two colours are fixed: the setters are accepted but change nothing.
    mono.setForeground(9);
    mono.setBackground(9);
    EXPECT_EQ(mono.foreground(), 1);
    EXPECT_EQ(mono.background(), 0);
    // There is no table to point into, so code working with a palette has to expect null here and
    // ask for single colours.
    EXPECT_EQ(mono.colorTable(), nullptr);
}

TEST(QPalRemapWidget, WithoutAColourTableTheCellsShowTransparent) {
    QPalRemapWidget w;
    w.resize(24, 60);
    ASSERT_EQ(w.colorTable(), nullptr);
    const QImage img = w.grab().toImage();
    // the current pair's source cell: checker under the dark grey outline
    EXPECT_EQ(QColor(img.pixel(2, 2)), QColor(Qt::gray));
    EXPECT_EQ(QColor(img.pixel(8, 2)), QColor(Qt::white));
    EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(Qt::darkGray));
    // another pair: checker in a sunken frame
    EXPECT_EQ(QColor(img.pixel(14, 14)), QColor(Qt::gray));
    // Cells are 12 pixels, so x and y of 12 to 23 are the right cell of pair 1, and y = 12 is the
    // top edge of its frame.
    EXPECT_EQ(QColor(img.pixel(15, 12)), QColor(128, 128, 128));
}

TEST(QPalRemapWidget, CellsShowThePairsColours) {
    QRGBPal colours;
    imageEditorDefaultPalette(&colours);
    QPalRemapWidget w;
    w.resize(24, 60);
    w.setColorTable(colours.colors);
    w.setPair(1, 20, 250);
    const QImage img = w.grab().toImage();
    // Pair 1 is the second row, with its source in the left cell and its target in the right. Five
    // pixels into a cell is clear of the frame.
    EXPECT_EQ(QColor(img.pixel(5, 12 + 5)), colours[20].toQRgb() | 0xFF000000);
    EXPECT_EQ(img.pixel(12 + 5, 12 + 5), colours[250].toQRgb());
    // pair 0 is (0, 0): index 0 is transparent
    EXPECT_EQ(QColor(img.pixel(2, 2)), QColor(Qt::gray));
}

TEST(QPalRemapWidget, LeftClicksPickAPairAndTheToolTipNamesIt) {
    QPalRemapWidget w;
    w.resize(24, 60);
    w.setPair(2, 3, 9);
    // y is 27, and 27 / 12 gives row 2.
    sendMouse(w, QEvent::MouseButtonRelease, QPoint(5, 2 * 12 + 3), Qt::LeftButton);
    EXPECT_EQ(w.current(), 2);
    sendMouse(w, QEvent::MouseButtonRelease, QPoint(5, 3 * 12 + 3), Qt::RightButton);
    EXPECT_EQ(w.current(), 2);
    // The five rows end at y = 60, so this click meets no pair and the current one stays.
    sendMouse(w, QEvent::MouseButtonRelease, QPoint(5, 70), Qt::LeftButton);
    EXPECT_EQ(w.current(), 2);
    w.setSelectable(false);
    sendMouse(w, QEvent::MouseButtonRelease, QPoint(5, 4 * 12 + 3), Qt::LeftButton);
    EXPECT_EQ(w.current(), 2);
    // Being unselectable stops the mouse only; code can still choose a pair. Valid numbers are 0
    // to 4, so the 5 below is ignored.
    w.setCurrent(4);
    EXPECT_EQ(w.current(), 4);
    w.setCurrent(5);
    EXPECT_EQ(w.current(), 4);
    w.show();
    sendMouse(w, QEvent::MouseMove, QPoint(14, 2 * 12 + 6), Qt::NoButton);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("3, 9"));
    // The tooltip is shared by the whole application and would otherwise stay up for the next
    // test.
    QToolTip::hideText();
}

TEST(ImageEditorDefaultPalette, HuesRowsAndGreys) {
    QRGBPal p;
    imageEditorDefaultPalette(&p);
    EXPECT_EQ(p[0], QRGBAColor(0, 0, 0, 0));
    // hues 1/3 and 1 at full saturation and half lightness, alpha 0.4
    EXPECT_EQ(p[5], QRGBAColor(0, 255, 0, 102));
    // The hue of entry c in the first row is c / 15: 5 / 15 is a third, pure green, and 15 / 15 is
    // 1, which is red again. An alpha of 0.4 is 0.4 x 255 = 102.
    EXPECT_EQ(p[15], QRGBAColor(255, 0, 0, 102));
    // row 1 column 1: a dark orange; row 14 column 16: a light red
    EXPECT_EQ(p[16].alpha, 255);
    EXPECT_EQ(p[16].blue, 0);
    EXPECT_GT(p[16].red, p[16].green);
    EXPECT_LT(p[16].red, 40);
    EXPECT_EQ(p[239].red, 255);
    EXPECT_EQ(p[239].green, p[239].blue);
    EXPECT_GT(p[239].green, 200);
    EXPECT_EQ(p[255], QRGBAColor(0, 0, 0, 255));
    // The last row falls by 15 for each entry: 225 at 240, 225 - 10 x 15 = 75 at 250, and 0 at
    // 255.
    EXPECT_EQ(p[240], QRGBAColor(225, 225, 225, 255));
    EXPECT_EQ(p[250], QRGBAColor(75, 75, 75, 255));
}

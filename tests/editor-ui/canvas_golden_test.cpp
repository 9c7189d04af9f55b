// Pictures of the sprite canvas painted into 640 x 480 with the tests' font,
// compared with golden pictures that were looked at.
#include "tests/editor-ui/canvas_support.h"

using namespace canvastest;
using Access = QSprRenderTestAccess;

namespace {

// A standing figure of 40 x 64 in palette colours: head, body, legs, with a
// darker outline; index 0 around it.
QImage figure() {
    // The picture is indexed so that it is drawn through the canvas's palette path, with entry 0
    // of the ramp as the transparent surround.
    QImage img(40, 64, QImage::Format_Indexed8);
    img.setColorTable(rampColors());
    img.fill(0);
    // Returns the part number from 1 to 4, or 0 outside the figure. The head is a disc of radius 8
    // around (20, 9).
    auto inside = [](int x, int y) {
        const int hx = x - 20, hy = y - 9;
        if (hx * hx + hy * hy <= 64) return 1; // head
        if (y >= 18 && y < 40 && x >= 10 && x < 30) return 2;  // body
        if (y >= 20 && y < 36 && (x >= 4 && x < 10)) return 3; // arms
        if (y >= 20 && y < 36 && (x >= 30 && x < 36)) return 3;
        if (y >= 40 && y < 64 && ((x >= 11 && x < 18) || (x >= 22 && x < 29))) return 4; // legs
        return 0;
    };
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 40; ++x) {
            const int part = inside(x, y);
            if (!part) continue;
            bool edge = false;
            // A pixel is outline when one of its four neighbours is off the picture or outside the
            // figure. Body and arm pixels that touch get no line between them, since both have a
            // part number.
            for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const int nx = x + d.x(), ny = y + d.y();
                if (nx < 0 || ny < 0 || nx >= 40 || ny >= 64 || !inside(nx, ny)) edge = true;
            }
            // Inner indices run from 40 for the head to 40 * 4 + 11 = 171 for the legs, so they
            // never meet the outline's 10 or the transparent 0. The diagonal (x + y) % 12 shading
            // makes a shift of one pixel visible.
            img.scanLine(y)[x] = uchar(edge ? 10 : 40 * part + (x + y) % 12);
        }
    return img;
}

// Canvas's constructor has already built four sprites and their palette when this one runs, so
// paletteAt(0) exists and the figure is appended at position 4.
struct GoldenCanvas : Canvas {
    explicit GoldenCanvas(const QString &text = QString()) : Canvas(text) {
        // The axis (20, 63) is on the figure's bottom row, between its legs, so the figure stands
        // on the canvas axis.
        QSprite *s = addSprite(sprites, 10, 0, QPoint(20, 63), sprites.paletteAt(0), figure());
        (void)s;
        render.setBackground(QColor(230, 236, 250), QColor(150, 160, 190), 1, -213, -208, QString());
        // The last argument turns on the rulers, which Canvas leaves off.
        render.setClsnVisibility(true, true, true, true, true);
        render.setCrossVisibility(true, true);
        render.setAxisPos(320, 300);
    }
};

TEST(CanvasGolden, SpriteViewAtZoomTwoWithGuidesAndBackground) {
    GoldenCanvas c;
    c.render.setZoomLevel(3); // 2:1
    // The figure was added last, so this is its position whatever Canvas built before it.
    c.render.setItem(uint(c.sprites.count() - 1));
    c.render.setGuidesVisible(true);
    c.render.setExtraCrossVisible(true);
    expectGolden(c.paint(), QStringLiteral("canvas_sprite_zoom2"));
}

TEST(CanvasGolden, FramesWithBoxesOneSelected) {
    // frame 0: its own Clsn2 and Clsn1Default boxes; frame 1: its own Clsn1
    // box and the Clsn2Default boxes declared with frame 0
    const QString text = QStringLiteral("[Begin Action 0]\n"
                                        "Clsn2Default: 2\n"
                                        "  Clsn2[0] = -12, -64, 12, 0\n"
                                        "  Clsn2[1] = -8, -72, 8, -60\n"
                                        "Clsn1Default: 1\n"
                                        "  Clsn1[0] = -40, -30, -14, -20\n"
                                        "Clsn2: 1\n"
                                        "  Clsn2[0] = -20, -20, -4, 0\n"
                                        "10,0, 0,0, 5\n"
                                        "Clsn1: 1\n"
                                        "  Clsn1[0] = 10, -50, 40, -36\n"
                                        "10,0, 0,0, 5\n");
    struct Case {
        int frame;
        int count, selected;
        const char *name;
    };
    // Frame 0 shows its own Clsn2 box and the single default Clsn1 box, 2 in total. Frame 1 shows
    // its own Clsn1 box and the two default Clsn2 boxes, 3 in total.
    const Case cases[] = {{0, 2, 0, "canvas_frame_boxes_default"}, {1, 3, 0, "canvas_frame_boxes"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        GoldenCanvas c(text);
        c.render.setZoomLevel(4); // 3:1
        c.render.setClsnColors(Qt::red, Qt::magenta, Qt::blue, Qt::darkBlue, 70);
        c.showFrame(0, k.frame);
        ASSERT_EQ(c.boxes(), k.count);
        c.click(c.view(k.selected).center());
        // A click that missed the box stops the test here, before it could show up as an
        // unexplained picture difference.
        ASSERT_TRUE(Access::selected(c.render, k.selected));
        expectGolden(c.paint(), QLatin1String(k.name));
    }
}

TEST(CanvasGolden, AdditiveAndSubtractiveFrames) {
    struct Case {
        const char *line;
        const char *name;
    };
    // The second line also has H, so blending is checked together with a mirrored frame.
    const Case cases[] = {{"10,0, 0,0, 5, , A", "canvas_frame_add"},
                          {"10,0, 0,0, 5, H, AS128D128", "canvas_frame_add_half"},
                          {"10,0, 0,0, 5, , S", "canvas_frame_sub"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        GoldenCanvas c(QStringLiteral("[Begin Action 0]\n%1\n").arg(QLatin1String(k.line)));
        // A darker background replaces the pale one of GoldenCanvas. On (230, 236, 250) an
        // additive frame would reach 255 almost at once and its shading would be lost.
        c.render.setBackground(QColor(120, 120, 140), QColor(40, 40, 60), 1, -213, -208, QString());
        c.render.setZoomLevel(4);
        c.showFrame(0, 0);
        expectGolden(c.paint(), QLatin1String(k.name));
    }
}

} // namespace

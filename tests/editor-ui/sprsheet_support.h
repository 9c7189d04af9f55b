// A sprite sheet the sheet importer's tests draw: on a background of index 0,
// a block, a ring, an L and a lone pixel in colours of a ramp palette, kept
// at least two pixels apart, with the boxes the importer must find.
#ifndef PM3_TESTS_EDITOR_UI_SPRSHEET_SUPPORT_H
#define PM3_TESTS_EDITOR_UI_SPRSHEET_SUPPORT_H

#include <QImage>
#include <QList>
#include <QRect>

namespace sheettest {

inline QImage drawSheet() {
    QImage sheet(120, 80, QImage::Format_Indexed8);
    QVector<QRgb> table;
    table << qRgb(40, 140, 60); // the background
    for (int i = 1; i < 256; ++i)
        table << qRgb(i, 255 - i, (i * 7) % 256);
    sheet.setColorTable(table);
    sheet.fill(0);
    auto put = [&sheet](int x, int y, int c) { sheet.scanLine(y)[x] = uchar(c); };
    for (int y = 6; y < 30; ++y) // the block
        for (int x = 8; x < 30; ++x)
            put(x, y, 20 + (x + y) % 40);
    for (int y = 10; y < 50; ++y) // the ring, 40 across
        for (int x = 50; x < 90; ++x) {
            const int dx = 2 * x - 139, dy = 2 * y - 59, d = dx * dx + dy * dy;
            if (d <= 1600 && d >= 700) put(x, y, 120 + (x * 3) % 60);
        }
    for (int y = 40; y < 76; ++y) // the L
        for (int x = 10; x < 16; ++x)
            put(x, y, 200);
    for (int y = 70; y < 76; ++y)
        for (int x = 16; x < 44; ++x)
            put(x, y, 210);
    put(110, 72, 250); // the lone pixel
    return sheet;
}

// In the order the importer finds them: by their topmost row, then leftmost.
// The lone pixel is noise, not a figure.
inline QList<QRect> sheetBoxes() {
    return {QRect(QPoint(8, 6), QPoint(29, 29)), QRect(QPoint(50, 10), QPoint(89, 49)),
            QRect(QPoint(10, 40), QPoint(43, 75))};
}

} // namespace sheettest

#endif

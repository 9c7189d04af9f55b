// The project archive of the sprites editor's tests: about twenty sprites in
// three groups with two palettes, and indexed image files to add.
#ifndef PM3_TESTS_EDITOR_UI_SPRITES_FIXTURE_H
#define PM3_TESTS_EDITOR_UI_SPRITES_FIXTURE_H

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QVector>

#include "tests/editor-model/sprites_support.h"

inline QVector<QRgb> tableOf(const QRGBPal &pal, int size = 256) {
    QVector<QRgb> t;
    for (int i = 0; i < size; ++i)
        t.append(qRgba(pal[i].red, pal[i].green, pal[i].blue, pal[i].alpha));
    return t;
}

// Group 0: indexes 0..7; group 5: 0..5 and 65530; group 10: 10..14 with
// transparent borders. Palettes
// (1,1) and (2,0); sprites of group 5 use the second one.
inline void buildProject(QSprites &sprites) {
    QRGBPal a = spr::rampPal(), b = spr::smallPal();
    QSpritePalette *pa = sprites.addRGBPalette(&a, false, 1, 1);
    QSpritePalette *pb = sprites.addRGBPalette(&b, false, 2, 0);
    int seed = 1;
    for (quint32 n = 0; n < 8; ++n)
        spr::addSprite(sprites, 0, n, int(n), -int(n), pa, spr::indexedImage(6 + int(n), 5, seed++));
    for (quint32 n : {0u, 1u, 2u, 3u, 4u, 5u, 65530u})
        spr::addSprite(sprites, 5, n, 3, 4, pb, spr::indexedImage(7, 4 + int(n % 5), seed++, 32));
    for (quint32 n = 10; n < 15; ++n) {
        // a transparent border of two pixels, which cropping removes
        QImage img(13, 7, QImage::Format_Indexed8);
        img.fill(0);
        const QImage inner = spr::indexedImage(9, 3, seed++, 200);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 9; ++x)
                img.scanLine(y + 2)[x + 2] = uchar(inner.constScanLine(y)[x] + 1);
        spr::addSprite(sprites, 10, n, -2, 9, pa, img);
    }
    QSpritesTestAccess::history(sprites).clear();
}

// Image files in the test's scratch folder, indexed with the first palette's colours.
inline QStringList writeImages(int count, const QString &stem = QStringLiteral("img")) {
    QDir().mkpath(QStringLiteral("images"));
    QStringList files;
    for (int i = 0; i < count; ++i) {
        QImage img = spr::indexedImage(8 + i, 6, 40 + i);
        img.setColorTable(tableOf(spr::rampPal()));
        const QString path = QStringLiteral("images/%1%2.png").arg(stem).arg(i);
        EXPECT_TRUE(img.save(path));
        files << path;
    }
    return files;
}

#endif

// Random and mutated input for the PCX decoder, the sprite decoders, the palette
// readers and the lexer: run under the sanitizers, nothing may crash, hang or
// read out of bounds. Fixed seeds; a few seconds.
#include "testsupport.h"

#include <QBuffer>
#include <QFile>
#include <random>

#include "editor/model/pcximage.h"
#include "editor/model/qpalettereaders.h"
#include "editor/model/qrgbpalette.h"
#include "editor/model/qtextlexer.h"
#include "editor/model/sprcodecs.h"

namespace {

// The length runs from 0 to maxLength inclusive, so empty input is among the cases. The caller's
// generator is advanced, which makes a run repeatable from its seed.
QByteArray randomBytes(std::mt19937 &rng, int maxLength) {
    std::uniform_int_distribution<int> len(0, maxLength), byte(0, 255);
    QByteArray out(len(rng), '\0');
    for (char &c : out)
        c = char(byte(rng));
    return out;
}

// Flips a few bytes of a valid file; the header size fields stay small so that
// each case allocates at most a few megabytes.
QByteArray mutate(std::mt19937 &rng, QByteArray data, int protectFrom, int protectTo) {
    std::uniform_int_distribution<int> count(1, 8), byte(0, 255);
    // The inner max keeps the range valid when data is empty, since a distribution from 0 to -1 is
    // not allowed.
    std::uniform_int_distribution<int> pos(0, std::max(0, int(data.size()) - 1));
    const int n = count(rng);
    for (int i = 0; i < n && !data.isEmpty(); ++i) {
        int p = pos(rng);
        // The protected range includes protectFrom and excludes protectTo. A hit inside it is
        // skipped and not drawn again, so fewer than n bytes may change.
        if (p >= protectFrom && p < protectTo) continue;
        data[p] = char(byte(rng));
    }
    // 64 of 256 values pass, so about one case in four is cut. The new length is at most the old
    // size minus one, and the cut may fall inside the protected range.
    if (byte(rng) < 64) data.truncate(pos(rng));
    return data;
}

TEST(Fuzz, PCXDecoder) {
    std::mt19937 rng(2024);
    QImage seeds[3] = {QImage(13, 9, QImage::Format_Indexed8), QImage(11, 7, QImage::Format_RGB32),
                       QImage(9, 5, QImage::Format_ARGB32)};
    std::uniform_int_distribution<int> byte(0, 255);
    for (QImage &image : seeds) {
        if (image.format() == QImage::Format_Indexed8) image.setColorTable(QVector<QRgb>(256, qRgb(1, 2, 3)));
        // Whole scan lines are filled, padding included. PCX marks a run by setting the top two
        // bits of a byte, so 0xC3 as a pixel value forces the encoder to escape it; it goes into
        // every fifth byte.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.bytesPerLine(); ++x)
                image.scanLine(y)[x] = uchar(x % 5 == 0 ? 0xC3 : byte(rng));
    }
    QList<QByteArray> files;
    for (QImage image : seeds) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(encodePCX(image, &buffer));
        files.append(out);
    }
    int decoded = 0;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray &seed = files[i % 3];
        // Mutations keep the size fields (offsets 4 to 12) and bytes per line (66, 67).
        QByteArray data = mutate(rng, seed, 4, 12);
        // Bytes per line is put back after the mutation because mutate protects one range only.
        // The size test is needed since the data may have been cut shorter than 68 bytes.
        for (int k = 66; k < 68 && k < data.size(); ++k)
            data[k] = seed[k];
        QImage image = decodePCX(data);
        if (!image.isNull()) ++decoded;
    }
    for (int i = 0; i < 2000; ++i)
        (void)decodePCX(randomBytes(rng, 400));
    // Headers with random small sizes and random plane layouts.
    std::uniform_int_distribution<int> small(0, 300), planes(0, 6), bpp(0, 9);
    for (int i = 0; i < 2000; ++i) {
        QByteArray data = randomBytes(rng, 600);
        // A zeroed header of 128 bytes goes in front of a random body, and the fields set below
        // get it past the first checks. One case in ten has 1 bit per pixel, the rest 8. Sizes
        // keep their low byte, so 300 becomes 44, and the height byte stays below 128. Plane
        // counts from 0 to 6 include impossible ones.
        data.prepend(QByteArray(128, '\0'));
        data[0] = 10;
        data[1] = 5;
        data[3] = char(bpp(rng) == 0 ? 1 : 8);
        data[8] = char(small(rng));
        data[10] = char(small(rng) & 0x7F);
        data[65] = char(planes(rng));
        data[66] = char(small(rng));
        (void)decodePCX(data);
    }
    // At least some mutated files must still decode. Otherwise the loop would exercise little more
    // than the rejection of bad headers.
    EXPECT_GT(decoded, 100);
}

TEST(Fuzz, SpriteDecoders) {
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> dim(1, 300);
    for (int i = 0; i < 3000; ++i) {
        const QByteArray data = randomBytes(rng, 512);
        // Widths run from 1 to 300 and heights from 1 to 64, with data of at most 512 bytes, so
        // the data is often far too short for the picture that is claimed.
        const quint16 w = quint16(dim(rng)), h = quint16(dim(rng) % 64 + 1);
        (void)decodeRLE8(w, h, i % 2 ? QImage::Format_Indexed8 : QImage::Format_RGB32, data);
        (void)decodeRLE5(w, h, data);
        (void)decodeLZ5(w, h, data);
    }
    const QByteArray png = encodePNG(QImage(40, 30, QImage::Format_ARGB32));
    for (int i = 0; i < 500; ++i)
        (void)decodePNG(mutate(rng, png, 16, 24)); // keep the IHDR size
    for (int i = 0; i < 500; ++i)
        (void)decodePNG(randomBytes(rng, 300));
}

TEST(Fuzz, PaletteReaders) {
    std::mt19937 rng(5);
    const QByteArray prefixes[] = {"RIFF", "JASC", "ASEF", "ROWS", "", "\x00\x01"};
    QList<QAbstractPalette *> readers = {new QACTPalette, new QRIFFPalette, new QACOPalette,
                                         new QASEPalette, new QJascPalette, new QPainterPalette};
    QRGBPal pal;
    for (int i = 0; i < 4000; ++i) {
        // The prefix repeats every 6 cases and the long body every 7, so each prefix also meets
        // long bodies in turn.
        QByteArray data = prefixes[i % 6] + randomBytes(rng, i % 7 == 0 ? 1500 : 120);
        if (i % 11 == 0) data = "JASC-PAL\r\n0100\r\n" + data;
        if (i % 13 == 0) data.replace(char(7), '\n');
        for (QAbstractPalette *reader : readers) {
            // Each reader gets its own buffer, so it starts at the first byte whatever the reader
            // before it consumed.
            QBuffer buffer(&data);
            buffer.open(QIODevice::ReadOnly);
            (void)reader->load(&buffer, &pal);
        }
    }
    qDeleteAll(readers);

    // Through the loader, with every suffix route.
    QTemporaryDir dir;
    QRGBPalette palette(&pal);
    const char *suffixes[] = {"act", "pal", "aco", "ase", "txt", "pcx", "png", "bmp"};
    for (int i = 0; i < 400; ++i) {
        const QString path =
            dir.filePath(QStringLiteral("f%1.%2").arg(i).arg(QLatin1String(suffixes[i % 8])));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(prefixes[i % 6] + randomBytes(rng, 900));
        f.close();
        (void)palette.fromFile(path);
        // Entry 0 has to keep alpha 0 after every file, whether it loaded or was refused.
        EXPECT_EQ(pal[0].alpha, 0);
    }
}

TEST(Fuzz, Lexer) {
    std::mt19937 rng(9);
    const QString alphabet =
        QStringLiteral("ab1.-;\"\n\r \t[]=<>!&|^*_,()$~:") + QChar(0x00E9) + QChar(0x0663);
    std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1), len(0, 300);
    for (int i = 0; i < 2000; ++i) {
        QString text;
        const int n = len(rng);
        for (int k = 0; k < n; ++k)
            text.append(alphabet.at(pick(rng)));
        QTextLexer lexer(text);
        int steps = 0;
        int t;
        do {
            QString out;
            // Every fifth call reads up to a stop character, which alternates: step 4 looks for a
            // bracket, step 9 for a line break.
            t = (steps % 5 == 4) ? lexer.readUntil(out, steps % 2 ? QChar('\n') : QChar(']')) : lexer.next();
            ++steps;
        } while (t != 0 && steps < 10000);
        // A text has at most 300 characters, so a lexer that advances on each call returns 0 long
        // before the cap. Reaching 10000 means that it stopped advancing.
        ASSERT_LT(steps, 10000);
        EXPECT_LE(lexer.line(), text.count(QLatin1Char('\n')) + 1);
    }
}

} // namespace

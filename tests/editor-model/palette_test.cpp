// Palettes (QRGBPalette and its helpers) and the palette file readers.
#include "testsupport.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QSignalSpy>
#include <cstring>
#include <random>

#include "editor/model/pcximage.h"
#include "editor/model/qpalettereaders.h"
#include "editor/model/qrgbpalette.h"

namespace {

// Checks how QRGBPalette edits a 256-entry table and how it loads and saves palette files. The
// palette works on a table that the fixture owns, so the tests prepare entries by writing to the
// table directly, call one operation, and read the result from the same table; only the calls
// through the palette raise the changing and changed signals. The file tests build each format
// byte by byte with small helpers, write it to a temporary directory and load it with fromFile.
// Several loads give entry 0 alpha 0, whatever the file holds, and the tests rely on that.
QRGBPal rampPal() {
    QRGBPal pal;
    for (int i = 0; i < 256; ++i)
        pal[i] = QRGBAColor(quint8(i), quint8(255 - i), quint8(i / 3), 255);
    return pal;
}

class PaletteTest : public ::testing::Test {
  protected:
    // The order of the members matters: the palette takes the address of the table, and the spies
    // connect to the palette, so each must be built after the one it uses.
    QRGBPal pal = rampPal();
    QRGBPalette palette{&pal};
    QSignalSpy changing{&palette, &QRGBPalette::changing};
    QSignalSpy changed{&palette, &QRGBPalette::changed};
    // The counts run from the start of the test, so n is the sum of all edits so far, each with
    // one signal of both kinds.
    void expectSignals(int n) {
        EXPECT_EQ(changing.count(), n);
        EXPECT_EQ(changed.count(), n);
    }
};

TEST(Colours, ValueTypes) {
    QRGBAColor c(10, 20, 30, 40);
    // The packed form is alpha, red, green, blue from the top byte: 40, 10, 20, 30 are 28, 0A, 14,
    // 1E in hex.
    EXPECT_EQ(c.toQRgb(), 0x280A141Eu);
    EXPECT_EQ(QRGBAColor::fromQRgb(0x280A141Eu), c);
    EXPECT_FALSE(c != 0x280A141Eu);
    EXPECT_TRUE(c != 0x290A141Eu);
    QColor qc;
    c.toQColor(qc);
    EXPECT_EQ(qc, QColor(10, 20, 30, 40));
    // Setting only the RGB part makes the colour opaque: the alpha of 40 becomes 255.
    c.setRGB(QRGBColor(1, 2, 3));
    EXPECT_EQ(c, QRGBAColor(1, 2, 3, 255));
    EXPECT_EQ(QRGBAColor(), QRGBAColor(0, 0, 0, 255));
    EXPECT_EQ(QRGBColor(QColor(7, 8, 9)), QRGBColor(7, 8, 9));
}

TEST(Colours, TableHelpers) {
    QRGBPal pal = rampPal();
    EXPECT_EQ(clampByte(-3), 0);
    EXPECT_EQ(clampByte(300), 255);
    // The result is the last index before the run of equal entries that closes the table. In the
    // ramp all entries differ, so the run is entry 255 alone and the answer is 254.
    EXPECT_EQ(lastDistinctIndex(&pal), 254);
    for (int i = 1; i < 256; ++i)
        pal[i] = QRGBAColor(5, 5, 5, 255);
    EXPECT_EQ(lastDistinctIndex(&pal), 0);
    // Alpha counts in the comparison, so this entry now breaks the run of equal colours and the
    // answer moves from 0 to 7.
    pal[7].alpha = 0;
    EXPECT_EQ(lastDistinctIndex(&pal), 7);

    QRGBPal ramp = rampPal();
    reversePal(&ramp);
    EXPECT_EQ(ramp[0], rampPal()[255]);
    // With a palette the 256 colours are appended, so one entry becomes 257 and ramp[0] lands at
    // index 1. With a null palette the old content is replaced by 256 zeros.
    QVector<QRgb> table{0x11u};
    palToColorTable(&ramp, table);
    ASSERT_EQ(table.size(), 257);
    EXPECT_EQ(table[1], ramp[0].toQRgb());
    QVector<QRgb> nullTable{1u, 2u};
    palToColorTable(nullptr, nullTable);
    EXPECT_EQ(nullTable, QVector<QRgb>(256, 0u));

    QRGBPal target = rampPal();
    // A short table changes only as many entries as it has, and a long one is cut at 256.
    colorTableToPal({qRgba(1, 2, 3, 4), qRgba(5, 6, 7, 8)}, &target);
    EXPECT_EQ(target[0], QRGBAColor(1, 2, 3, 4));
    EXPECT_EQ(target[1], QRGBAColor(5, 6, 7, 8));
    EXPECT_EQ(target[2], rampPal()[2]);
    colorTableToPal(QVector<QRgb>(300, qRgb(9, 9, 9)), &target);
    EXPECT_EQ(target[255], QRGBAColor(9, 9, 9, 255));
}

TEST_F(PaletteTest, SetColorsFillAndNearest) {
    QRGBPal other{};
    palette.setColors(&other);
    EXPECT_EQ(std::memcmp(&pal, &other, sizeof pal), 0);
    // Masks hold one byte for each palette entry, and a nonzero byte selects it.
    quint8 mask[256] = {};
    mask[3] = mask[9] = 1;
    palette.fill(mask, QRGBAColor(1, 2, 3, 4));
    EXPECT_EQ(pal[3], QRGBAColor(1, 2, 3, 4));
    EXPECT_EQ(pal[4], QRGBAColor(0, 0, 0, 255));
    palette.setColor(200, QRGBAColor(200, 0, 0, 255));
    expectSignals(3);
    EXPECT_EQ(palette.nearestColor(QRGBAColor(190, 10, 0, 255)), 200);
    // Equal RGB distance: the entry with the closer alpha wins.
    EXPECT_EQ(palette.nearestColor(QRGBAColor(1, 2, 3, 4)), 3);
    // Many entries are this same opaque black; the lowest index wins. Once entry 0 turns
    // transparent, entry 1 is the first exact match.
    EXPECT_EQ(palette.nearestColor(QRGBAColor(0, 0, 0, 255)), 0);
    pal[0].alpha = 0;
    EXPECT_EQ(palette.nearestColor(QRGBAColor(0, 0, 0, 255)), 1);
    EXPECT_EQ(palette.nearestColor(QRGBAColor(0, 0, 0, 0)), 0);
    QRGBPal out;
    palette.colors(&out);
    EXPECT_EQ(std::memcmp(&pal, &out, sizeof pal), 0);
}

TEST_F(PaletteTest, Gradients) {
    const QRGBAColor last = pal[255];
    // The end index is not written: the colours cover 0 to 254 and entry 255 keeps its value.
    palette.gradient(0, QRGBColor(), 255, QRGBColor());
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(pal[i], QRGBAColor(0, 0, 0, 255)) << i;
    EXPECT_EQ(pal[255], last);

    // A range of one entry has no steps to divide by and takes the start colour.
    palette.gradient(5, QRGBColor(10, 20, 30), 6, QRGBColor(200, 200, 200));
    EXPECT_EQ(pal[5], QRGBAColor(10, 20, 30, 255));
    EXPECT_EQ(pal[6], QRGBAColor(0, 0, 0, 255));

    // Four steps lie between entries 10 and 14, and the end colour lands on 14, the last entry
    // written. Red rises by 100/4 = 25 for each step.
    palette.gradient(10, QRGBColor(0, 100, 255), 15, QRGBColor(100, 0, 5));
    EXPECT_EQ(pal[10], QRGBAColor(0, 100, 255, 255));
    EXPECT_EQ(pal[11], QRGBAColor(25, 75, 193, 255)); // 255 + (-250)/4, truncated toward zero
    EXPECT_EQ(pal[14], QRGBAColor(100, 0, 5, 255));

    palette.gradient(9, QRGBColor(), 9, QRGBColor(1, 1, 1)); // nothing, no signals
    expectSignals(3);

    quint8 mask[256] = {};
    mask[40] = 1;
    palette.gradientSelection(mask, QRGBColor(7, 7, 7), QRGBColor(9, 9, 9));
    // With a single entry selected, the start colour is used.
    EXPECT_EQ(pal[40], QRGBAColor(7, 7, 7, 255));
    mask[50] = mask[60] = 1;
    // Three selected entries make two steps, so the middle one gets half of each channel: 50, 5
    // and 1/2, which truncates to 0.
    palette.gradientSelection(mask, QRGBColor(0, 0, 0), QRGBColor(100, 10, 1));
    EXPECT_EQ(pal[40], QRGBAColor(0, 0, 0, 255));
    EXPECT_EQ(pal[50], QRGBAColor(50, 5, 0, 255));
    EXPECT_EQ(pal[60], QRGBAColor(100, 10, 1, 255));
    // A null mask means the whole table, and unlike gradient() this call writes entry 255 as well.
    // The 255 steps raise each channel by one.
    palette.gradientSelection(nullptr, QRGBColor(0, 0, 0), QRGBColor(255, 255, 255));
    EXPECT_EQ(pal[0], QRGBAColor(0, 0, 0, 255));
    EXPECT_EQ(pal[255], QRGBAColor(255, 255, 255, 255));
    EXPECT_EQ(pal[1], QRGBAColor(1, 1, 1, 255));
}

TEST_F(PaletteTest, ReplaceDuplicatesAndMerge) {
    const QRGBAColor same(9, 9, 9, 255);
    pal[1] = pal[4] = pal[9] = same;
    pal[0] = same;
    // Of equal colours the one with the highest index stays, here entry 9, and the ones below it
    // are replaced. Entry 0 is left alone although it has the same colour.
    palette.replaceDuplicates(QRGBColor(1, 2, 3));
    EXPECT_EQ(pal[1], QRGBAColor(1, 2, 3, 255));
    EXPECT_EQ(pal[4], QRGBAColor(1, 2, 3, 255));
    EXPECT_EQ(pal[9], same);
    EXPECT_EQ(pal[0], same);

    QRGBPal copy = pal;
    palette.mergeColors(&copy);
    EXPECT_EQ(std::memcmp(&pal, &copy, sizeof pal), 0);
    // One pair of signals came from replaceDuplicates and one from the merge, which signals even
    // when it has nothing to add.
    expectSignals(2);

    QRGBPal other = pal;
    other[0] = QRGBAColor(1, 1, 1, 1);
    other[1] = QRGBAColor(2, 2, 2, 2);
    other[2] = QRGBAColor(1, 1, 1, 1);
    // New colours fill the table from entry 255 downwards, and a colour that occurs twice in the
    // other table is added once. The first two overwrite the old entries 254 and 255, which the
    // other table also holds, so these are then missing and are added again at 253 and 252.
    palette.mergeColors(&other);
    EXPECT_EQ(pal[255], QRGBAColor(1, 1, 1, 1));
    EXPECT_EQ(pal[254], QRGBAColor(2, 2, 2, 2));
    EXPECT_EQ(pal[253], copy[254]); // overwritten colours come back below
    EXPECT_EQ(pal[252], copy[255]);
}

// Modes 1 to 6 exchange two channels, with each of the three exchanges occurring twice. Mode 7
// adds 32 to each channel, mode 9 gives the grey 20, which is the mean of 10, 20 and 30, and mode
// 13 changes nothing. Alpha stays 77 throughout.
TEST_F(PaletteTest, SwapChannelModes) {
    struct Case {
        int mode;
        QRGBAColor expected;
    } cases[] = {
        {1, {30, 20, 10, 77}},  {2, {10, 30, 20, 77}},  {3, {20, 10, 30, 77}}, {4, {10, 30, 20, 77}},
        {5, {20, 10, 30, 77}},  {6, {30, 20, 10, 77}},  {7, {42, 52, 62, 77}}, {8, {0, 0, 0, 77}},
        {9, {20, 20, 20, 77}},  {10, {120, 10, 0, 77}}, {11, {65, 0, 70, 77}}, {12, {70, 70, 70, 77}},
        {13, {10, 20, 30, 77}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        quint8 mask[256] = {};
        mask[5] = 1;
        // Both entries are set anew for each mode, as the previous one has changed entry 5. Entry
        // 6 has the same colour but is not selected, so it shows that the mask is kept.
        pal[5] = QRGBAColor(10, 20, 30, 77);
        pal[6] = QRGBAColor(10, 20, 30, 77);
        palette.swapChannels(c.mode, mask);
        EXPECT_EQ(pal[5], c.expected);
        EXPECT_EQ(pal[6], QRGBAColor(10, 20, 30, 77));
    }
    pal[7] = QRGBAColor(250, 240, 200, 1);
    palette.swapChannels(12, nullptr);
    EXPECT_EQ(pal[7], QRGBAColor(180, 180, 180, 1));
    // This starts from the grey 180 left by mode 12, not from the colour set above: green is
    // halved to 90.
    palette.swapChannels(10, nullptr);
    EXPECT_EQ(pal[7], QRGBAColor(255, 90, 0, 1));
}

TEST_F(PaletteTest, ReverseAndSort) {
    pal[0].alpha = 0;
    pal[255].alpha = 255;
    const QRGBPal before = pal;
    // The colours of the whole table are mirrored, entry 100 taking that of 155, while the alphas
    // at both ends stay in place so that entry 0 remains the transparent one.
    palette.reverse(nullptr, true);
    EXPECT_EQ(pal[0].toRGB(), before[255].toRGB());
    EXPECT_EQ(pal[255].toRGB(), before[0].toRGB());
    EXPECT_EQ(pal[0].alpha, 0);
    EXPECT_EQ(pal[255].alpha, 255);
    EXPECT_EQ(pal[100], before[155]);

    pal = before;
    quint8 mask[256] = {};
    // Only the selected entries trade places among themselves: 2 with 7, while 5 is the middle one
    // and stays.
    mask[2] = mask[5] = mask[7] = 1;
    palette.reverse(mask, false);
    EXPECT_EQ(pal[2], before[7]);
    EXPECT_EQ(pal[5], before[5]);
    EXPECT_EQ(pal[7], before[2]);
    EXPECT_EQ(pal[3], before[3]);

    // Sorting keeps entry 0 and chains nearest colours.
    for (int i = 0; i < 256; ++i)
        pal[i] = QRGBAColor(quint8((i * 97) % 256), 0, 0, 255);
    // The factor 97 is odd, so i * 97 modulo 256 yields each red value exactly once, with 0 at
    // entry 0. Starting from black, the nearest unused colour is then red 1, after it 2, and so
    // on, which puts red i at entry i.
    pal[0] = QRGBAColor(0, 0, 0, 0);
    palette.sortBySimilarity();
    EXPECT_EQ(pal[0], QRGBAColor(0, 0, 0, 0));
    for (int i = 1; i < 256; ++i)
        ASSERT_EQ(pal[i].red, i) << i;
}

TEST_F(PaletteTest, AdjustHSLAndRGB) {
    pal[1] = QRGBAColor(255, 0, 0, 12);
    // A grey has no hue, and QColor reports -1 for it, so turning the hue must leave this entry as
    // it is.
    pal[2] = QRGBAColor(128, 128, 128, 255);
    quint8 mask[256] = {};
    mask[1] = mask[2] = 1;
    int h0, s0, l0;
    // The expected colour goes through QColor's own integer HSL values, so both sides round alike.
    // Red has hue 0, so the turned hue is 120.
    QColor(255, 0, 0).getHsl(&h0, &s0, &l0);
    palette.adjustHSL(mask, 120, 0);
    // Hue turned by 120 degrees in QColor's HSL model, lightness and alpha kept.
    EXPECT_EQ(pal[1].toRGB(), QRGBColor(QColor::fromHsl(120, s0, l0)));
    EXPECT_EQ(pal[1].alpha, 12);
    EXPECT_GT(pal[1].green, 250);
    EXPECT_EQ(pal[2], QRGBAColor(128, 128, 128, 255)); // grey stays grey
    // The changes may exceed their scales: a saturation change of -300 stops at 0.
    palette.adjustHSL(mask, 1000, -300);
    EXPECT_EQ(pal[1].alpha, 12);
    int h, s, l;
    QColor(pal[1].red, pal[1].green, pal[1].blue).getHsl(&h, &s, &l);
    EXPECT_EQ(s, 0);
    // Red is capped at 255. The grey entry still has 128 in each channel, which gives 123 for
    // green and 138 for blue.
    palette.adjustRGB(mask, 300, -5, 10);
    EXPECT_EQ(pal[1].red, 255);
    EXPECT_EQ(pal[3], rampPal()[3]);
    EXPECT_EQ(pal[2].blue, 138);
    EXPECT_EQ(pal[2].green, 123);
    expectSignals(3);
}

// --- files -------------------------------------------------------------------

class PaletteFiles : public ::testing::Test {
  protected:
    // The directory and its files are removed together with the fixture, so each test starts with
    // an empty one.
    QTemporaryDir dir;
    // The file object closes when the function returns, so the content is on disk before the
    // caller opens the path.
    QString write(const QString &name, const QByteArray &content) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QRGBPal pal = rampPal();
    QRGBPalette palette{&pal};
};

// The result is 256 RGB triples, 768 bytes. The three channels follow different formulas, so an
// exchange of channels or of the entry order shows up.
QByteArray actBytes() {
    QByteArray b;
    for (int i = 0; i < 256; ++i) {
        b.append(char(i));
        b.append(char(i ^ 0x55));
        b.append(char(255 - i));
    }
    return b;
}

TEST_F(PaletteFiles, ACTReadAndWriteBack) {
    const QByteArray act = actBytes();
    const QString path = write(QStringLiteral("p.act"), act);
    QSignalSpy changed(&palette, &QRGBPalette::changed);
    ASSERT_TRUE(palette.fromFile(path));
    EXPECT_EQ(changed.count(), 1);
    // The table runs against the file: the first triple goes to entry 255 and the last to entry 0.
    // Writing reverses it again, so the bytes match.
    EXPECT_EQ(pal[255], QRGBAColor(0, 0x55, 255, 255));
    EXPECT_EQ(pal[0], QRGBAColor(255, 255 ^ 0x55, 0, 0)); // entry 0 transparent
    EXPECT_EQ(pal[1].alpha, 255);
    const QString out = dir.filePath(QStringLiteral("out.act"));
    ASSERT_TRUE(palette.toFile(out));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), act);

    // Trailing bytes are ignored; a short file is refused.
    ASSERT_TRUE(palette.fromFile(write(QStringLiteral("long.act"), act + "abcd")));
    EXPECT_EQ(pal[255], QRGBAColor(0, 0x55, 255, 255));
    EXPECT_FALSE(palette.fromFile(write(QStringLiteral("short.act"), act.left(767))));
    // The writer starts with entry 255.
    pal[255] = QRGBAColor(1, 2, 3, 255);
    ASSERT_TRUE(palette.toFile(out));
    // QFile does not open twice, and closing also brings the next read back to the start of the
    // rewritten file.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(hex(f.read(3)), hex(bytes({1, 2, 3})));
    EXPECT_FALSE(palette.toFile(dir.filePath(QStringLiteral("missing/dir/x.act"))));
}

// All numbers are little-endian. The type must have exactly eight characters, since it covers both
// the form type and the chunk name. The chunk size then starts at byte 16, which the damaged files
// below rely on.
QByteArray riffPal(int entries, const char *type = "PAL data") {
    QByteArray b("RIFF");
    QDataStream s(&b, QIODevice::Append);
    s.setByteOrder(QDataStream::LittleEndian);
    // The outer size counts the form type (4), the chunk header (8), version and entry count (4)
    // and four bytes for each entry.
    s << quint32(4 + 8 + 4 + entries * 4);
    s.writeRawData(type, 8);
    s << quint32(4 + entries * 4) << quint16(0x300) << quint16(entries);
    for (int i = 0; i < entries; ++i)
        s << quint8(i) << quint8(100) << quint8(255 - i) << quint8(0);
    return b;
}

TEST_F(PaletteFiles, RIFFPalette) {
    ASSERT_TRUE(palette.fromFile(write(QStringLiteral("a.pal"), riffPal(256))));
    EXPECT_EQ(pal[255], QRGBAColor(0, 100, 255, 255));
    EXPECT_EQ(pal[1], QRGBAColor(254, 100, 1, 255));
    EXPECT_EQ(pal[0].alpha, 0);
    // Fewer entries: they land at the top after the reversal.
    ASSERT_TRUE(palette.fromFile(write(QStringLiteral("b.pal"), riffPal(2))));
    EXPECT_EQ(pal[255], QRGBAColor(0, 100, 255, 255));
    EXPECT_EQ(pal[254], QRGBAColor(1, 100, 254, 255));
    EXPECT_EQ(pal[253], QRGBAColor(0, 0, 0, 255));

    // The form type is checked as well: a RIFF file of another kind is refused.
    EXPECT_FALSE(palette.fromFile(write(QStringLiteral("wave.pal"), riffPal(4, "WAVEfmt "))));
    EXPECT_FALSE(palette.fromFile(write(QStringLiteral("tiny.pal"), QByteArray("RIFFx"))));
    EXPECT_EQ(pal[0].alpha, 0);
    // The two bytes make the chunk size 0x7FFF, or 32767, far more than the 1024 bytes that 256
    // entries take.
    QByteArray tooBig = riffPal(2);
    tooBig[16] = char(0xFF); // chunk size 0x...FF: more than 1024 entry bytes
    tooBig[17] = char(0x7F);
    EXPECT_FALSE(palette.fromFile(write(QStringLiteral("big.pal"), tooBig)));
    // The sizes still promise 1024 entry bytes, but 10 of them are gone.
    QByteArray truncated = riffPal(256);
    truncated.chop(10);
    EXPECT_FALSE(palette.fromFile(write(QStringLiteral("cut.pal"), truncated)));
    // The size includes four bytes for version and entry count, so a value of 2 would leave a
    // negative length for the entries.
    QByteArray underflow = riffPal(0);
    underflow[16] = 2; // chunk size below 4
    EXPECT_FALSE(palette.fromFile(write(QStringLiteral("under.pal"), underflow)));
}

// Each colour is expected as five 16-bit words, the colour space and four values, written
// big-endian. The count comes from the list, so it agrees with the content.
QByteArray acoFile(quint16 version, const QList<QList<quint16>> &colours) {
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::BigEndian);
    s << version << quint16(colours.size());
    for (const QList<quint16> &c : colours)
        for (quint16 v : c)
            s << v;
    return b;
}

TEST_F(PaletteFiles, ACOPalette) {
    // A byte value v is stored as 257 * v, since 255 * 257 = 65535. The skipped colour takes no
    // entry, so the one after it lands in entry 3. Its hue is 120 degrees at about 182.5 units
    // each, with full saturation and brightness, which gives pure green.
    const QByteArray aco = acoFile(1, {
                                          {0, 257 * 10, 257 * 20, 257 * 30, 0},
                                          {8, 10000, 0, 0, 0},
                                          {8, 0, 0, 0, 0},
                                          {7, 1, 2, 3, 4}, // unknown space: skipped
                                          {1, quint16(120 * 182.5487), 65535, 65535, 0},
                                          {2, 65535, 65535, 65535, 65535},
                                      });
    ASSERT_TRUE(palette.fromFile(write(QStringLiteral("a.aco"), aco)));
    EXPECT_EQ(pal[0], QRGBAColor(10, 20, 30, 0));
    EXPECT_EQ(pal[1], QRGBAColor(0, 0, 0, 255));
    EXPECT_EQ(pal[2], QRGBAColor(255, 255, 255, 255));
    EXPECT_EQ(pal[3], QRGBAColor(0, 255, 0, 255));
    EXPECT_EQ(pal[4], QRGBAColor(255, 255, 255, 255)); // no ink at all is white
    EXPECT_EQ(pal[5], QRGBAColor(0, 0, 0, 0));         // cleared by the loader

    EXPECT_FALSE(palette.fromFile(write(QStringLiteral("v2.aco"), acoFile(2, {{0, 1, 2, 3, 4}}))));
    // Entry 255 must come from colour 255. If the 44 surplus colours wrapped round or were still
    // written, they would show or overrun the table.
    QList<QList<quint16>> many;
    for (int i = 0; i < 300; ++i)
        many.append({0, quint16(257 * (i % 256)), 0, 0, 0});
    ASSERT_TRUE(palette.fromFile(write(QStringLiteral("many.aco"), acoFile(1, many))));
    EXPECT_EQ(pal[255].red, 255);
    ASSERT_TRUE(palette.fromFile(write(QStringLiteral("none.aco"), acoFile(1, {}))));
    // The suffix "aco" decides; the same bytes under another name read as ACT.
    QByteArray both = acoFile(1, {{0, 257 * 7, 257 * 8, 257 * 9, 0}});
    both.append(QByteArray(768 - both.size(), '\0'));
    ASSERT_TRUE(palette.fromFile(write(QStringLiteral("both.aco"), both)));
    EXPECT_EQ(pal[0].toRGB(), QRGBColor(7, 8, 9));
    ASSERT_TRUE(palette.fromFile(write(QStringLiteral("both.act"), both)));
    EXPECT_EQ(pal[255].toRGB(), QRGBColor(0, 1, 0));
    EXPECT_EQ(pal[0].toRGB(), QRGBColor(0, 0, 0));
}

// The block count is written from the list, while the blocks go in unchanged, each bringing its
// own type and length.
QByteArray aseFile(const QList<QByteArray> &blocks, quint16 major = 1, quint16 minor = 0) {
    QByteArray b("ASEF");
    QDataStream s(&b, QIODevice::Append);
    s.setByteOrder(QDataStream::BigEndian);
    s << major << minor << quint32(blocks.size());
    for (const QByteArray &block : blocks)
        s.writeRawData(block.constData(), block.size());
    return b;
}

// The body is built first because its length stands before it. The model must have exactly four
// characters, padded with a space where needed, and the name length counts the closing zero.
QByteArray aseColour(const char *model, const QList<float> &values,
                     const QString &name = QStringLiteral("c")) {
    QByteArray body;
    QDataStream s(&body, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::BigEndian);
    // Without this, QDataStream writes each float as eight bytes instead of four.
    s.setFloatingPointPrecision(QDataStream::SinglePrecision);
    s << quint16(name.size() + 1);
    for (QChar c : name)
        s << quint16(c.unicode());
    s << quint16(0);
    s.writeRawData(model, 4);
    for (float v : values)
        s << v;
    s << quint16(2);
    QByteArray block;
    QDataStream h(&block, QIODevice::WriteOnly);
    h.setByteOrder(QDataStream::BigEndian);
    h << quint16(1) << quint32(body.size());
    return block + body;
}

// Only a group start, 0xC001, carries a name; for other types the name is ignored and the length
// is 0. For "group" the length is 2 + 2 * 6 = 14 bytes.
QByteArray aseGroup(quint16 type, const QString &name) {
    QByteArray block;
    QDataStream s(&block, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::BigEndian);
    if (type == 0xC001) {
        s << type << quint32(2 + 2 * (name.size() + 1)) << quint16(name.size() + 1);
        for (QChar c : name)
            s << quint16(c.unicode());
        s << quint16(0);
    } else {
        s << type << quint32(0);
    }
    return block;
}

TEST_F(PaletteFiles, ASEPalette) {
    // Group blocks and the LAB colour take no entry, so Gray becomes entry 1. Channels are scaled
    // by 255 and rounded: 0.5 gives 128, 0.2 gives 51, 0.25 gives 64. Values outside 0 to 1 are
    // clamped.
    const QByteArray ase = aseFile({
        aseGroup(0xC001, QStringLiteral("group")),
        aseColour("RGB ", {1.0f, 0.5f, 0.0f}),
        aseColour("LAB ", {50.f, 0.f, 0.f}),
        aseColour("Gray", {0.2f}),
        aseColour("CMYK", {0.f, 0.f, 0.f, 1.f}),
        aseColour("RGB ", {2.0f, -1.0f, 0.25f}),
        aseGroup(0xC002, QString()),
        aseColour("RGB ", {0.0f, 0.0f, 1.0f}),
    });
    ASSERT_TRUE(palette.fromFile(write(QStringLiteral("a.ase"), ase)));
    EXPECT_EQ(pal[0].toRGB(), QRGBColor(255, 128, 0));
    EXPECT_EQ(pal[1], QRGBAColor(51, 51, 51, 255));
    EXPECT_EQ(pal[2], QRGBAColor(0, 0, 0, 255));
    EXPECT_EQ(pal[3], QRGBAColor(255, 0, 64, 255));
    EXPECT_EQ(pal[4], QRGBAColor(0, 0, 255, 255));
    EXPECT_EQ(pal[5], QRGBAColor(0, 0, 0, 0));

    EXPECT_FALSE(palette.fromFile(write(QStringLiteral("v2.ase"), aseFile({}, 2, 0))));
    EXPECT_TRUE(palette.fromFile(write(QStringLiteral("none.ase"), aseFile({}))));
    QByteArray cut = ase;
    // Seven bytes take away the colour type, the blue value and one byte of green from the last
    // block, so the whole file is refused.
    cut.chop(7);
    EXPECT_FALSE(palette.fromFile(write(QStringLiteral("cut.ase"), cut)));
}

TEST_F(PaletteFiles, JascPalette) {
    QByteArray text = "JASC-PAL\r\n0100\r\n256\r\n";
    // Channels above 255 are clamped. A fourth number is the alpha, but entry 0 becomes
    // transparent in any case. Lines that do not match take no entry, and the entries left over
    // are cleared to zero.
    text += "300 20 10\r\n";
    text += "1 2 3 4\r\n";
    text += "bad line\r\n";
    text += "7  8 9\r\n"; // two spaces: no match
    ASSERT_TRUE(palette.fromFile(write(QStringLiteral("j.pal"), text)));
    EXPECT_EQ(pal[0], QRGBAColor(255, 20, 10, 0));
    EXPECT_EQ(pal[1], QRGBAColor(1, 2, 3, 4));
    EXPECT_EQ(pal[2], QRGBAColor(0, 0, 0, 0));
    EXPECT_EQ(pal[3], QRGBAColor(0, 0, 0, 0));

    // The same text with bare line feeds is refused: the header must end its lines with CR LF.
    QByteArray lf = text;
    lf.replace("\r\n", "\n");
    EXPECT_FALSE(palette.fromFile(write(QStringLiteral("lf.pal"), lf)));
    EXPECT_FALSE(palette.fromFile(write(QStringLiteral("ver.pal"), "JASC-PAL\r\n0200\r\n")));
    EXPECT_FALSE(palette.fromFile(write(QStringLiteral("one.pal"), "JASC-PAL")));

    QByteArray full = "JASC-PAL\r\n0100\r\n256\r\n";
    // The 300 lines exceed the table, so reading stops after entry 255.
    for (int i = 0; i < 300; ++i)
        full += QByteArray::number(i % 256) + " 0 0\r\n";
    ASSERT_TRUE(palette.fromFile(write(QStringLiteral("full.pal"), full)));
    EXPECT_EQ(pal[255].red, 255);
}

TEST_F(PaletteFiles, PainterPalette) {
    // The first line marks the format. Spaces after the colons, text after the blue value and both
    // kinds of line end are accepted, while a line that does not begin with R is skipped without
    // using up an entry.
    QByteArray text = "ROWS 3\n";
    text += "R:10, G:20, B:30 A:40\n";
    text += "R:10, G:20, B:30\r\n";
    text += "not a colour\n";
    text += "R: 1,G: 2,B: 3 trailing\n";
    text += " R:5, G:5, B:5\n"; // does not start the line
    ASSERT_TRUE(palette.fromFile(write(QStringLiteral("p.txt"), text)));
    EXPECT_EQ(pal[0], QRGBAColor(10, 20, 30, 0));
    EXPECT_EQ(pal[1], QRGBAColor(10, 20, 30, 255));
    EXPECT_EQ(pal[2], QRGBAColor(1, 2, 3, 255));
    EXPECT_EQ(pal[3], QRGBAColor(0, 0, 0, 0));
    QByteArray many = "ROWS\n";
    for (int i = 0; i < 300; ++i)
        many += "R:" + QByteArray::number(i % 256) + ", G:0, B:0\n";
    ASSERT_TRUE(palette.fromFile(write(QStringLiteral("many.txt"), many)));
    EXPECT_EQ(pal[255].red, 255);
}

TEST_F(PaletteFiles, ImageRouteAndFailures) {
    QImage image(2, 2, QImage::Format_Indexed8);
    // The pixels matter little here: the palette is taken from the colour table. Its two colours
    // replace entries 0 and 1, and the stored alpha of 200 still gives way to 0 at entry 0.
    image.setColorTable({qRgba(1, 2, 3, 200), qRgba(4, 5, 6, 7)});
    image.fill(0);
    const QString png = dir.filePath(QStringLiteral("img.PNG"));
    ASSERT_TRUE(image.save(png, "PNG"));
    QSignalSpy changing(&palette, &QRGBPalette::changing);
    QSignalSpy changed(&palette, &QRGBPalette::changed);
    ASSERT_TRUE(palette.fromFile(png));
    EXPECT_EQ(pal[0], QRGBAColor(1, 2, 3, 0));
    EXPECT_EQ(pal[1], QRGBAColor(4, 5, 6, 7));
    EXPECT_EQ(pal[2], rampPal()[2]); // beyond the colour table: kept

    QImage pcxImage(2, 1, QImage::Format_Indexed8);
    pcxImage.setColorTable(QVector<QRgb>(256, qRgb(9, 8, 7)));
    pcxImage.fill(0);
    ASSERT_TRUE(saveImage(dir.filePath(QStringLiteral("i.pcx")), pcxImage));
    ASSERT_TRUE(palette.fromFile(dir.filePath(QStringLiteral("i.pcx"))));
    EXPECT_EQ(pal[100], QRGBAColor(9, 8, 7, 255));

    // A true-colour image and a missing file fail and leave the table untouched.
    const QRGBPal before = pal;
    QImage rgb(2, 2, QImage::Format_RGB32);
    rgb.fill(Qt::red);
    ASSERT_TRUE(rgb.save(dir.filePath(QStringLiteral("rgb.bmp")), "BMP"));
    // The successful loads above have signalled as well, so the counts start again for the two
    // failures.
    changing.clear();
    changed.clear();
    EXPECT_FALSE(palette.fromFile(dir.filePath(QStringLiteral("rgb.bmp"))));
    EXPECT_FALSE(palette.fromFile(dir.filePath(QStringLiteral("missing.act"))));
    EXPECT_EQ(std::memcmp(&pal, &before, sizeof pal), 0);
    // A failed load has already announced changing but never follows it with changed, so a
    // listener cannot count on the two coming in pairs.
    EXPECT_EQ(changing.count(), 2);
    EXPECT_EQ(changed.count(), 0);
}

} // namespace

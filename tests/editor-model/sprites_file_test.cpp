// Sprite archive files: goldens of the three versions, reloading, unchanged
// re-saves, the 2.00 alpha rule, refused versions, safe saving and hostile input.
#include "sprites_support.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtEndian>

#include <csignal>
#include <functional>
#include <random>
#include <sys/resource.h>

#include "editor/model/sprcodecs.h"
#include "engine/graphics/codecs.h"
#include "tests/common/sff_versions.h"

using namespace spr;

namespace {

struct Le {
    const QByteArray &b;
    quint32 u8(int at) const { return at < b.size() ? quint8(b[at]) : 0; }
    quint32 u16(int at) const { return u8(at) | (u8(at + 1) << 8); }
    quint32 u32(int at) const { return u16(at) | (u16(at + 2) << 16); }
};

// The problems that the one box of a read names: the lines after its count
// when it names several, else its text.
QStringList saidProblems(const ScriptedPrompt &prompt) {
    if (prompt.boxes.size() != 1) {
        ADD_FAILURE() << prompt.boxes.size() << " boxes for one read";
        return QStringList();
    }
    QStringList lines = prompt.boxes[0].text.split(QLatin1Char('\n'));
    if (lines.size() == 1) return lines;
    lines.removeFirst();
    if (lines.last().startsWith(QStringLiteral("and "))) lines.removeLast();
    return lines;
}

// A 2.x archive cut into its parts, with every PNG payload replaced by its
// decoded pixels, so that archives compare independently of the PNG library.
QByteArray normalized2x(const QByteArray &file) {
    Le r{file};
    const int S = int(r.u32(40)), P = int(r.u32(48));
    const int spriteOff = int(r.u32(36)), ld = int(r.u32(52)), td = int(r.u32(60));
    QByteArray out = file.left(52); // header up to the data offsets
    out.append(file.mid(76, 436));  // comment
    for (int i = 0; i < P; ++i) {
        const int at = 512 + 16 * i;
        out.append(file.mid(at, 8));
        const int off = int(r.u32(at + 8)), len = int(r.u32(at + 12));
        out.append(file.mid(ld + off, len));
    }
    for (int k = 0; k < S; ++k) {
        const int at = spriteOff + 28 * k;
        out.append(file.mid(at, 16)); // up to the data offset
        out.append(file.mid(at + 24, 4));
        const int code = int(r.u8(at + 14));
        const int off = int(r.u32(at + 16)), len = int(r.u32(at + 20));
        const QByteArray rec = file.mid(((r.u16(at + 26) & 1) ? td : ld) + off, len);
        if (code >= 10 && code <= 12 && len > 4) {
            QImage img = decodePNG(rec.mid(4));
            out.append(rec.left(4));
            out.append(reinterpret_cast<const char *>(img.constBits()), int(img.sizeInBytes()));
        } else {
            out.append(rec);
        }
    }
    return out;
}

// Saves the archive as `golden` in dir in the given version, without a box, and compares the
// bytes with the golden file of that name (TK_UPDATE_GOLDENS writes it): whole for 1.01 and 2.00,
// as normalized2x reads them for 2.01. Whether the archive was written and the golden is there.
bool ExpectSavedAsGolden(QSprites &sprites, const QTemporaryDir &dir, const char *golden, quint32 version) {
    ScriptedPrompt prompt;
    const QString path = dir.filePath(QLatin1String(golden));
    if (!sprites.toFile(path, version)) {
        ADD_FAILURE() << "not written: " << path.toStdString();
        return false;
    }
    EXPECT_TRUE(prompt.boxes.isEmpty());
    const QByteArray written = readFile(path);
    const QString goldenPath = goldenDir() + QLatin1String(golden);
    if (qEnvironmentVariableIsSet("TK_UPDATE_GOLDENS")) writeFile(goldenPath, written);
    const QByteArray expected = readFile(goldenPath);
    if (expected.isEmpty()) {
        ADD_FAILURE() << "missing golden " << goldenPath.toStdString();
        return false;
    }
    if (version == QSprites::Version_201)
        EXPECT_EQ(normalized2x(written), normalized2x(expected));
    else
        EXPECT_EQ(hex(written), hex(expected));
    return true;
}

struct VersionCase {
    quint32 version;
    const char *golden;
    bool full; // with true-colour sprites
};

const VersionCase versionCases[] = {
    {QSprites::Version_101, "fixture_101.sff", false},
    {QSprites::Version_200, "fixture_200.sff", false},
    {QSprites::Version_201, "fixture_201.sff", true},
};

// Saves the archive while files may grow to no more than limit bytes (as on a full disk): whether
// the save said it was written.
bool savedUnderFileSizeLimit(QSprites &sprites, const QString &target, quint32 version, rlim_t limit) {
    struct rlimit old;
    if (getrlimit(RLIMIT_FSIZE, &old) != 0) {
        ADD_FAILURE() << "no file size limit to change";
        return true;
    }
    struct rlimit small = old;
    small.rlim_cur = limit;
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) {
        signal(SIGXFSZ, previous);
        ADD_FAILURE() << "the file size limit cannot be set";
        return true;
    }
    const bool saved = sprites.toFile(target, version);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    return saved;
}

TEST(SpriteFiles, WrittenArchivesMatchGoldensAndReloadEqual) {
    QTemporaryDir dir;
    for (const VersionCase &c : versionCases) {
        SCOPED_TRACE(c.golden);
        QSprites sprites(nullptr, 0, false);
        if (c.full)
            buildFullFixture(sprites);
        else
            buildIndexedFixture(sprites);
        ASSERT_TRUE(ExpectSavedAsGolden(sprites, dir, c.golden, c.version));

        const QString goldenPath = goldenDir() + QLatin1String(c.golden);
        ScriptedPrompt prompt;
        QSprites back(nullptr, 0, false);
        ASSERT_TRUE(back.fromFile(goldenPath));
        EXPECT_EQ(back.version(), c.version);
        EXPECT_FALSE(back.isModified());
        EXPECT_EQ(back.fileName(), goldenPath);
        if (c.version == QSprites::Version_101)
            EXPECT_EQ(describeLook(back).toStdString(), describeLook(sprites).toStdString());
        else
            EXPECT_EQ(describe(back).toStdString(), describe(sprites).toStdString());
        EXPECT_TRUE(prompt.boxes.isEmpty());
    }
}

TEST(SpriteFiles, CacheModeDoesNotChangeTheArchive) {
    // the image data in a compressed temporary file gives the same archives
    QTemporaryDir dir;
    for (quint32 version : {QSprites::Version_101, QSprites::Version_200, QSprites::Version_201}) {
        SCOPED_TRACE(version);
        QSprites memory(nullptr, QStreamCache::Memory, false),
            file(nullptr, QStreamCache::TemporaryFile, true);
        buildFullFixture(memory);
        buildFullFixture(file);
        const QString a = dir.filePath(QStringLiteral("a.sff")), b = dir.filePath(QStringLiteral("b.sff"));
        ASSERT_TRUE(memory.toFile(a, version));
        ASSERT_TRUE(file.toFile(b, version));
        EXPECT_EQ(readFile(a), readFile(b));
        QSprites back(nullptr, QStreamCache::TemporaryFile, true);
        ASSERT_TRUE(back.fromFile(b));
        if (version == QSprites::Version_201)
            EXPECT_EQ(describe(back).toStdString(), describe(file).toStdString());
        else // palettes are rebuilt (1.01) or lose their alpha (2.00); the pictures look the same
            EXPECT_EQ(describeLook(back).toStdString(), describeLook(file).toStdString());
    }
}

TEST(SpriteFiles, GoldenLayoutFields) {
    // The 2.00 golden read field by field: the header, the linked palette and sprite,
    // the LZ5 sprite (32 colours, pixels below 32), the sprite in the second block.
    const QByteArray f = readFile(goldenDir() + QStringLiteral("fixture_200.sff"));
    ASSERT_GE(f.size(), 512);
    Le r{f};
    EXPECT_EQ(f.left(12), QByteArray("VandelorSpr\0", 12));
    EXPECT_EQ(r.u32(12), QSprites::Version_200);
    EXPECT_EQ(r.u32(24), QSprites::Version_200);
    const quint32 P = r.u32(48), S = r.u32(40);
    EXPECT_EQ(P, 2u);
    EXPECT_EQ(S, 6u);
    EXPECT_EQ(r.u32(44), 512u);
    EXPECT_EQ(r.u32(36), 512 + 16 * P);
    EXPECT_EQ(r.u32(52), 512 + 16 * P + 28 * S);
    EXPECT_EQ(r.u32(60), r.u32(52) + r.u32(56));
    EXPECT_EQ(quint32(f.size()), r.u32(60) + r.u32(64));
    EXPECT_TRUE(f.mid(76, 16).startsWith("Made in Nemquist"));
    // palette (2,0): 32 colours, 128 bytes
    EXPECT_EQ(r.u16(512 + 16 + 4), 32u);
    EXPECT_EQ(r.u32(512 + 16 + 12), 128u);
    const int sn = int(r.u32(36));
    struct Node {
        int group, number, code, depth, link, palette, flags;
        bool linked;
    };
    const Node expect[] = {
        {9000, 0, 2, 8, 0, 0, 0, false},
        {0, 0, 2, 8, 0, 0, 0, false},
        {5, 0, 4, 5, 0, 1, 0, false},
        // (5,1) shows the picture of (5,0) with a 256-colour palette: no link, which
        // would give it the linked sprite's depth of 5
        {5, 1, 2, 8, 0, 0, 0, false},
        {200, 3, 2, 8, 0, 0, 1, false},
        {200, 4, 4, 5, 0, 1, 0, false},
    };
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const int at = sn + 28 * k;
        EXPECT_EQ(int(r.u16(at)), expect[k].group);
        EXPECT_EQ(int(r.u16(at + 2)), expect[k].number);
        EXPECT_EQ(int(r.u8(at + 14)), expect[k].code);
        EXPECT_EQ(int(r.u8(at + 15)), expect[k].depth);
        EXPECT_EQ(int(r.u16(at + 12)), expect[k].link);
        EXPECT_EQ(int(r.u16(at + 24)), expect[k].palette);
        EXPECT_EQ(int(r.u16(at + 26)), expect[k].flags);
        EXPECT_EQ(r.u32(at + 20) == 0, expect[k].linked);
    }
    // the sprite with DecompressOnLoad starts the second block
    EXPECT_EQ(r.u32(sn + 28 * 4 + 16), 0u);
    EXPECT_EQ(r.u32(r.u32(60)), 64u * 3u); // its uncompressed size
}

namespace {

// A sprite showing the picture of `with`, without undo steps.
QSprite *addShared(QSprites &sprites, quint32 g, quint32 n, int ax, int ay, QSpritePalette *pal,
                   const QSprite *with, quint16 flags = 0) {
    QSprite *s = sprites.add();
    s->setInfo(QSubItem(g, n), QPoint(ax, ay), pal, 0);
    QSpritesTestAccess::shareRecord(s, with);
    QSpritesTestAccess::setFlags(s, flags);
    return s;
}

// Links: pictures shown twice at one depth (256 colours, 32 colours in LZ5, and with 2.01 true
// colour), from either data block to either, and a palette sharing the colours of another.
void buildLinksFixture(QSprites &sprites, bool trueColour) {
    const quint16 second = quint16(QSpriteFlag::DecompressOnLoad);
    QRGBPal a = rampPal(3), b = smallPal(5), c = rampPal(7);
    QSpritePalette *pa = sprites.addRGBPalette(&a, false, 1, 1);
    QSpritePalette *pb = sprites.addRGBPalette(&b, false, 1, 2);
    QSpritePalette *pc = sprites.addRGBPalette(&c, false, 2, 0);
    QSpritesTestAccess::shareBlock(pc, pa);
    QSprite *s0 = addSprite(sprites, 0, 0, 1, 2, pa, indexedImage(11, 6, 1));
    addShared(sprites, 0, 1, -4, 5, pa, s0);
    QSprite *s2 = addSprite(sprites, 1, 0, 0, 0, pb, indexedImage(7, 7, 2, 32));
    addShared(sprites, 1, 1, 3, 3, pb, s2);
    addShared(sprites, 2, 0, 0, -9, pc, s0, second);
    QSprite *s5 = addSprite(sprites, 3, 0, 6, 6, pa, indexedImage(5, 9, 3));
    QSpritesTestAccess::setFlags(s5, second);
    addShared(sprites, 3, 1, 7, 7, pa, s5);
    if (trueColour) {
        QSprite *t = addSprite(sprites, 4, 0, 2, 1, nullptr, colourImage(6, 4, 1, QImage::Format_RGB32));
        addShared(sprites, 4, 1, 0, 0, nullptr, t);
        QSprite *u = addSprite(sprites, 5, 0, -1, -1, nullptr, colourImage(3, 8, 2, QImage::Format_ARGB32));
        addShared(sprites, 5, 1, 1, 1, nullptr, u, second);
    }
    QSpritesTestAccess::history(sprites).clear();
}

// A 2.01 archive whose sprites are coded raw, in RLE8, RLE5, LZ5 and PNG8, as another program
// may have written it.
QByteArray everyCodeArchive() {
    QList<Node> nodes;
    const int codes[] = {0, 2, 3, 4, 10};
    for (int k = 0; k < 5; ++k) {
        const int w = 6 + k, h = 3 + k;
        std::vector<uint8_t> px(size_t(w * h));
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint8_t((i / 3 * 7 + size_t(k) * 11) % (codes[k] == 3 || codes[k] == 4 ? 32 : 256));
        Node n;
        n.width = w;
        n.height = h;
        n.code = codes[k];
        int length = 0;
        uint8_t *rec = codes[k] == 0 ? nullptr : g_spriteCodecs.encode[codes[k]](px.data(), w, h, &length);
        n.data = codes[k] == 0 ? QByteArray(reinterpret_cast<const char *>(px.data()), int(px.size()))
                               : QByteArray(reinterpret_cast<const char *>(rec) + 4, length - 4);
        free(rec);
        nodes << n;
    }
    return archive2x(QSprites::Version_201, nodes);
}

} // namespace

// What pm3 saves, byte for byte, beside the fixtures above: empty archives, links, shared
// palettes, and pictures read in every code and saved again (each kept or coded anew). Archives
// of 2.00 compare whole, those of 2.01 as normalized2x reads them (their PNG pictures decoded).
// The goldens were written by pm3 as it stood before its writer moved to the shared version-2
// core; TK_UPDATE_GOLDENS=1 writes them anew.
TEST(SpriteFiles, SavedArchivesKeepTheirBytes) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("every-code.sff"));
    ASSERT_TRUE(writeFile(source, everyCodeArchive()));
    struct Case {
        const char *golden;
        quint32 version;
        std::function<bool(QSprites &)> build;
    };
    const Case cases[] = {
        {"empty_200.sff", QSprites::Version_200, [](QSprites &) { return true; }},
        {"empty_201.sff", QSprites::Version_201, [](QSprites &) { return true; }},
        {"links_200.sff", QSprites::Version_200,
         [](QSprites &s) { return buildLinksFixture(s, false), true; }},
        {"links_201.sff", QSprites::Version_201,
         [](QSprites &s) { return buildLinksFixture(s, true), true; }},
        {"every_code_200.sff", QSprites::Version_200, [&](QSprites &s) { return s.fromFile(source); }},
        {"every_code_201.sff", QSprites::Version_201, [&](QSprites &s) { return s.fromFile(source); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        QSprites sprites(nullptr, 0, false);
        ASSERT_TRUE(c.build(sprites));
        ASSERT_TRUE(ExpectSavedAsGolden(sprites, dir, c.golden, c.version));
    }
}

TEST(SpriteFiles, UnchangedResaveOf201CopiesEveryRecord) {
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("a.sff")),
                  second = dir.filePath(QStringLiteral("b.sff"));
    {
        QSprites sprites(nullptr, 0, false);
        buildFullFixture(sprites);
        ASSERT_TRUE(sprites.toFile(first, QSprites::Version_201));
    }
    QSprites sprites(nullptr, 0, false);
    ASSERT_TRUE(sprites.fromFile(first));
    QList<QByteArray> before;
    for (int i = 0; i < sprites.count(); ++i)
        before << QSpritesTestAccess::cache(sprites).readRaw(sprites.at(uint(i))->imageRecord()->entry);
    ASSERT_TRUE(sprites.toFile(second));
    for (int i = 0; i < sprites.count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(QSpritesTestAccess::cache(sprites).readRaw(sprites.at(uint(i))->imageRecord()->entry),
                  before.at(i));
    }
    EXPECT_EQ(readFile(first), readFile(second)); // nothing re-encoded: the same bytes
}

// Colour 0 is the one the game leaves transparent: a palette added or changed keeps it at alpha 0,
// whatever it was given; a 2.00 file's colour 0 reads transparent and its other colours opaque; a
// 2.01 file's alpha bytes are read as they stand, so it saves again unchanged.
TEST(SpriteFiles, AlphaOf200PalettesIsFixedAnd201KeptAndColourZeroOfAddedPalettesIsTransparent) {
    QTemporaryDir dir;
    const struct {
        quint32 version;
        int alpha;          // of every colour given
        int fileColourZero; // -1: as written; else what the file is made to say for colour 0
        int others;         // the alpha read back for colours 1 to 255
        int zero;           // the alpha read back for colour 0
    } cases[] = {
        {QSprites::Version_200, 0, -1, 255, 0},
        {QSprites::Version_200, 128, -1, 255, 0}, // a 2.00 file holds no alpha
        {QSprites::Version_201, 0, -1, 0, 0},
        {QSprites::Version_201, 255, -1, 255, 0},
        // written by a program that kept colour 0 opaque: the file's bytes are kept
        {QSprites::Version_201, 255, 255, 255, 255},
        {QSprites::Version_201, 128, 128, 128, 128},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("version %1, alpha %2, file's colour 0 %3")
                         .arg(c.version, 0, 16)
                         .arg(c.alpha)
                         .arg(c.fileColourZero)
                         .toStdString());
        QRGBPal given = rampPal();
        for (QRGBAColor &colour : given.colors)
            colour.alpha = quint8(c.alpha);
        QSprites sprites(nullptr, 0, false);
        QSpritePalette *p = sprites.addRGBPalette(&given, false, 1, 1);
        EXPECT_EQ(qAlpha(p->colors()[0]), 0);
        EXPECT_EQ(qAlpha(p->colors()[1]), c.alpha);
        addSprite(sprites, 0, 0, 0, 0, p, indexedImage(4, 4, 1));
        const QString path = dir.filePath(QStringLiteral("alpha.sff"));
        ASSERT_TRUE(sprites.toFile(path, c.version));
        if (c.fileColourZero >= 0) {
            QByteArray bytes = readFile(path);
            // the colour table: colour 0 and colour 1 as written
            QByteArray start;
            for (int i = 0; i < 2; ++i) {
                const char colour[4] = {char(given[i].red), char(given[i].green), char(given[i].blue),
                                        char(i == 0 ? 0 : c.alpha)};
                start.append(colour, 4);
            }
            const int at = bytes.indexOf(start);
            ASSERT_GE(at, 0);
            bytes[at + 3] = char(c.fileColourZero);
            writeFile(path, bytes);
        }
        QSprites back(nullptr, 0, false);
        ASSERT_TRUE(back.fromFile(path));
        ASSERT_EQ(back.paletteCount(), 1);
        const QVector<QRgb> colours = back.paletteAt(0)->colors();
        EXPECT_EQ(qAlpha(colours[0]), c.zero);
        for (int i = 1; i < 256; ++i)
            ASSERT_EQ(qAlpha(colours[i]), c.others) << i;
        // and a change of the colours leaves colour 0 transparent too
        QRGBPal opaque = given;
        opaque[0].alpha = 255;
        back.paletteAt(0)->setPal(&opaque, QSpriteShareMode::NoShare);
        EXPECT_EQ(qAlpha(back.paletteAt(0)->colors()[0]), 0);
    }
}

// pm3 opens the versions every reader takes (tests/common/sff_versions.h); an archive of another
// version word, or one that asks for a newer reader, is reported with the version it needs, and
// a file that is no archive is refused.
TEST(SpriteFiles, OpensTheVersionsEveryReaderTakes) {
    QTemporaryDir dir;
    for (const sfftest::VersionCase &c : sfftest::kVersionCases) {
        SCOPED_TRACE(c.name);
        const sfftest::Bytes file = sfftest::VersionCaseFile(c);
        const QString path = dir.filePath(QStringLiteral("case.sff"));
        ASSERT_TRUE(
            writeFile(path, QByteArray(reinterpret_cast<const char *>(file.data()), int(file.size()))));
        ScriptedPrompt prompt;
        QSprites sprites(nullptr, 0, false);
        EXPECT_EQ(sprites.fromFile(path), c.taken);
        if (c.taken) {
            EXPECT_EQ(sprites.version(), c.word);
            ASSERT_EQ(sprites.count(), 1);
            EXPECT_EQ(sprites.at(0)->image(0).size(), QSize(4, 2));
            EXPECT_TRUE(prompt.boxes.isEmpty());
        } else if (c.badSignature) {
            EXPECT_TRUE(prompt.boxes.isEmpty());
        } else {
            const quint32 needs = c.word == 0x02000000u ? c.compat : c.word;
            ASSERT_EQ(prompt.boxes.size(), 1);
            EXPECT_EQ(prompt.boxes[0].text,
                      QStringLiteral("case.sff(0): SFF version '%1.%2.%3.%4' not supported yet")
                          .arg(needs >> 24)
                          .arg((needs >> 16) & 0xFF)
                          .arg((needs >> 8) & 0xFF)
                          .arg(needs & 0xFF));
        }
    }
}

TEST(SpriteFiles, UnsupportedVersionIsReportedThroughThePrompt) {
    QTemporaryDir dir;
    QByteArray file("VandelorSpr\0", 12);
    file.append(bytes({0, 0, 0, 3}));
    file.append(QByteArray(496, '\0'));
    const QString path = dir.filePath(QStringLiteral("v3.sff"));
    ASSERT_TRUE(writeFile(path, file));
    ScriptedPrompt prompt;
    QSprites sprites(nullptr, 0, false);
    buildIndexedFixture(sprites);
    EXPECT_FALSE(sprites.fromFile(path));
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Critical);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Sprite loading error"));
    EXPECT_EQ(prompt.boxes[0].text, QStringLiteral("v3.sff(0): SFF version '3.0.0.0' not supported yet"));
    EXPECT_EQ(sprites.count(), 0);
    EXPECT_TRUE(sprites.fileName().isEmpty());
    EXPECT_EQ(sprites.version(), QSprites::Version_201); // the unknown word is not kept for a later save
    EXPECT_TRUE(QSpritesTestAccess::recordUndo(sprites));
}

TEST(SpriteFiles, MissingFileOrWrongSignatureLeavesTheArchive) {
    QTemporaryDir dir;
    QSprites sprites(nullptr, 0, false);
    buildIndexedFixture(sprites);
    EXPECT_FALSE(sprites.fromFile(dir.filePath(QStringLiteral("missing.sff"))));
    EXPECT_EQ(sprites.count(), 6);
    const QString bad = dir.filePath(QStringLiteral("bad.sff"));
    ASSERT_TRUE(writeFile(bad, QByteArray("NotAnArchive", 12) + QByteArray(600, '\0')));
    ScriptedPrompt prompt;
    EXPECT_FALSE(sprites.fromFile(bad));
    EXPECT_EQ(sprites.count(), 0);
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

class CancelAfter : public QObject {
  public:
    int calls = 0, limit;
    explicit CancelAfter(int limit) : limit(limit) {}
    void onProgress(uint, uint, bool &proceed) {
        if (++calls > limit) proceed = false;
    }
};

TEST(SpriteFiles, CancelledOrFailedSaveKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.sff"));
    for (quint32 version : {QSprites::Version_101, QSprites::Version_200, QSprites::Version_201}) {
        SCOPED_TRACE(version);
        QSprites sprites(nullptr, 0, false);
        buildIndexedFixture(sprites);
        ASSERT_TRUE(sprites.toFile(path, version));
        const QByteArray good = readFile(path);
        sprites.at(0)->setOffsetX(77); // a change, then a save that is cancelled half-way
        CancelAfter cancel(3);
        QObject::connect(&sprites, &QSprites::progress, &cancel, &CancelAfter::onProgress);
        EXPECT_FALSE(sprites.toFile(path, version));
        EXPECT_EQ(readFile(path), good);
        EXPECT_TRUE(sprites.isModified());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.sff")});
    }
}

TEST(SpriteFiles, WriteFailureIsReportedAndKeepsModified) {
    QTemporaryDir dir;
    QSprites sprites(nullptr, 0, false);
    buildIndexedFixture(sprites);
    sprites.at(0)->setOffsetX(5);
    ScriptedPrompt prompt;
    // a folder in place of the file: nothing can be written there
    const QString path = dir.filePath(QStringLiteral("folder.sff"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.sff")));
    EXPECT_FALSE(sprites.toFile(path, QSprites::Version_201));
    EXPECT_TRUE(sprites.isModified());
    EXPECT_TRUE(sprites.fileName().isEmpty());
    // a file that cannot be opened is said as any failed write, with the file and the reason
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Sprite saving error"));
    EXPECT_EQ(prompt.boxes[0].text,
              QStringLiteral("The archive was not written.\n%1 is not a regular file").arg(path));
    // a file size limit below the archive's size, as on a full disk: the writes fail part-way,
    // in every version, and the box says why (the archive is small: its bytes wait in the save
    // file's buffer, and the failure comes when they are brought to the disk)
    const QString target = dir.filePath(QStringLiteral("limited.sff"));
    ASSERT_TRUE(writeFile(target, QByteArray("old archive")));
    for (quint32 version : {QSprites::Version_101, QSprites::Version_200, QSprites::Version_201}) {
        SCOPED_TRACE(version);
        prompt.boxes.clear();
        const bool saved = savedUnderFileSizeLimit(sprites, target, version, 1000);
        EXPECT_FALSE(saved);
        EXPECT_TRUE(sprites.isModified());
        EXPECT_TRUE(sprites.fileName().isEmpty());
        EXPECT_EQ(readFile(target), QByteArray("old archive"));
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Sprite saving error"));
        EXPECT_EQ(prompt.boxes[0].text.toStdString(),
                  QStringLiteral("An error occurred when writing the file %1.\n%2")
                      .arg(target, QString::fromLocal8Bit(strerror(EFBIG)))
                      .toStdString());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("limited.sff")});
    }
}

// Numbers the version keeps in narrower fields than the model holds (groups and numbers in 16
// bits, axes in 16 signed bits) are refused before anything is written, with the sprite or
// palette and the number, instead of being written cut.
TEST(SpriteFiles, NumbersTheVersionCannotHoldAreRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("numbers.sff"));
    const QString head = QStringLiteral("The archive can't be written in this version.\n");
    const struct Case {
        const char *name;
        quint32 group, number;
        int axisX, axisY;
        quint32 paletteGroup;
        QString says; // empty: written
        bool onlyVersion2;
    } cases[] = {
        {"a group past 65535", 70000, 3, 0, 0, 1,
         QStringLiteral("The sprite 70000,3 (#2) has the group 70000 and index 3: the archive keeps them "
                        "from 0 to 65535."),
         false},
        {"a number past 65535", 2, 65536, 0, 0, 1,
         QStringLiteral("The sprite 2,65536 (#2) has the group 2 and index 65536: the archive keeps them "
                        "from 0 to 65535."),
         false},
        {"an axis below -32768", 2, 3, -32769, 5, 1,
         QStringLiteral(
             "The sprite 2,3 (#2) has the axis -32769, 5: the archive keeps it from -32768 to 32767."),
         false},
        {"a palette group past 65535", 2, 3, 0, 0, 65536,
         QStringLiteral(
             "The palette 1 has the group 65536 and index 0: the archive keeps them from 0 to 65535."),
         true},
        {"the largest numbers", 65535, 65535, 32767, -32768, 65535, QString(), false},
    };
    for (const Case &c : cases) {
        for (quint32 version : {QSprites::Version_101, QSprites::Version_200, QSprites::Version_201}) {
            SCOPED_TRACE(std::string(c.name) + ", version " + std::to_string(version));
            ASSERT_TRUE(writeFile(path, QByteArray("old archive")));
            QSprites sprites(nullptr, 0, false);
            QRGBPal ramp = rampPal(), other = rampPal(1);
            QSpritePalette *p = sprites.addRGBPalette(&ramp, false, 1, 1);
            sprites.addRGBPalette(&other, false, c.paletteGroup, 0);
            addSprite(sprites, 1, 0, 0, 0, p, indexedImage(4, 4, 1));
            addSprite(sprites, c.group, c.number, c.axisX, c.axisY, p, indexedImage(4, 4, 2));
            ScriptedPrompt prompt;
            const bool refused = !c.says.isEmpty() && !(c.onlyVersion2 && version == QSprites::Version_101);
            EXPECT_EQ(sprites.toFile(path, version), !refused);
            if (!refused) {
                EXPECT_TRUE(prompt.boxes.isEmpty());
                QSprites back(nullptr, 0, false);
                ASSERT_TRUE(back.fromFile(path));
                ASSERT_EQ(back.count(), 2);
                EXPECT_EQ(back.at(1)->itemGroup(), c.group);
                EXPECT_EQ(back.at(1)->itemIndex(), c.number);
                EXPECT_EQ(back.at(1)->offsetX(), c.axisX);
                EXPECT_EQ(back.at(1)->offsetY(), c.axisY);
                continue;
            }
            ASSERT_EQ(prompt.boxes.size(), 1);
            EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Sprite saving error"));
            EXPECT_EQ(prompt.boxes[0].text.toStdString(), (head + c.says).toStdString());
            EXPECT_EQ(readFile(path), QByteArray("old archive"));
        }
    }
}

TEST(SpriteFiles, CopyLeavesNameAndModifiedFlag) {
    QTemporaryDir dir;
    QSprites sprites(nullptr, 0, false);
    buildIndexedFixture(sprites);
    const QString main = dir.filePath(QStringLiteral("main.sff")),
                  copy = dir.filePath(QStringLiteral("copy.sff"));
    ASSERT_TRUE(sprites.toFile(main, QSprites::Version_201));
    EXPECT_FALSE(sprites.isModified());
    sprites.at(1)->setOffsetY(-9);
    ASSERT_TRUE(sprites.toFile(copy, 0, true));
    EXPECT_TRUE(sprites.isModified()); // the edit is still unsaved
    EXPECT_EQ(sprites.fileName(), main);
    {
        ScriptedPrompt prompt; // closing now asks before the edit is thrown away
        EXPECT_FALSE(sprites.confirmDiscard());
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Discard changes"));
    }
    ASSERT_TRUE(sprites.toFile(main));
    EXPECT_FALSE(sprites.isModified());
}

TEST(SpriteFiles, RawSpritesAreRepackedAndUnknownCodesReported) {
    // A hand-made 2.01 archive: sprite 0 raw 5x3 indexed (unpadded rows), sprite 1
    // raw 3x2 RGB, sprite 2 with code 7.
    QByteArray raw8;
    for (int i = 0; i < 15; ++i)
        raw8.append(char(i * 3));
    QByteArray raw24;
    for (int i = 0; i < 6; ++i)
        raw24.append(char(10 * i)).append(char(10 * i + 1)).append(char(10 * i + 2));
    QByteArray ld;
    QByteArray pal(4 * 256, '\x10');
    ld.append(pal);
    auto rec = [&](const QByteArray &px) {
        const int at = ld.size();
        QByteArray size(4, 0);
        qToLittleEndian<quint32>(quint32(px.size()), size.data());
        ld.append(size).append(px);
        return at;
    };
    const int r0 = rec(raw8), r1 = rec(raw24), r2 = rec(QByteArray(8, '\x01'));
    QByteArray f("VandelorSpr\0", 12);
    auto u32 = [&](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        f.append(b);
    };
    auto u16 = [&](quint32 v) {
        QByteArray b(2, 0);
        qToLittleEndian(quint16(v), b.data());
        f.append(b);
    };
    const quint32 S = 3, P = 1, ldOff = 512 + 16 * P + 28 * S;
    u32(QSprites::Version_201);
    u32(0), u32(0), u32(QSprites::Version_201), u32(0), u32(0), u32(512 + 16 * P), u32(S), u32(512), u32(P),
        u32(ldOff), u32(quint32(ld.size())), u32(ldOff + quint32(ld.size())), u32(0), u32(0), u32(0);
    f.append(QByteArray(436, '\0'));
    u16(1), u16(1), u16(256), u16(0), u32(0), u32(1024);
    auto node = [&](int w, int h, int code, int depth, int off, int len) {
        u16(7), u16(quint32(f.size())), u16(quint32(w)), u16(quint32(h)), u16(0), u16(0), u16(0);
        f.append(char(code)).append(char(depth));
        u32(quint32(off)), u32(quint32(len)), u16(0), u16(0);
    };
    node(5, 3, 0, 8, r0, 4 + 15);
    node(3, 2, 0, 24, r1, 4 + 18);
    node(2, 4, 7, 8, r2, 12);
    f.append(ld);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("raw.sff"));
    ASSERT_TRUE(writeFile(path, f));
    ScriptedPrompt prompt;
    QSprites sprites(nullptr, 0, false);
    ASSERT_TRUE(sprites.fromFile(path));
    ASSERT_EQ(sprites.count(), 3);
    QImage a = sprites.at(0)->image(0);
    ASSERT_EQ(a.size(), QSize(5, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(int(a.constScanLine(y)[x]), (y * 5 + x) * 3) << x << "," << y;
    QImage b = sprites.at(1)->image(0);
    ASSERT_EQ(b.format(), QImage::Format_RGB32);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b.pixel(i % 3, i / 3), qRgb(10 * i, 10 * i + 1, 10 * i + 2));
    EXPECT_EQ(sprites.at(2)->imageRecord(), nullptr);
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Sprite loading error"));
    // named as the engine's log names it: group and number, the position counted from 1
    EXPECT_TRUE(prompt.boxes[0].text.startsWith(
        QSprites::spriteName(sprites.at(2)->itemGroup(), sprites.at(2)->itemIndex(), 2).prepend("raw.sff: ")))
        << prompt.boxes[0].text.toStdString();
}

TEST(SpriteFiles, Lz5OnlyWhenEveryPixelFitsFiveBits) {
    QTemporaryDir dir;
    QSprites sprites(nullptr, 0, false);
    QRGBPal b = smallPal();
    QSpritePalette *p = sprites.addRGBPalette(&b, false, 1, 1);
    ASSERT_EQ(p->colorCount(), 32u);
    QImage high = indexedImage(8, 8, 1, 32);
    high.scanLine(3)[3] = 200; // one pixel that five bits cannot hold
    addSprite(sprites, 0, 0, 0, 0, p, indexedImage(8, 8, 2, 32));
    addSprite(sprites, 0, 1, 0, 0, p, high);
    const QString path = dir.filePath(QStringLiteral("lz5.sff"));
    ASSERT_TRUE(sprites.toFile(path, QSprites::Version_200));
    const QByteArray f = readFile(path);
    Le r{f};
    const int sn = int(r.u32(36));
    EXPECT_EQ(r.u8(sn + 14), 4u);
    EXPECT_EQ(r.u8(sn + 15), 5u);
    EXPECT_EQ(r.u8(sn + 28 + 14), 2u);
    EXPECT_EQ(r.u8(sn + 28 + 15), 8u);
    QSprites back(nullptr, 0, false);
    ASSERT_TRUE(back.fromFile(path));
    EXPECT_TRUE(samePixels(back.at(1)->image(0), high)); // the 200 survives
}

TEST(SpriteFiles, V101PaletteRulesAndCharacterPalette) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v1.sff"));
    {
        QSprites sprites(nullptr, 0, false);
        buildIndexedFixture(sprites);
        ASSERT_TRUE(sprites.toFile(path, QSprites::Version_101));
    }
    // into an archive that already holds the character palette: (0,0) and (9000,0) use it
    QSprites sprites(nullptr, 0, false);
    QRGBPal own = rampPal(3);
    QSpritePalette *charPal = sprites.addRGBPalette(&own, false, 1, 1);
    QSignalSpy asked(&sprites, &QSprites::charPalette);
    ASSERT_TRUE(sprites.fromFile(path));
    EXPECT_EQ(asked.count(), 0);
    EXPECT_EQ(sprites.at(0)->palette(), charPal);
    EXPECT_EQ(sprites.at(1)->palette(), charPal);
    EXPECT_EQ(sprites.findPalette(0, 1, 1), 0);
    EXPECT_EQ(sprites.findPalette(1, 1, 1), -1);
    EXPECT_TRUE(sprites.undoStack()->count() == 0);
}

class FillPalette : public QObject {
  public:
    int calls = 0;
    void onCharPalette(QRGBPal *pal) {
        ++calls;
        *pal = rampPal(6);
    }
};

TEST(SpriteFiles, V101AsksForTheMissingCharacterPaletteOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nopal.sff"));
    {
        // the first sprite has no palette: it is written without the PCX colours
        QSprites sprites(nullptr, 0, false);
        addSprite(sprites, 9000, 0, 0, 0, nullptr, indexedImage(4, 4, 1));
        addSprite(sprites, 0, 0, 0, 0, nullptr, indexedImage(5, 4, 2));
        ASSERT_TRUE(sprites.toFile(path, QSprites::Version_101));
    }
    QSprites sprites(nullptr, 0, false);
    FillPalette fill;
    QObject::connect(&sprites, &QSprites::charPalette, &fill, &FillPalette::onCharPalette);
    ASSERT_TRUE(sprites.fromFile(path));
    EXPECT_EQ(fill.calls, 1);
    ASSERT_EQ(sprites.paletteCount(), 1);
    const QSpritePalette *p = sprites.paletteAt(0);
    EXPECT_EQ(QSubItem(p->itemGroup(), p->itemIndex()), QSubItem(1, 1));
    EXPECT_EQ(p->colors().at(20), rampPal(6)[20].toQRgb());
    EXPECT_EQ(sprites.at(0)->palette(), p);
    EXPECT_EQ(sprites.at(1)->palette(), p);
}

TEST(SpriteFiles, V101PixelsBeyondA32ColourPaletteBecome255) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.sff"));
    QImage wide = indexedImage(6, 3, 4, 32);
    wide.scanLine(0)[0] = 32; // equal to the colour count: stays
    wide.scanLine(1)[1] = 40; // above: no colour table to look in
    wide.scanLine(2)[2] = 200;
    {
        QSprites sprites(nullptr, 0, false);
        QRGBPal small = smallPal();
        QSpritePalette *p = sprites.addRGBPalette(&small, false, 2, 0);
        addSprite(sprites, 5, 0, 0, 0, p, indexedImage(4, 4, 1, 32));
        addSprite(sprites, 5, 1, 0, 0, p, wide); // same palette: its PCX has no colours
        ASSERT_TRUE(sprites.toFile(path, QSprites::Version_101));
    }
    QSprites sprites(nullptr, 0, false);
    ASSERT_TRUE(sprites.fromFile(path));
    ASSERT_EQ(sprites.count(), 2);
    ASSERT_EQ(sprites.at(1)->palette(), sprites.at(0)->palette());
    EXPECT_EQ(sprites.at(0)->palette()->colorCount(), 32u);
    QImage got = sprites.at(1)->image(0);
    QImage want = wide;
    want.scanLine(1)[1] = 255;
    want.scanLine(2)[2] = 255;
    EXPECT_TRUE(samePixels(got, want));
    EXPECT_EQ(QSpritesTestAccess::cache(sprites).format(sprites.at(1)->imageRecord()->entry),
              0); // kept as raw rows
    EXPECT_EQ(QSpritesTestAccess::cache(sprites).format(sprites.at(0)->imageRecord()->entry),
              1); // kept as the file's PCX
}

// A file cut short holds fewer sprites than its header announces. Version 1.01, cut inside its
// subfiles: the archive loads what the file holds and says that the rest is missing. 2.x, cut
// inside its sprite nodes: the node tables do not fit in the file, and the archive is refused
// with that reason, as a header announcing more nodes than the file holds is.
TEST(SpriteFiles, ArchivesCutShortAreReported) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.sff"));
    for (const char *name : {"fixture_101.sff", "fixture_200.sff", "fixture_201.sff"}) {
        SCOPED_TRACE(name);
        const QByteArray good = readFile(goldenDir() + QLatin1String(name));
        ASSERT_FALSE(good.isEmpty());
        Le r{good};
        const bool v1 = r.u32(12) == QSprites::Version_101;
        const int announced = int(v1 ? r.u32(20) : r.u32(40));
        ASSERT_GE(announced, 3);
        // v1: the file ends inside the last subfile; 2.x: inside the last sprite node
        const int cut = v1 ? int(r.u32(512)) + 40 : int(r.u32(36)) + 28 * (announced - 1) + 5;
        ASSERT_LT(cut, good.size());
        ASSERT_TRUE(writeFile(path, good.left(cut)));
        ScriptedPrompt prompt;
        QSprites sprites(nullptr, 0, false);
        const bool loaded = sprites.fromFile(path);
        const QStringList problems = saidProblems(prompt);
        if (v1) {
            EXPECT_TRUE(loaded);
            EXPECT_LT(sprites.count(), announced);
            int said = 0;
            for (const QString &text : problems)
                if (text.startsWith(QStringLiteral("cut.sff: sprite #")) &&
                    text.endsWith(
                        QStringLiteral("The file ends before this sprite: the archive announces %1 sprites")
                            .arg(announced)))
                    ++said;
            EXPECT_EQ(said, 1) << problems.join(QLatin1Char('\n')).toStdString();
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(sprites.count(), 0);
            EXPECT_EQ(
                problems,
                QStringList{QStringLiteral("cut.sff(0): The archive's node tables (%1 palettes from byte "
                                           "%2, %3 sprites from byte %4) do not fit in its %5 bytes")
                                .arg(r.u32(48))
                                .arg(r.u32(44))
                                .arg(announced)
                                .arg(r.u32(36))
                                .arg(cut)});
        }
    }
}

// A file cut inside its 512-byte header, after the version word: the header is read as far as
// the file goes, and the archive is refused with the reason its reader finds, in one box: the
// sprites a version-1 header announces, or the node tables of a 2.x header, do not fit in the
// bytes there are.
TEST(SpriteFiles, ArchivesCutInTheirHeaderAreRefusedWithTheReason) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.sff"));
    for (const char *name : {"fixture_101.sff", "fixture_200.sff", "fixture_201.sff"}) {
        const QByteArray good = readFile(goldenDir() + QLatin1String(name));
        ASSERT_GE(good.size(), 512);
        Le r{good};
        const bool v1 = r.u32(12) == QSprites::Version_101;
        for (const int cut : {v1 ? 24 : 68, 100, 511}) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            ASSERT_TRUE(writeFile(path, good.left(cut)));
            ScriptedPrompt prompt;
            QSprites sprites(nullptr, 0, false);
            EXPECT_FALSE(sprites.fromFile(path));
            EXPECT_EQ(sprites.count(), 0);
            const QString why =
                v1 ? QStringLiteral(
                         "cut.sff(0): The archive announces %1 sprites, more than its %2 bytes can hold")
                         .arg(r.u32(20))
                         .arg(cut)
                   : QStringLiteral(
                         "cut.sff(0): The archive's node tables (%1 palettes from byte %2, %3 sprites "
                         "from byte %4) do not fit in its %5 bytes")
                         .arg(r.u32(48))
                         .arg(r.u32(44))
                         .arg(r.u32(40))
                         .arg(r.u32(36))
                         .arg(cut);
            const QStringList said = saidProblems(prompt);
            EXPECT_EQ(said, QStringList{why}) << said.join(QLatin1Char('\n')).toStdString();
        }
    }
}

// A 2.x archive cut inside the data of its last sprite in each data area: the sprite is said to
// run past the end of the file, with its bytes, and keeps no picture; the others load.
TEST(SpriteFiles, SpriteDataPastTheEndOfTheFileIsSaid) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.sff"));
    for (const char *name : {"fixture_200.sff", "fixture_201.sff"}) {
        SCOPED_TRACE(name);
        const QByteArray good = readFile(goldenDir() + QLatin1String(name));
        ASSERT_FALSE(good.isEmpty());
        Le r{good};
        const quint32 S = r.u32(40), nodes = r.u32(36), ldata = r.u32(52), tdata = r.u32(60);
        // the sprite whose data ends last in the file, with its group and number
        int last = -1;
        quint32 group = 0, number = 0;
        qint64 from = 0, to = 0;
        for (quint32 k = 0; k < S; ++k) {
            const int node = int(nodes + 28 * k);
            const quint32 length = r.u32(node + 20);
            if (length == 0) continue;
            const qint64 start = ((r.u16(node + 26) & 1) ? tdata : ldata) + qint64(r.u32(node + 16));
            if (start + length > to)
                last = int(k), from = start, to = start + length, group = r.u16(node),
                number = r.u16(node + 2);
        }
        ASSERT_GE(last, 0);
        ASSERT_EQ(to, good.size());
        const int cut = int(to) - 3;
        ASSERT_TRUE(writeFile(path, good.left(cut)));
        ScriptedPrompt prompt;
        QSprites sprites(nullptr, 0, false);
        ASSERT_TRUE(sprites.fromFile(path));
        ASSERT_EQ(sprites.count(), int(S));
        EXPECT_EQ(
            saidProblems(prompt),
            QStringList{QStringLiteral("cut.sff: %1: The sprite's data runs from byte %2 to byte %3, past "
                                       "the end of the file (%4 bytes)")
                            .arg(QSprites::spriteName(group, number, last))
                            .arg(from)
                            .arg(to)
                            .arg(cut)});
        EXPECT_EQ(QSpritesTestAccess::record(sprites.at(uint(last))), nullptr);
    }
}

// A sprite may only share the picture of a sprite before it: a damaged archive whose sprite links
// to itself or to one after it is read with that sprite said to be wrongly linked, by its name
// and the sprite it names, and left without a picture; the sprites around it load.
TEST(SpriteFiles, ASpriteLinkedToItselfOrAheadIsSaid) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("linked.sff"));
    for (const char *name : {"fixture_101.sff", "fixture_200.sff", "fixture_201.sff"})
        for (const int ahead : {0, 1}) {
            SCOPED_TRACE(std::string(name) + (ahead ? ", to the next sprite" : ", to itself"));
            QByteArray bytes = readFile(goldenDir() + QLatin1String(name));
            ASSERT_FALSE(bytes.isEmpty());
            Le r{bytes};
            const bool v1 = r.u32(12) == QSprites::Version_101;
            const int count = int(v1 ? r.u32(20) : r.u32(40));
            ASSERT_GE(count, 3);
            // the sprite made a link: in a version-1 archive the last (a link's subfile has no
            // picture, and the pictures of the subfiles after it would read as something else)
            const int k = v1 ? count - 1 : 1;
            const quint16 target = quint16(k + ahead);
            quint32 group = 0, number = 0;
            if (v1) {
                // the subfiles one after another from the first (its offset at byte 24): next
                // offset, length, axis, group, number, linked
                int at = int(r.u32(24));
                for (int i = 0; i < k; ++i)
                    at = int(r.u32(at));
                group = r.u16(at + 12), number = r.u16(at + 14);
                qToLittleEndian<quint32>(0, bytes.data() + at + 4);
                qToLittleEndian<quint16>(target, bytes.data() + at + 16);
            } else {
                const int node = int(r.u32(36)) + 28 * k;
                group = r.u16(node), number = r.u16(node + 2);
                qToLittleEndian<quint16>(target, bytes.data() + node + 12);
                qToLittleEndian<quint32>(0, bytes.data() + node + 20);
            }
            ASSERT_TRUE(writeFile(path, bytes));
            ScriptedPrompt prompt;
            QSprites sprites(nullptr, 0, false);
            ASSERT_TRUE(sprites.fromFile(path));
            ASSERT_EQ(sprites.count(), count);
            EXPECT_EQ(saidProblems(prompt),
                      QStringList{QStringLiteral("linked.sff: %1: Sprite incorrectly linked to sprite #%2")
                                      .arg(QSprites::spriteName(group, number, k))
                                      .arg(target + 1)});
            EXPECT_EQ(QSpritesTestAccess::record(sprites.at(uint(k))), nullptr);
            for (int i : {k - 1, k + 1}) {
                if (i < count) {
                    EXPECT_NE(QSpritesTestAccess::record(sprites.at(uint(i))), nullptr) << i;
                }
            }
        }
}

// Counts in the header that the file cannot hold (a subfile takes at least its 32-byte
// subheader, a node table must lie whole inside the file) are refused before anything is made
// for them: the read says why in one box, makes no sprite and no palette (no progress either),
// and keeps the palettes the archive held. Zeros appended to the file change nothing.
TEST(SpriteFiles, HeaderCountsTheFileCannotHoldAreRefusedInOneBox) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("counts.sff"));
    const QByteArray zeros(200 * 1024, '\0');
    struct Case {
        const char *name;
        const char *fixture;
        int field;     // the header word set
        quint32 value; // 0: the most the file has room for, plus one
        bool appendZeros;
    };
    const Case cases[] = {
        {"v1 image count at the limit", "fixture_101.sff", 20, 0xFFFFFFFFu, false},
        {"v1 image count at the limit, zeros appended", "fixture_101.sff", 20, 0xFFFFFFFFu, true},
        {"v1 one image more than the room", "fixture_101.sff", 20, 0, false},
        {"2.00 palette count at the limit", "fixture_200.sff", 48, 0xFFFFFFFFu, false},
        {"2.01 palette count at the limit", "fixture_201.sff", 48, 0xFFFFFFFFu, false},
        {"2.01 palette count at the limit, zeros appended", "fixture_201.sff", 48, 0xFFFFFFFFu, true},
        {"2.01 sprite count at the limit", "fixture_201.sff", 40, 0xFFFFFFFFu, false},
        {"2.01 sprite count at the limit, zeros appended", "fixture_201.sff", 40, 0xFFFFFFFFu, true},
        {"2.01 sprite count of 2^28", "fixture_201.sff", 40, 0x10000000u, true},
        {"2.01 palette table at the last offset", "fixture_201.sff", 44, 0xFFFFFFF0u, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bad = readFile(goldenDir() + QLatin1String(c.fixture));
        ASSERT_FALSE(bad.isEmpty());
        if (c.appendZeros) bad += zeros;
        const quint32 value = c.value ? c.value : quint32((bad.size() - 512) / 32 + 1);
        qToLittleEndian(value, bad.data() + c.field);
        ASSERT_TRUE(writeFile(path, bad));
        Le r{bad};

        ScriptedPrompt prompt;
        QSprites sprites(nullptr, 0, false);
        QRGBPal held = smallPal();
        sprites.addRGBPalette(&held, false, 1, 1);
        int progress = 0;
        QObject::connect(&sprites, &QSprites::progress, [&](uint, uint, bool &) { ++progress; });
        EXPECT_FALSE(sprites.fromFile(path));
        EXPECT_EQ(sprites.count(), 0);
        EXPECT_EQ(sprites.paletteCount(), 1);
        EXPECT_EQ(progress, 0);
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Sprite loading error"));
        const QString reason =
            c.field == 20
                ? QStringLiteral("counts.sff(0): The archive announces %1 sprites, more than its %2 "
                                 "bytes can hold")
                      .arg(value)
                      .arg(bad.size())
                : QStringLiteral("counts.sff(0): The archive's node tables (%1 palettes from byte %2, %3 "
                                 "sprites from byte %4) do not fit in its %5 bytes")
                      .arg(r.u32(48))
                      .arg(r.u32(44))
                      .arg(r.u32(40))
                      .arg(r.u32(36))
                      .arg(bad.size());
        EXPECT_EQ(prompt.boxes[0].text, reason);
    }
    // As many subfiles as the file has room for are read: the file ends before the last ones,
    // which is said; what the file holds is loaded.
    QByteArray roomy = readFile(goldenDir() + QLatin1String("fixture_101.sff"));
    const quint32 room = quint32((roomy.size() - 512) / 32);
    qToLittleEndian(room, roomy.data() + 20);
    ASSERT_TRUE(writeFile(path, roomy));
    ScriptedPrompt prompt;
    QSprites sprites(nullptr, 0, false);
    EXPECT_TRUE(sprites.fromFile(path));
    EXPECT_GT(sprites.count(), 0);
    EXPECT_EQ(prompt.boxes.size(), 1);
}

// Damage in many sprites of one archive is said in one box that counts the
// problems and names the first five; a single problem keeps its own box.
TEST(SpriteFiles, DamageInManySpritesIsSaidInOneBox) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.sff"));
    for (const int sprites : {40, 6}) {
        SCOPED_TRACE(sprites);
        {
            QSprites archive(nullptr, 0, false);
            QRGBPal colours = smallPal();
            QSpritePalette *p = archive.addRGBPalette(&colours, false, 1, 1);
            for (int i = 0; i < sprites; ++i)
                addSprite(archive, 0, quint32(i), 0, 0, p, indexedImage(16, 16, i + 1));
            ASSERT_TRUE(archive.toFile(path, QSprites::Version_201));
        }
        // The data of every sprite but the first lies past the cut.
        const QByteArray whole = readFile(path);
        Le r{whole};
        const int node = int(r.u32(36));
        const int base = int(r.u16(node + 26) & 1 ? r.u32(60) : r.u32(52));
        const int firstEnd = base + int(r.u32(node + 16)) + int(r.u32(node + 20));
        ASSERT_TRUE(writeFile(path, whole.left(firstEnd)));
        ScriptedPrompt prompt;
        QSprites archive(nullptr, 0, false);
        ASSERT_TRUE(archive.fromFile(path));
        EXPECT_EQ(archive.count(), sprites);
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Sprite loading error"));
        QStringList expected{
            QStringLiteral("many.sff: %1 problems while reading the archive; the first 5:").arg(sprites - 1)};
        for (int k = 1; k <= 5; ++k)
            expected << QStringLiteral("many.sff: sprite 0,%1 (#%2): Sprite data lies outside the file")
                            .arg(k)
                            .arg(k + 1);
        if (sprites - 1 > 5) expected << QStringLiteral("and %1 more.").arg(sprites - 6);
        EXPECT_EQ(prompt.boxes[0].text, expected.join(QLatin1Char('\n')));
    }
}

TEST(SpriteFiles, HostileArchivesNeverReadPastTheirEnd) {
    // Damaged copies of the goldens: cut at every length, and with huge counts,
    // offsets and lengths. Reading may fail but must stay inside the file.
    ScriptedPrompt prompt;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.sff"));
    for (const char *name : {"fixture_101.sff", "fixture_200.sff", "fixture_201.sff"}) {
        SCOPED_TRACE(name);
        const QByteArray good = readFile(goldenDir() + QLatin1String(name));
        ASSERT_FALSE(good.isEmpty());
        for (int cut = 0; cut < good.size(); cut += std::max(1, good.size() / 97)) {
            ASSERT_TRUE(writeFile(path, good.left(cut)));
            QSprites sprites(nullptr, 0, false);
            sprites.fromFile(path);
            for (int i = 0; i < sprites.count(); ++i)
                sprites.at(uint(i))->image(QSpriteImagePalette::Default);
        }
        const int fields[] = {
            20,           36, 40, 44, 48, 52, 60, 512 + 12, 512 + 8, 512 + 4, 512 + 16 + 12, 512 + 32 + 20,
            512 + 32 + 16};
        for (int at : fields) {
            for (quint32 value : {0xFFFFFFFFu, 0x7FFFFFF0u, 3u, 0u}) {
                QByteArray bad = good;
                if (at + 4 > bad.size()) continue;
                qToLittleEndian(value, bad.data() + at);
                ASSERT_TRUE(writeFile(path, bad));
                QSprites sprites(nullptr, 0, false);
                sprites.fromFile(path);
                for (int i = 0; i < sprites.count(); ++i)
                    sprites.at(uint(i))->image(QSpriteImagePalette::Default);
            }
        }
    }
}

// 40 sprites of noise: the archive is many times larger than the save file's buffer.
void buildLargeFixture(QSprites &sprites) {
    QRGBPal a = rampPal();
    QSpritePalette *p = sprites.addRGBPalette(&a, false, 1, 1);
    std::mt19937 rng(40);
    for (int k = 0; k < 40; ++k) {
        QImage noise(64, 64, QImage::Format_Indexed8);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                noise.scanLine(y)[x] = uchar(rng());
        addSprite(sprites, 9, quint32(k), 0, 0, p, noise);
    }
    QSpritesTestAccess::history(sprites).clear();
}

TEST(SpriteFiles, WriteAndCommitFailuresOfALargeArchive) {
    for (quint32 version : {QSprites::Version_101, QSprites::Version_201}) {
        SCOPED_TRACE(version);
        QTemporaryDir dir;
        QSprites sprites(nullptr, 0, false);
        buildLargeFixture(sprites);
        const QString target = dir.filePath(QStringLiteral("large.sff"));
        ASSERT_TRUE(sprites.toFile(target, version));
        const QByteArray good = readFile(target);
        ASSERT_GT(good.size(), 100000);
        sprites.at(3)->setOffsetX(12);

        // a file size limit well below the archive: a write of the archive's data fails
        {
            ScriptedPrompt prompt;
            const bool saved = savedUnderFileSizeLimit(sprites, target, version, 20000);
            EXPECT_FALSE(saved);
            ASSERT_EQ(prompt.boxes.size(), 1);
            EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Sprite saving error"));
            EXPECT_EQ(prompt.boxes[0].text.toStdString(),
                      QStringLiteral("An error occurred when writing the file %1.\n%2")
                          .arg(target, QString::fromLocal8Bit(strerror(EFBIG)))
                          .toStdString());
            EXPECT_EQ(readFile(target), good);
            EXPECT_TRUE(sprites.isModified());
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QStringLiteral("large.sff")});
        }

        // the archive is written whole, but a folder has taken the name meanwhile:
        // the new file cannot be put in place
        {
            ScriptedPrompt prompt;
            const QString other = dir.filePath(QStringLiteral("taken.sff"));
            bool once = false;
            QMetaObject::Connection c =
                QObject::connect(&sprites, &QSprites::progress, [&](uint, uint, bool &) {
                    if (!once) once = QDir(dir.path()).mkdir(QStringLiteral("taken.sff"));
                });
            const bool saved = sprites.toFile(other, version);
            QObject::disconnect(c);
            ASSERT_TRUE(once);
            EXPECT_FALSE(saved);
            ASSERT_EQ(prompt.boxes.size(), 1);
            EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Sprite saving error"));
            EXPECT_TRUE(prompt.boxes[0].text.startsWith(
                QStringLiteral("An error occurred when writing the file %1.").arg(other)));
            EXPECT_TRUE(QFileInfo(other).isDir());
            EXPECT_TRUE(
                QDir(other).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
            EXPECT_TRUE(sprites.isModified());
            EXPECT_EQ(sprites.fileName(), target);
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QStringLiteral("large.sff")});
        }
    }
}

// An archive of several megabytes is read through a window that moves over the file rather than
// whole: sprites across the window's edges, a picture larger than the window, and the same file
// cut short at places inside it read as the whole file read into memory reads.
TEST(SpriteFiles, ArchivesLargerThanTheReadWindowReadAsWhole) {
    QRGBPal ramp = rampPal();
    QSprites sprites(nullptr, 0, false);
    QSpritePalette *p = sprites.addRGBPalette(&ramp, false, 1, 1);
    std::mt19937 rng(7);
    auto noise = [&](int w, int h) {
        QImage img(w, h, QImage::Format_Indexed8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.scanLine(y)[x] = uchar(rng());
        return img;
    };
    for (int k = 0; k < 400; ++k)
        addSprite(sprites, quint32(k / 100), quint32(k % 100), k % 7, -k % 5, p,
                  k == 200 ? noise(1200, 1000) : noise(40 + k % 30, 50 + k % 20));
    for (quint32 version : {QSprites::Version_101, QSprites::Version_201}) {
        SCOPED_TRACE(version);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.sff"));
        ASSERT_TRUE(sprites.toFile(path, version));
        const QByteArray whole = readFile(path);
        ASSERT_GT(whole.size(), 2 << 20);
        QSprites back(nullptr, 0, false);
        ASSERT_TRUE(back.fromFile(path));
        EXPECT_EQ(describe(back).toStdString(), describe(sprites).toStdString());
        for (int cut : {whole.size() / 3, whole.size() / 2 + 4097, whole.size() - 100}) {
            SCOPED_TRACE(cut);
            ScriptedPrompt prompt;
            const QString cutPath = dir.filePath(QStringLiteral("cut.sff"));
            writeFile(cutPath, whole.left(cut));
            QSprites fromFile(nullptr, 0, false), inMemory(nullptr, 0, false);
            fromFile.fromFile(cutPath);
            QSpritesTestAccess::readUnshared(inMemory, cutPath);
            EXPECT_EQ(describe(fromFile).toStdString(), describe(inMemory).toStdString());
        }
    }
}

TEST(SpriteFiles, RawRecordsShorterThanTheirPictureAreRefused) {
    // raw pixels: 5 x 3 indexed needs 15 bytes, 3 x 2 RGB 18
    QList<Node> nodes;
    auto raw = [&](int w, int h, int depth, int size) {
        Node n;
        n.width = w, n.height = h, n.code = 0, n.depth = depth;
        n.data = QByteArray(size, '\x07');
        nodes.append(n);
    };
    raw(5, 3, 8, 15);
    raw(5, 3, 8, 14);
    raw(3, 2, 24, 18);
    raw(3, 2, 24, 17);
    raw(2, 2, 32, 15);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("short.sff"));
    ASSERT_TRUE(writeFile(path, archive2x(QSprites::Version_201, nodes)));
    ScriptedPrompt prompt;
    QSprites sprites(nullptr, 0, false);
    ASSERT_TRUE(sprites.fromFile(path));
    ASSERT_EQ(sprites.count(), 5);
    EXPECT_NE(sprites.at(0)->imageRecord(), nullptr);
    EXPECT_EQ(sprites.at(1)->imageRecord(), nullptr);
    EXPECT_NE(sprites.at(2)->imageRecord(), nullptr);
    EXPECT_EQ(sprites.at(3)->imageRecord(), nullptr);
    EXPECT_EQ(sprites.at(4)->imageRecord(), nullptr);
    EXPECT_EQ(saidProblems(prompt),
              (QStringList{QStringLiteral("short.sff: sprite 1,1 (#2): Sprite data lies outside the file"),
                           QStringLiteral("short.sff: sprite 1,3 (#4): Sprite data lies outside the file"),
                           QStringLiteral("short.sff: sprite 1,4 (#5): Sprite data lies outside the file")}));
}

TEST(SpriteFiles, SizesBeyondWhatTheDataCanProduceAreRefused) {
    // Every code gets 64 bytes and a picture of exactly what the engine's rule lets
    // 64 bytes produce, one pixel more, and the largest size a node can announce.
    struct Case {
        int code, depth;
    } cases[] = {{2, 8}, {2, 24}, {3, 8}, {4, 8}, {10, 8}, {11, 24}, {12, 32}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        QList<Node> nodes;
        QStringList expected;
        const int bpp = c.depth / 8;
        int width = 1;
        while (Codec_PlausibleSize(c.code, 64 + 4, quint64(width + 1) * 2 * quint64(bpp)))
            ++width;
        ASSERT_GT(width, 100) << c.code;
        ASSERT_LT(width, 65535) << c.code;
        for (int w : {width, width + 1, 65535}) {
            Node n;
            n.width = w, n.height = w == 65535 ? 65535 : 2, n.code = c.code, n.depth = c.depth;
            n.data = QByteArray(64, '\x41');
            if (w != width)
                expected << QStringLiteral(
                                "sizes.sff: sprite 1,%1 (#%2): The sprite's %3 x %4 pixels can't come from "
                                "its 64 bytes of data")
                                .arg(nodes.size())
                                .arg(nodes.size() + 1)
                                .arg(n.width)
                                .arg(n.height);
            nodes.append(n);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sizes.sff"));
        ASSERT_TRUE(writeFile(path, archive2x(QSprites::Version_201, nodes)));
        ScriptedPrompt prompt;
        QSprites sprites(nullptr, 0, false);
        ASSERT_TRUE(sprites.fromFile(path));
        ASSERT_EQ(sprites.count(), nodes.size());
        EXPECT_EQ(saidProblems(prompt), expected);
        for (int k = 0; k < sprites.count(); ++k)
            EXPECT_EQ(sprites.at(uint(k))->imageRecord() != nullptr, k == 0) << k;
    }
}

// A PCX header: 8 bits a pixel in `planes` planes (1 bit in 5 planes for depth 5).
QByteArray pcxHeader(int bits, int planes, int width, int height, int bytesPerLine) {
    QByteArray h(128, '\0');
    auto put16 = [&h](int at, int value) {
        h[at] = char(value & 0xFF);
        h[at + 1] = char((value >> 8) & 0xFF);
    };
    h[0] = 10, h[1] = 5, h[2] = 1, h[3] = char(bits);
    put16(8, width - 1);
    put16(10, height - 1);
    h[65] = char(planes);
    put16(66, bytesPerLine);
    return h;
}

// A version 1.01 archive of the given PCX files, sprites (1, 0), (1, 1), ...
QByteArray archive101(const QList<QByteArray> &pictures) {
    QByteArray f("VandelorSpr\0", 12);
    auto u32 = [&](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        f.append(b);
    };
    u32(QSprites::Version_101), u32(1), u32(quint32(pictures.size())), u32(512), u32(32);
    f.append(QByteArray(512 - f.size(), '\0'));
    for (int i = 0; i < pictures.size(); ++i) {
        const QByteArray &pcx = pictures.at(i);
        u32(quint32(f.size() + 32 + pcx.size())), u32(quint32(pcx.size()));
        QByteArray sub(24, '\0');
        qToLittleEndian<quint16>(1, sub.data() + 4);
        qToLittleEndian<quint16>(quint16(i), sub.data() + 6);
        f.append(sub).append(pcx);
    }
    return f;
}

TEST(SpriteFiles, V101PicturesTheFormatCannotHoldAreRefused) {
    // runs of 63 zeros: enough data for the pictures' plane lines
    QByteArray zeros;
    for (int i = 0; i < 1100; ++i)
        zeros.append('\xFF').append('\0');
    const QByteArray palette = QByteArray(1, '\x0C') + QByteArray(768, '\x20');
    const QList<QByteArray> pictures = {
        pcxHeader(8, 1, 3, 2, 3) + QByteArray(6, '\x05') + palette, // a good one
        pcxHeader(8, 1, 1, 65536, 1) + zeros + palette,             // 65 536 rows
        pcxHeader(1, 5, 65536, 1, 8192) + zeros,                    // 65 536 one-bit columns
        pcxHeader(8, 1, 9, 2, 4) + zeros + palette,                 // wider than its lines
        pcxHeader(8, 3, 4000, 4000, 4000) + QByteArray(2, '\xFF'),  // far more than its bytes
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.sff"));
    ASSERT_TRUE(writeFile(path, archive101(pictures)));
    ScriptedPrompt prompt;
    QSprites sprites(nullptr, 0, false);
    ASSERT_TRUE(sprites.fromFile(path));
    ASSERT_EQ(sprites.count(), 5);
    EXPECT_EQ(sprites.at(0)->imageProperties().width, 3);
    for (int k = 1; k < 5; ++k)
        EXPECT_EQ(sprites.at(uint(k))->imageRecord(), nullptr) << k;
    const QStringList texts = saidProblems(prompt);
    const QString cant =
        QStringLiteral("big.sff: sprite 1,%1 (#%2): The PCX image of the sprite can't be read: %3");
    EXPECT_EQ(
        texts,
        (QStringList{
            cant.arg(1).arg(2).arg(QStringLiteral("its 1 x 65536 pixels are more than a sprite can hold "
                                                  "(65535 x 65535)")),
            cant.arg(2).arg(3).arg(QStringLiteral("its 65536 x 1 pixels are more than a sprite can hold "
                                                  "(65535 x 65535)")),
            cant.arg(3).arg(4).arg(QStringLiteral("it is 9 pixels wide but its lines hold 4 bytes")),
            cant.arg(4).arg(5).arg(QStringLiteral("its 4000 x 4000 pixels can't come from 2 bytes of "
                                                  "data"))}));
    // such a sprite is not saved as an empty one either
    prompt.boxes.clear();
    EXPECT_FALSE(sprites.toFile(dir.filePath(QStringLiteral("again.sff")), QSprites::Version_101));
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Empty sprite!"));
}

TEST(SpriteFiles, SaveFailsWhenASpritesPictureCannotBeRead) {
    // a 2.01 archive whose second sprite holds bytes that are no PNG: copied as they
    // are in 2.01, but no other version can write the sprite
    QList<Node> nodes;
    Node good;
    good.width = 4, good.height = 2, good.code = 10, good.depth = 8;
    good.data = encodePNG(indexedImage(4, 2, 3));
    Node bad = good;
    bad.data = QByteArray("not a png at all");
    nodes << good << bad;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.sff"));
    ASSERT_TRUE(writeFile(path, archive2x(QSprites::Version_201, nodes)));
    QSprites sprites(nullptr, 0, false);
    ASSERT_TRUE(sprites.fromFile(path));
    sprites.at(0)->setOffsetX(3);
    const QByteArray before = readFile(path);
    for (quint32 version : {QSprites::Version_101, QSprites::Version_200}) {
        SCOPED_TRACE(version);
        ScriptedPrompt prompt;
        EXPECT_FALSE(sprites.toFile(path, version));
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Sprite saving error"));
        EXPECT_EQ(prompt.boxes[0].text,
                  QStringLiteral(
                      "An error occurred when saving the sprite 1,1 (#2).\nIts image data can't be read."));
        EXPECT_EQ(readFile(path), before);
        EXPECT_TRUE(sprites.isModified());
    }
    EXPECT_TRUE(sprites.toFile(path, QSprites::Version_201));
    EXPECT_FALSE(sprites.isModified());
}

} // namespace

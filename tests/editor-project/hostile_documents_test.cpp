// Hostile documents: a character made by code, one of its files damaged the way a downloaded
// character can be, opened as pm3 opens a project (QProject::fromFile) and saved. The cases
// come from a fixed seed, spread over shards that run side by side: sprite archives whose
// header counts more sprites, palettes or nodes than the file holds (with 200 KB of zeros
// appended or not) or exactly as many zeros as it holds, or whose last sprite's data the end of
// the file cuts; damaged sound archives; animation text with thousands of repeated collision-box
// lines or declarations; text files in code pages with two-byte sets left open, in UTF-16 and
// UTF-32 with and without a byte-order mark, or with bytes their page cannot read; a file of the
// character that is a second name (a hard link) of a file outside it, changed and saved. Each open
// and save ends (a hang runs into the time limit of the test's entry) with the process under 1 GB;
// a refusal says why in one box; one edited line of a text file is written as edited while every
// other line keeps its bytes, and no other file of the character changes (a file with other names
// is refused by the save, which would split it from them).
#include <sys/resource.h>
#include <unistd.h>

#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "editor/project/qanimations.h"
#include "editor/project/qcommands.h"
#include "editor/settings/codepages.h"
#include "tests/editor-project/project_support.h"

struct QAnimationsTestAccess {
    static quint64 walked(const QAnimations &model) { return model.walked_; }
};

namespace {

using namespace fixture;

const int kShards = 4;
const int kCases = 80;
const long kMaxRssKb = 1024L * 1024;

long PeakRssKb() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void Put32(QByteArray &bytes, int at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}
quint32 Get32(const QByteArray &bytes, int at) {
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(uchar(bytes.at(at + i))) << (8 * i);
    return v;
}

// The bytes of text in UTF-16 or UTF-32 of either order, a character a unit (no character
// here lies beyond U+FFFF).
QByteArray Units(const QString &text, int size, bool big) {
    QByteArray out;
    for (QChar c : text)
        for (int i = 0; i < size; ++i)
            out += char(((c.unicode() >> (8 * (big ? size - 1 - i : i))) & 0xFF));
    return out;
}

// A case: what it does to the character in `folder`, the code page the project is opened with,
// the box the open shows (none: no box) with a part of its text, and for a text file in a code
// page, that file and its units, whose line "; the maker's line" is edited before the save.
struct Case {
    std::string what;
    std::function<void(const QString &folder)> damage;
    int codePage = 0;
    QString box, boxSays;
    QString textFile; // relative; empty: no text file of its own
    int unit = 1;
    bool big = false;
    int prefix = 0;            // the bytes of its byte-order mark
    bool refused = false;      // the text file cannot be read in its page
    bool keepsTheRest = false; // the box names a damaged sprite: the others load
    // a change made before the save, and a part of why the save did not write a file (none: it
    // wrote every file), which the save's caller shows
    std::function<void(QProject &)> change;
    QString saveSays;
};

const QString kMarker = QStringLiteral("; the maker's line");

// Sprite archives: a header word of the 2.01 archive (or of the same archive saved as 1.01)
// set beyond the file, with zeros appended or not; an archive of zeros whose count is as many as
// the file holds; or the archive cut a few bytes into the data of its last sprite.
Case SpriteCase(int n, std::mt19937 &rng) {
    Case c;
    const int pick = n % 7;
    const bool zeros = rng() % 2;
    if (pick == 6) {
        const int cut = 1 + int(rng() % 8);
        c.what = "the 2.01 archive without its last " + std::to_string(cut) + " bytes, in a sprite's data";
        c.damage = [cut](const QString &folder) {
            const QString path = folder + QStringLiteral("/hero.sff");
            QByteArray bytes = readFile(path);
            bytes.chop(cut);
            writeFile(path, bytes);
        };
        c.box = QStringLiteral("Sprite loading error");
        c.boxSays = QStringLiteral("past the end of the file");
        c.keepsTheRest = true;
        return c;
    }
    if (pick == 5) {
        const bool palettes = (n / 6) % 2;
        c.what = std::string("a 2.01 archive of zeros, as many ") + (palettes ? "palettes" : "sprites") +
                 " as its 200 KB hold";
        c.damage = [palettes](const QString &folder) {
            QByteArray bytes(512 + 200 * 1024, '\0');
            bytes.replace(0, 12, QByteArray("VandelorSpr\0", 12));
            Put32(bytes, 12, 0x02000100u);
            Put32(bytes, 36, 512);
            Put32(bytes, 44, 512);
            Put32(bytes, palettes ? 48 : 40, quint32((bytes.size() - 512) / (palettes ? 16 : 28)));
            writeFile(folder + QStringLiteral("/hero.sff"), bytes);
        };
        return c;
    }
    static const int fields[] = {40, 48, 40, 48, 20};
    const int field = fields[pick];
    const bool v1 = field == 20;
    const int choice = (n / 6 + int(rng() % 2)) % 3;
    c.what = std::string(v1            ? "1.01 image count"
                         : field == 40 ? "2.01 sprite count"
                                       : "2.01 palette count") +
             (choice == 0   ? " 0xFFFFFFFF"
              : choice == 1 ? " 2^28"
                            : " one more than the file has room for") +
             (zeros ? ", 200 KB of zeros appended" : "");
    c.damage = [=](const QString &folder) {
        const QString path = folder + QStringLiteral("/hero.sff");
        if (v1) {
            QSprites sprites(nullptr, 0, false);
            if (!sprites.fromFile(path) || !sprites.toFile(path, QSprites::Version_101))
                ADD_FAILURE() << "no 1.01 archive";
        }
        QByteArray bytes = readFile(path);
        if (zeros) bytes += QByteArray(200 * 1024, '\0');
        const int node = v1 ? 32 : field == 40 ? 28 : 16;
        const quint32 start = v1 ? 512 : Get32(bytes, field - 4);
        const quint32 room = quint32((bytes.size() - qint64(start)) / node) + 1;
        Put32(bytes, field, choice == 0 ? 0xFFFFFFFFu : choice == 1 ? 0x10000000u : room);
        writeFile(path, bytes);
    };
    c.box = QStringLiteral("Sprite loading error");
    c.boxSays = v1 ? QStringLiteral("sprites, more than its") : QStringLiteral("do not fit in its");
    return c;
}

// Sound archives: the count, a record's offsets or the signature damaged, the file cut, zeros
// appended; or an archive of zero-length records, as many as its 200 KB hold.
Case SoundCase(int n) {
    Case c;
    const int pick = n % 7;
    static const char *const what[] = {"sound count 0xFFFFFFFF, 200 KB of zeros appended",
                                       "one sound more than the archive holds",
                                       "cut inside the second sound",
                                       "the first sound's next offset beyond the end",
                                       "the first sound's next offset inside its own head",
                                       "another signature",
                                       "200 KB of empty records under one name, as many as it holds"};
    static const char *const says[] = {"sounds, more than its",
                                       "The file ends inside the head",
                                       "past the end of the file",
                                       "past the end of the file",
                                       "inside this one's head",
                                       "is not a sound archive",
                                       nullptr};
    c.what = what[pick];
    c.damage = [pick](const QString &folder) {
        const QString path = folder + QStringLiteral("/hero.snd");
        QByteArray bytes = readFile(path);
        switch (pick) {
        case 0:
            bytes += QByteArray(200 * 1024, '\0');
            Put32(bytes, 16, 0xFFFFFFFFu);
            break;
        case 1:
            Put32(bytes, 16, Get32(bytes, 16) + 1);
            break;
        case 2:
            bytes.chop(100);
            break;
        case 3:
            Put32(bytes, 512, quint32(bytes.size() + 1000));
            break;
        case 4:
            Put32(bytes, 512, 520);
            break;
        case 5:
            bytes[4] = 'x';
            break;
        default:
            bytes = bytes.left(512) + QByteArray(200 * 1024, '\0');
            Put32(bytes, 16, 200 * 1024 / 16);
            break;
        }
        writeFile(path, bytes);
    };
    if (says[pick]) {
        c.box = QStringLiteral("Sound loading error");
        c.boxSays = QString::fromLatin1(says[pick]);
    }
    return c;
}

// Animation text: thousands of copies of a collision-box line, a declaration, or both, in the
// first action.
Case BoxLinesCase(int n) {
    static const int counts[] = {5000, 10000, 20000, 40000};
    static const char *const lines[] = {"  Clsn2[0] = -10, -30, 10, 0\n", "Clsn2: 1\n",
                                        "Clsn2: 1\n  Clsn2[0] = -10, -30, 10, 0\n"};
    static const char *const names[] = {"box lines", "declarations", "declarations with their box"};
    const int kind = n % 3, count = counts[(n / 3) % 4];
    Case c;
    c.what = std::to_string(count) + " repeated " + names[kind];
    c.damage = [=](const QString &folder) {
        QByteArray air = characterAir();
        QByteArray repeated;
        for (int i = 0; i < count; ++i)
            repeated += lines[kind];
        air.insert(air.indexOf("0,0, 0,0, 10"), repeated);
        writeFile(folder + QStringLiteral("/hero.air"), air);
    };
    return c;
}

// A text file of the character in a code page: its text with the maker's line and a comment
// the page reads its own way, written in that page.
Case CodePageCase(int n, std::mt19937 &rng) {
    static const char *const files[] = {"hero.cmd", "hero.cns", "states/extra.cns", "hero.air"};
    const QString file = QString::fromLatin1(files[rng() % 4]);
    const int pick = n % 7;
    Case c;
    c.textFile = file;
    c.what = file.toStdString();
    c.damage = [=](const QString &folder) {
        const QString path = folder + QLatin1Char('/') + file;
        QString text = QString::fromLatin1(readFile(path));
        text.insert(0, kMarker + QStringLiteral("\r\n"));
        QByteArray bytes;
        switch (pick) {
        case 0:
        case 1:
            // a two-byte set opened in a comment and left open
            bytes = "; \x1b$B comment\r\n" + text.toLatin1();
            break;
        case 2:
            bytes = Units(text, 2, false);
            break;
        case 3:
            bytes = Units(QChar(0xFEFF) + text, 2, true);
            break;
        case 4:
            bytes = Units(QChar(0xFEFF) + text, 4, false);
            break;
        case 5:
            bytes = Units(QChar(0xFEFF) + text, 2, false) + "!";
            break;
        default:
            bytes = Units(text, 4, true);
            break;
        }
        writeFile(path, bytes);
    };
    static const char *const what[] = {", an ISO-2022 set left open in a comment, UTF-8 chosen",
                                       ", an ISO-2022 set left open, System chosen",
                                       " in UTF-16LE without a byte-order mark, UTF-16LE chosen",
                                       " in UTF-16BE with its mark, UTF-8 chosen",
                                       " in UTF-32LE with its mark, windows-1252 chosen",
                                       " in UTF-16LE with its mark and a byte over",
                                       " in UTF-32BE without a mark, UTF-32BE chosen"};
    static const char *const pages[] = {"UTF-8",        nullptr, "UTF-16LE", "UTF-8",
                                        "windows-1252", nullptr, "UTF-32BE"};
    c.what += what[pick];
    c.codePage = pages[pick] ? codecIndex(pages[pick]) : 0;
    c.unit = pick >= 2 ? (pick == 4 || pick == 6 ? 4 : 2) : 1;
    c.big = pick == 3 || pick == 6;
    c.prefix = pick >= 3 && pick <= 5 ? c.unit : 0;
    c.refused = pick == 5;
    if (c.refused) {
        c.box = QStringLiteral("Open file");
        c.boxSays = QStringLiteral("can't be read in the code page UTF-16LE");
    }
    return c;
}

// A file of the character that is a second name (a hard link) of a file outside it, as a state
// file shared between characters: it opens as any, and once its document has changed the save
// refuses it with the reason, both names keeping the one file as it was.
QSyntaxTextEditor *DocumentOf(QProject &p, const QString &file);

Case HardLinkCase(int n) {
    static const char *const files[] = {"hero.cns", "states/extra.cns", "hero.sff", "hero.cmd",
                                        "hero.snd", "hero.air",         "hero.def"};
    const QString file = QString::fromLatin1(files[n % 7]);
    Case c;
    c.what = file.toStdString() + ", a second name of shared/" + QFileInfo(file).fileName().toStdString();
    c.damage = [file](const QString &folder) {
        QDir().mkpath(folder + QStringLiteral("/shared"));
        const QByteArray from = QFile::encodeName(folder + QLatin1Char('/') + file);
        const QByteArray to =
            QFile::encodeName(folder + QStringLiteral("/shared/") + QFileInfo(file).fileName());
        if (::link(from.constData(), to.constData()) != 0) ADD_FAILURE() << "no hard link";
    };
    c.change = [file](QProject &p) {
        if (file == QLatin1String("hero.sff")) {
            QSprite *s = p.sprites()->at(0);
            s->setAxis(QPoint(s->offsetX() + 1, s->offsetY()));
        } else if (file == QLatin1String("hero.snd")) {
            p.sounds()->setSubItem(1, QSubItem(5, 3));
        } else if (file == QLatin1String("hero.def")) {
            p.definitions()->document()->setModified(true);
        } else {
            DocumentOf(p, file)->document()->setModified(true);
        }
    };
    c.saveSays = QStringLiteral("it has other names (2 hard links), which would keep the old file");
    return c;
}

// The cases of the whole run, from one seed: the families in turn, and in each family its kinds
// of damage in turn, the rest of each case chosen by the seed.
std::vector<Case> MakeCases() {
    std::mt19937 rng(90);
    std::vector<Case> cases;
    int made[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < kCases; ++i) {
        // each shard meets every family
        const int family = (i / kShards + i % kShards) % 5;
        const int n = made[family]++;
        switch (family) {
        case 0:
            cases.push_back(SpriteCase(n, rng));
            break;
        case 1:
            cases.push_back(SoundCase(n));
            break;
        case 2:
            cases.push_back(BoxLinesCase(n));
            break;
        case 3:
            cases.push_back(HardLinkCase(n));
            break;
        default:
            cases.push_back(CodePageCase(n, rng));
            break;
        }
    }
    return cases;
}

// The lines of a file in units of `size` bytes after a mark of `prefix` bytes, each without its
// line end (CR LF or LF).
QList<QByteArray> LinesOf(const QByteArray &bytes, int size, bool big, int prefix) {
    auto unit = [&](char c) {
        QByteArray u(size, '\0');
        u[big ? size - 1 : 0] = c;
        return u;
    };
    const QByteArray lf = unit('\n'), cr = unit('\r');
    QList<QByteArray> lines;
    int at = prefix;
    for (int i = prefix; i + size <= bytes.size(); i += size) {
        if (bytes.mid(i, size) != lf) continue;
        QByteArray line = bytes.mid(at, i - at);
        if (line.endsWith(cr)) line.chop(size);
        lines << line;
        at = i + size;
    }
    return lines << bytes.mid(at);
}

// The text document of a file of the project.
QSyntaxTextEditor *DocumentOf(QProject &p, const QString &file) {
    if (file == QLatin1String("hero.cmd")) return p.commands();
    if (file == QLatin1String("hero.air")) return p.animations()->document();
    for (int i = 0; i < p.statesCount(); ++i)
        if (p.states(i)->fileName().endsWith(file)) return p.states(i);
    return nullptr;
}

void RunCase(const Case &c) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString def = writeCharacter(folder);
    c.damage(folder);
    std::map<QString, QByteArray> before;
    for (const QString &name : filesUnder(folder))
        before[name] = readFile(folder + QLatin1Char('/') + name);

    AnswerPrompt prompt;
    QProject p(0, false);
    ASSERT_TRUE(p.fromFile(def, c.codePage, false, false));
    if (c.box.isEmpty()) {
        EXPECT_TRUE(prompt.titles.isEmpty() ||
                    prompt.titles == QStringList{QStringLiteral("Sprite loading error")})
            << prompt.titles.join(QLatin1Char('|')).toStdString();
    } else {
        ASSERT_EQ(prompt.titles, QStringList{c.box}) << prompt.texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(prompt.texts.at(0).contains(c.boxSays)) << prompt.texts.at(0).toStdString();
    }
    // what was refused holds nothing; the rest is there
    if (c.box == QLatin1String("Sprite loading error")) {
        if (c.keepsTheRest)
            EXPECT_GT(p.sprites()->count(), 0);
        else
            EXPECT_EQ(p.sprites()->count(), 0);
    }
    if (c.box == QLatin1String("Sound loading error")) {
        EXPECT_EQ(p.sounds()->count(), 0);
    }
    if (c.box.isEmpty() && c.textFile.isEmpty()) {
        EXPECT_EQ(p.animations()->count(), 2);
    }

    // one line of the text file edited, and the project saved
    QString edited;
    if (!c.textFile.isEmpty() && !c.refused) {
        QSyntaxTextEditor *doc = DocumentOf(p, c.textFile);
        ASSERT_NE(doc, nullptr);
        for (QTextBlock b = doc->document()->begin(); b.isValid(); b = b.next()) {
            if (b.text() != kMarker) continue;
            QTextCursor cursor(b);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            cursor.insertText(QStringLiteral("; edited"));
            edited = c.textFile;
            break;
        }
        ASSERT_FALSE(edited.isEmpty()) << "the maker's line is not a line of the document";
    }
    if (c.change) c.change(p);
    prompt.titles.clear();
    prompt.texts.clear();
    p.save();
    // the documents say nothing themselves: the save's caller shows what it did not write
    EXPECT_TRUE(prompt.titles.isEmpty()) << prompt.texts.join(QLatin1Char('|')).toStdString();
    if (c.saveSays.isEmpty()) {
        EXPECT_TRUE(p.saveFailures().isEmpty()) << p.saveFailures().join(QLatin1Char('|')).toStdString();
    } else {
        ASSERT_EQ(p.saveFailures().size(), 1) << p.saveFailures().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(p.saveFailures().at(0).contains(c.saveSays)) << p.saveFailures().at(0).toStdString();
    }
    EXPECT_LT(PeakRssKb(), kMaxRssKb);

    // every file as it was, but the edited one: its other lines as they were
    const QStringList after = filesUnder(folder);
    EXPECT_EQ(after.size(), int(before.size())) << after.join(QLatin1Char(' ')).toStdString();
    for (const auto &b : before) {
        const QByteArray now = readFile(folder + QLatin1Char('/') + b.first);
        if (b.first != edited) {
            EXPECT_TRUE(now == b.second) << b.first.toStdString() << " changed";
            continue;
        }
        const QList<QByteArray> was = LinesOf(b.second, c.unit, c.big, c.prefix);
        const QList<QByteArray> is = LinesOf(now, c.unit, c.big, c.prefix);
        EXPECT_EQ(now.left(c.prefix), b.second.left(c.prefix));
        ASSERT_EQ(is.size(), was.size());
        for (int i = 0; i < is.size(); ++i) {
            const bool marker =
                c.unit == 1 ? was.at(i) == kMarker.toLatin1() : was.at(i) == Units(kMarker, c.unit, c.big);
            if (marker)
                EXPECT_EQ(is.at(i), c.unit == 1 ? QByteArray("; edited")
                                                : Units(QStringLiteral("; edited"), c.unit, c.big));
            else
                EXPECT_EQ(is.at(i).toHex(' ').toStdString(), was.at(i).toHex(' ').toStdString())
                    << "line " << i + 1;
        }
    }
}

class HostileDocuments : public ::testing::TestWithParam<int> {};

TEST_P(HostileDocuments, OpenAndSaveEndSayWhyAndKeepWhatWasNotEdited) {
    static const std::vector<Case> cases = MakeCases();
    for (size_t i = size_t(GetParam()); i < cases.size(); i += kShards)
        RunCase(cases[i]);
}

INSTANTIATE_TEST_SUITE_P(Shards, HostileDocuments, ::testing::Range(0, kShards));

// The elements the animation model steps over in the text, per line of animation text, when it
// loads an action holding `count` copies of `line`.
double StepsALine(const QByteArray &line, int count) {
    QByteArray text = "[Begin Action 0]\nClsn2Default: 1\n  Clsn2[0] = -5, -90, 5, -80\n";
    for (int i = 0; i < count; ++i)
        text += line;
    text += "0,0, 0,0, 5\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.air"));
    writeFile(path, text);
    QSyntaxTextEditor doc(nullptr, QProjectFileType::AirFile, true, QSyntaxProcessor::DefaultVersion, true);
    QAnimations model(nullptr, &doc);
    EXPECT_TRUE(model.fromFile(path, 0, false));
    EXPECT_EQ(model.count(), 1);
    EXPECT_EQ(model.at(0)->frameCount(), 1);
    return double(QAnimationsTestAccess::walked(model)) / count;
}

// The work of loading a line of animation text stays the same from 5 000 to 20 000 copies of a
// box line, a declaration, or both: the model steps over a few elements a line, however many
// lines there are (a load that looked for each box's declaration through the boxes above it
// stepped over all of them for every box). Its time is a row of the benchmark table
// (bench/editor_box_lines.cpp).
TEST(HostileAnimationText, ManyBoxLinesLoadInWorkThatGrowsWithTheLines) {
    for (const char *line :
         {"  Clsn2[0] = -10, -80, 10, 0\n", "Clsn2: 1\n", "Clsn2: 1\n  Clsn2[0] = -10, -80, 10, 0\n"}) {
        SCOPED_TRACE(line);
        const double few = StepsALine(line, 5000), many = StepsALine(line, 20000);
        std::printf("%.*s: %.3f elements stepped over a line among 5 000, %.3f among 20 000\n",
                    int(std::strlen(line) - 1), line, few, many);
        EXPECT_LT(many, 16.0) << "elements stepped over a line";
        EXPECT_LT(many, few * 1.01 + 0.01)
            << few << " elements a line among 5 000, " << many << " among 20 000";
    }
}

} // namespace

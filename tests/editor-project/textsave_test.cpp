// Saving a text document changes nothing it was not asked to: every line the
// user did not edit is written back byte for byte, whatever bytes it holds and
// whatever code page the file was read in (one-byte pages, multi-byte pages,
// the stateful ISO-2022 and HZ pages, UTF-16 and UTF-32 with and without a
// byte-order mark); a file that cannot be read in its code page says so.
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <random>

#include "editor/project/qanimations.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/settings/codepages.h"
#include "tests/common/tool_runner.h"
#include "tests/editor-project/animations_support.h"
#include "tests/editor-common/qtfiles.h"

namespace {

// How a fixture's code page lays its lines out: the size of its code units
// (1, or 2 and 4 for UTF-16 and UTF-32) and their order.
struct Units {
    int size = 1;
    bool big = false;
    // a line feed and a carriage return other than the units of 0A and 0D (EBCDIC)
    QByteArray lineFeed, carriageReturn;
    QByteArray of(quint32 value) const {
        QByteArray out(size, '\0');
        for (int i = 0; i < size; ++i)
            out[big ? size - 1 - i : i] = char((value >> (8 * i)) & 0xFF);
        return out;
    }
    QByteArray lf() const { return lineFeed.isEmpty() ? of('\n') : lineFeed; }
    QByteArray cr() const { return carriageReturn.isEmpty() ? of('\r') : carriageReturn; }
};

// The units of a codec as it writes a line feed and a carriage return after text.
Units unitsOf(QTextCodec *codec) {
    auto after = [codec](const char *end) {
        QTextEncoder a(codec, QTextCodec::IgnoreHeader), b(codec, QTextCodec::IgnoreHeader);
        const QByteArray text = a.fromUnicode(QStringLiteral("a"));
        const QByteArray ended = b.fromUnicode(QStringLiteral("a") + QLatin1String(end));
        return ended.startsWith(text) ? ended.mid(text.size()) : QByteArray("\n");
    };
    Units u;
    u.lineFeed = after("\n");
    u.carriageReturn = after("\r");
    u.size = u.lineFeed.size() == 2 || u.lineFeed.size() == 4 ? u.lineFeed.size() : 1;
    u.big = u.size > 1 && u.lineFeed.at(0) == '\0';
    return u;
}

// A line of a file as a save compares it: its bytes and the line end after it
// (a line feed, a carriage return alone, or a carriage return and a line feed;
// none after the last line), in whole units after a byte-order mark of
// `prefix` bytes. A save keeps both of every line not edited.
struct FileLine {
    QByteArray bytes, end;
    std::string hex() const { return (bytes + end).toHex(' ').toStdString(); }
};

QList<FileLine> linesOf(const QByteArray &bytes, const Units &u = Units(), int prefix = 0) {
    const QByteArray lf = u.lf(), cr = u.cr();
    QList<FileLine> lines;
    int at = prefix;
    for (int i = prefix; i < bytes.size(); i += u.size) {
        QByteArray end;
        if (bytes.mid(i, cr.size()) == cr)
            end = bytes.mid(i + cr.size(), lf.size()) == lf ? cr + lf : cr;
        else if (bytes.mid(i, lf.size()) == lf)
            end = lf;
        if (end.isEmpty()) continue;
        lines << FileLine{bytes.mid(at, i - at), end};
        at = i + end.size();
        i = at - u.size;
    }
    lines << FileLine{bytes.mid(at), QByteArray()};
    return lines;
}

// A document of each kind, as a project keeps it.
struct Loaded {
    std::unique_ptr<QSyntaxTextEditor> text;
    std::unique_ptr<QAnimations> animations;
};

Loaded load(const QByteArray &suffix) {
    Loaded d;
    if (suffix == "def") {
        d.text = std::make_unique<QDefinitions>(nullptr);
    } else if (suffix == "cmd") {
        d.text = std::make_unique<QCommands>(nullptr);
    } else if (suffix == "air") {
        d.text = std::make_unique<QSyntaxTextEditor>(nullptr, QProjectFileType::AirFile, true,
                                                     QSyntaxProcessor::DefaultVersion, true);
        d.animations = std::make_unique<QAnimations>(nullptr, d.text.get());
    } else {
        d.text = std::make_unique<QSyntaxTextEditor>(nullptr, QProjectFileType::StateFile, false,
                                                     QSyntaxProcessor::DefaultVersion, true);
    }
    return d;
}

struct Kind {
    QByteArray suffix;
    QByteArray text;
};

const Kind kinds[] = {
    {"def",
     "; The kit's fighter\n[Info]\nname = \"Kit\"\ndisplayname = \"Kit Fighter\"\nversion = 01,01,2024\n"
     "author = \"The kit\"\n\n[Files]\ncmd = kit.cmd\ncns = kit.cns\nst = kit.st\nsprite = kit.sff\n"
     "anim = kit.air\nsound = kit.snd\npal1 = kit1.act\n\n[Arcade]\nintro.storyboard =\n"},
    {"cmd",
     "[Remap]\nx = x\ny = y\n\n[Defaults]\ncommand.time = 15\n\n; Quarter circle forward\n"
     "[Command]\nname = \"QCF_x\"\ncommand = ~D, DF, F, x\ntime = 15\n\n[Command]\nname = \"holdfwd\"\n"
     "command = /$F\ntime = 1\n\n[Statedef -1]\n\n[State -1, Punch]\ntype = ChangeState\nvalue = 200\n"
     "triggerall = command = \"x\"\ntrigger1 = statetype = S && ctrl\n"},
    {"air", "; Standing\n[Begin Action 0]\nClsn2Default: 2\n  Clsn2[0] = -10, -80, 10, 0\n"
            "  Clsn2[1] = -5, -90, 5, -80\n0,0, 0,0, 10\n0,1, 0,0, 10\n0,2, 0,0, 10\n\n; Punch\n"
            "[Begin Action 200]\nClsn2: 1\n  Clsn2[0] = -10, -80, 10, 0\n200,0, 0,0, 3\nClsn1: 1\n"
            "  Clsn1[0] = 10, -70, 40, -60\n200,1, 0,0, 4\n200,2, 0,0, 6\n"},
    {"cns",
     "[Data]\nlife = 1000\nattack = 100\n\n[Size]\nxscale = 1\nyscale = 1\n\n; Stand\n[Statedef 0]\n"
     "type = S\nphysics = S\nsprpriority = 0\n\n[State 0, 1]\ntype = ChangeAnim\ntrigger1 = Anim != 0\n"
     "value = 0\n\n[State 0, 2]\ntype = VelSet\ntrigger1 = Time = 0\ny = 0\n"},
};

// What a downloaded file can hold that no code page reads back as it stands;
// in a stateful page (ISO-2022, HZ) also escapes and shifts left open.
QByteArray mutate(QByteArray text, std::mt19937 &rng, QStringList &done, bool stateful) {
    auto lineStart = [&] {
        QList<int> starts{0};
        for (int i = 0; i < text.size(); ++i)
            if (text.at(i) == '\n') starts << i + 1;
        return starts.at(int(rng() % unsigned(starts.size())));
    };
    auto anywhere = [&] { return int(rng() % unsigned(text.size() + 1)); };
    const int count = 1 + int(rng() % 5);
    for (int m = 0; m < count; ++m) {
        switch (rng() % (stateful ? 12 : 9)) {
        case 0:
            text.insert(lineStart(), QByteArray("\0\0\0\x80", 4));
            done << "00 00 00 80 starts a line";
            break;
        case 1: {
            QByteArray high;
            for (unsigned n = 1 + rng() % 4; n > 0; --n)
                high += char(0x80 + rng() % 0x80);
            text.insert(anywhere(), high);
            done << "bytes 80-FF";
            break;
        }
        case 2:
            text.insert(anywhere(), '\r');
            done << "a carriage return alone";
            break;
        case 3:
            text.prepend("\xEF\xBB\xBF");
            done << "a UTF-8 byte-order mark";
            break;
        case 4:
            text.insert(anywhere(), QByteArray(1 + int(rng() % 3), '\0'));
            done << "NUL bytes";
            break;
        case 5:
            text.insert(anywhere(), rng() % 2 ? QByteArray("\xC2\xA0") : QByteArray("\xA0"));
            done << "a no-break space";
            break;
        case 6:
            text.insert(anywhere(), rng() % 2 ? QByteArray("\xC3\x28") : QByteArray("\xE2\x82"));
            done << "a UTF-8 sequence broken off";
            break;
        case 7:
            text.insert(anywhere(), rng() % 2 ? QByteArray("\xE2\x80\xA8") : QByteArray("\xE2\x80\xA9"));
            done << "a line or paragraph separator";
            break;
        case 8:
            text.replace("\r\n", "\n").replace("\n", "\r\n");
            done << "CR LF line ends";
            break;
        case 9: {
            // a two-byte set opened and never closed, with an odd byte or two in it
            static const char *const opens[] = {"\x1b$B", "\x1b$)C", "\x1b$A", "\x1b$)A", "~{"};
            QByteArray open = opens[rng() % 5];
            for (unsigned n = rng() % 3; n > 0; --n)
                open += char(0x21 + rng() % 0x5E);
            text.insert(anywhere(), open);
            done << "a two-byte set left open";
            break;
        }
        case 10:
            text.insert(anywhere(), rng() % 2 ? '\x0e' : '\x0f');
            done << "a shift out or in alone";
            break;
        default:
            text.insert(anywhere(), rng() % 2 ? QByteArray("\x1b") : QByteArray("\x1b(J\\~"));
            done << "an escape alone, or to another one-byte set";
            break;
        }
    }
    return text;
}

// The same for text in code units of two or four bytes, after a byte-order mark
// of `prefix` bytes. `broken` tells whether the bytes are no longer whole
// characters (a unit cut short, half a character at the end).
QByteArray mutateUnits(QByteArray text, int prefix, const Units &u, std::mt19937 &rng, QStringList &done,
                       bool *broken) {
    auto anywhere = [&] {
        return prefix + u.size * int(rng() % unsigned((text.size() - prefix) / u.size + 1));
    };
    const int count = 1 + int(rng() % 5);
    for (int m = 0; m < count; ++m) {
        switch (rng() % 8) {
        case 0:
            text.insert(anywhere(), u.of(0));
            done << "a NUL character";
            break;
        case 1:
            text.insert(anywhere(), u.of('\r'));
            done << "a carriage return alone";
            break;
        case 2:
            text.insert(anywhere(), u.of(rng() % 2 ? 0x2028 : 0x2029));
            done << "a line or paragraph separator";
            break;
        case 3:
            text.insert(anywhere(), u.of(0xFEFF));
            done << "a byte-order mark inside the text";
            break;
        case 4: {
            // a character beyond the first 65 536: a surrogate pair in UTF-16
            const quint32 c = 0x10000 + rng() % 0xF0000;
            text.insert(anywhere(), u.size == 4 ? u.of(c)
                                                : u.of(0xD800 + ((c - 0x10000) >> 10)) +
                                                      u.of(0xDC00 + ((c - 0x10000) & 0x3FF)));
            done << "a character beyond U+FFFF";
            break;
        }
        case 5: {
            quint32 c = 0xA0 + rng() % 0xD700; // below the surrogates
            text.insert(anywhere(), u.of(c));
            done << "a character of another script";
            break;
        }
        case 6: {
            QByteArray ends;
            const QByteArray crlf = u.of('\r') + u.of('\n');
            for (int i = 0; i < prefix; ++i)
                ends += text.at(i);
            for (int i = prefix; i < text.size(); i += u.size) {
                if (text.mid(i, 2 * u.size) == crlf) continue; // the CR of a CR LF goes
                ends += text.mid(i, u.size);
            }
            text = ends;
            done << "line feeds alone";
            break;
        }
        default:
            // rare: the last one, so that nothing after it can make it whole again
            if (m + 1 == count && rng() % 3 == 0) {
                if (rng() % 2) {
                    text.chop(1);
                    done << "half a unit at the end";
                } else {
                    text += u.size == 4 ? u.of(0x110000) : u.of(0xD800 + rng() % 0x400);
                    done << "half a character at the end";
                }
                *broken = true;
            }
            break;
        }
    }
    return text;
}

// The code pages of the seeded run: the page a fixture is written in (none: the
// kind's text as it stands, ASCII), whether it begins with that page's
// byte-order mark, the page it is opened with (none: System), a comment line in
// the page's own script, and the page the document must read it in where the
// detector cannot tell (UTF-16 and UTF-32; for the others it is the detector's
// choice).
struct Page {
    const char *written;
    bool bom;
    const char *hint;
    const char *native;
    int unit;
    bool big;
};

const Page pages[] = {
    {nullptr, false, nullptr, nullptr, 1, false},
    {nullptr, false, "UTF-8", nullptr, 1, false},
    {nullptr, false, "windows-1252", nullptr, 1, false},
    {"UTF-16LE", false, "UTF-16LE",
     "; \xE7\xAB\x8B\xE3\x81\xA1 \xD1\x81\xD1\x82\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB0", 2, false},
    {"UTF-16LE", true, "UTF-8", "; \xC3\xA9tat debout", 2, false},
    {"UTF-16BE", true, nullptr, "; \xE7\xAB\x8B\xE3\x81\xA1", 2, true},
    {"UTF-16BE", false, "UTF-16BE", "; \xC3\xA9lan", 2, true},
    {"UTF-32LE", true, "windows-1252", "; \xF0\x9F\x98\x80 \xC3\xA9tat", 4, false},
    {"UTF-32BE", false, "UTF-32BE", "; \xCE\xB5\xCE\xBB", 4, true},
    {"ISO-2022-JP", false, "UTF-8", "; \xE7\xAB\x8B\xE3\x81\xA1\xE6\xA7\x8B\xE3\x81\x88", 1, false},
    {"ISO-2022-JP", false, nullptr, "; \xE7\xAB\x8B\xE3\x81\xA1\xE6\xA7\x8B\xE3\x81\x88", 1, false},
    {"ISO-2022-KR", false, "UTF-8", "; \xEC\x84\x9C \xEC\x9E\x88\xEA\xB8\xB0", 1, false},
    {"HZ-GB-2312", false, "UTF-8", "; \xE7\xAB\x99\xE7\xAB\x8B\xE5\x8A\xA8\xE4\xBD\x9C", 1, false},
    {"Shift_JIS", false, nullptr,
     "; \xE7\xAB\x8B\xE3\x81\xA1\xE6\xA7\x8B\xE3\x81\x88\xE3\x81\xAE\xE5\x8B\x95\xE3\x81\x8D", 1, false},
    {"EUC-JP", false, "UTF-8",
     "; \xE7\xAB\x8B\xE3\x81\xA1\xE6\xA7\x8B\xE3\x81\x88\xE3\x81\xAE\xE5\x8B\x95\xE3\x81\x8D", 1, false},
    {"GB18030", false, nullptr,
     "; \xE7\xAB\x99\xE7\xAB\x8B\xE5\x8A\xA8\xE4\xBD\x9C\xE7\x9A\x84\xE8\xA7\x92\xE8\x89\xB2", 1, false},
    {"Big5", false, "UTF-8",
     "; \xE7\xAB\x99\xE7\xAB\x8B\xE5\x8B\x95\xE4\xBD\x9C\xE7\x9A\x84\xE8\xA7\x92\xE8\x89\xB2", 1, false},
    {"EUC-KR", false, nullptr, "; \xEC\x84\x9C \xEC\x9E\x88\xEA\xB8\xB0 \xEB\x8F\x99\xEC\x9E\x91", 1, false},
    {"KOI8-R", false, "UTF-8",
     "; \xD1\x81\xD1\x82\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB0 \xD0\xB1\xD0\xBE\xD0\xB9\xD1\x86\xD0\xB0", 1, false},
    {"windows-1251", false, nullptr,
     "; \xD1\x81\xD1\x82\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB0 \xD0\xB1\xD0\xBE\xD0\xB9\xD1\x86\xD0\xB0", 1, false},
    {"ISO-8859-7", false, "UTF-8",
     "; \xCF\x83\xCF\x84\xCE\xAC\xCF\x83\xCE\xB7 \xCE\xBC\xCE\xB1\xCF\x87\xCE\xB7\xCF\x84\xCE\xAE", 1, false},
    // EBCDIC, whose line feed is 25: chosen, and read in what the detector finds
    {"IBM037", false, "IBM037", "; \xC3\xA9tat debout, \xC3\xA9lan", 1, false},
    {"IBM037", false, nullptr, "; \xC3\xA9tat debout, \xC3\xA9lan", 1, false},
    {"IBM037", false, "UTF-8", "; \xC3\xA9tat debout, \xC3\xA9lan", 1, false},
};

// The line ends a fixture is written with: line feeds (as the kinds' texts
// have them), CR LF, carriage returns alone, or a mix of the three.
enum class Ends { Lf, CrLf, Cr, Mixed };

const char *const endsNames[] = {"line feeds", "CR LF line ends", "carriage returns alone",
                                 "mixed line ends"};

// The fixture of a seed: the kind's text with the page's own comment line after
// its first line and the line ends asked for, written in the page (and its
// byte-order mark).
QByteArray pageFixture(const Kind &kind, const Page &page, Ends ends, std::mt19937 &rng) {
    QByteArray text = kind.text;
    if (page.written) text.insert(text.indexOf('\n') + 1, QByteArray(page.native) + "\n");
    QByteArray ended;
    for (char c : text) {
        if (c != '\n') {
            ended += c;
            continue;
        }
        static const char *const forms[] = {"\n", "\r\n", "\r"};
        ended += forms[ends == Ends::Mixed ? rng() % 3 : unsigned(ends)];
    }
    if (!page.written) return ended;
    QTextCodec *codec = QTextCodec::codecForName(page.written);
    if (!codec) {
        ADD_FAILURE() << "no codec " << page.written;
        return ended;
    }
    const Units units{page.unit, page.big, {}, {}};
    QByteArray out;
    if (page.unit == 4) {
        // by hand: Qt's UTF-32 encoder leaves a unit of garbage after a character beyond U+FFFF
        for (uint c : QString::fromUtf8(ended).toUcs4())
            out += units.of(c);
    } else {
        QTextEncoder encoder(codec, QTextCodec::IgnoreHeader);
        out = encoder.fromUnicode(QString::fromUtf8(ended));
    }
    if (page.bom) out.prepend(units.of(0xFEFF));
    return out;
}

// The text of a line of plain text in code units; empty when it is not one.
QString plainText(const QByteArray &line, const Units &u) {
    QString text;
    for (int i = 0; i + u.size <= line.size(); i += u.size) {
        quint32 v = 0;
        for (int k = 0; k < u.size; ++k)
            v |= quint32(uchar(line.at(i + (u.big ? u.size - 1 - k : k)))) << (8 * k);
        if (v < 0x20 || v >= 0x7F) return QString();
        text += QChar(char16_t(v));
    }
    return line.size() % u.size ? QString() : text;
}

// The text of a line read alone in a one-byte code page without states;
// empty when it holds something that breaks a line in the document.
QString lineText(const QByteArray &line, QTextCodec *codec) {
    QTextDecoder decoder(codec, QTextCodec::IgnoreHeader);
    const QString text = decoder.toUnicode(line);
    for (QChar c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator ||
            c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1)
            return QString();
    return text;
}

} // namespace

// A seeded run over every kind of text document and the code pages above: a
// file with line feeds, CR LF, carriage returns alone or a mix of them and some
// of the bytes above, one line of plain text edited through the document and
// the document saved. The edited line reads as edited and keeps its line end,
// every other line is as it was (its line end included), and so is the
// byte-order mark. A file whose bytes are no
// whole characters in UTF-16 or UTF-32 is refused with its reason in a box and
// left as it was.
TEST(TextDocumentSave, KeepsEveryByteOfTheLinesNotEdited) {
    const QString folder = QString::fromStdString(tkt::ScratchDir());
    const int pageCount = int(sizeof pages / sizeof pages[0]);
    QSet<QString> read;
    int refused = 0, unedited = 0;
    const unsigned seeds = unsigned(4 * pageCount * 4);
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        std::mt19937 rng(seed);
        const Kind &kind = kinds[seed % 4];
        const Page &page = pages[(seed / 4) % pageCount];
        const Units units{page.unit, page.big, {}, {}};
        const int prefix = page.bom ? page.unit : 0;
        const int hint = page.hint ? codecIndex(page.hint) : 0;
        const bool stateful = page.written && (QByteArray(page.written).startsWith("ISO-2022") ||
                                               QByteArray(page.written).startsWith("HZ"));
        const Ends ends = Ends(rng() % 4);
        QStringList done{QLatin1String(endsNames[int(ends)])};
        bool broken = false;
        const QByteArray fixture = pageFixture(kind, page, ends, rng);
        const QByteArray original = page.unit > 1 ? mutateUnits(fixture, prefix, units, rng, done, &broken)
                                                  : mutate(fixture, rng, done, stateful);
        SCOPED_TRACE(QStringLiteral("seed %1, .%2 written in %3%4, hint %5: %6")
                         .arg(seed)
                         .arg(QString::fromLatin1(kind.suffix))
                         .arg(QLatin1String(page.written ? page.written : "ASCII"))
                         .arg(QLatin1String(page.bom ? " with its byte-order mark" : ""))
                         .arg(codecName(hint), done.join(QStringLiteral(", ")))
                         .toStdString());
        const QString path = folder + QStringLiteral("/doc.") + QString::fromLatin1(kind.suffix);
        writeAll(path, original);
        Loaded doc = load(kind.suffix);
        AnswerPrompt prompt;
        // An animation file is read through its model, as a project reads it.
        const bool loaded = doc.animations ? doc.animations->fromFile(path, hint, false)
                                           : doc.text->fromFile(path, hint, false);
        if (broken) {
            ++refused;
            EXPECT_FALSE(loaded);
            EXPECT_EQ(prompt.titles, QStringList{QStringLiteral("Open file")});
            EXPECT_TRUE(prompt.texts.value(0).startsWith(
                QStringLiteral("\"doc.%1\" can't be read in the code page %2: ")
                    .arg(QString::fromLatin1(kind.suffix), QLatin1String(page.written))))
                << prompt.texts.value(0).toStdString();
            EXPECT_EQ(doc.text->errorString(), prompt.texts.value(0));
            EXPECT_TRUE(doc.text->fileName().isEmpty());
            EXPECT_EQ(readAll(path), original);
            continue;
        }
        ASSERT_TRUE(loaded) << prompt.texts.join(QLatin1Char('\n')).toStdString() << "|"
                            << doc.text->errorString().toStdString() << "|"
                            << original.toHex(' ').toStdString();
        EXPECT_TRUE(prompt.titles.isEmpty());
        if (page.unit > 1) {
            EXPECT_EQ(doc.text->codePageName(), QLatin1String(page.written));
        }
        read << doc.text->codePageName();

        // The lines as the page the document reads the file in makes them (an
        // EBCDIC file read in another page has other line ends).
        QTextCodec *reads = QTextCodec::codecForName(doc.text->codePageName().toLatin1());
        if (!reads) reads = QTextCodec::codecForLocale();
        const Units readUnits = page.unit > 1 ? units : unitsOf(reads);
        // The line to edit: plain text (or, in a one-byte page without states,
        // what that page reads it as), once in the file and once in
        // the document; not a collision-box line, whose edit has the animation
        // model renumber the boxes of its section.
        const QList<FileLine> before = linesOf(original, readUnits, prefix);
        QList<int> candidates;
        QStringList texts;
        for (int i = 0; i < before.size(); ++i) {
            const QString text = page.unit == 1 && !stateful ? lineText(before.at(i).bytes, reads)
                                                             : plainText(before.at(i).bytes, units);
            texts << text;
            int inFile = 0;
            for (const FileLine &line : before)
                inFile += line.bytes == before.at(i).bytes;
            if (text.isEmpty() || inFile != 1 || text.trimmed().startsWith(QLatin1String("Clsn"))) continue;
            int inDocument = 0;
            for (QTextBlock b = doc.text->document()->begin(); b.isValid(); b = b.next())
                inDocument += b.text() == text;
            if (inDocument == 1) candidates << i;
        }
        // (An EBCDIC file read in a page where its line feed is a character may
        // be one line of no character at all: saved as it stands.)
        const int edited =
            candidates.isEmpty() ? -1 : candidates.at(int(rng() % unsigned(candidates.size())));
        unedited += edited < 0;
        const QString replacement = QStringLiteral("; edited by seed %1").arg(seed);
        for (QTextBlock b = doc.text->document()->begin(); edited >= 0 && b.isValid(); b = b.next()) {
            if (b.text() != texts.at(edited)) continue;
            QTextCursor cursor(b);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            cursor.insertText(replacement);
            break;
        }
        ASSERT_TRUE(doc.text->save()) << doc.text->errorString().toStdString();
        EXPECT_TRUE(prompt.titles.isEmpty());

        const QByteArray saved = readAll(path);
        EXPECT_EQ(saved.left(prefix), original.left(prefix));
        const QList<FileLine> after = linesOf(saved, readUnits, prefix);
        ASSERT_EQ(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i) {
            if (i == edited) {
                // written in the document's code page, read alone in it, with its line end
                QTextDecoder decoder(reads, QTextCodec::IgnoreHeader);
                EXPECT_EQ(decoder.toUnicode(after.at(i).bytes), replacement) << "line " << i + 1;
                EXPECT_EQ(after.at(i).end.toHex(' ').toStdString(), before.at(i).end.toHex(' ').toStdString())
                    << "line " << i + 1;
            } else {
                EXPECT_EQ(after.at(i).hex(), before.at(i).hex()) << "line " << i + 1;
            }
        }
    }
    // the pages a detector chooses for such files, and those it cannot tell, were all read
    for (const char *name :
         {"ISO-2022-JP", "ISO-2022-KR", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE", "UTF-8",
          "windows-1252", "Shift_JIS", "EUC-JP", "GB18030", "Big5", "windows-1251"})
        EXPECT_TRUE(read.contains(QLatin1String(name))) << name;
    EXPECT_GT(refused, 0);
    EXPECT_LT(unedited, int(seeds / 50)) << "nearly every file had a line to edit";
}

// Every code page the editor offers, as the page a file is opened with: the
// definition text with a comment in many scripts (what the page cannot hold
// becomes its substitute) and a line of random bytes, written in that page,
// opened with it, one plain line edited (where the page the document reads the
// file in has it as a line) and saved. Whatever that page, the file is read,
// and the save keeps every other line's bytes and writes the edit as it reads.
TEST(TextDocumentSave, EveryOfferedCodePageKeepsTheLinesNotEdited) {
    const QString path = QString::fromStdString(tkt::ScratchDir()) + QStringLiteral("/offered.def");
    const QString text = QString::fromUtf8(
        "; The kit's fighter\r\n; \xC3\xA9t\xC3\xA9 \xC3\xBC\xC3\x9F \xE2\x82\xAC \xE2\x80\x94 "
        "\xE7\xAB\x8B\xE3\x81\xA1 "
        "\xEC\x84\x9C \xE7\xAB\x99 \xD1\x81\xD1\x82\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB0 "
        "\xCF\x83\xCF\x84\xCE\xAC\xCF\x83\xCE\xB7 "
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE0\xB8\x81 \xF0\x9F\x98\x80\r\n[Info]\r\nname = \"Kit\"\r\n");
    std::mt19937 rng(90);
    QSet<QByteArray> done;
    int editedPages = 0;
    for (int page = 1; page < codecCount(); ++page) {
        QTextCodec *codec = QTextCodec::codecForName(codecList().at(page - 1));
        if (!codec || done.contains(codec->name())) continue;
        done.insert(codec->name());
        SCOPED_TRACE(codecName(page).toStdString());
        const Units written = unitsOf(codec);
        QByteArray original;
        if (written.size == 4) {
            for (uint c : text.toUcs4())
                original += written.of(c);
        } else {
            QTextEncoder encoder(codec, QTextCodec::IgnoreHeader);
            original = encoder.fromUnicode(text);
        }
        // random bytes; in UTF-16 and UTF-32, random characters (their refusal of
        // what is no character is the seeded run's)
        QByteArray noise;
        for (int i = 0; i < 12; ++i) {
            if (written.size == 1) {
                noise += char(rng() % 256);
                continue;
            }
            quint32 c = rng() % (written.size == 4 ? 0x110000 : 0x10000);
            if (c >= 0xD800 && c < 0xE000) c -= 0x800;
            noise += written.size == 4 || c < 0x10000 ? written.of(c) : QByteArray();
        }
        original += noise + written.cr() + written.lf();
        QTextEncoder tail(codec, QTextCodec::IgnoreHeader);
        original += tail.fromUnicode(QStringLiteral("author = \"The kit\"\r\n"));
        writeAll(path, original);

        QDefinitions doc(nullptr);
        AnswerPrompt prompt;
        ASSERT_TRUE(doc.fromFile(path, page, false)) << doc.errorString().toStdString();
        // the lines as the page the document reads the file in makes them
        QTextCodec *reads = QTextCodec::codecForName(doc.codePageName().toLatin1());
        const Units units = unitsOf(reads ? reads : QTextCodec::codecForLocale());
        const QList<FileLine> before = linesOf(original, units);
        int edited = -1;
        for (int i = 0; i < before.size() && edited < 0; ++i) {
            QTextDecoder decoder(reads ? reads : QTextCodec::codecForLocale(), QTextCodec::IgnoreHeader);
            if (decoder.toUnicode(before.at(i).bytes) == QLatin1String("name = \"Kit\"")) edited = i;
        }
        if (edited >= 0) {
            for (QTextBlock b = doc.document()->begin(); b.isValid(); b = b.next()) {
                if (b.text() != QLatin1String("name = \"Kit\"")) continue;
                QTextCursor cursor(b);
                cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                cursor.insertText(QStringLiteral("name = \"Kat\""));
                break;
            }
        }
        ASSERT_TRUE(doc.save()) << doc.errorString().toStdString();
        editedPages += edited >= 0;
        EXPECT_TRUE(prompt.titles.isEmpty());
        const QList<FileLine> after = linesOf(readAll(path), units);
        ASSERT_EQ(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i) {
            if (i != edited) {
                EXPECT_EQ(after.at(i).hex(), before.at(i).hex()) << "line " << i + 1;
            } else {
                QTextDecoder decoder(reads ? reads : QTextCodec::codecForLocale(), QTextCodec::IgnoreHeader);
                EXPECT_EQ(decoder.toUnicode(after.at(i).bytes), QStringLiteral("name = \"Kat\""));
                EXPECT_EQ(after.at(i).end, before.at(i).end);
            }
        }
    }
    // the pages were many (their names are many more), and most read the file with that line whole
    EXPECT_GT(done.size(), 80);
    EXPECT_GT(editedPages, done.size() * 2 / 3);
}

// The faults of the report and the files that cannot be read in their code
// page, one small state file each, opened with a page, its second line (if
// any) replaced by "; edited" and saved: the page it is read in and the bytes
// written, or the refusal said in a box with the file left as it was.
TEST(TextDocumentSave, CodePagesOfTheReportAndFilesTheirPageCannotRead) {
    const Units le{2, false, {}, {}}, be{2, true, {}, {}}, le32{4, false, {}, {}};
    auto units = [](const Units &u, const char *text) {
        QByteArray out;
        for (const char *c = text; *c; ++c)
            out += u.of(uchar(*c));
        return out;
    };
    const QByteArray jis("; \x1b$B comment\r\n[Statedef 0]\r\ntype = S\r\n");
    const QByteArray jisEven("; \x1b$Bab\r\n[Statedef 0]\r\ntype = S\r\n");
    const QByteArray placeless("[Info]\r\nname = \"Kit\"\r\n\x80\x81\xfe\xff\r\n");
    QTextEncoder toEbcdic(QTextCodec::codecForName("IBM037"), QTextCodec::IgnoreHeader);
    const QByteArray ebcdic = toEbcdic.fromUnicode(
        QString::fromUtf8("; \xC3\xA9tat debout, \xC3\xA9lan\r\n[Statedef 0]\r\ntype = S\r\n"));
    const QList<QByteArray> ebcdicLines = ebcdic.split('\r');
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *hint;  // none: System
        const char *reads; // none: refused
        QByteArray saved;  // the bytes written (with the second line edited where there is one)
        const char *refusal;
        const char *edit = "; edited"; // the second line's new text
        int line = 1;                  // the line it replaces
    };
    const Case cases[] = {
        {"a two-byte set opened in a comment and left open, UTF-8 chosen", jis, "UTF-8", "ISO-2022-JP",
         "; \x1b$B comment\r\n; edited\r\ntype = S\r\n", nullptr},
        {"the same, System chosen", jis, nullptr, "ISO-2022-JP",
         "; \x1b$B comment\r\n; edited\r\ntype = S\r\n", nullptr},
        {"a two-byte set left open after a whole character", jisEven, "UTF-8", "ISO-2022-JP",
         "; \x1b$Bab\r\n; edited\r\ntype = S\r\n", nullptr},
        {"UTF-16LE without a byte-order mark, UTF-16LE chosen", units(le, "; a\r\n[S]\r\ntype = S\r\n"),
         "UTF-16LE", "UTF-16LE", units(le, "; a\r\n; edited\r\ntype = S\r\n"), nullptr},
        {"UTF-16BE without a byte-order mark, line feeds alone", units(be, "; a\n[S]\ntype = S"), "UTF-16BE",
         "UTF-16BE", units(be, "; a\n; edited\ntype = S"), nullptr},
        {"UTF-16BE with its byte-order mark, UTF-8 chosen", be.of(0xFEFF) + units(be, "; a\r\n[S]\r\n"),
         "UTF-8", "UTF-16BE", be.of(0xFEFF) + units(be, "; a\r\n; edited\r\n"), nullptr},
        {"UTF-32LE with its byte-order mark", le32.of(0xFEFF) + units(le32, "; a\r\n[S]\r\n"), nullptr,
         "UTF-32LE", le32.of(0xFEFF) + units(le32, "; a\r\n; edited\r\n"), nullptr},
        {"UTF-32LE, an edit with a character beyond U+FFFF", le32.of(0xFEFF) + units(le32, "; a\r\n[S]"),
         nullptr, "UTF-32LE", le32.of(0xFEFF) + units(le32, "; a\r\n; ") + le32.of(0x1F600), nullptr,
         "; \xF0\x9F\x98\x80"},
        {"a one-byte file, UTF-16LE chosen", "[Info]\r\nname = \"Kit\"\r\n", "UTF-16LE", "US-ASCII",
         "[Info]\r\n; edited\r\n", nullptr},
        {"a file the detector cannot place, UTF-16LE chosen: read so, written back as it was", placeless,
         "UTF-16LE", "UTF-16LE", placeless, nullptr},
        // the edit as the page writes it: its encoder starts with a switch to ASCII
        {"HZ with a two-byte set", "~{0!~}\r\n; x\r\n", nullptr, "HZ-GB-2312", "~{0!~}\r\n~}; edited\r\n",
         nullptr},
        // the edit as the page writes it: its encoder starts with the designation
        {"ISO-2022-KR with its designation", "\x1b$)C\x0e!!\x0f\r\n; x\r\n", "UTF-8", "ISO-2022-KR",
         "\x1b$)C\x0e!!\x0f\r\n\x1b$)C; edited\r\n", nullptr},
        // line ends as they were read, the edited line's included; a line added
        // ends as most lines of the file do
        {"line feeds alone", "; a\n[S]\ntype = S\n", "UTF-8", "UTF-8", "; a\n; edited\ntype = S\n", nullptr},
        {"mixed line ends", "; a\r\n[S]\rtype = S\nb = 1\r\r\n", "UTF-8", "UTF-8",
         "; a\r\n; edited\rtype = S\nb = 1\r\r\n", nullptr},
        {"carriage returns alone, UTF-8 and a Latin-1 byte on another line",
         "; \xC3\xA9tat debout, \xC3\xA9lan\r[Info]\rname = \"Kit\"\rauthor = \"caf\xE9\"\r", "UTF-8",
         "UTF-8", "; \xC3\xA9tat debout, \xC3\xA9lan\r; edited\rname = \"Kit\"\rauthor = \"caf\xE9\"\r",
         nullptr},
        {"carriage returns alone, a line added", "; a\r[S]\rtype = S\n\rb = 1\r", "UTF-8", "UTF-8",
         "; a\r; edited\r; added\rtype = S\n\rb = 1\r", nullptr, "; edited\n; added"},
        {"a file without line ends, a line added", "[S]", "UTF-8", "UTF-8", "; edited\r\n; added", nullptr,
         "; edited\n; added", 0},
        // EBCDIC with its CR LF (0D 25), read in the page the detector finds (where
        // 25 is a character): the lines end at 0D, and every 25 stays
        {"EBCDIC with CR LF line ends, IBM037 chosen", ebcdic, "IBM037", "ISO-8859-2",
         ebcdicLines.at(0) + "\r; edited\r" + ebcdicLines.at(2) + "\r" + ebcdicLines.at(3), nullptr},
        {"the file the detector cannot place, a byte more", placeless + "!", "UTF-16LE", nullptr,
         QByteArray(),
         "\"doc.cns\" can't be read in the code page UTF-16LE: its 29 bytes are not a whole number of 2-byte "
         "units."},
        {"UTF-16LE with its byte-order mark and an odd byte", le.of(0xFEFF) + units(le, "; a\r\n") + "x",
         nullptr, nullptr, QByteArray(),
         "\"doc.cns\" can't be read in the code page UTF-16LE: its 11 bytes after the byte-order mark are "
         "not a "
         "whole number of 2-byte units."},
        {"UTF-16BE with the second half of a character alone",
         be.of(0xFEFF) + units(be, "; a") + be.of(0xDC01), nullptr, nullptr, QByteArray(),
         "\"doc.cns\" can't be read in the code page UTF-16BE: the unit at byte 8 (dc01) is the second half "
         "of a "
         "character without its first."},
        {"UTF-16LE without a mark, the first half of a character at the end",
         units(le, "; a\r\n") + le.of(0xD8FF), "UTF-16LE", nullptr, QByteArray(),
         "\"doc.cns\" can't be read in the code page UTF-16LE: the unit at byte 10 (d8ff) is the first half "
         "of a "
         "character without its second."},
        {"UTF-32LE with a unit beyond U+10FFFF", le32.of(0xFEFF) + units(le32, "; a") + le32.of(0x110000),
         nullptr, nullptr, QByteArray(),
         "\"doc.cns\" can't be read in the code page UTF-32LE: the unit at byte 16 (00110000) is no "
         "character."},
    };
    const QString path = QString::fromStdString(tkt::ScratchDir()) + QStringLiteral("/doc.cns");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(path, c.bytes);
        QSyntaxTextEditor doc(nullptr, QProjectFileType::StateFile, false, QSyntaxProcessor::DefaultVersion,
                              true);
        AnswerPrompt prompt;
        const bool loaded = doc.fromFile(path, c.hint ? codecIndex(c.hint) : 0, false);
        if (!c.reads) {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(prompt.titles, QStringList{QStringLiteral("Open file")});
            EXPECT_EQ(prompt.texts.value(0).toStdString(), c.refusal);
            EXPECT_EQ(doc.errorString(), prompt.texts.value(0));
            EXPECT_TRUE(doc.fileName().isEmpty());
            EXPECT_TRUE(doc.document()->isEmpty());
            EXPECT_EQ(readAll(path), c.bytes);
            continue;
        }
        ASSERT_TRUE(loaded);
        EXPECT_EQ(doc.codePageName(), QLatin1String(c.reads));
        if (c.saved != c.bytes) {
            QTextCursor cursor(doc.document()->findBlockByNumber(c.line));
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            cursor.insertText(QString::fromUtf8(c.edit));
        }
        ASSERT_TRUE(doc.save()) << doc.errorString().toStdString();
        EXPECT_TRUE(prompt.titles.isEmpty());
        EXPECT_EQ(readAll(path).toHex(' ').toStdString(), c.saved.toHex(' ').toStdString());
    }
}

// A code page whose encoder cannot end what it writes (UTF-7 here leaves the
// last bits of a character at the end of the text unwritten): the save would
// not read back as the text stands, so nothing is written and the box says why.
TEST(TextDocumentSave, AnEditItsPageCannotWriteIsRefusedWithItsReason) {
    const QString path = QString::fromStdString(tkt::ScratchDir()) + QStringLiteral("/doc.cns");
    const QByteArray original("; a\r\nb");
    writeAll(path, original);
    QSyntaxTextEditor doc(nullptr, QProjectFileType::StateFile, false, QSyntaxProcessor::DefaultVersion,
                          true);
    AnswerPrompt prompt;
    ASSERT_TRUE(doc.fromFile(path, codecIndex("UTF-7"), false));
    ASSERT_EQ(doc.codePageName(), QStringLiteral("UTF-7"));
    QTextCursor cursor(doc.document()->lastBlock());
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(QString::fromUtf8("\xC3\xA9"));
    EXPECT_FALSE(doc.save());
    EXPECT_EQ(prompt.titles, QStringList{QStringLiteral("Save file")});
    EXPECT_EQ(
        prompt.texts.value(0),
        QStringLiteral("\"doc.cns\" was not written: in the code page UTF-7 its text would not read back as "
                       "it stands without changing lines that were not edited. Choose another code page for "
                       "it, or save it as UTF-8."));
    EXPECT_EQ(doc.errorString(), prompt.texts.value(0));
    EXPECT_EQ(readAll(path), original);
    EXPECT_TRUE(doc.isModified());
    // as UTF-8 it is written
    prompt.titles.clear();
    ASSERT_TRUE(doc.toFile(path, true, false));
    EXPECT_EQ(readAll(path), QByteArray("; a\r\nb\xC3\xA9"));
    EXPECT_TRUE(prompt.titles.isEmpty());
}

// The line of the report: a state file line that begins with the bytes
// 00 00 00 80, read in the system code page and in UTF-8, is written back with
// its 80 (not the three bytes of the replacement character); an edit of that
// very line writes it as its text reads.
TEST(TextDocumentSave, KeepsALineBeginningWithZeroBytesAnd80) {
    const QString path = QString::fromStdString(tkt::ScratchDir()) + QStringLiteral("/states.cns");
    const QByteArray line("\0\0\0\x80[State 0, 1]", 17);
    // A UTF-8 comment (as the kit's state files have) makes the detection read
    // the file as UTF-8, where 80 alone is no character.
    const QByteArray original =
        "; \xC3\xA9tat debout, \xC3\xA9lan\r\n[Statedef 0]\r\n" + line + "\r\ntype = Null\r\n";
    for (int hint : {0, codecIndex("UTF-8")}) {
        SCOPED_TRACE(codecName(hint).toStdString());
        writeAll(path, original);
        QSyntaxTextEditor doc(nullptr, QProjectFileType::StateFile, false, QSyntaxProcessor::DefaultVersion,
                              true);
        ASSERT_TRUE(doc.fromFile(path, hint, false));
        ASSERT_TRUE(doc.save());
        EXPECT_EQ(readAll(path).toHex(' ').toStdString(), original.toHex(' ').toStdString());

        // Once edited, the line is written as its text reads.
        QTextCursor cursor(doc.document()->findBlockByNumber(2));
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertText(QStringLiteral(" ; x"));
        ASSERT_TRUE(doc.save());
        EXPECT_EQ(linesOf(readAll(path)).value(2).bytes,
                  encodeText(doc.document()->findBlockByNumber(2).text(), doc.codePage()));
    }
}

// Lines typed beside a line not edited (Enter at its end, or at its start)
// leave its bytes as they were, a byte that is no character in the code page
// included, and end as most lines of the file do.
TEST(TextDocumentSave, LinesAddedBesideALineKeepItsBytes) {
    const QString path = QString::fromStdString(tkt::ScratchDir()) + QStringLiteral("/doc.cns");
    // UTF-8 (as the first line shows), a Latin-1 byte on the third, carriage returns alone
    const QByteArray original(
        "; \xC3\xA9tat debout, \xC3\xA9lan\r[Info]\rauthor = \"caf\xE9\"\rname = \"Kit\"\r\n");
    struct Case {
        const char *what;
        bool atEnd; // Enter at the end of the third line, else at its start
        QByteArray saved;
    };
    const Case cases[] = {
        {"a line after it", true,
         "; \xC3\xA9tat debout, \xC3\xA9lan\r[Info]\rauthor = \"caf\xE9\"\r; added\rname = \"Kit\"\r\n"},
        {"a line before it", false,
         "; \xC3\xA9tat debout, \xC3\xA9lan\r[Info]\r; added\rauthor = \"caf\xE9\"\rname = \"Kit\"\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(path, original);
        QSyntaxTextEditor doc(nullptr, QProjectFileType::StateFile, false, QSyntaxProcessor::DefaultVersion,
                              true);
        ASSERT_TRUE(doc.fromFile(path, codecIndex("UTF-8"), false));
        ASSERT_EQ(doc.codePageName(), QStringLiteral("UTF-8"));
        QTextCursor cursor(doc.document()->findBlockByNumber(2));
        if (c.atEnd) {
            cursor.movePosition(QTextCursor::EndOfBlock);
            cursor.insertBlock();
            cursor.insertText(QStringLiteral("; added"));
        } else {
            cursor.insertText(QStringLiteral("; added"));
            cursor.insertBlock();
        }
        ASSERT_TRUE(doc.save()) << doc.errorString().toStdString();
        EXPECT_EQ(readAll(path).toHex(' ').toStdString(), c.saved.toHex(' ').toStdString());
    }
}

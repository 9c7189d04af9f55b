// Saving a text document changes nothing it was not asked to: every line the
// user did not edit is written back byte for byte, whatever bytes it holds and
// whatever code page the file was read in.
#include <QDir>
#include <QFile>
#include <QTextBlock>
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

// The lines of a file as a save compares them: split at line feeds, with the
// carriage return of a CR LF line end taken off (the editor writes every line
// end as CR LF; the bytes of a line are what comes before).
QList<QByteArray> linesOf(const QByteArray &bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].endsWith('\r')) lines[i].chop(1);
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

// What a downloaded file can hold that no code page reads back as it stands.
QByteArray mutate(QByteArray text, std::mt19937 &rng, QStringList &done) {
    auto lineStart = [&] {
        QList<int> starts{0};
        for (int i = 0; i < text.size(); ++i)
            if (text.at(i) == '\n') starts << i + 1;
        return starts.at(int(rng() % unsigned(starts.size())));
    };
    auto anywhere = [&] { return int(rng() % unsigned(text.size() + 1)); };
    const int count = 1 + int(rng() % 5);
    for (int m = 0; m < count; ++m) {
        switch (rng() % 9) {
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
        default:
            text.replace("\r\n", "\n").replace("\n", "\r\n");
            done << "CR LF line ends";
            break;
        }
    }
    return text;
}

} // namespace

// A seeded run over every kind of text document: a file with some of the bytes
// above, read with the system code page, UTF-8 or windows-1252 as the hint;
// one line of plain text edited through the document and the document saved.
// The edited line reads as edited and every other line is as it was.
TEST(TextDocumentSave, KeepsEveryByteOfTheLinesNotEdited) {
    const QString folder = QString::fromStdString(tkt::ScratchDir());
    const int hints[] = {0, codecIndex("UTF-8"), codecIndex("windows-1252")};
    for (unsigned seed = 1; seed <= 96; ++seed) {
        std::mt19937 rng(seed);
        const Kind &kind = kinds[seed % 4];
        const int hint = hints[(seed / 4) % 3];
        QStringList done;
        const QByteArray original = mutate(kind.text, rng, done);
        SCOPED_TRACE(QStringLiteral("seed %1, .%2, hint %3: %4")
                         .arg(seed)
                         .arg(QString::fromLatin1(kind.suffix))
                         .arg(codecName(hint), done.join(QStringLiteral(", ")))
                         .toStdString());
        const QString path = folder + QStringLiteral("/doc.") + QString::fromLatin1(kind.suffix);
        writeAll(path, original);
        Loaded doc = load(kind.suffix);
        // An animation file is read through its model, as a project reads it.
        ASSERT_TRUE(doc.animations ? doc.animations->fromFile(path, hint, false)
                                   : doc.text->fromFile(path, hint, false));

        // The line to edit: plain text, once in the file and once in the document;
        // not a collision-box line, whose edit has the animation model renumber
        // the boxes of its section.
        const QList<QByteArray> before = linesOf(original);
        QList<int> candidates;
        for (int i = 0; i < before.size(); ++i) {
            const QByteArray &line = before.at(i);
            bool plain = !line.isEmpty();
            for (char c : line)
                plain = plain && c >= 0x20 && c < 0x7F;
            if (!plain || before.count(line) != 1 || line.trimmed().startsWith("Clsn")) continue;
            int inDocument = 0;
            for (QTextBlock b = doc.text->document()->begin(); b.isValid(); b = b.next())
                inDocument += b.text() == QLatin1String(line);
            if (inDocument == 1) candidates << i;
        }
        ASSERT_FALSE(candidates.isEmpty());
        const int edited = candidates.at(int(rng() % unsigned(candidates.size())));
        const QByteArray replacement = "; edited by seed " + QByteArray::number(seed);
        for (QTextBlock b = doc.text->document()->begin(); b.isValid(); b = b.next()) {
            if (b.text() != QLatin1String(before.at(edited))) continue;
            QTextCursor cursor(b);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            cursor.insertText(QString::fromLatin1(replacement));
            break;
        }
        ASSERT_TRUE(doc.text->save());

        QList<QByteArray> expected = before;
        expected[edited] = replacement;
        const QList<QByteArray> after = linesOf(readAll(path));
        ASSERT_EQ(after.size(), expected.size());
        for (int i = 0; i < after.size(); ++i)
            EXPECT_EQ(after.at(i).toHex(' ').toStdString(), expected.at(i).toHex(' ').toStdString())
                << "line " << i + 1;
    }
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
        EXPECT_EQ(linesOf(readAll(path)).value(2),
                  encodeText(doc.document()->findBlockByNumber(2).text(), doc.codePage()));
    }
}

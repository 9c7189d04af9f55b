// The project container on fixtures written by code: load order and progress,
// saving only what changed, the dated backups, the copy for an engine test
// run, discarding, and the faults mended in them.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBlock>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/settings/qtarkomodel.h"
#include "tests/common/file_access.h"
#include "tests/editor-project/project_support.h"

using namespace fixture;

namespace {

// One progress report with what the project held at that moment.
struct Report {
    uint pos, max;
    QString state;
};

QString holding(QProject &p) {
    return QStringLiteral("pal%1 spr%2 anim%3 snd%4 cmd%5 st%6")
        .arg(p.sprites()->paletteCount())
        .arg(p.sprites()->count())
        .arg(p.animations()->count())
        .arg(p.sounds()->count())
        .arg(p.commands()->commandCount())
        .arg(p.statesCount());
}

struct ProgressLog {
    QList<Report> reports;
    std::function<bool(uint)> allow = [](uint) { return true; };
    explicit ProgressLog(QProject &p) {
        QObject::connect(&p, &QProject::progress, [this, &p](uint pos, uint max, bool &go) {
            reports.append(Report{pos, max, holding(p)});
            go = allow(pos);
        });
    }
    QStringList positions() const {
        QStringList out;
        for (const Report &r : reports)
            out << QStringLiteral("%1/%2").arg(r.pos).arg(r.max);
        return out;
    }
};

// Runs `write` with files limited to `limit` bytes (writes beyond fail as on a full disk).
bool withFileSizeLimit(rlim_t limit, const std::function<bool()> &write) {
    struct rlimit old;
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = limit;
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool result = write();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    return result;
}

bool load(QProject &p, const QString &def, bool backup = false) {
    return p.fromFile(def, codecIndex("UTF-8"), backup, false);
}

// Makes every document of a loaded character modified.
void modifyAll(QProject &p) {
    p.definitions()->document()->setModified(true);
    p.animations()->at(0)->frameAt(0)->setTime(11);
    QSprite *s = p.sprites()->at(0);
    s->setAxis(QPoint(s->offsetX() + 1, s->offsetY()));
    p.sounds()->setSubItem(1, QSubItem(5, 3));
    QTextCursor c(p.commands()->document());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("\n; changed"));
    for (int i = 0; i < p.statesCount(); ++i) {
        QTextCursor s(p.states(i)->document());
        s.insertText(QStringLiteral("; changed\n"));
    }
}

QStringList modifiedDocuments(QProject &p) {
    QStringList out;
    if (p.definitions()->isModified()) out << "def";
    if (p.sprites()->isModified()) out << "sff";
    if (p.animations()->isModified()) out << "air";
    if (p.sounds()->isModified()) out << "snd";
    if (p.commands()->isModified()) out << "cmd";
    for (int i = 0; i < p.statesCount(); ++i)
        if (p.states(i)->isModified()) out << QStringLiteral("st%1").arg(i);
    return out;
}

const QRegularExpression stampPattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2}$"));

} // namespace

TEST(Project, LoadsACharacterInOrderWithProgress) {
    QTemporaryDir dir;
    const QString def = writeCharacter(dir.path());
    QProject p(0, false);
    ProgressLog log(p);
    ASSERT_TRUE(load(p, def));

    // total = palettes + state files + 4; each step reported after its document
    EXPECT_EQ(log.positions(), QStringList({"0/8", "1/8", "2/8", "3/8", "4/8", "5/8", "6/8", "7/8", "8/8"}));
    // (a 2.01 archive brings its own palettes; the palette file of a colour it does not hold, pal2,
    // stays, as the engine colours the character from it)
    const QStringList states = {
        "pal0 spr0 anim0 snd0 cmd0 st0", "pal1 spr0 anim0 snd0 cmd0 st0", "pal2 spr0 anim0 snd0 cmd0 st0",
        "pal2 spr4 anim0 snd0 cmd0 st0", "pal2 spr4 anim2 snd0 cmd0 st0", "pal2 spr4 anim2 snd2 cmd0 st0",
        "pal2 spr4 anim2 snd2 cmd1 st0", "pal2 spr4 anim2 snd2 cmd1 st1", "pal2 spr4 anim2 snd2 cmd1 st2"};
    ASSERT_EQ(log.reports.size(), states.size());
    for (int i = 0; i < states.size(); ++i)
        EXPECT_EQ(log.reports.at(i).state, states.at(i)) << "report " << i;

    EXPECT_EQ(p.type(), QProjectType::Character);
    EXPECT_EQ(p.sprites()->version(), quint32(QSprites::Version_201));
    const QRGBPal own = palette(7);
    ASSERT_GE(p.sprites()->findPalette(0, 1, 1), 0);
    EXPECT_EQ(
        memcmp(p.sprites()->paletteAt(uint(p.sprites()->findPalette(0, 1, 1)))->rgbPalette(), &own, 1024), 0);
    EXPECT_EQ(p.animations()->data(p.animations()->index(1)).toString(), "20 - Walking");
    EXPECT_EQ(p.animations()->document(), p.animationText());
    EXPECT_EQ(p.commands()->commandAt(0)->name(false), "fireball");
    ASSERT_EQ(p.statesCount(), 2);
    EXPECT_EQ(p.states(1)->documentTitle(), "extra.cns");
    EXPECT_TRUE(p.states(1)->toPlainText().startsWith("[Statedef 20]"));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(p.states(i)->messages.documentIndex(), i);
    EXPECT_EQ(modifiedDocuments(p), QStringList());
    // every document reports into the project's message list
    EXPECT_EQ(p.messages()->registered().size(), 8);
}

TEST(Project, LoadingStopsWhenAskedAndFailsOnlyWithoutADefinition) {
    QTemporaryDir dir;
    const QString def = writeCharacter(dir.path());
    {
        QProject p(0, false);
        ProgressLog log(p);
        log.allow = [](uint pos) { return pos != 1; };
        ASSERT_TRUE(load(p, def));
        EXPECT_EQ(log.positions(), QStringList({"0/8", "1/8"}));
        EXPECT_EQ(holding(p), "pal1 spr0 anim0 snd0 cmd0 st0");
    }
    {
        // a missing definition: false, nothing else loaded, but the dated backup folder is made
        QProject p(0, false);
        ProgressLog log(p);
        EXPECT_FALSE(load(p, dir.filePath("nothing.def"), true));
        EXPECT_TRUE(log.reports.isEmpty());
        EXPECT_EQ(holding(p), "pal0 spr0 anim0 snd0 cmd0 st0");
        const QStringList made = backupFolders(dir.path());
        ASSERT_EQ(made.size(), 1);
        EXPECT_TRUE(stampPattern.match(made.first()).hasMatch()) << made.first().toStdString();
        EXPECT_TRUE(filesUnder(dir.filePath("backup")).isEmpty());
    }
}

// Names in a definition written on Windows match files in any letter case.
TEST(Project, NamesMatchFilesInAnyCase) {
    QTemporaryDir dir;
    const QString def = writeCharacter(dir.path(), "anim = HERO.Air\nsound = Hero.SND\ncmd = .\\HERO.cmd\n");
    QProject p(0, false);
    ASSERT_TRUE(load(p, def));
    EXPECT_EQ(p.animations()->count(), 2);
    EXPECT_EQ(p.sounds()->count(), 2);
    EXPECT_EQ(p.commands()->commandCount(), 1);
}

TEST(Project, LoadingWithBackupCopiesEveryFile) {
    QTemporaryDir dir;
    const QString def = writeCharacter(dir.path());
    QProject p(0, false);
    ASSERT_TRUE(load(p, def, true));
    const QStringList made = backupFolders(dir.path());
    ASSERT_EQ(made.size(), 1);
    const QString folder = dir.filePath("backup/" + made.first());
    const QStringList files = {"hero.air", "hero.cmd",      "hero.cns",      "hero.def",        "hero.sff",
                               "hero.snd", "pal/hero1.act", "pal/hero2.act", "states/extra.cns"};
    EXPECT_EQ(filesUnder(folder), files);
    for (const QString &f : files)
        EXPECT_EQ(readFile(folder + "/" + f), readFile(dir.filePath(f))) << f.toStdString();
}

TEST(Project, SaveWritesOnlyModifiedDocuments) {
    QTemporaryDir dir;
    const QString def = writeCharacter(dir.path());
    QProject p(0, false);
    ASSERT_TRUE(load(p, def));
    ageFiles(dir.path());

    EXPECT_TRUE(p.save());
    EXPECT_EQ(writtenSince2001(dir.path()), QStringList());

    // a changed frame time shows in the saved line
    p.animations()->at(1)->frameAt(1)->setTime(9);
    QTextCursor c(p.states(1)->document());
    c.insertText("; note\n");
    ProgressLog log(p);
    EXPECT_TRUE(p.save());
    EXPECT_EQ(writtenSince2001(dir.path()), QStringList({"hero.air", "states/extra.cns"}));
    EXPECT_TRUE(
        readFile(dir.filePath("hero.air")).contains("LoopStart\r\n0,1, 2,0, 6, H\r\n0,0, 2,0, 9\r\n"));
    EXPECT_TRUE(readFile(dir.filePath("states/extra.cns")).startsWith("; note\r\n[Statedef 20]"));
    EXPECT_EQ(modifiedDocuments(p), QStringList());
    EXPECT_EQ(log.positions(), QStringList({"0/6", "1/0", "2/0", "3/0", "4/0", "5/0", "6/0"}));

    // every kind of document, once modified, is written under its own name
    ageFiles(dir.path());
    modifyAll(p);
    EXPECT_TRUE(p.save());
    EXPECT_EQ(writtenSince2001(dir.path()), QStringList({"hero.air", "hero.cmd", "hero.cns", "hero.def",
                                                         "hero.sff", "hero.snd", "states/extra.cns"}));
    EXPECT_EQ(modifiedDocuments(p), QStringList());
    QProject back(0, false);
    ASSERT_TRUE(load(back, def));
    EXPECT_EQ(back.sprites()->at(0)->offsetX(), 11);
    EXPECT_EQ(back.sounds()->subItem(1), QSubItem(5, 3));
    EXPECT_EQ(back.animations()->at(0)->frameAt(0)->time(), 11);
}

TEST(Project, SaveReportsADocumentThatFailedToWrite) {
    QTemporaryDir dir;
    const QString def = writeCharacter(dir.path());
    QProject p(0, false);
    ASSERT_TRUE(load(p, def));
    p.animations()->at(0)->frameAt(0)->setTime(12);
    QTextCursor c(p.commands()->document());
    c.insertText(QString(20000, QLatin1Char(';')) + "\n"); // too large for the limit below
    bool saved = true;
    withFileSizeLimit(8192, [&] {
        saved = p.save();
        return saved;
    });
    EXPECT_FALSE(saved);
    // the failed one stays modified and its file as it was; the others are written
    EXPECT_EQ(modifiedDocuments(p), QStringList({"cmd"}));
    EXPECT_EQ(readFile(dir.filePath("hero.cmd")), crlf(QString::fromLatin1(characterCmd())));
    EXPECT_TRUE(readFile(dir.filePath("hero.air")).contains("0,0, 0,0, 12\r\n"));
    EXPECT_TRUE(p.save());
    EXPECT_EQ(modifiedDocuments(p), QStringList());
}

// Whichever document cannot be written (here: the one too large for the files' size limit,
// as on a full disk), the save says it failed, naming the file and the reason; that document
// keeps its changes and its file stays as it was, and every other changed document is written
// all the same. A save once there is room writes it.
TEST(Project, SaveReportsEachKindOfDocumentThatCannotBeWritten) {
    // An indexed picture of noise, which no codec makes much smaller.
    auto noise = [](int size) {
        QImage img(size, size, QImage::Format_Indexed8);
        quint32 state = 12345;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                state = state * 1103515245u + 12345u;
                img.scanLine(y)[x] = uchar(1 + (state >> 16) % 255);
            }
        return img;
    };
    auto typeAtStart = [](QSyntaxTextEditor *document) {
        QTextCursor c(document->document());
        c.insertText(QString(20000, QLatin1Char(';')) + "\n");
    };
    struct Case {
        const char *file;
        const char *document; // as modifiedDocuments names it
        std::function<void(QProject &)> enlarge;
    };
    const Case cases[] = {
        {"hero.sff", "sff",
         [&](QProject &p) {
             addSprite(*p.sprites(), 300, 0, QPoint(0, 0), p.sprites()->paletteAt(0), noise(160));
         }},
        {"hero.snd", "snd",
         [](QProject &p) {
             p.sounds()->append();
             p.sounds()->setSubItem(p.sounds()->count() - 1, QSubItem(7, 0));
             p.sounds()->setSample(p.sounds()->count() - 1, wav(20000, 3));
         }},
        {"hero.air", "air",
         [](QProject &p) {
             for (int i = 0; i < 800; ++i)
                 p.animations()->at(0)->frameAdd();
         }},
        {"hero.cmd", "cmd", [&](QProject &p) { typeAtStart(p.commands()); }},
        {"hero.cns", "st0", [&](QProject &p) { typeAtStart(p.states(0)); }},
        {"states/extra.cns", "st1", [&](QProject &p) { typeAtStart(p.states(1)); }},
        {"hero.def", "def", [&](QProject &p) { typeAtStart(p.definitions()); }},
    };
    const QStringList all = {"hero.air", "hero.cmd", "hero.cns",        "hero.def",
                             "hero.sff", "hero.snd", "states/extra.cns"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir dir;
        const QString def = writeCharacter(dir.path());
        QProject p(0, false);
        ASSERT_TRUE(load(p, def));
        modifyAll(p);
        c.enlarge(p);
        ageFiles(dir.path());
        const QByteArray before = readFile(dir.filePath(c.file));
        bool saved = true;
        withFileSizeLimit(8192, [&] {
            saved = p.save();
            return saved;
        });
        EXPECT_FALSE(saved);
        const QStringList said = p.saveFailures();
        ASSERT_EQ(said.size(), 1) << said.join('|').toStdString();
        EXPECT_TRUE(said.at(0).contains(dir.filePath(c.file)) &&
                    said.at(0).contains(QString::fromLocal8Bit(strerror(EFBIG))))
            << said.at(0).toStdString();
        EXPECT_EQ(modifiedDocuments(p), QStringList({c.document}));
        EXPECT_EQ(readFile(dir.filePath(c.file)), before) << "the file is as it was";
        QStringList others = all;
        others.removeOne(c.file);
        EXPECT_EQ(writtenSince2001(dir.path()), others);
        // with room, the next save writes it
        EXPECT_TRUE(p.save());
        EXPECT_EQ(modifiedDocuments(p), QStringList());
        EXPECT_NE(readFile(dir.filePath(c.file)), before);
    }
}

// A document whose file has other names (a hard link of a file elsewhere, such as a state file
// shared between characters) is not written: a save would give the name a new file and leave the
// other names the old one. The save says so with the reason, the document keeps its changes, both
// names keep the one file as it was, and every other changed document is written. A file named
// through a symbolic link is written where the link points, the link staying.
TEST(Project, SaveRefusesAFileWithOtherNamesAndSaysWhy) {
    const QStringList all = {"hero.air", "hero.cmd", "hero.cns",        "hero.def",
                             "hero.sff", "hero.snd", "states/extra.cns"};
    const struct {
        const char *file;
        const char *document; // as modifiedDocuments names it
    } cases[] = {
        {"hero.cns", "st0"}, {"states/extra.cns", "st1"}, {"hero.sff", "sff"}, {"hero.snd", "snd"},
        {"hero.air", "air"}, {"hero.cmd", "cmd"},         {"hero.def", "def"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir dir;
        const QString def = writeCharacter(dir.path() + QStringLiteral("/hero"));
        // the file is a second name of the shared one
        const QString file = dir.path() + QStringLiteral("/hero/") + QString::fromLatin1(c.file);
        const QString shared = dir.path() + QStringLiteral("/shared/") + QFileInfo(file).fileName();
        writeFile(shared, readFile(file));
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_EQ(::link(QFile::encodeName(shared).constData(), QFile::encodeName(file).constData()), 0);
        QProject p(0, false);
        ASSERT_TRUE(load(p, def));
        modifyAll(p);
        ageFiles(dir.path());
        const QByteArray before = readFile(shared);
        AnswerPrompt prompt;
        EXPECT_FALSE(p.save());
        // said by the save's caller, in one box: the documents say nothing themselves
        EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join('|').toStdString();
        const QStringList said = p.saveFailures();
        ASSERT_EQ(said.size(), 1) << said.join('|').toStdString();
        EXPECT_TRUE(said.at(0).contains(file + QStringLiteral(": it has other names (2 hard links), which "
                                                              "would keep the old file")))
            << said.at(0).toStdString();
        EXPECT_EQ(modifiedDocuments(p), QStringList({c.document}));
        EXPECT_EQ(readFile(shared), before);
        EXPECT_EQ(QFileInfo(file).lastModified().date().year(), 2001) << "the file was written";
        struct stat a, b;
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &a), 0);
        ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &b), 0);
        EXPECT_EQ(a.st_ino, b.st_ino) << "the names were split";
        EXPECT_EQ(a.st_nlink, 2u);
        QStringList others = all;
        others.removeOne(QString::fromLatin1(c.file));
        for (QString &o : others)
            o.prepend(QStringLiteral("hero/"));
        EXPECT_EQ(writtenSince2001(dir.path()), others);
    }
    // through a symbolic link: the file it names is written, the link stays
    QTemporaryDir dir;
    const QString def = writeCharacter(dir.path() + QStringLiteral("/hero"));
    const QString file = dir.path() + QStringLiteral("/hero/hero.cns");
    const QString shared = dir.path() + QStringLiteral("/shared/common.cns");
    writeFile(shared, readFile(file));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::link(QStringLiteral("../shared/common.cns"), file));
    QProject p(0, false);
    ASSERT_TRUE(load(p, def));
    modifyAll(p);
    AnswerPrompt prompt;
    EXPECT_TRUE(p.save()) << prompt.texts.join('|').toStdString();
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    EXPECT_TRUE(readFile(shared).startsWith("; changed"));
}

// A write-protected file (no write permission bit) is not written, for root as for any user: the
// save says so in the words the archive tools give, the document keeps its changes, the file
// keeps its bytes and its mode, and every other changed document is written with the mode its
// file had.
TEST(Project, SaveRefusesAWriteProtectedFileForEveryUserAndKeepsModes) {
    const QStringList all = {"hero.air", "hero.cmd", "hero.cns",        "hero.def",
                             "hero.sff", "hero.snd", "states/extra.cns"};
    const struct {
        const char *file;
        const char *document; // as modifiedDocuments names it
    } cases[] = {
        {"hero.cns", "st0"}, {"hero.sff", "sff"}, {"hero.snd", "snd"},
        {"hero.air", "air"}, {"hero.def", "def"},
    };
    auto modeOf = [](const QString &path) {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir dir;
        const QString def = writeCharacter(dir.path());
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        QProject p(0, false);
        ASSERT_TRUE(load(p, def));
        modifyAll(p);
        ageFiles(dir.path());
        for (const QString &name : all)
            ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(name)).constData(), 0640), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
        const QByteArray before = readFile(file);
        AnswerPrompt prompt;
        EXPECT_FALSE(p.save());
        EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join('|').toStdString();
        const QStringList said = p.saveFailures();
        ASSERT_EQ(said.size(), 1) << said.join('|').toStdString();
        EXPECT_TRUE(said.at(0).contains(file) &&
                    said.at(0).contains(QStringLiteral("it is write-protected (mode 0444)")))
            << said.at(0).toStdString();
        EXPECT_EQ(modifiedDocuments(p), QStringList({c.document}));
        EXPECT_EQ(readFile(file), before);
        EXPECT_EQ(modeOf(file), 0444);
        QStringList others = all;
        others.removeOne(QString::fromLatin1(c.file));
        EXPECT_EQ(writtenSince2001(dir.path()), others);
        for (const QString &name : others)
            EXPECT_EQ(modeOf(dir.filePath(name)), 0640) << name.toStdString();
    }
}

// Every file a save replaces keeps who may do what with it: its access list (a named user keeps
// the access it gives them), its owner and group (pm3 run as root leaves another user's file that
// user's), its set-user-ID, set-group-ID and sticky bits.
TEST(Project, ASavedFileKeepsWhoMayDoWhatWithIt) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    QTemporaryDir dir;
    if (!tkt::FolderTakesAccessLists(dir.path().toStdString()))
        GTEST_SKIP() << "the file system of " << dir.path().toStdString() << " keeps no access lists";
    const QString def = writeCharacter(dir.path());
    const struct {
        const char *file;
        mode_t mode;
        unsigned uid, gid;
        const char *list;
    } files[] = {
        {"hero.cns", 0660, 0, 0, "user::rw- user:1:rw- group::--- mask::rw- other::---"},
        {"hero.sff", 02640, 4321, 4322, nullptr},
        {"hero.air", 01664, 0, 0, "user::rw- group::r-- group:7:rw- mask::rw- other::r--"},
        {"hero.def", 0640, 4321, 4322, "user::rw- user:1:r-- group::r-- mask::r-- other::---"},
        {"hero.snd", 04644, 4321, 4322, nullptr},
        {"states/extra.cns", 0644, 0, 0, nullptr},
    };
    QProject p(0, false);
    ASSERT_TRUE(load(p, def));
    modifyAll(p);
    ageFiles(dir.path());
    QMap<QString, std::string> before;
    for (const auto &f : files) {
        const QByteArray path = QFile::encodeName(dir.filePath(QLatin1String(f.file)));
        ASSERT_EQ(::chown(path.constData(), f.uid, f.gid), 0);
        ASSERT_EQ(::chmod(path.constData(), f.mode), 0);
        if (f.list) {
            ASSERT_TRUE(tkt::SetAccessList(path.toStdString(), f.list)) << f.file;
        }
        before[QLatin1String(f.file)] = tkt::AccessOf(path.toStdString());
    }
    AnswerPrompt prompt;
    EXPECT_TRUE(p.save()) << prompt.texts.join('|').toStdString();
    const QStringList written = writtenSince2001(dir.path());
    for (const auto &f : files) {
        SCOPED_TRACE(f.file);
        EXPECT_TRUE(written.contains(QLatin1String(f.file)));
        EXPECT_EQ(tkt::AccessOf(QFile::encodeName(dir.filePath(QLatin1String(f.file))).toStdString()),
                  before[QLatin1String(f.file)]);
    }
}

// A file of the character that is there but is no regular file (a FIFO that no one writes, a
// link to a device, a folder, a link in a loop) is refused at once, never waited on or read
// without end: the load goes on and names it among the files it could not read, and the
// palette it would give, the sprites and sounds stay empty.
TEST(Project, FilesThatAreNoRegularFilesAreRefusedAtOnce) {
    const QStringList files = {"hero.sff", "hero.snd",         "hero.air",     "hero.cmd",
                               "hero.cns", "states/extra.cns", "pal/hero1.act"};
    const struct {
        const char *what;
        std::function<void(const QString &path)> make;
    } kinds[] = {
        {"a FIFO",
         [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0); }},
        {"a link to /dev/zero",
         [](const QString &path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); }},
        {"a folder", [](const QString &path) { ASSERT_TRUE(QDir().mkdir(path)); }},
        {"a link in a loop",
         [](const QString &path) { ASSERT_TRUE(QFile::link(QFileInfo(path).fileName(), path)); }},
    };
    for (const auto &kind : kinds)
        for (const QString &file : files) {
            SCOPED_TRACE(std::string(kind.what) + " at " + file.toStdString());
            QTemporaryDir dir;
            const QString def = writeCharacter(dir.path());
            ASSERT_TRUE(QFile::remove(dir.filePath(file)));
            kind.make(dir.filePath(file));
            QProject p(0, false);
            QList<QProject::UnreadFile> unread;
            AnswerPrompt prompt;
            ASSERT_TRUE(p.fromFile(def, codecIndex("UTF-8"), false, false, &unread));
            QStringList names;
            for (const QProject::UnreadFile &u : unread) {
                names << u.name;
                EXPECT_TRUE(u.there) << u.name.toStdString(); // something is at the name
            }
            EXPECT_EQ(names, QStringList({file}));
            if (file == "hero.sff") {
                EXPECT_EQ(p.sprites()->count(), 0);
            }
            if (file == "hero.snd") {
                EXPECT_EQ(p.sounds()->count(), 0);
            }
        }
}

TEST(Project, NewDocumentsAreSavedUnderANameAskedFor) {
    QTemporaryDir dir;
    const QString def = writeCharacter(dir.path(), "cmd = \n");
    QProject p(0, false);
    ASSERT_TRUE(load(p, def));
    p.setLastPath("proj_path", dir.path());
    QStringList asked;
    // the question starts beside the definition, under its name: [Files] names no command file
    QObject::connect(&p, &QProject::saveFileName, [&](QProjectFileType kind, QString start) {
        asked << QStringLiteral("%1 %2").arg(int(kind)).arg(start == dir.filePath("hero.cmd"));
        return kind == QProjectFileType::CmdFile ? dir.filePath("new.cmd") : QString();
    });
    EXPECT_TRUE(p.save());
    EXPECT_EQ(asked, QStringList()); // an empty command document asks nothing
    p.commands()->document()->setPlainText("[Command]\nname = \"x\"\ncommand = a\n");
    EXPECT_TRUE(p.save());
    EXPECT_EQ(asked, QStringList({"3 1"}));
    EXPECT_EQ(readFile(dir.filePath("new.cmd")), QByteArray("[Command]\r\nname = \"x\"\r\ncommand = a\r\n"));
    EXPECT_EQ(p.commands()->fileName(), dir.filePath("new.cmd"));
}

// A new project (from a template, never saved) has no definition file: Save
// asks a name for it first, and the questions after it start in its folder,
// under the names its [Files] gives.
TEST(Project, ANewProjectsDefinitionIsSavedUnderANameAskedFor) {
    QTemporaryDir dir, elsewhere;
    QProject p(0, false);
    p.setType(QProjectType::Character);
    p.setLastPath("proj_path", elsewhere.path());
    QStringList asked;
    QMap<QProjectFileType, QString> answers; // none: every question cancelled
    QObject::connect(&p, &QProject::saveFileName, [&](QProjectFileType kind, QString start) {
        asked << QStringLiteral("%1 %2").arg(int(kind)).arg(start == dir.filePath("new.cmd") ? "beside"
                                                                                             : "elsewhere");
        return answers.value(kind);
    });
    // nothing to write yet: nothing asked
    EXPECT_TRUE(p.save());
    EXPECT_EQ(asked, QStringList());

    p.definitions()->document()->setPlainText("[Files]\ncmd = new.cmd\n");
    p.commands()->document()->setPlainText("[Command]\nname = \"x\"\ncommand = a\n");
    // a cancelled question ends the save: nothing more is asked, nothing written
    bool cancelled = false;
    EXPECT_TRUE(p.save(&cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(asked, QStringList({"0 elsewhere"}));
    EXPECT_TRUE(p.definitions()->fileName().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());

    asked.clear();
    answers = {{QProjectFileType::DefFile, dir.filePath("new.def")},
               {QProjectFileType::CmdFile, dir.filePath("new.cmd")}};
    EXPECT_TRUE(p.save());
    EXPECT_EQ(asked, QStringList({"0 elsewhere", "3 beside"}));
    EXPECT_EQ(readFile(dir.filePath("new.def")), QByteArray("[Files]\r\ncmd = new.cmd\r\n"));
    EXPECT_EQ(p.definitions()->fileName(), dir.filePath("new.def"));
    EXPECT_FALSE(p.definitions()->isModified());
    EXPECT_TRUE(QFile::exists(dir.filePath("new.cmd")));
    // saved once, it is written under its own name from then on
    asked.clear();
    QTextCursor c(p.definitions()->document());
    c.insertText("; more\n");
    EXPECT_TRUE(p.save());
    EXPECT_EQ(asked, QStringList());
    EXPECT_TRUE(readFile(dir.filePath("new.def")).startsWith("; more\r\n[Files]"));
}

// The first save of a new project with four state files offers each of them a name of its own
// beside the definition: the name its [Files] gives it, else the definition's name with ".cns"
// for the first and "-2.cns", "-3.cns" ... for the ones after it, so that no state file is
// offered the file of another. The files are written under the names offered.
TEST(Project, AFirstSaveOffersEveryStateFileANameOfItsOwn) {
    struct Case {
        const char *what;
        const char *files; // the definition's [Files]
        QStringList offered;
    };
    const Case cases[] = {
        {"none named", "[Files]\n", {"kid.cns", "kid-2.cns", "kid-3.cns", "kid-4.cns"}},
        {"the first named", "[Files]\ncns = own.cns\n", {"own.cns", "kid-2.cns", "kid-3.cns", "kid-4.cns"}},
        {"every one named",
         "[Files]\ncns = a.cns\nst = states\\b.st\nst1 = c.cns\nst2 = d.txt\n",
         {"a.cns", "states/b.st", "c.cns", "d.txt"}},
        {"the second named outside the folder",
         "[Files]\ncns = a.cns\nst = ../b.cns\n",
         {"a.cns", "kid-2.cns", "kid-3.cns", "kid-4.cns"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("states");
        QProject p(0, false);
        p.setType(QProjectType::Character);
        p.definitions()->document()->setPlainText(QString::fromLatin1(c.files));
        for (int i = 0; i < 4; ++i)
            p.addState(QString())->document()->setPlainText(QStringLiteral("; state file %1\n").arg(i + 1));
        QStringList offered;
        QObject::connect(&p, &QProject::saveFileName, [&](QProjectFileType kind, QString start) {
            if (kind == QProjectFileType::DefFile) return dir.filePath("kid.def");
            if (kind != QProjectFileType::StateFile) return QString();
            offered << QDir(dir.path()).relativeFilePath(start);
            return start;
        });
        EXPECT_TRUE(p.save());
        EXPECT_EQ(offered, c.offered);
        for (int i = 0; i < c.offered.size() && i < p.statesCount(); ++i) {
            EXPECT_EQ(p.states(i)->fileName(), dir.filePath(c.offered[i]));
            EXPECT_EQ(readFile(dir.filePath(c.offered[i])),
                      QStringLiteral("; state file %1\r\n").arg(i + 1).toUtf8());
        }
    }
}

// The sprite archive saved under a new name: its format is asked before its
// name; cancelling either writes nothing.
TEST(Project, SavingTheSpriteArchiveAsAsksItsFormatThenItsName) {
    struct Case {
        const char *name;
        quint32 version;  // 0: the format question cancelled
        const char *file; // empty: the name question cancelled
        QStringList asked;
    };
    const Case cases[] = {
        {"answered", QSprites::Version_200, "copy.sff", {"version 02000100", "name 1"}},
        {"the format cancelled", 0, "copy.sff", {"version 02000100"}},
        {"the name cancelled", QSprites::Version_201, "", {"version 02000100", "name 1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString def = writeCharacter(dir.path());
        QProject p(0, false);
        ASSERT_TRUE(load(p, def));
        QStringList order;
        QObject::connect(&p, &QProject::spritesVersionToSave, [&](quint32 current) {
            order << QStringLiteral("version %1").arg(current, 8, 16, QLatin1Char('0'));
            return c.version;
        });
        QObject::connect(&p, &QProject::saveFileName, [&](QProjectFileType kind, QString) {
            order << QStringLiteral("name %1").arg(int(kind));
            return *c.file ? dir.filePath(QString::fromLatin1(c.file)) : QString();
        });
        EXPECT_TRUE(p.saveFileAs(QProjectFileType::SffFile, false));
        EXPECT_EQ(order, c.asked);
        const bool written = c.version != 0 && *c.file;
        EXPECT_EQ(QFile::exists(dir.filePath("copy.sff")), written);
        EXPECT_EQ(p.sprites()->fileName(), written ? dir.filePath("copy.sff") : dir.filePath("hero.sff"));
        if (written) {
            const QByteArray bytes = readFile(dir.filePath("copy.sff"));
            ASSERT_GE(bytes.size(), 16);
            EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 12), c.version);
            // the definition names the new file, and shows as changed
            EXPECT_TRUE(p.definitions()->toPlainText().contains("sprite = copy.sff\n"));
            EXPECT_TRUE(p.definitions()->isModified());
        }
    }
}

// Every question of a save comes before anything is written: whichever the
// user cancels, the save ends with every file as it was and every document
// still changed, and asks nothing more.
TEST(Project, ACancelledQuestionLeavesEveryFileAsItWas) {
    struct Case {
        const char *cancelled; // the question answered with a cancel
        QStringList asked;
    };
    const Case cases[] = {
        {"version", {"version"}},
        {"name 1", {"version", "name 1"}},
        {"name 3", {"version", "name 1", "name 3"}},
        {"name 4", {"version", "name 1", "name 3", "name 4"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cancelled);
        QTemporaryDir dir;
        const QString def = writeCharacter(dir.path());
        QProject p(0, false);
        ASSERT_TRUE(load(p, def));
        // changes to documents with files, and documents without one
        modifyAll(p);
        QTextCursor(p.addState(QString())->document()).insertText("; new\n");
        ASSERT_TRUE(QFile::remove(dir.filePath("hero.sff")));
        ASSERT_TRUE(QFile::remove(dir.filePath("hero.cmd")));
        ageFiles(dir.path());
        QStringList asked;
        QObject::connect(&p, &QProject::spritesVersionToSave, [&](quint32 current) {
            asked << QStringLiteral("version");
            return QStringLiteral("version") == QLatin1String(c.cancelled) ? 0u : current;
        });
        QObject::connect(&p, &QProject::saveFileName, [&](QProjectFileType kind, QString start) {
            asked << QStringLiteral("name %1").arg(int(kind));
            return asked.last() == QLatin1String(c.cancelled) ? QString() : start + QStringLiteral(".new");
        });
        bool cancelled = false;
        EXPECT_TRUE(p.save(&cancelled));
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(writtenSince2001(dir.path()), QStringList());
        EXPECT_FALSE(QFile::exists(dir.filePath("hero.sff")));
        EXPECT_FALSE(QFile::exists(dir.filePath("hero.cmd")));
        EXPECT_EQ(modifiedDocuments(p),
                  QStringList({"def", "sff", "air", "snd", "cmd", "st0", "st1", "st2"}));
    }
}

TEST(Project, BackupWritesTheCurrentContentsIntoADatedFolder) {
    QTemporaryDir dir;
    const QString def = writeCharacter(dir.path());
    QProject p(0, false);
    ASSERT_TRUE(load(p, def));
    modifyAll(p);
    ProgressLog log(p);
    ASSERT_TRUE(p.backup());
    const QStringList made = backupFolders(dir.path());
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(stampPattern.match(made.first()).hasMatch()) << made.first().toStdString();
    const QString folder = dir.filePath("backup/" + made.first());
    EXPECT_EQ(filesUnder(folder),
              QStringList({"hero.air", "hero.cmd", "hero.cns", "hero.def", "hero.sff", "hero.snd",
                           "pal/hero1.act", "pal/hero2.act", "states/extra.cns"}));
    EXPECT_EQ(log.positions(), QStringList({"0/8", "1/0", "2/0", "3/0", "4/0", "5/0", "6/0", "7/0", "8/0"}));
    // the current contents, saved or not
    EXPECT_TRUE(readFile(folder + "/hero.air").contains("0,0, 0,0, 11\r\n"));
    EXPECT_TRUE(readFile(folder + "/hero.cmd").endsWith("\r\n; changed"));
    EXPECT_TRUE(readFile(folder + "/states/extra.cns").startsWith("; changed\r\n"));
    // a palette file of a colour the 2.01 archive holds is copied as it is (the archive's palette is
    // not the file's); the one of a colour it does not hold is written from the palette read from it
    QTemporaryDir scratch;
    ASSERT_TRUE(p.sprites()->colorPalette(2)->toFile(scratch.filePath("2.act")));
    EXPECT_EQ(readFile(folder + "/pal/hero1.act"), readFile(dir.filePath("pal/hero1.act")));
    EXPECT_EQ(readFile(folder + "/pal/hero2.act"), readFile(scratch.filePath("2.act")));
    EXPECT_EQ(p.sprites()->colorPalette(1), nullptr);
    // copies leave every document modified, under its own name
    EXPECT_EQ(modifiedDocuments(p), QStringList({"def", "sff", "air", "snd", "cmd", "st0", "st1"}));
    EXPECT_EQ(p.animationText()->fileName(), dir.filePath("hero.air"));
    EXPECT_EQ(p.sprites()->fileName(), dir.filePath("hero.sff"));
    EXPECT_EQ(p.sounds()->fileName(), dir.filePath("hero.snd"));
    QProject restored(0, false);
    ASSERT_TRUE(restored.fromFile(folder + "/hero.def", codecIndex("UTF-8"), false, true));
    EXPECT_EQ(restored.sprites()->at(0)->offsetX(), 11);
    EXPECT_EQ(restored.sounds()->subItem(1), QSubItem(5, 3));
}

TEST(Project, CopyForAnEngineRun) {
    QTemporaryDir dir;
    const QString def = writeCharacter(dir.path() + "/project");
    QProject p(0, false);
    ASSERT_TRUE(load(p, def));
    modifyAll(p);
    const QString folder = dir.path() + "/engine/chars/pm3_hero/";
    QStringList created;
    ProgressLog log(p);
    ASSERT_TRUE(p.saveCopy(folder, "pm3_hero", created));
    // the reports end at the end they announced, state files and all
    ASSERT_FALSE(log.reports.isEmpty());
    EXPECT_EQ(log.reports.last().pos, log.reports.first().max) << log.positions().join(' ').toStdString();
    const QStringList written = {"hero.air",      "hero.cmd",     "hero.cns",
                                 "hero.sff",      "hero.snd",     "pal/hero1.act",
                                 "pal/hero2.act", "pm3_hero.def", "states/extra.cns"};
    EXPECT_EQ(filesUnder(folder), written);
    // every file it wrote is named for the caller to remove, and nothing else
    QStringList named;
    for (const QString &file : created)
        named << (file.startsWith(folder) ? file.mid(folder.size()) : file);
    named.sort();
    EXPECT_EQ(named, written);
    EXPECT_EQ(readFile(folder + "pm3_hero.def"), crlf(p.definitions()->toPlainText()));
    EXPECT_TRUE(readFile(folder + "hero.air").contains("0,0, 0,0, 11\r\n"));
    EXPECT_TRUE(readFile(folder + "hero.cmd").endsWith("\r\n; changed"));
    EXPECT_EQ(modifiedDocuments(p), QStringList({"def", "sff", "air", "snd", "cmd", "st0", "st1"}));
    QProject copy(0, false);
    ASSERT_TRUE(load(copy, folder + "pm3_hero.def"));
    EXPECT_EQ(copy.sprites()->at(0)->offsetX(), 11);
    EXPECT_EQ(copy.sounds()->subItem(1), QSubItem(5, 3));
    EXPECT_EQ(copy.statesCount(), 2);
}

// A new project (as a template makes it) tested in the engine before it was ever saved: its
// state documents have no file yet and go into the copy under the names they were made with.
TEST(Project, ACopyOfANeverSavedCharacterHoldsItsStates) {
    QTemporaryDir dir;
    QProject p(0, false);
    p.setType(QProjectType::Character);
    // typed in, as a template's script inserts it
    auto type = [](QSyntaxTextEditor *doc, const char *text) {
        QTextCursor(doc->document()).insertText(QString::fromLatin1(text));
        doc->updateHierarchy();
    };
    type(p.definitions(), "[Info]\nname = \"new\"\n[Files]\ncmd = new.cmd\ncns = new.cns\nst = more.cns\n");
    type(p.commands(), "[Statedef -1]\n");
    type(p.addState("new.cns"), "[Data]\nlife = 1000\n");
    type(p.addState("more.cns"), "[Statedef 200]\ntype = S\n");
    // a state document of its own that the definition does not name
    type(p.addState("States 1"), "[Statedef 300]\n");
    const QString folder = dir.path() + "/engine/chars/pm3_0/";
    QStringList created;
    ASSERT_TRUE(p.saveCopy(folder, "pm3_0", created));
    EXPECT_EQ(filesUnder(folder), QStringList({"more.cns", "new.cmd", "new.cns", "pm3_0.def"}));
    EXPECT_EQ(readFile(folder + "new.cns"), "[Data]\r\nlife = 1000\r\n");
    EXPECT_EQ(readFile(folder + "more.cns"), "[Statedef 200]\r\ntype = S\r\n");
}

TEST(Project, AStageKeepsItsActionsInTheDefinitionAndItsCopyNamesTheCopiedArchive) {
    QTemporaryDir dir;
    AnswerPrompt prompt; // the empty names of a stage fail inside their documents
    const QString def = writeStage(dir.path() + "/stages");
    QProject p(0, false);
    ASSERT_TRUE(load(p, def));
    EXPECT_EQ(p.type(), QProjectType::Stage);
    EXPECT_EQ(p.animations()->document(), static_cast<QSyntaxTextEditor *>(p.definitions()));
    ASSERT_EQ(p.animations()->count(), 2);
    EXPECT_EQ(p.animations()->at(1)->frameAt(0)->time(), -1);
    EXPECT_EQ(p.sprites()->count(), 4);
    EXPECT_EQ(p.statesCount(), 0);

    // saving a stage writes the definition and the sprite archive only
    ageFiles(dir.path());
    p.animations()->at(0)->frameAt(1)->setTime(9);
    EXPECT_TRUE(p.save());
    EXPECT_EQ(writtenSince2001(dir.path()), QStringList({"stages/forest.def"}));
    EXPECT_TRUE(readFile(def).contains("\r\n0,1, 0,0, 9\r\n"));

    // the copy: every spr line names the copied archive
    const QString folder = dir.path() + "/stages/";
    QStringList created;
    ProgressLog log(p);
    ASSERT_TRUE(p.saveCopy(folder, "pm3_forest", created));
    ASSERT_FALSE(log.reports.isEmpty());
    EXPECT_EQ(log.reports.last().pos, log.reports.first().max) << log.positions().join(' ').toStdString();
    EXPECT_EQ(created, QStringList({folder + "pm3_forest.def", folder + "pm3_forest.sff"}));
    const QByteArray copy = readFile(folder + "pm3_forest.def");
    EXPECT_TRUE(copy.contains("[BGdef]\nspr = pm3_forest.sff\ndebugbg = 0\n")) << copy.toStdString();
    EXPECT_TRUE(copy.contains("actionno = 10\nspr = pm3_forest.sff\n")) << copy.toStdString();
    EXPECT_FALSE(copy.contains('\r'));
    EXPECT_EQ(readFile(folder + "pm3_forest.sff").left(16), readFile(folder + "forest.sff").left(16));
}

TEST(Project, BackupAndCopySkipNamesThatLeaveTheirFolder) {
    QTemporaryDir dir;
    const QString engine = dir.path() + "/engine";
    writeFile(engine + "/data/common1.cns", "[Statedef 5000]\r\ntype = S\r\n");
    writeFile(dir.path() + "/elsewhere/abs.cns", "[Statedef 6000]\r\ntype = S\r\n");
    const QString hero = engine + "/chars/hero";
    const QString def =
        writeCharacter(hero, "st2 = ../../data/common1.cns\nst3 = " + dir.path() + "/elsewhere/abs.cns\n",
                       "pal1 = pal/hero1.act\npal2 = ../../data/evil.act\n");
    writePalette(engine + "/data/evil.act", 9);
    const QByteArray common = readFile(engine + "/data/common1.cns");
    const QByteArray evil = readFile(engine + "/data/evil.act");

    QProject p(0, false);
    ASSERT_TRUE(load(p, def, true));
    // reading a name that leads out of the folder stays (an absolute one joined
    // onto the folder names no file)
    ASSERT_EQ(p.statesCount(), 3);
    EXPECT_TRUE(p.states(2)->toPlainText().startsWith("[Statedef 5000]"));
    // a palette (1,2) that a copy would write under the name that leaves the folder
    QRGBPal other = palette(60);
    p.sprites()->addRGBPalette(&other, false, 1, 2);

    modifyAll(p);
    ASSERT_TRUE(p.backup());
    QStringList created;
    ASSERT_TRUE(p.saveCopy(engine + "/chars/pm3_hero/", "pm3_hero", created));

    // nothing was written outside the backup folders and the copy's folder
    EXPECT_EQ(readFile(engine + "/data/common1.cns"), common);
    EXPECT_EQ(readFile(engine + "/data/evil.act"), evil);
    EXPECT_EQ(readFile(dir.path() + "/elsewhere/abs.cns"), QByteArray("[Statedef 6000]\r\ntype = S\r\n"));
    EXPECT_EQ(filesUnder(engine + "/data"), QStringList({"common1.cns", "evil.act"}));
    EXPECT_EQ(filesUnder(dir.path() + "/elsewhere"), QStringList({"abs.cns"}));
    EXPECT_FALSE(QFileInfo::exists(hero + "/data"));
    for (const QString &b : backupFolders(hero))
        EXPECT_EQ(filesUnder(hero + "/backup/" + b),
                  QStringList({"hero.air", "hero.cmd", "hero.cns", "hero.def", "hero.sff", "hero.snd",
                               "pal/hero1.act", "states/extra.cns"}));
    EXPECT_EQ(filesUnder(engine + "/chars/pm3_hero"),
              QStringList({"hero.air", "hero.cmd", "hero.cns", "hero.sff", "hero.snd", "pal/hero1.act",
                           "pm3_hero.def", "states/extra.cns"}));
}

// Each palette file is the colour its key gives it, as the engine numbers them (pal2 is colour 2
// whatever its place in the list), for the load, the backup and the copy the engine plays.
TEST(Project, BackupAndCopyNumberPalettesByTheirKeys) {
    QTemporaryDir dir;
    AnswerPrompt prompt;
    // without a sprite archive the palettes read from the files stay
    const QString def = writeCharacter(dir.path(), "sprite = none.sff\n",
                                       "pal1 = missing.act\npal3 = pal/hero1.act\npal2 = pal/hero2.act\n"
                                       "pal3 = pal/hero2.act\npal13 = pal/hero1.act\n");
    QProject p(0, false);
    ProgressLog log(p);
    ASSERT_TRUE(load(p, def));
    // the missing file and the keys the engine does not read (a second pal3, pal13) take no colour
    EXPECT_EQ(log.positions().mid(0, 4), QStringList({"0/11", "1/11", "2/11", "3/11"}));
    EXPECT_EQ(log.reports.at(2).state, "pal2 spr0 anim0 snd0 cmd0 st0");
    EXPECT_EQ(p.sprites()->findPalette(0, 1, 1), -1);
    const struct {
        quint32 colour;
        int seed;
    } read[] = {{3, 1}, {2, 2}};
    for (const auto &r : read) {
        SCOPED_TRACE(r.colour);
        const QSpritePalette *held = p.sprites()->colorPalette(r.colour);
        ASSERT_NE(held, nullptr);
        EXPECT_TRUE(held->fromDefinition());
        const QRGBPal file = palette(r.seed);
        for (int i = 1; i < 256; ++i)
            ASSERT_TRUE(held->rgbPalette()->colors[i].toRGB() == file.colors[i].toRGB()) << i;
    }

    // change colour 2, whose file is pal/hero2.act: the backup and the copy write it there
    QRGBPal changed = palette(50);
    p.sprites()->colorPalette(2)->setPal(&changed, QSpriteShareMode::NoShare);
    QTemporaryDir scratch;
    QRGBPalette writer(&changed);
    ASSERT_TRUE(writer.toFile(scratch.filePath("changed.act")));
    const QByteArray act = readFile(scratch.filePath("changed.act"));
    const QByteArray original = readFile(dir.filePath("pal/hero1.act"));

    ASSERT_TRUE(p.backup());
    const QString folder = dir.filePath("backup/" + backupFolders(dir.path()).first());
    EXPECT_EQ(readFile(folder + "/pal/hero1.act"), original);
    EXPECT_EQ(readFile(folder + "/pal/hero2.act"), act);
    EXPECT_FALSE(QFileInfo::exists(folder + "/missing.act"));
    QStringList created;
    ASSERT_TRUE(p.saveCopy(dir.path() + "/copy/", "pm3_hero", created));
    EXPECT_EQ(readFile(dir.path() + "/copy/pal/hero1.act"), original);
    EXPECT_EQ(readFile(dir.path() + "/copy/pal/hero2.act"), act);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/copy/missing.act"));
}

// A version-2 archive that holds palette 1,1: the palette file of colour 2, with which the engine
// colours the character, is shown beside the archive's own; a save writes it into the archive only
// once a sprite is given it, and never the file of a colour the archive holds.
TEST(Project, AVersion2ArchiveShowsTheDefinitionsPalettesAndKeepsThemOutOfItself) {
    QTemporaryDir dir;
    const QString def = writeCharacter(dir.path());
    QProject p(0, false);
    ASSERT_TRUE(load(p, def));
    QSprites *sprites = p.sprites();
    ASSERT_EQ(sprites->version(), QSprites::Version_201);
    ASSERT_EQ(sprites->paletteCount(), 2);
    const QSpritePalette *own = sprites->paletteAt(0), *file = sprites->paletteAt(1);
    EXPECT_EQ(QSubItem(own->itemGroup(), own->itemIndex()), QSubItem(1, 1));
    EXPECT_FALSE(own->fromDefinition());
    EXPECT_EQ(QSubItem(file->itemGroup(), file->itemIndex()), QSubItem(1, 2));
    EXPECT_TRUE(file->fromDefinition());
    const QRGBPal two = palette(2), seven = palette(7);
    for (int i = 1; i < 256; ++i) {
        ASSERT_TRUE(file->rgbPalette()->colors[i].toRGB() == two.colors[i].toRGB()) << i;
        ASSERT_TRUE(own->rgbPalette()->colors[i].toRGB() == seven.colors[i].toRGB()) << i;
    }
    const QString sff = dir.filePath("hero.sff");
    auto archivePalettes = [&] {
        QSprites back(nullptr, 0, false);
        EXPECT_TRUE(back.fromFile(sff));
        QStringList out;
        for (int i = 0; i < back.paletteCount(); ++i)
            out << QStringLiteral("%1,%2")
                       .arg(back.paletteAt(uint(i))->itemGroup())
                       .arg(back.paletteAt(uint(i))->itemIndex());
        return out;
    };
    QSprite *first = sprites->at(0);
    first->setAxis(QPoint(first->offsetX() + 1, first->offsetY()));
    ASSERT_TRUE(sprites->toFile(sff));
    EXPECT_EQ(archivePalettes(), QStringList({"1,1"}));
    // the user gives a sprite colour 2's palette: the archive holds it from then on
    sprites->at(1)->setPalette(sprites->paletteAt(1));
    ASSERT_TRUE(sprites->toFile(sff));
    EXPECT_EQ(archivePalettes(), QStringList({"1,1", "1,2"}));
}

TEST(Project, StateDocuments) {
    QProject p(0, false);
    for (const char *name : {"a.cns", "b.cns", "c.cns"})
        p.addState(name)->messages.add(0, QStringLiteral("problem in %1").arg(name));
    EXPECT_EQ(p.states(2)->documentTitle(), "c.cns");
    p.removeState(0);
    ASSERT_EQ(p.statesCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(p.states(i)->messages.documentIndex(), i);
    QStringList shown;
    for (int row = 0; row < p.messages()->rowCount(); ++row) {
        int index = -1;
        const QMessage m = p.messages()->message(row, index);
        if (m.file == quint32(QProjectFileType::StateFile))
            shown << QStringLiteral("%1 %2").arg(index).arg(m.text);
    }
    EXPECT_EQ(shown, QStringList({"0 problem in b.cns", "1 problem in c.cns"}));
    p.moveState(0, 1);
    EXPECT_EQ(p.states(0)->documentTitle(), "c.cns");
    EXPECT_EQ(p.states(0)->messages.documentIndex(), 0);
    EXPECT_EQ(p.states(1)->messages.documentIndex(), 1);
}

// The project makes its documents from the registered kinds, one of each kind it
// holds one of, and the problem list shows their problems in the order they
// were made: the definition, the animation text, the sprite archive, the
// animation model, the commands, the sound archive, then the state files.
TEST(Project, MakesItsDocumentsByKindAndListsTheirProblemsInThatOrder) {
    QProject p(0, false);
    for (const QProjectFileKind &kind : projectFileKinds()) {
        SCOPED_TRACE(kind.suffix);
        QProjectFile *doc = p.document(kind.type);
        if (kind.many) {
            EXPECT_EQ(doc, nullptr);
            continue;
        }
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->fileType(), kind.type);
        EXPECT_EQ(doc->project, &p);
        EXPECT_EQ(p.document(kind.type, 1), nullptr);
    }
    EXPECT_EQ(p.animations()->document(), p.animationText());
    p.addState(QStringLiteral("a.cns"));
    ASSERT_NE(p.document(QProjectFileType::StateFile), nullptr);

    QList<QProjectFile *> all = p.documents();
    all << p.animationText();
    for (QProjectFile *doc : all)
        doc->messages.add(0, QString::fromLatin1(projectFileKind(doc).suffix) +
                                 (doc == p.animationText() ? QStringLiteral(" text") : QString()));
    QStringList shown;
    for (int row = 0; row < p.messages()->rowCount(); ++row) {
        int index = -1;
        shown << p.messages()->message(row, index).text;
    }
    EXPECT_EQ(shown, QStringList({"def", "air text", "sff", "air", "cmd", "snd", "cns"}));
}

TEST(Project, ConfirmDiscardAsksEveryStateThenTheOthersInTurn) {
    QTemporaryDir dir;
    const QString def = writeCharacter(dir.path());
    QProject p(0, false);
    ASSERT_TRUE(load(p, def));
    AnswerPrompt prompt;
    EXPECT_TRUE(p.confirmDiscard());
    EXPECT_TRUE(prompt.texts.isEmpty());

    modifyAll(p);
    prompt.answers = {QUserPrompt::No, QUserPrompt::Yes};
    EXPECT_FALSE(p.confirmDiscard());
    ASSERT_EQ(prompt.texts.size(), 2); // both states, nothing after a refusal among them
    EXPECT_TRUE(prompt.texts.at(0).contains("hero.cns"));
    EXPECT_TRUE(prompt.texts.at(1).contains("extra.cns"));

    prompt.texts.clear();
    prompt.answers = {QUserPrompt::Yes, QUserPrompt::Yes, QUserPrompt::Yes, QUserPrompt::No};
    EXPECT_FALSE(p.confirmDiscard());
    ASSERT_EQ(prompt.texts.size(), 4); // the states, the definitions, then the sprites refuse
    EXPECT_EQ(prompt.texts.at(2), "Do you really want to discard the changes made in the definitions?");
}

// A version-1.01 archive read with the definition's palette file of colour 1 (pal1): the sprites
// that share the character's own palette are drawn in pal1's colours, and a save writes those
// colours into their pictures in place of the archive's own. The save says so as it happens,
// with the number of sprites it writes over; with pal1 in the archive's own colours, or without
// pal1, it says nothing.
TEST(Project, SavingAVersion1ArchiveSaysWhatThePal1FileWritesIntoIt) {
    struct Case {
        const char *name;
        QString palettes; // the [Files] palette keys
        int fileSalt;     // the colours of pal/hero1.act
        bool said;
    } cases[] = {
        {"pal1 of other colours", QStringLiteral("pal1 = pal/hero1.act\n"), 1, true},
        {"pal1 of the archive's colours", QStringLiteral("pal1 = pal/hero1.act\n"), 7, false},
        {"pal2 alone", QStringLiteral("pal2 = pal/hero2.act\n"), 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString def = writeCharacter(dir.path(), QString(), c.palettes);
        writePalette(dir.filePath("pal/hero1.act"), c.fileSalt);
        {
            // the archive: version 1.01, every sprite in the character's own palette (salt 7)
            QSprites v1(nullptr, 0, false);
            QRGBPal own = palette(7);
            QSpritePalette *pal = v1.addRGBPalette(&own, false, 1, 1);
            addSprite(v1, 0, 0, QPoint(10, 30), pal, picture(20, 30, 1));
            addSprite(v1, 0, 1, QPoint(12, 28), pal, picture(24, 28, 2));
            addSprite(v1, 9000, 0, QPoint(0, 0), pal, picture(8, 8, 4));
            ASSERT_TRUE(v1.toFile(dir.filePath("hero.sff"), QSprites::Version_101));
        }
        AnswerPrompt prompt;
        QProject p(0, false);
        ASSERT_TRUE(load(p, def));
        QSprites *sprites = p.sprites();
        ASSERT_EQ(QSprites::versionBody(sprites->version()), 1);
        QSprite *first = sprites->at(1);
        first->setAxis(QPoint(first->offsetX() + 1, first->offsetY()));
        ASSERT_TRUE(sprites->canSave(0));
        const QString box = QStringLiteral(
            "A version-1.01 archive keeps its palettes in its sprites' pictures: 3 sprite(s) that "
            "share the character's own palette (that of sprite 0,0 and 9000,0) are written in the "
            "colours of palette 1,1, which the definition's palette file of colour 1 (pal1) gives, "
            "in place of the colours the archive held for them.");
        EXPECT_EQ(prompt.texts, c.said ? QStringList({box}) : QStringList())
            << prompt.texts.join('\n').toStdString();
        ASSERT_TRUE(sprites->toFile(dir.filePath("hero.sff")));
        // what the save wrote: the colours of the first sprite's picture
        QSprites back(nullptr, 0, false);
        ASSERT_TRUE(back.fromFile(dir.filePath("hero.sff")));
        const QRGBPal expected = palette(c.palettes.startsWith(QLatin1String("pal1")) ? c.fileSalt : 7);
        const QRGBPal *written = back.at(0)->palette()->rgbPalette();
        ASSERT_NE(written, nullptr);
        for (int i = 1; i < 256; ++i)
            ASSERT_TRUE(written->colors[i].toRGB() == expected.colors[i].toRGB()) << i;
    }
}

// The problem check (F7) names each file the definition names that is not there, which the engine
// would stop loading the character at: the sprite archive (tarko ends with "Can't load gone.sff"),
// a state file, a palette file; a file that is there, or that the project holds and its save writes,
// is not named. The common states ("stcommon") the engine also seeks in the game's folder and its
// "data" folder: the game the character lies in ("<game>/chars/hero") or an engine's of the options.
TEST(Project, TheProblemCheckNamesEachFileTheEngineWouldFailToLoad) {
    const QString common = QStringLiteral("sprite = hero.sff\npal1 = pal/hero1.act\nstcommon = common.cns\n");
    const QString commonSaid = QStringLiteral(
        "The definition names the state file \"common.cns\", which is not there: the engine does not "
        "load the character (Can't load common.cns).");
    struct Case {
        const char *name;
        QString files; // [Files] lines in place of the sprite archive's and the palettes'
        QString removed;
        QStringList said;
        QString character = QString(); // the character's folder in the scratch folder
        QString engine = QString();    // an engine set in the options
        QString commonAt = QString();  // a file of common states written there
    } cases[] = {
        {"the sprite archive",
         QStringLiteral("sprite = gone.sff\npal1 = pal/hero1.act\n"),
         QString(),
         {QStringLiteral(
             "The definition names the sprite archive \"gone.sff\", which is not there: the engine "
             "does not load the character (Can't load gone.sff).")}},
        {"a palette file",
         QStringLiteral("sprite = hero.sff\npal1 = pal/hero1.act\npal3 = pal/none.act\n"),
         QString(),
         {QStringLiteral("The definition names the palette file of colour 3 \"pal/none.act\", which is not "
                         "there: the engine does not load the character (Can't load pal/none.act).")}},
        {"a state file removed after loading",
         QStringLiteral("sprite = hero.sff\npal1 = pal/hero1.act\n"),
         QStringLiteral("hero.cns"),
         {}},
        {"every file there", QStringLiteral("sprite = hero.sff\npal1 = pal/hero1.act\n"), QString(), {}},
        {"the common states in the data folder of the game the character lies in",
         common,
         QString(),
         {},
         QStringLiteral("Chars/hero"),
         QString(),
         QStringLiteral("data/Common.cns")},
        {"the common states in the folder of the game the character lies in",
         common,
         QString(),
         {},
         QStringLiteral("chars/hero"),
         QString(),
         QStringLiteral("common.cns")},
        {"the common states in no folder of the game the character lies in",
         common,
         QString(),
         {commonSaid},
         QStringLiteral("chars/hero"),
         QString(),
         QStringLiteral("chars/common.cns")},
        {"the common states in the data folder of an engine of the options",
         common,
         QString(),
         {},
         QStringLiteral("hero"),
         QStringLiteral("game/tarko"),
         QStringLiteral("game/data/common.cns")},
        {"the common states in no folder of an engine of the options",
         common,
         QString(),
         {commonSaid},
         QStringLiteral("hero"),
         QStringLiteral("game/tarko"),
         QStringLiteral("other/data/common.cns")},
        {"the common states beside the character",
         common,
         QString(),
         {},
         QStringLiteral("chars/hero"),
         QString(),
         QStringLiteral("chars/hero/common.cns")},
        {"the common states where no game is known", common, QString(), {}, QStringLiteral("hero")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir scratch;
        const QString folder = c.character.isEmpty() ? scratch.path() : scratch.filePath(c.character);
        QDir dir(folder);
        ASSERT_TRUE(QDir().mkpath(folder));
        tarkoModel()->clearEntries();
        if (!c.engine.isEmpty())
            tarkoModel()->addEntry(QStringLiteral("Tarko"), scratch.filePath(c.engine), QString(), QString());
        if (!c.commonAt.isEmpty())
            writeFile(scratch.filePath(c.commonAt), crlf(QStringLiteral("[Statedef 5150]\ntype = S\n")));
        const QString def = writeCharacter(folder, QString(), QString());
        QByteArray text = readFile(def);
        text.replace("sprite = hero.sff\r\n", crlf(c.files));
        writeFile(def, text);
        QProject p(0, false);
        ASSERT_TRUE(load(p, def));
        // a state file the project holds is written by the next save: not named
        if (!c.removed.isEmpty()) QFile::remove(dir.filePath(c.removed));
        p.checkFiles();
        tarkoModel()->clearEntries();
        QStringList shown;
        for (int row = 0; row < p.messages()->rowCount(); ++row)
            shown << p.messages()->data(p.messages()->index(row, 0), Qt::DisplayRole).toString();
        const QStringList missing = shown.filter(QStringLiteral("which is not there"));
        QStringList expected;
        for (const QString &s : c.said)
            expected << QStringLiteral("DEF(6): ") + s; // on the line of [Files]
        EXPECT_EQ(missing, expected) << shown.join('\n').toStdString();
    }
}

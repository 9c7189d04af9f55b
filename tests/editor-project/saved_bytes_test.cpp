// The bytes of every kind of document as the project writes it: under its own
// name (save), as a copy (a backup, the copy for an engine run) and under a new
// name (save as, and one document saved as), for a character and a stage with
// every document changed. The text documents are compared with the text the
// test builds from its fixture; the archives with the digests of the bytes
// their writers gave when these paths were put together, so that how the
// project reaches a writer never changes what it writes.
#include <QCryptographicHash>
#include <QTextCursor>

#include "tests/editor-project/project_support.h"

using namespace fixture;

namespace {

// The first 16 hexadecimal digits of the SHA-256 of a file.
std::string digest(const QString &path) {
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256)
        .toHex()
        .left(16)
        .toStdString();
}

void typeAtStart(QSyntaxTextEditor *document, const QString &text) {
    QTextCursor(document->document()).insertText(text);
}

void typeAtEnd(QSyntaxTextEditor *document, const QString &text) {
    QTextCursor c(document->document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
}

// One file written, and what it must hold: the bytes built from the fixture,
// or the digest of an archive's bytes.
struct Written {
    QString file; // under the folder of its mode
    QByteArray bytes;
    std::string digest;
};

void expectWritten(const QString &folder, const QList<Written> &files) {
    for (const Written &w : files) {
        SCOPED_TRACE(w.file.toStdString());
        const QString path = folder + QLatin1Char('/') + w.file;
        ASSERT_TRUE(QFileInfo(path).isFile());
        if (w.digest.empty())
            EXPECT_EQ(readFile(path), w.bytes);
        else
            EXPECT_EQ(digest(path), w.digest);
    }
}

// The digests of the fixture's archives after the edits below: the sprite
// archive in version 2.01 (as read) and 1.01, and the sound archive.
const std::string sprites201 = "3c5738036783ece4";
const std::string sprites101 = "0453b4a68a0132f5";
const std::string sounds = "d5f7f232958dfb68";
const std::string stageSprites201 = "cdcf4fe7d72ac2b4";

} // namespace

TEST(SavedBytes, EveryKindOfACharacterPlainAsACopyAndUnderANewName) {
    QTemporaryDir dir;
    const QString hero = dir.filePath("hero");
    const QString def = writeCharacter(hero);
    const QByteArray defBytes = readFile(def);
    QProject p(0, false);
    ASSERT_TRUE(p.fromFile(def, codecIndex("UTF-8"), false, false));

    // every document changed
    typeAtStart(p.definitions(), "; edited\n");
    p.animations()->at(0)->frameAt(0)->setTime(11);
    typeAtEnd(p.commands(), "\n; changed");
    typeAtStart(p.states(0), "; first\n");
    typeAtStart(p.states(1), "; second\n");
    QSprite *s = p.sprites()->at(0);
    s->setAxis(QPoint(s->offsetX() + 1, s->offsetY()));
    p.sounds()->setSubItem(1, QSubItem(5, 3));

    const QByteArray air =
        crlf(QString::fromLatin1(characterAir()).replace("0,0, 0,0, 10\n", "0,0, 0,0, 11\n"));
    const QByteArray cmd = crlf(QString::fromLatin1(characterCmd()) + "\n; changed");
    const QByteArray cns = "; first\r\n" + readFile(hero + "/hero.cns");
    const QByteArray extra = "; second\r\n" + readFile(hero + "/states/extra.cns");
    auto character = [&](const QString &defName, const QString &sff, const QString &airName,
                         const QString &cmdName, const QString &cnsName, const QString &extraName,
                         const QString &snd) {
        return QList<Written>{{defName, "; edited\r\n" + defBytes, {}},
                              {sff, {}, sprites201},
                              {airName, air, {}},
                              {cmdName, cmd, {}},
                              {cnsName, cns, {}},
                              {extraName, extra, {}},
                              {snd, {}, sounds}};
    };
    const QList<Written> ownNames =
        character("hero.def", "hero.sff", "hero.air", "hero.cmd", "hero.cns", "states/extra.cns", "hero.snd");

    // as a copy: the backup and the copy for an engine run; the documents keep their names and changes
    ASSERT_TRUE(p.backup());
    ASSERT_EQ(backupFolders(hero).size(), 1);
    expectWritten(hero + "/backup/" + backupFolders(hero).first(), ownNames);
    QStringList created;
    const QString engine = dir.filePath("engine/chars/pm3_hero");
    ASSERT_TRUE(p.saveCopy(engine + "/", "pm3_hero", created));
    expectWritten(engine, character("pm3_hero.def", "hero.sff", "hero.air", "hero.cmd", "hero.cns",
                                    "states/extra.cns", "hero.snd"));
    EXPECT_TRUE(p.definitions()->isModified() && p.sprites()->isModified() && p.animations()->isModified() &&
                p.commands()->isModified() && p.states(0)->isModified() && p.states(1)->isModified() &&
                p.sounds()->isModified());
    EXPECT_EQ(p.sprites()->fileName(), hero + "/hero.sff");

    // plain: each under its own name, and nothing is left to save
    ageFiles(hero);
    ASSERT_TRUE(p.save());
    expectWritten(hero, ownNames);
    EXPECT_EQ(writtenSince2001(hero), QStringList({"hero.air", "hero.cmd", "hero.cns", "hero.def", "hero.sff",
                                                   "hero.snd", "states/extra.cns"}));
    EXPECT_FALSE(p.definitions()->isModified() || p.sprites()->isModified() || p.animations()->isModified() ||
                 p.commands()->isModified() || p.states(0)->isModified() || p.states(1)->isModified() ||
                 p.sounds()->isModified());

    // under a new name: the project saved as, each document under the name answered
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    QStringList asked;
    QObject::connect(&p, &QProject::saveFileName, [&](QProjectFileType kind, QString) {
        static const char *const names[] = {"new.def", "new.sff", "new.air", "new.cmd", "new.cns", "new.snd"};
        asked << QString::number(int(kind));
        // the state files one after the other: new1.cns, new2.cns
        QString name = QString::fromLatin1(names[int(kind)]);
        if (kind == QProjectFileType::StateFile) name.insert(3, QString::number(asked.count("4")));
        return out + QLatin1Char('/') + name;
    });
    quint32 version = QSprites::Version_201;
    QObject::connect(&p, &QProject::spritesVersionToSave, [&](quint32) { return version; });
    ASSERT_TRUE(p.toFile(out + "/new.def", false));
    EXPECT_EQ(asked, QStringList({"1", "2", "3", "4", "4", "5"}));
    // the definition written names each document's new file
    QList<Written> renamed =
        character("new.def", "new.sff", "new.air", "new.cmd", "new1.cns", "new2.cns", "new.snd");
    QByteArray newDef = renamed[0].bytes;
    for (const auto &name : {std::make_pair("cmd = hero.cmd", "cmd = new.cmd"),
                             std::make_pair("cns = hero.cns", "cns = new1.cns"),
                             std::make_pair("st = states\\extra.cns", "st = new2.cns"),
                             std::make_pair("sprite = hero.sff", "sprite = new.sff"),
                             std::make_pair("anim = hero.air", "anim = new.air"),
                             std::make_pair("sound = hero.snd", "sound = new.snd")}) {
        ASSERT_TRUE(newDef.contains(name.first)) << name.first;
        newDef.replace(name.first, name.second);
    }
    renamed[0].bytes = newDef;
    expectWritten(out, renamed);
    EXPECT_EQ(p.sprites()->fileName(), out + "/new.sff");
    EXPECT_EQ(p.states(1)->fileName(), out + "/new2.cns");
    EXPECT_EQ(p.sounds()->fileName(), out + "/new.snd");

    // one document under a new name: the sprite archive in version 1.01
    version = QSprites::Version_101;
    QObject::disconnect(&p, &QProject::saveFileName, nullptr, nullptr);
    QObject::connect(&p, &QProject::saveFileName, [&](QProjectFileType, QString) { return out + "/v1.sff"; });
    ASSERT_TRUE(p.saveFileAs(QProjectFileType::SffFile, false));
    expectWritten(out, {{"v1.sff", {}, sprites101}});
    EXPECT_EQ(p.sprites()->fileName(), out + "/v1.sff");
    EXPECT_FALSE(p.sprites()->isModified());
}

// A stage keeps its actions in its definition: saved, it writes the definition
// and the sprite archive; its copy for an engine run names the copied archive.
TEST(SavedBytes, AStagePlainAndAsACopy) {
    QTemporaryDir dir;
    AnswerPrompt prompt; // the names a stage does not give fail inside their documents
    const QString stages = dir.filePath("stages");
    const QString def = writeStage(stages);
    const QByteArray defBytes = readFile(def);
    QProject p(0, false);
    ASSERT_TRUE(p.fromFile(def, codecIndex("UTF-8"), false, false));
    typeAtStart(p.definitions(), "; edited\n");
    p.animations()->at(0)->frameAt(1)->setTime(9);
    QSprite *s = p.sprites()->at(0);
    s->setAxis(QPoint(s->offsetX(), s->offsetY() + 2));
    QByteArray edited = "; edited\r\n" + defBytes;
    edited.replace("\r\n0,1, 0,0, 8\r\n", "\r\n0,1, 0,0, 9\r\n");

    QStringList created;
    ASSERT_TRUE(p.saveCopy(stages + "/", "pm3_forest", created));
    QByteArray copy = QByteArray(edited).replace("\r\n", "\n");
    copy.replace("spr = stages\\forest.sff", "spr = pm3_forest.sff")
        .replace("SPR=other.sff", "spr = pm3_forest.sff");
    expectWritten(stages, {{"pm3_forest.def", copy, {}}, {"pm3_forest.sff", {}, stageSprites201}});

    ASSERT_TRUE(p.save());
    expectWritten(stages, {{"forest.def", edited, {}}, {"forest.sff", {}, stageSprites201}});
    EXPECT_FALSE(p.definitions()->isModified() || p.sprites()->isModified());
}

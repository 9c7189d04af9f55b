// Every document of a project opens, saves and reloads itself through the one
// interface of its base, whatever its kind: a copy leaves its name and changes
// as they were, a new name becomes its own, a reload throws its changes away
// and keeps its name, and a file it cannot read or write is refused with the
// reason. The kind of each document and the record of its kind agree with its
// files.
#include <QTextCursor>

#include "tests/editor-project/project_support.h"

using namespace fixture;

namespace {

// Changes every document of the loaded character.
void changeAll(QProject &p) {
    QTextCursor(p.definitions()->document()).insertText("; changed\n");
    p.animations()->at(0)->frameAt(0)->setTime(11);
    QSprite *s = p.sprites()->at(0);
    s->setAxis(QPoint(s->offsetX() + 1, s->offsetY()));
    p.sounds()->setSubItem(1, QSubItem(5, 3));
    for (QSyntaxTextEditor *text : {static_cast<QSyntaxTextEditor *>(p.commands()), p.states(0), p.states(1)})
        QTextCursor(text->document()).insertText("; changed\n");
}

QProjectFile::SaveOptions saveTo(QProjectFile::SaveMode mode, const QString &path) {
    return QProjectFile::SaveOptions{.mode = mode, .path = path};
}

} // namespace

TEST(DocumentFiles, EveryKindOpensSavesAndReloadsItself) {
    QTemporaryDir dir;
    const QString def = writeCharacter(dir.filePath("hero"));
    QProject p(0, false);
    ASSERT_TRUE(p.fromFile(def, codecIndex("UTF-8"), false, false));
    const QList<QProjectFile *> documents = p.documents();
    // one of each kind in the order of the kinds, the state documents in theirs
    QStringList kinds;
    for (QProjectFile *doc : documents)
        kinds << QString::fromLatin1(projectFileKind(doc).suffix);
    EXPECT_EQ(kinds, QStringList({"def", "sff", "air", "cmd", "cns", "cns", "snd"}));

    // what each file holds as the project was loaded
    QList<QByteArray> loaded;
    for (QProjectFile *doc : documents)
        loaded << readFile(doc->filePath());
    changeAll(p);

    for (int i = 0; i < documents.size(); ++i) {
        QProjectFile *doc = documents.at(i);
        const QProjectFileKind &kind = projectFileKind(doc);
        const QString own = doc->filePath();
        SCOPED_TRACE(own.toStdString());
        ASSERT_TRUE(doc->isModified());
        // its kind: the record of its value, and the one its file's suffix names
        EXPECT_EQ(doc->fileType(), kind.type);
        EXPECT_EQ(projectFileKind(kind.type), &kind);
        EXPECT_EQ(projectFileKindOfSuffix(QFileInfo(own).suffix().toUpper()), &kind);
        EXPECT_EQ(p.document(kind.type, kind.many ? i - 4 : 0), doc);

        // as a copy: the changes are written, the document keeps its name and its changes
        const QString copy = dir.filePath(QStringLiteral("copies/%1.%2").arg(i).arg(kind.suffix));
        QDir().mkpath(QFileInfo(copy).path());
        QString error;
        ASSERT_TRUE(doc->save(saveTo(QProjectFile::SaveMode::AsCopy, copy), &error)) << error.toStdString();
        EXPECT_NE(readFile(copy), loaded.at(i));
        EXPECT_EQ(doc->filePath(), own);
        EXPECT_TRUE(doc->isModified());
        EXPECT_EQ(readFile(own), loaded.at(i));

        // reloaded: its file again, under its own name, and nothing left to save
        ASSERT_TRUE(doc->reload(-1, &error)) << error.toStdString();
        EXPECT_EQ(doc->filePath(), own);
        EXPECT_FALSE(doc->isModified());

        // under a new name, which becomes its own: the file as it was read
        const QString renamed = dir.filePath(QStringLiteral("renamed/%1.%2").arg(i).arg(kind.suffix));
        QDir().mkpath(QFileInfo(renamed).path());
        ASSERT_TRUE(doc->save(saveTo(QProjectFile::SaveMode::NewName, renamed), &error))
            << error.toStdString();
        EXPECT_EQ(doc->filePath(), renamed);
        EXPECT_FALSE(doc->isModified());
        EXPECT_EQ(readFile(renamed), loaded.at(i));

        // plain: its own file, written again
        ASSERT_TRUE(QFile::remove(renamed));
        ASSERT_TRUE(doc->save(QProjectFile::SaveOptions{}, &error)) << error.toStdString();
        EXPECT_EQ(readFile(renamed), loaded.at(i));

        // opened from another file: its contents, under the name it had
        ASSERT_TRUE(doc->open(
            copy, QProjectFile::OpenOptions{.codePage = codecIndex("UTF-8"), .keepName = true}, &error))
            << error.toStdString();
        EXPECT_EQ(doc->filePath(), renamed);
        const QString again = dir.filePath(QStringLiteral("again/%1.%2").arg(i).arg(kind.suffix));
        QDir().mkpath(QFileInfo(again).path());
        ASSERT_TRUE(doc->save(saveTo(QProjectFile::SaveMode::AsCopy, again), &error)) << error.toStdString();
        EXPECT_EQ(readFile(again), readFile(copy));

        // a file that is not there is refused with its name
        const QString missing = dir.filePath(QStringLiteral("missing.%1").arg(kind.suffix));
        error.clear();
        EXPECT_FALSE(doc->open(missing, QProjectFile::OpenOptions{}, &error));
        EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    }
}

// A document that has no file of its own has nothing to save plainly or to
// reload: each says so and writes nothing; a file that cannot be written
// keeps what was there.
TEST(DocumentFiles, WithoutAFileOrAPlaceToWriteEveryKindSaysWhy) {
    QTemporaryDir dir;
    AnswerPrompt prompt; // an archive that cannot be written may say so in a box
    QProject p(0, false);
    p.addState(QStringLiteral("new.cns"));
    const QString blocked = dir.filePath("blocked");
    ASSERT_TRUE(QDir().mkpath(blocked + "/x.file")); // a folder where the file would go
    for (QProjectFile *doc : p.documents()) {
        SCOPED_TRACE(projectFileKind(doc).suffix);
        ASSERT_EQ(doc->filePath(), QString());
        QString error;
        EXPECT_FALSE(doc->save(QProjectFile::SaveOptions{}, &error));
        EXPECT_FALSE(error.isEmpty());
        error.clear();
        EXPECT_FALSE(doc->reload(-1, &error));
        EXPECT_FALSE(error.isEmpty());
        error.clear();
        EXPECT_FALSE(doc->save(
            QProjectFile::SaveOptions{.mode = QProjectFile::SaveMode::NewName, .path = blocked + "/x.file"},
            &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(QFileInfo(blocked + "/x.file").isDir());
        EXPECT_EQ(doc->filePath(), QString());
    }
    EXPECT_EQ(filesUnder(dir.path()), QStringList());
}

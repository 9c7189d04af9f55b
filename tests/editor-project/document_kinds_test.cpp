// Kinds of document: a kind the kit does not ship, registered here by its own
// record and nothing else, is made with every project, read from the file its
// definition names, shown in the message list as its record says, written by
// the project's save and read again by the next project; the registry refuses
// a record that would clash with another kind. Every document of a project
// tells its edits and its saves by the one change signal of its base.
#include <QSignalSpy>
#include <QTextCursor>

#include "editor/model/qarchiveio.h"
#include "editor/project/qprojectfilekinds.h"
#include "tests/editor-project/project_support.h"

using namespace fixture;

namespace {

constexpr QProjectFileType NotesType = QProjectFileType(7);

// Plain notes kept beside a character, named by the definition's "notes" key;
// a line with "TODO" in it is a warning.
class QNotes : public QObject, public QProjectFile {
  public:
    explicit QNotes(QProject *project) : QProjectFile(project, NotesType) {}

    QByteArray text() const { return text_; }
    void setText(const QByteArray &text) {
        text_ = text;
        modified_ = true;
        check();
        emitChanged();
    }

    bool confirmDiscard() override { return true; }
    bool isModified() override { return modified_; }
    bool isEmpty() override { return text_.isEmpty(); }
    void check() override {
        messages.clear();
        const QList<QByteArray> lines = text_.split('\n');
        for (int i = 0; i < lines.size(); ++i)
            if (lines.at(i).contains("TODO")) messages.add(1, QStringLiteral("a note left to do"), -1, i);
    }
    bool open(const QString &path, const OpenOptions &options, QString *error) override {
        QFile f(path);
        if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
            return failed(error, readFailure(path));
        text_ = f.readAll();
        if (!options.keepName) path_ = path;
        modified_ = false;
        check();
        emitChanged();
        return true;
    }
    bool save(const SaveOptions &options, QString *error) override {
        const QString target = options.mode == SaveMode::Plain ? path_ : options.path;
        if (target.isEmpty() || !writeWholeFile(target, text_)) return failed(error, writeFailure(target));
        if (options.mode == SaveMode::AsCopy) return true;
        path_ = target;
        modified_ = false;
        emitChanged();
        return true;
    }
    bool reload(int, QString *error) override {
        if (path_.isEmpty()) return failed(error, readFailure(path_));
        return open(path_, OpenOptions{}, error);
    }
    QString filePath() override { return path_; }
    void clear() override {
        text_.clear();
        path_.clear();
        modified_ = false;
        check();
        emitChanged();
    }

    static const QProjectFileKind kind;

  private:
    QByteArray text_;
    QString path_;
    bool modified_ = false;
};

const QProjectFileKind QNotes::kind = {
    .type = NotesType,
    .suffix = "nte",
    .filter = "Notes (*.nte)",
    .captionText = 0,
    .caption = "Save notes",
    .isProject = false,
    .characterOnly = true,
    .many = false,
    .versioned = false,
    .openedKeepsName = false,
    .make = [](const QProjectFileOwner &owner) -> QProjectFile * { return new QNotes(owner.project); },
    .editor = nullptr,
    .keys = {{"files", "notes", false}},
    .namedOnce = 5,
    .what = "the notes",
    .listedAs = "notes",
    .messageText = [](const QMessage &m,
                      int) { return QStringLiteral("NTE(%1): %2").arg(m.line + 1).arg(m.text); },
    .makeText = nullptr,
    .copyKey = nullptr,
};

// The notes' kind, registered for the scope of a test.
struct NotesRegistered {
    NotesRegistered() {
        registerKitFileKinds();
        registered = registerProjectFileKind(QNotes::kind);
    }
    ~NotesRegistered() { unregisterProjectFileKind(NotesType); }
    bool registered;
};

QStringList shownMessages(QProject &p) {
    QStringList shown;
    for (int row = 0; row < p.messages()->rowCount(); ++row)
        shown << p.messages()->data(p.messages()->index(row), Qt::DisplayRole).toString();
    return shown;
}

} // namespace

TEST(DocumentKinds, AKindRegisteredOutsideTheKitIsOpenedShownSavedAndReadAgain) {
    QTemporaryDir dir;
    const QString def = writeCharacter(dir.filePath("hero"), QStringLiteral("notes = hero.nte\n"));
    const QString notesFile = dir.filePath("hero/hero.nte");
    writeFile(notesFile, "first line\n");
    const QByteArray definitionBefore = readFile(def);

    NotesRegistered notes;
    ASSERT_TRUE(notes.registered);
    ASSERT_NE(projectFileKind(NotesType), nullptr);
    EXPECT_EQ(projectFileKind(NotesType)->make, QNotes::kind.make);
    EXPECT_EQ(projectFileKindOfSuffix(QStringLiteral("NTE")), projectFileKind(NotesType));
    {
        QProject p(0, false);
        // made with the project, after the kit's kinds
        auto *doc = dynamic_cast<QNotes *>(p.document(NotesType));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(p.documents().last(), doc);
        EXPECT_EQ(doc->project, &p);

        ASSERT_TRUE(p.fromFile(def, codecIndex("UTF-8"), false, false));
        EXPECT_EQ(doc->text(), QByteArray("first line\n"));
        EXPECT_EQ(QFileInfo(doc->filePath()), QFileInfo(notesFile));
        EXPECT_EQ(p.unnamedFiles(), QStringList());

        // an edit: told by the change signal, its problem shown as its kind shows it
        QSignalSpy changed(doc->notifier(), &QProjectFileNotifier::changed);
        doc->setText("first line\nTODO: second\n");
        EXPECT_EQ(changed.count(), 1);
        EXPECT_TRUE(shownMessages(p).contains(QStringLiteral("NTE(2): a note left to do")))
            << shownMessages(p).join('|').toStdString();

        // the project's save writes it to the file its definition names, and tells it
        changed.clear();
        ASSERT_TRUE(p.save());
        EXPECT_EQ(changed.count(), 1);
        EXPECT_FALSE(doc->isModified());
        EXPECT_EQ(readFile(notesFile), QByteArray("first line\nTODO: second\n"));
        EXPECT_EQ(readFile(def), definitionBefore);

        // the copy for an engine run takes it with the character's own files
        QStringList created;
        ASSERT_TRUE(p.saveCopy(dir.filePath("run/"), QStringLiteral("hero"), created));
        EXPECT_EQ(readFile(dir.filePath("run/hero.nte")), QByteArray("first line\nTODO: second\n"));
    }
    // the next project reads what was saved
    QProject again(0, false);
    ASSERT_TRUE(again.fromFile(def, codecIndex("UTF-8"), false, false));
    auto *doc = dynamic_cast<QNotes *>(again.document(NotesType));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->text(), QByteArray("first line\nTODO: second\n"));
}

TEST(DocumentKinds, AKindThatWouldClashWithAnotherIsRefused) {
    registerKitFileKinds();
    auto with = [](auto change) {
        QProjectFileKind kind = QNotes::kind;
        change(kind);
        return kind;
    };
    const struct {
        const char *why;
        QProjectFileKind kind;
    } refused[] = {
        {"the id of a kit's kind", with([](QProjectFileKind &k) { k.type = QProjectFileType::SndFile; })},
        {"the script runner's id", with([](QProjectFileKind &k) { k.type = QProjectFileType(6); })},
        {"no document's id", with([](QProjectFileKind &k) { k.type = QProjectFileType::None; })},
        {"another kind's suffix", with([](QProjectFileKind &k) { k.suffix = "SFF"; })},
        {"no suffix", with([](QProjectFileKind &k) { k.suffix = ""; })},
        {"no factory", with([](QProjectFileKind &k) { k.make = nullptr; })},
        {"a second kind of many", with([](QProjectFileKind &k) { k.many = true; })},
    };
    const int kinds = int(std::distance(projectFileKinds().begin(), projectFileKinds().end()));
    for (const auto &c : refused) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(registerProjectFileKind(c.kind));
        EXPECT_EQ(int(std::distance(projectFileKinds().begin(), projectFileKinds().end())), kinds);
    }
    // the kit's kinds keep their records
    ASSERT_NE(projectFileKind(QProjectFileType::SndFile), nullptr);
    EXPECT_EQ(projectFileKind(QProjectFileType::SndFile)->make, QSounds::fileKind().make);
    ASSERT_NE(projectFileKindOfSuffix(QStringLiteral("sff")), nullptr);
    EXPECT_EQ(projectFileKindOfSuffix(QStringLiteral("sff"))->make, QSprites::fileKind().make);
    EXPECT_EQ(projectFileKind(QProjectFileType(6)), nullptr);

    // registered once; a second time is refused, and withdrawn it is gone
    {
        NotesRegistered notes;
        EXPECT_TRUE(notes.registered);
        EXPECT_FALSE(registerProjectFileKind(QNotes::kind));
    }
    EXPECT_EQ(projectFileKind(NotesType), nullptr);
    EXPECT_EQ(projectFileKindOfSuffix(QStringLiteral("nte")), nullptr);
    QProject p(0, false);
    EXPECT_EQ(p.document(NotesType), nullptr);
}

// Every document of a loaded character, whatever its kind, tells an edit, an
// undo of it and a save under a new name by its notifier's changed().
TEST(DocumentKinds, EveryDocumentTellsItsEditsAndSavesByOneSignal) {
    QTemporaryDir dir;
    const QString def = writeCharacter(dir.filePath("hero"));
    QProject p(0, false);
    ASSERT_TRUE(p.fromFile(def, codecIndex("UTF-8"), false, false));
    const struct {
        QProjectFileType type;
        int index;
        std::function<void()> edit;
    } cases[] = {
        {QProjectFileType::DefFile, 0,
         [&] { QTextCursor(p.definitions()->document()).insertText("; changed\n"); }},
        {QProjectFileType::SffFile, 0,
         [&] {
             QSprite *s = p.sprites()->at(0);
             s->setAxis(QPoint(s->offsetX() + 1, s->offsetY()));
         }},
        {QProjectFileType::AirFile, 0, [&] { p.animations()->at(0)->frameAt(0)->setTime(11); }},
        {QProjectFileType::CmdFile, 0,
         [&] { QTextCursor(p.commands()->document()).insertText("; changed\n"); }},
        {QProjectFileType::StateFile, 1,
         [&] { QTextCursor(p.states(1)->document()).insertText("; changed\n"); }},
        {QProjectFileType::SndFile, 0, [&] { p.sounds()->setSubItem(1, QSubItem(5, 3)); }},
    };
    for (const auto &c : cases) {
        QProjectFile *doc = p.document(c.type, c.index);
        ASSERT_NE(doc, nullptr);
        SCOPED_TRACE(projectFileKind(doc).suffix);
        QSignalSpy changed(doc->notifier(), &QProjectFileNotifier::changed);
        c.edit();
        EXPECT_GE(changed.count(), 1) << "an edit";
        ASSERT_TRUE(doc->isModified());

        changed.clear();
        const QString renamed = dir.filePath(
            QStringLiteral("renamed/%1.%2").arg(int(c.type)).arg(QLatin1String(projectFileKind(doc).suffix)));
        QDir().mkpath(QFileInfo(renamed).path());
        QString error;
        ASSERT_TRUE(doc->save(
            QProjectFile::SaveOptions{.mode = QProjectFile::SaveMode::NewName, .path = renamed}, &error))
            << error.toStdString();
        EXPECT_FALSE(doc->isModified());
        EXPECT_GE(changed.count(), 1) << "a save under a new name";
    }
}

// Message lists and document bases.
#include "testsupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QStringList>

#include "editor/model/qmessages.h"
#include "editor/model/qprojectfile.h"
#include "editor/project/qprojectfilekinds.h"

namespace {

// A message is prefixed by its kind of document's record: the kit's kinds are registered, as the
// window and every project do before the first message is shown.
class KitKindsEnvironment : public ::testing::Environment {
  public:
    // Google Test calls SetUp before the first test of a run. AddGlobalTestEnvironment takes
    // ownership of the object given to it, so the pointer kept below is not deleted here.
    void SetUp() override { registerKitFileKinds(); }
};
::testing::Environment *const kitKinds = ::testing::AddGlobalTestEnvironment(new KitKindsEnvironment);

// The first field is the file kind given to QMessages. The next two go to add, the fourth goes to
// setDocumentIndex, and the last is the whole row text expected. An empty string means that the
// row exists but displays nothing.
struct PrefixCase {
    quint32 file;
    qint32 position;
    qint32 line;
    int documentIndex;
    const char *expected;
};

TEST(MessageList, PrefixOfEveryFileKind) {
    const PrefixCase cases[] = {
        {0, -1, 0, 0, "DEF(1): msg"},
        {1, -1, 0, 0, "SFF: msg"},
        {1, 4, 1, 0, "SFF(palette 5): msg"},
        {1, 0, 0, 0, "SFF(1): msg"},
        {2, 3, 41, 0, "AIR(42): msg"},
        {3, -1, 12, 0, "CMD(13): msg"},
        {4, 0, 3, 1, "ST 2(4): msg"},
        {5, -1, 0, 0, "SND: msg"},
        {5, 9, 0, 0, "SND(10): msg"},
        {6, 0, 0, 0, ""},
        {99, 0, 0, 0, ""},
    };
    for (const PrefixCase &c : cases) {
        SCOPED_TRACE(c.expected);
        QMessageList project;
        QMessages list(c.file, &project);
        list.setDocumentIndex(c.documentIndex);
        list.add(1, QStringLiteral("msg"), c.position, c.line);
        // Kinds 6 and 99 still add a row although their text is empty, so the row is asserted
        // apart from its text. A missing row ends the test before it is read.
        ASSERT_EQ(project.rowCount(), 1);
        EXPECT_EQ(project.data(project.index(0), Qt::DisplayRole).toString(),
                  QString::fromLatin1(c.expected));
    }
}

// Qt's QString::arg replaces place markers such as %1 wherever they stand in the string. A message
// text that passed through a later arg call would lose its own markers, so the text has to come
// out unchanged behind the prefix. No document index is set here and the prefix reads "ST 1", so
// the index starts at 0.
TEST(MessageList, PercentSignsInTextAreKept) {
    QMessageList project;
    QMessages list(4, &project);
    list.add(0, QStringLiteral("value %1 and %2 %3"), 0, 0);
    EXPECT_EQ(project.data(project.index(0), Qt::DisplayRole).toString(),
              QStringLiteral("ST 1(1): value %1 and %2 %3"));
}

TEST(MessageList, OneUpdatePerChangeBracket) {
    QMessageList project;
    QMessages list(1, &project);
    QSignalSpy updated(&project, &QMessageList::updated);
    // Between beginUpdate and endUpdate the adds are collected and the project list stays silent,
    // so three adds cost one updated signal. Calls must be paired: isHolding is false again only
    // after the closing call.
    list.beginUpdate();
    list.add(0, QStringLiteral("a"));
    list.add(1, QStringLiteral("b"));
    list.add(2, QStringLiteral("c"));
    EXPECT_EQ(updated.count(), 0);
    list.endUpdate();
    EXPECT_EQ(updated.count(), 1);
    EXPECT_FALSE(list.isHolding());
    EXPECT_EQ(project.errors(), 1u);
    EXPECT_EQ(project.warnings(), 1u);
    EXPECT_EQ(project.totalCount(), 3u);
    // Outside a bracket every add refreshes the project list.
    list.add(0, QStringLiteral("d"));
    EXPECT_EQ(updated.count(), 2);
    EXPECT_EQ(project.errors(), 2u);
    // The argument 3 asks for the sum over the three message kinds: two errors, one warning and
    // one message of kind 2 make 4.
    EXPECT_EQ(list.count(3), 4u);
}

// A document whose problems are gone (a check that finds none after an
// error line was undone) takes them out of the project's counts and rows: no
// row is left without its text, and the error count follows.
TEST(MessageList, ClearingADocumentsProblemsUpdatesTheProjectList) {
    QMessageList project;
    QMessages definition(0, &project), commands(3, &project);
    // These three rows come first in the project, so the command message added next sits at row 3
    // and has to move to row 0 once they are cleared.
    for (int line = 0; line < 3; ++line)
        definition.add(0, QStringLiteral("error %1").arg(line), 0, line);
    commands.add(1, QStringLiteral("kept"), 0, 4);
    ASSERT_EQ(project.errors(), 3u);
    // The spy is created after the adds, so the count of 1 below belongs to clear alone. Outside a
    // bracket clear refreshes the project by itself.
    QSignalSpy updated(&project, &QMessageList::updated);
    definition.clear();
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(project.errors(), 0u);
    EXPECT_EQ(project.warnings(), 1u);
    ASSERT_EQ(project.rowCount(), 1);
    EXPECT_EQ(project.data(project.index(0), Qt::DisplayRole).toString(), QStringLiteral("CMD(5): kept"));
    // inside an update bracket the project list waits for its end
    definition.beginUpdate();
    definition.add(0, QStringLiteral("again"), 0, 0);
    // Adding and clearing inside the same bracket cancel out. The updated count stays at 1 while
    // the bracket is open, and after it closes the only row left is the one from the other list.
    definition.clear();
    EXPECT_EQ(updated.count(), 1);
    definition.endUpdate();
    EXPECT_EQ(project.rowCount(), 1);
}

// The project list joins the rows of its lists in the order in which they registered. Here a holds
// rows 0 and 1, b is empty and takes up no row, and c holds rows 2 to 4. Row 2 therefore resolves
// to the first message of c and reports document index 2.
TEST(MessageList, RowsAcrossListsAndDocumentIndex) {
    QMessageList project;
    QMessages a(4, &project), b(4, &project), c(4, &project);
    a.setDocumentIndex(0);
    b.setDocumentIndex(1);
    c.setDocumentIndex(2);
    a.add(0, QStringLiteral("a0"), 0, 0);
    a.add(0, QStringLiteral("a1"), 0, 0);
    c.add(1, QStringLiteral("c0"), 0, 6);
    c.add(1, QStringLiteral("c1"), 0, 7);
    c.add(1, QStringLiteral("c2"), 0, 8);
    int documentIndex = -1;
    QMessage m = project.message(2, documentIndex);
    EXPECT_EQ(m.text, QStringLiteral("c0"));
    EXPECT_EQ(documentIndex, 2);
    EXPECT_EQ(project.data(project.index(2), Qt::DisplayRole).toString(), QStringLiteral("ST 3(7): c0"));
    // The value 77 is a marker: a row outside the list must return an empty message and leave the
    // output argument alone. Row 5 is one past the end (2 + 0 + 3 rows), and -1 tests the other
    // side.
    documentIndex = 77;
    EXPECT_TRUE(project.message(5, documentIndex).text.isEmpty());
    EXPECT_EQ(documentIndex, 77);
    EXPECT_TRUE(project.message(-1, documentIndex).text.isEmpty());
    // A state file moved to position 2 shows as ST 3 after the project renumbers.
    a.setDocumentIndex(2);
    project.recount();
    EXPECT_EQ(project.data(project.index(0), Qt::DisplayRole).toString(), QStringLiteral("ST 3(1): a0"));
}

TEST(MessageList, StandaloneListAndWithdrawal) {
    // A list with a null project has to work by itself, brackets included. Its own display text is
    // the bare message; the kind prefix is added by the project list.
    QMessages alone(6, nullptr);
    alone.beginUpdate();
    alone.add(0, QStringLiteral("x"));
    alone.endUpdate();
    EXPECT_FALSE(alone.isHolding());
    EXPECT_EQ(alone.count(0), 1u);
    EXPECT_EQ(alone.data(alone.index(0), Qt::DisplayRole).toString(), QStringLiteral("x"));

    QMessageList project;
    {
        // The inner scope ends the document before the project list, which is the order needed for
        // the destructor to withdraw its registration from a list that still exists.
        QMessages doc(1, &project);
        EXPECT_EQ(project.registered().size(), 1);
    }
    EXPECT_TRUE(project.registered().isEmpty());
}

TEST(MessageList, ClearOnEmptyListAnnouncesNothing) {
    QMessages list(0, nullptr);
    // Qt's beginRemoveRows needs a last row not below the first, so an empty list must skip the
    // removal signals. With two messages the whole range goes in one removal, hence one signal and
    // not two.
    QSignalSpy removing(&list, &QAbstractItemModel::rowsAboutToBeRemoved);
    list.clear();
    EXPECT_EQ(removing.count(), 0);
    list.add(0, QStringLiteral("a"));
    list.add(2, QStringLiteral("b"));
    list.clear();
    EXPECT_EQ(removing.count(), 1);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.count(0) + list.count(1) + list.count(2), 0u);
}

TEST(MessageList, DataRolesAndIcons) {
    QMessages list(1, nullptr);
    list.add(1, QStringLiteral("w"));
    EXPECT_EQ(QMessages::iconPath(0), QStringLiteral(":/imgs/Imgs/error.png"));
    EXPECT_EQ(QMessages::iconPath(1), QStringLiteral(":/imgs/Imgs/warn.png"));
    EXPECT_EQ(QMessages::iconPath(2), QStringLiteral(":/imgs/Imgs/info.png"));
    // A kind outside 0 to 2 falls back to the error icon.
    EXPECT_EQ(QMessages::iconPath(7), QStringLiteral(":/imgs/Imgs/error.png"));
    EXPECT_EQ(list.data(list.index(0), Qt::DecorationRole).userType(), int(QMetaType::QIcon));
    EXPECT_FALSE(list.data(list.index(0), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(list.data(QModelIndex(), Qt::DisplayRole).isValid());
    // Kinds without a counter are not added.
    list.add(3, QStringLiteral("bad"));
    EXPECT_EQ(list.rowCount(), 1);
}

TEST(MessageList, ModelTesterIsClean) {
    ModelTesterLog log;
    QMessageList project;
    QMessages a(0, &project), b(5, &project);
    // In Warning mode the testers report a broken model rule as a log message and the test goes
    // on, so the verdict is the empty log at the end. The steps cover plain adds, a bracket with a
    // change, an empty bracket, a recount and a clear.
    QAbstractItemModelTester t1(&project, QAbstractItemModelTester::FailureReportingMode::Warning);
    QAbstractItemModelTester t2(&a, QAbstractItemModelTester::FailureReportingMode::Warning);
    for (int i = 0; i < 5; ++i)
        a.add(quint32(i % 3), QStringLiteral("a%1").arg(i), -1, i);
    b.beginUpdate();
    b.add(0, QStringLiteral("b"), 3);
    b.endUpdate();
    a.beginUpdate();
    a.endUpdate();
    project.recount();
    a.clear();
    project.recount();
    EXPECT_TRUE(log.messages.isEmpty()) << log.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(project.rowCount(), 1);
}

// A small document over a list of names, built on both bases.
class TestDocument : public QOrganizableObject, public QProjectFile {
    Q_OBJECT
    Q_INTERFACES(QProjectFile)
  public:
    // The document has no QObject parent, so the test that creates it controls its life. The kind
    // passed here is what gives its messages the SFF prefix.
    TestDocument(QProject *project)
        : QOrganizableObject(nullptr), QProjectFile(project, QProjectFileType::SffFile) {}
    bool confirmDiscard() override {
        if (!modified) return true;
        return promptYesNo(QStringLiteral("Discard changes"), QStringLiteral("Discard?"));
    }
    bool isModified() override { return modified; }
    bool isEmpty() override { return names.isEmpty(); }
    // The bracket makes one check cause one update of the project list, however many messages it
    // adds.
    void check() override {
        messages.beginUpdate();
        if (names.isEmpty()) messages.add(1, QStringLiteral("empty"));
        messages.endUpdate();
    }
    int rowCount(const QModelIndex & = QModelIndex()) const override { return names.size(); }
    QVariant data(const QModelIndex &index, int role) const override {
        return role == Qt::DisplayRole && index.isValid() ? names.at(index.row()) : QVariant();
    }
    void beginChange() override { ++batches; }
    void endChange() override { --batches; }
    void remove(uint row) override {
        removed.append(int(row));
        names.removeAt(int(row));
    }
    void move(uint, uint) override {}
    void autoOrganize() override {}
    // its file: the names, one a line
    bool open(const QString &path, const OpenOptions &, QString *error) override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return failed(error, readFailure(path));
        // SkipEmptyParts drops blank lines and the piece after a final line break, so an empty
        // file gives an empty list. The names are replaced only after the file has opened, so a
        // failed open keeps the old ones.
        names = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return true;
    }
    bool save(const SaveOptions &options, QString *error) override {
        // A plain save goes to the document's stored path, and the other modes write to the path
        // in the options.
        const QString path = options.mode == SaveMode::Plain ? file : options.path;
        QFile out(path);
        // Only a negative result from write counts as a failure. An empty list writes 0 bytes and
        // still succeeds.
        if (!out.open(QIODevice::WriteOnly) || out.write(names.join(QLatin1Char('\n')).toUtf8()) < 0)
            return failed(error, writeFailure(path));
        // Saving as a copy leaves the document attached to its former path. In the other modes the
        // written path becomes its own, and only after the write succeeded.
        if (options.mode != SaveMode::AsCopy) file = path;
        return true;
    }
    bool reload(int, QString *error) override { return open(file, OpenOptions{}, error); }
    QString filePath() override { return file; }
    void clear() override {
        names.clear();
        file.clear();
        modified = false;
    }

    QStringList names;
    QString file;
    bool modified = false;
    int batches = 0;
    QList<int> removed;
};

// The tests need no real project: they pass the address of a QMessageList as a QProject pointer,
// and this casts it back to the same address. Such a pointer must not be dereferenced as a
// QProject.
QMessageList *resolveTestProject(QProject *project) {
    return reinterpret_cast<QMessageList *>(project);
}

TEST(ProjectFile, NullProjectStandsAlone) {
    TestDocument doc(nullptr);
    EXPECT_EQ(doc.project, nullptr);
    EXPECT_EQ(doc.messages.projectList(), nullptr);
    EXPECT_EQ(doc.messages.fileKind(), quint32(QProjectFileType::SffFile));
    doc.check();
    EXPECT_EQ(doc.messages.count(1), 1u);
    EXPECT_TRUE(doc.canSave(0));
    EXPECT_TRUE(doc.canSave(0x02000100));
}

TEST(ProjectFile, RegistersInTheProjectMessageList) {
    QMessageList projectList;
    // The resolver is shared by all documents and must be set before the document is built,
    // because the constructor registers its messages. It is set back to null at the end so that
    // later tests do not run their projects through this cast.
    QProjectFile::setProjectMessageListResolver(&resolveTestProject);
    QProject *project = reinterpret_cast<QProject *>(&projectList);
    {
        TestDocument doc(project);
        EXPECT_EQ(doc.messages.projectList(), &projectList);
        QSignalSpy updated(&projectList, &QMessageList::updated);
        doc.check();
        EXPECT_EQ(updated.count(), 1);
        EXPECT_EQ(projectList.data(projectList.index(0), Qt::DisplayRole).toString(),
                  QStringLiteral("SFF: empty"));
    }
    EXPECT_TRUE(projectList.registered().isEmpty());
    QProjectFile::setProjectMessageListResolver(nullptr);
}

TEST(ProjectFile, MetaObjectCastReachesTheProjectFilePart) {
    TestDocument doc(nullptr);
    QObject *object = &doc;
    // QProjectFile is the second base, so its part of the object does not start at the object's
    // own address. Both casts from QObject have to return the adjusted pointer, and the last check
    // shows that the two addresses really differ.
    QProjectFile *direct = &doc;
    EXPECT_EQ(static_cast<QProjectFile *>(object->qt_metacast("QProjectFile")), direct);
    EXPECT_EQ(qobject_cast<QProjectFile *>(object), direct);
    EXPECT_NE(static_cast<void *>(direct), static_cast<void *>(object));
}

TEST(ProjectFile, ConfirmDiscardAsksOnlyWhenModified) {
    ScriptedPrompt prompt;
    TestDocument doc(nullptr);
    EXPECT_TRUE(doc.confirmDiscard());
    EXPECT_TRUE(prompt.boxes.isEmpty());
    doc.modified = true;
    // The scripted answers are used in order: No makes the first call return false, Yes makes the
    // second return true. The unmodified call before them opened no box, so exactly two boxes are
    // recorded.
    prompt.answers = {QUserPrompt::No, QUserPrompt::Yes};
    EXPECT_FALSE(doc.confirmDiscard());
    EXPECT_TRUE(doc.confirmDiscard());
    ASSERT_EQ(prompt.boxes.size(), 2);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Discard changes"));
    EXPECT_EQ(prompt.boxes[0].buttons, QUserPrompt::Yes | QUserPrompt::No);
    EXPECT_EQ(prompt.boxes[0].defaultButton, QUserPrompt::No);
}

TEST(ProjectFile, ProjectAndFileKindValues) {
    EXPECT_EQ(int(QProjectType::Character) | int(QProjectType::Storyboard) | int(QProjectType::Stage) |
                  int(QProjectType::Font),
              15);
    const QProjectFileType kinds[] = {QProjectFileType::DefFile,   QProjectFileType::SffFile,
                                      QProjectFileType::AirFile,   QProjectFileType::CmdFile,
                                      QProjectFileType::StateFile, QProjectFileType::SndFile};
    // The prefix table above passes these kinds as plain numbers from 0 to 5, so the order of the
    // values matters as well as their names.
    for (quint32 i = 0; i < 6; ++i)
        EXPECT_EQ(quint32(kinds[i]), i);
}

} // namespace

#include "documents_test.moc"

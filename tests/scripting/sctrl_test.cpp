// State-controller templates: the folder listing, reading, and the text
// workspace's commands (insert, new, edit, delete) driven through their
// dialogs, over a template folder made by each test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextDocument>

#include "editor/language/qsyntaxdefinitions.h"
#include "editor/language/qtarkosyntaxprocessor.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/editors/text/qsctrlmanager.h"
#include "editor/widgets/qtexteditor.h"
#include "tests/common/files.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"

namespace {

// Runs the template list, the commands on it and the template writer against real files in a
// folder that each fixture test fills for itself. The commands open modal dialogs and return only
// after these close, so a test queues its answers first and then calls the command. Yes/No
// questions and error boxes go through the prompt member instead, which hands out the queued
// answers and records each box. Results are checked both on disk and in the list's rows, since the
// two can differ until the list is refreshed. The last test needs no fixture and puts the shipped
// templates through the syntax checker.
class SCtrlTest : public ::testing::Test {
  protected:
    // The settings live in tarkoModel(), outside the fixture, so a value changed by one test would
    // carry over to the next in the same process. Three tests turn confirm_delete off, and this
    // puts it back on.
    void SetUp() override {
        folder = QString::fromStdString(tkt::FreshDir("sctrls"));
        tarkoModel()->settings[QStringLiteral("confirm_delete")] = true;
        tarkoModel()->settings[QStringLiteral("default_codepage")] = 0;
    }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
    // failure is recorded, but the calling test runs on.
    void write(const QString &name, const QByteArray &bytes) {
        ASSERT_TRUE(tkt::WriteFile((folder + "/" + name).toStdString(), bytes.toStdString()));
    }
    QString read(const QString &name) const {
        return QString::fromStdString(tkt::ReadFile((folder + "/" + name).toStdString()));
    }
    // Reads the rows through data() as a view would, in row order, so comparing the result checks
    // the sorting as well as the contents.
    static QStringList names(const QSCtrlManager &m) {
        QStringList out;
        for (int i = 0; i < m.rowCount(); ++i)
            out << m.data(m.index(i), Qt::DisplayRole).toString();
        return out;
    }
    // Types the text into the dialog's editor and presses OK (or Cancel).
    static void answerDialog(const QString &text, bool ok) {
        // The text is captured by value because the callback runs inside a later command, after
        // this helper has returned and its argument may be gone.
        whenModal<SCtrlEdit>([text, ok](SCtrlEdit *d) {
            // A null string leaves the editor as the dialog filled it, whereas an empty but
            // non-null one would clear it.
            if (!text.isNull()) d->editor->setPlainText(text);
            (ok ? d->form()->pushButton_2 : d->form()->pushButton)->click();
        });
    }
    // An empty path stands for cancelling the file question.
    static void answerSaveAs(const QString &path) {
        whenModal<QFileDialog>([path](QFileDialog *d) {
            if (path.isEmpty()) {
                d->reject();
                return;
            }
            d->selectFile(path);
            // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
            // compile, and as the method is virtual, the file dialog's own version still runs.
            static_cast<QDialog *>(d)->accept();
        });
    }

    QString folder;
    QWidget window;
    ScriptedPrompt prompt;
};

TEST_F(SCtrlTest, ListsRegularSctrlFilesByName) {
    write("jump.sctrl", "j");
    // Only the last suffix is cut off, so this one is listed as "a.b".
    write("a.b.sctrl", "ab");
    write("Zed.sctrl", "z");
    write("jump.SCTRL", "no");
    write("jump.sctrl.bak", "no");
    write("sctrl", "no");
    ASSERT_TRUE(QDir(folder).mkdir("x.sctrl"));
    // The link leads to a regular template, so its absence from the list shows that links
    // themselves are left out, whatever they point to.
    ASSERT_EQ(QFile::link(folder + "/jump.sctrl", folder + "/link.sctrl"), true);
    QSCtrlManager m(folder);
    // Upper-case names come first in the listing's order.
    EXPECT_EQ(names(m), QStringList({"Zed", "a.b", "jump"}));
    EXPECT_EQ(m.folder(), folder);
    EXPECT_FALSE(m.data(m.index(0), Qt::ToolTipRole).isValid());
    // Rows 0 to 2 exist, so row 3 is just past the end and must give no value.
    EXPECT_FALSE(m.data(m.index(3), Qt::DisplayRole).isValid());

    QSCtrlManager missing(folder + "/none");
    EXPECT_EQ(missing.rowCount(), 0);
}

TEST_F(SCtrlTest, ReadsTemplatesDecodedAndNothingForBadIndexes) {
    // Enough text in UTF-8 for the detection to settle it.
    const QString text =
        QString::fromUtf8("; \xc3\xa9l\xc3\xa8ve d\xc3\xa9j\xc3\xa0 \xc3\xa0 l'\xc3\xa9"
                          "cole, "
                          "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xe2\x86\x92\n[State ]\n");
    write("utf.sctrl", text.toUtf8());
    QSCtrlManager m(folder);
    EXPECT_EQ(m.readTemplate(m.index(0), 0), text);
    EXPECT_EQ(m.readTemplate(QModelIndex(), 0), "");
    QSCtrlManager other(folder);
    // Same folder and same row number: only the model the index belongs to tells it apart.
    EXPECT_EQ(m.readTemplate(other.index(0), 0), ""); // an index of another list
    ASSERT_TRUE(QFile::remove(folder + "/utf.sctrl"));
    EXPECT_EQ(m.readTemplate(m.index(0), 0), ""); // gone since the listing
}

TEST_F(SCtrlTest, InsertsAtTheCursorOnlyIntoAWritableEditor) {
    write("t.sctrl", "[State 1]\ntype = Null");
    QSCtrlManager m(folder);
    QSCtrlCommands commands(&m, &window);
    QTextEditor editor;
    editor.setPlainText("AB");
    QTextCursor c = editor.textCursor();
    // Position 1 lies between A and B, so the insertion must keep text on both sides.
    c.setPosition(1);
    editor.setTextCursor(c);
    commands.insert(m.index(0), &editor);
    EXPECT_EQ(editor.toPlainText(), "A[State 1]\ntype = NullB");
    commands.insert(QModelIndex(), &editor); // an empty area of the list
    editor.setReadOnly(true);
    commands.insert(m.index(0), &editor);
    EXPECT_EQ(editor.toPlainText(), "A[State 1]\ntype = NullB");
}

TEST_F(SCtrlTest, NewTemplateStartsFromTheSkeletonAndIsListed) {
    QSCtrlManager m(folder);
    QSCtrlCommands commands(&m, &window);
    QString shown;
    int optioned = 0;
    commands.editorOptions = [&optioned](QTextEditor *) { ++optioned; };
    whenModal<SCtrlEdit>([&shown](SCtrlEdit *d) {
        shown = d->editor->toPlainText();
        EXPECT_EQ(d->windowTitle(), "State controller");
        EXPECT_EQ(d->size(), QSize(393, 342));
        d->editor->setPlainText(QString::fromUtf8("[State 0, hit]\ntype = HitDef"));
        d->form()->pushButton_2->click();
    });
    answerSaveAs(folder + "/hit.sctrl");
    // Both answers are already queued: the edit dialog comes first, and its OK leads to the file
    // question.
    commands.newTemplate();
    EXPECT_EQ(shown, "[State ]\ntype = ");
    EXPECT_EQ(optioned, 1);
    EXPECT_EQ(read("hit.sctrl"), "[State 0, hit]\ntype = HitDef");
    EXPECT_EQ(names(m), QStringList({"hit"}));

    // A name typed without the suffix gets it, and the template is listed at once.
    answerDialog("[State 0, turn]\ntype = Turn", true);
    answerSaveAs(folder + "/MyTurn");
    commands.newTemplate();
    EXPECT_EQ(read("MyTurn.sctrl"), "[State 0, turn]\ntype = Turn");
    EXPECT_EQ(names(m), QStringList({"MyTurn", "hit"}));
    ASSERT_TRUE(QFile::remove(folder + "/MyTurn.sctrl"));
    // The file was removed behind the list's back, so the row stays until this refresh. The checks
    // below then start from "hit" alone.
    m.refresh();

    // Cancel in the dialog, or in the file question: nothing is written.
    answerDialog(QString(), false);
    commands.newTemplate();
    answerDialog("x", true);
    answerSaveAs(QString());
    commands.newTemplate();
    // Looks at the folder rather than the list, so a stray file under another name would show too.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"hit.sctrl"}));

    // Saved into another folder: written there, not listed.
    const QString elsewhere = QString::fromStdString(tkt::FreshDir("elsewhere"));
    answerDialog("y", true);
    answerSaveAs(elsewhere + "/far.sctrl");
    commands.newTemplate();
    EXPECT_TRUE(QFile::exists(elsewhere + "/far.sctrl"));
    EXPECT_EQ(names(m), QStringList({"hit"}));
}

TEST_F(SCtrlTest, EditRewritesTheSelectedTemplate) {
    write("a.sctrl", "old a");
    write("b.sctrl", "old b");
    QSCtrlManager m(folder);
    QSCtrlCommands commands(&m, &window);
    commands.editSelected(); // nothing selected: no dialog
    commands.select(m.index(1));
    QString shown;
    whenModal<SCtrlEdit>([&shown](SCtrlEdit *d) {
        shown = d->editor->toPlainText();
        d->editor->setPlainText("new b\nline");
        d->form()->pushButton_2->click();
    });
    commands.editSelected();
    EXPECT_EQ(shown, "old b");
    EXPECT_EQ(read("b.sctrl"), "new b\nline");
    EXPECT_EQ(read("a.sctrl"), "old a");
    answerDialog("cancelled", false);
    commands.editSelected();
    EXPECT_EQ(read("b.sctrl"), "new b\nline");
}

TEST_F(SCtrlTest, DeleteAsksUnlessConfirmationIsOff) {
    write("a.sctrl", "a");
    write("b.sctrl", "b");
    write("c.sctrl", "c");
    QSCtrlManager m(folder);
    QSCtrlCommands commands(&m, &window);
    commands.select(m.index(1));
    prompt.answers = {QUserPrompt::No};
    // Answering No must keep the selection as well as the file: the second delete below asks about
    // b without a new select().
    commands.deleteSelected();
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, "Delete");
    EXPECT_EQ(prompt.boxes[0].text, "Do you really want to delete the state controller template \"b\"?");
    EXPECT_EQ(prompt.boxes[0].defaultButton, QUserPrompt::Yes);
    EXPECT_EQ(names(m), QStringList({"a", "b", "c"}));

    prompt.answers = {QUserPrompt::Yes};
    commands.deleteSelected();
    EXPECT_EQ(names(m), QStringList({"a", "c"}));
    EXPECT_FALSE(QFile::exists(folder + "/b.sctrl"));

    tarkoModel()->settings[QStringLiteral("confirm_delete")] = false;
    // The list is now a, c, so row 0 is a. It has to be selected anew because the delete before it
    // refreshed the list.
    commands.select(m.index(0));
    commands.deleteSelected();
    EXPECT_EQ(names(m), QStringList({"c"}));
    // Still the two boxes from No and Yes: with confirmation off, the third delete asked nothing.
    EXPECT_EQ(prompt.boxes.size(), 2);
}

// A template that is no longer a file when Delete comes (a folder put at its
// name since the list was read) is left as it is, and a box says why.
TEST_F(SCtrlTest, ADeleteThatCannotBeMadeIsSaid) {
    write("a.sctrl", "a");
    write("b.sctrl", "b");
    tarkoModel()->settings[QStringLiteral("confirm_delete")] = false;
    QSCtrlManager m(folder);
    QSCtrlCommands commands(&m, &window);
    commands.select(m.index(1));
    ASSERT_TRUE(QFile::remove(folder + "/b.sctrl"));
    // The inner folder makes b.sctrl non-empty, so a delete that removed folders with their
    // contents would be noticed below.
    ASSERT_TRUE(QDir(folder).mkpath("b.sctrl/inside"));
    commands.deleteSelected();
    // Confirmation is off, so this single box is the failure report and not a question.
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, "Delete");
    EXPECT_EQ(prompt.boxes[0].text, "The state controller template " + folder +
                                        "/b.sctrl could not be deleted: not a regular file (folder)");
    EXPECT_TRUE(QFileInfo(folder + "/b.sctrl/inside").isDir());
    // The list is read again even though the delete failed, and b drops out because folders are
    // not listed.
    EXPECT_EQ(names(m), QStringList({"a"}));
}

// The list is read again after a delete: the row clicked before names another
// template now, and a second Delete must not remove it.
TEST_F(SCtrlTest, ASelectionDoesNotOutliveARefresh) {
    write("a.sctrl", "a");
    write("b.sctrl", "b");
    write("c.sctrl", "c");
    tarkoModel()->settings[QStringLiteral("confirm_delete")] = false;
    QSCtrlManager m(folder);
    QSCtrlCommands commands(&m, &window);
    QListView view;
    view.setModel(&m);
    QObject::connect(&view, &QListView::clicked, &commands, &QSCtrlCommands::select);
    // Row 1 is b here. Once b is gone, row 1 is c, which is what the second delete would remove if
    // the old row were kept.
    emit view.clicked(m.index(1));
    commands.deleteSelected();
    EXPECT_EQ(names(m), QStringList({"a", "c"}));
    EXPECT_FALSE(commands.selected().isValid());
    commands.deleteSelected();
    EXPECT_EQ(names(m), QStringList({"a", "c"}));

    // A refresh for a new template clears it as well.
    emit view.clicked(m.index(0));
    m.refresh();
    commands.deleteSelected();
    EXPECT_EQ(names(m), QStringList({"a", "c"}));
}

TEST_F(SCtrlTest, TemplatesAreWrittenWholeAndOnlyOverRegularFiles) {
    ASSERT_TRUE(QDir(folder).mkdir("dir.sctrl"));
    EXPECT_FALSE(writeSCtrlTemplate(folder + "/dir.sctrl", "x"));
    EXPECT_TRUE(QFileInfo(folder + "/dir.sctrl").isDir());
    // The parent folders do not exist: the writer reports failure and does not create them.
    EXPECT_FALSE(writeSCtrlTemplate(folder + "/no/such/t.sctrl", "x"));
    write("t.sctrl", "old");
    EXPECT_TRUE(writeSCtrlTemplate(folder + "/t.sctrl", "new\ntext"));
    EXPECT_EQ(read("t.sctrl"), "new\ntext");
    // No second visible file may stay beside the template after the overwrite.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"t.sctrl"}));
}

// The templates that come with the editor are state controllers the engine's
// language check passes (only the state number is left to fill in).
TEST(ShippedSCtrls, AreListedAndCheckClean) {
    QSCtrlManager m(QStringLiteral(TK_BIN_DIR "/sctrls"));
    // Without a lower bound, an empty or absent folder would pass, as the loop would never run.
    ASSERT_GE(m.rowCount(), 5);
    for (int i = 0; i < m.rowCount(); ++i) {
        const QString name = m.data(m.index(i), Qt::DisplayRole).toString();
        SCOPED_TRACE(name.toStdString());
        const QString text = m.readTemplate(m.index(i), 0);
        // Ties the file name to the controller type: a file Null.sctrl would have to begin with
        // "[State , Null]" and then "type = Null".
        ASSERT_TRUE(text.startsWith("[State , " + name + "]\ntype = " + name + "\n"));
        QTextDocument document;
        // The checker is attached before the text is set, and its findings are read back from the
        // user data of each block.
        QTarkoSyntaxProcessor checker(&document, tarkoSyntaxProperties(), true);
        document.setPlainText(text);
        for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
            auto *data = static_cast<QTextEditorBlockData *>(b.userData());
            // A block has no user data until some is set on it, so null means nothing to report
            // for that line.
            if (!data) continue;
            for (const QTextProblem &p : data->problems)
                ADD_FAILURE() << "line " << b.blockNumber() + 1 << ": " << p.message.toStdString();
        }
    }
}

} // namespace

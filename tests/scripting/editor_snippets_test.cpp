// Code snippets: the list over a folder made by the test, the fill-in form
// driven like a user would, the finished code and its insertion at the code
// editor's cursor, the translation source, and the snippet editor with its
// field dialog and file round trip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/widgets/qsnippetmanager.h"
#include "editor/widgets/qtexteditor.h"
#include "editor/widgets/snipdlg.h"
#include "tests/common/files.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"

namespace {

// Expected values are UTF-8 literals, so comparisons run on UTF-8 bytes, and gtest prints a
// std::string readably when one fails.
std::string utf8Text(const QString &text) {
    return text.toStdString();
}

// A snippet file with the given fields (already written as XML) and code text.
std::string snippetXml(const std::string &fields, const std::string &code) {
    // Nothing is escaped here, so markup characters in either argument must already be written as
    // entities. The code text sits directly between its tags: line feeds at its ends come from the
    // argument alone.
    return "<!DOCTYPE ZWQSnippetML>\n<snippet>\n" + fields + "<code>" + code + "</code>\n</snippet>";
}

// Gives each test a fresh folder and at most one manager over it. Tests write their files first
// and then call snippets(), because the manager's list does not follow the folder until refresh()
// is called.
class SnippetTest : public ::testing::Test {
  protected:
    void SetUp() override { folder = tkt::FreshDir("snippets"); }
    // The global pointer is cleared along with the manager; left set, it would point at a
    // destroyed object when the next test starts.
    void TearDown() override {
        manager.reset();
        snippetManager = nullptr;
    }
    // ASSERT_TRUE ends only this helper: a failed write marks the test as failed, but the test
    // body still goes on.
    void write(const std::string &name, const std::string &bytes) {
        ASSERT_TRUE(tkt::WriteFile(folder + "/" + name, bytes));
    }
    // Makes the manager on the first call and returns the same one afterwards, so files written
    // after that call need a refresh() to be listed.
    QSnippetManager &snippets() {
        if (!manager) {
            manager = std::make_unique<QSnippetManager>(nullptr, QString::fromStdString(folder));
            // Code such as editCodeSnippet takes no manager argument, so the global has to be set.
            // It only borrows the object; the unique_ptr stays the owner.
            snippetManager = manager.get();
        }
        return *manager;
    }
    // Fills the next fill-in form: `act` sets its widgets, then OK (or Cancel).
    static void answerForm(std::function<void(QDialog *)> act, bool ok = true) {
        // Must be armed before the call that opens the form, since that call does not return until
        // the form closes. act is captured by value because it runs after answerForm has returned.
        whenModal<QDialog>([act, ok](QDialog *form) {
            act(form);
            if (ok)
                form->accept();
            else
                form->reject();
        });
    }

    std::string folder;
    // Empty until snippets() is called.
    std::unique_ptr<QSnippetManager> manager;
    // Records the message boxes that come up; an empty prompt.boxes at the end of a test shows
    // that none did.
    ScriptedPrompt prompt;
};

// The files can be empty because the list is built from names alone. Of the six entries written,
// the dot file and the directory must not show up, and a suffix other than .xml is accepted.
TEST_F(SnippetTest, ListsEveryReadableFileByItsNameWithoutTheLastSuffix) {
    write("b.xml", "");
    write("A.xml", "");
    write("two.dots.xml", "");
    write("notes.txt", "");
    write(".hidden.xml", "");
    tkt::MakeDirs(folder + "/folder.xml");
    QSnippetManager &m = snippets();
    QStringList shown;
    for (int row = 0; row < m.rowCount(); ++row)
        shown << m.data(m.index(row)).toString();
    // Only the last suffix goes: two.dots.xml shows as two.dots. Had the directory been taken for
    // a snippet, "folder" would stand between b and notes.
    EXPECT_EQ(utf8Text(shown.join(QLatin1Char('|'))), "A|b|notes|two.dots");
    EXPECT_EQ(utf8Text(m.snippetFile(3)), folder + "/two.dots.xml");
    EXPECT_FALSE(m.data(m.index(0), Qt::ToolTipRole).isValid());
    // Rows that do not exist: no name, no file, no code.
    for (int row : {-1, 4, 100}) {
        SCOPED_TRACE(row);
        // Four rows exist, so 4 is the first row past the end, and -1 is the row of an invalid
        // index.
        EXPECT_TRUE(m.snippetName(row).isEmpty());
        EXPECT_TRUE(m.snippetFile(row).isEmpty());
        EXPECT_TRUE(m.snippetCode(row).isEmpty());
    }
    // "notes.txt" is listed as notes; its file notes.xml does not exist: nothing.
    EXPECT_TRUE(m.snippetCode(2).isEmpty());
    // Read again unchanged (as applying the options does), the list keeps the
    // snippet selected in its view.
    QListView view;
    view.setModel(&m);
    view.setCurrentIndex(m.index(2));
    m.refresh();
    EXPECT_EQ(view.currentIndex().row(), 2);
    // The current index and the selection are separate states of the selection model, and a model
    // reset clears both, so both are checked after the refresh.
    EXPECT_TRUE(view.selectionModel()->isSelected(m.index(2)));
    // The list changes only on refresh; a missing folder lists nothing.
    write("c.xml", "");
    EXPECT_EQ(m.rowCount(), 4);
    m.refresh();
    EXPECT_EQ(m.rowCount(), 5);
    QSnippetManager none(nullptr, QString::fromStdString(folder + "/missing"));
    EXPECT_EQ(none.rowCount(), 0);
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

// Lines are stripped first, then one blank line is dropped at each end, and each line left gets a
// line feed. "\n\t\ta\n\t\tb\n\t" splits into "", "a", "b", "" and gives "a\nb\n"; "\n\n  a\n\n"
// has two blank lines on either side, loses one of each and gives "\na\n\n".
TEST_F(SnippetTest, CodeTextDropsOneBlankLineAtEachEndAndStripsEveryLine) {
    const struct {
        const char *text, *code;
    } cases[] = {
        {"\n\t\ta\n\t\tb\n\t", "a\nb\n"},
        {"\n\n  a\n\n", "\na\n\n"},    // two empty lines at each end keep one
        {"a\r\n\tb \r\n", "a\nb\n"},   // carriage returns go with the white space
        {"one", "one\n"},              // no line feed at all
        {"", ""},                      // nothing
        {"  \n", ""},                  // one blank line
        {"\n x \n\n y\n", "x\n\ny\n"}, // inner empty lines stay
        {"\xC3\xA9t\xC3\xA9\n", "\xC3\xA9t\xC3\xA9\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(utf8Text(QSnippetManager::codeText(QString::fromUtf8(c.text))), c.code);
    }
}

TEST_F(SnippetTest, SnippetWithoutFieldsGivesItsCodeWithoutAForm) {
    write("Plain.xml", snippetXml("", "\n\t\t[State 0]\n\t\t\ttype = Null\n\t"));
    // Code elements are joined in document order; other elements are skipped.
    write("Joined.xml", "<snippet><code>one</code><x><code>inner</code></x><code>two</code></snippet>");
    // Joined.xml sorts before Plain.xml, so row 0 is the joined snippet.
    QSnippetManager &m = snippets();
    ASSERT_EQ(m.rowCount(), 2);
    // "one" and "two" each end in their own line feed, which keeps joined elements on separate
    // lines. The code element nested in x adds nothing, since only direct children of the root
    // count.
    EXPECT_EQ(utf8Text(m.snippetCode(0)), "one\ntwo\n");
    EXPECT_EQ(utf8Text(m.snippetCode(1)), "[State 0]\ntype = Null\n");
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

// Pins plain text replacement, one field after another over the whole code. With a=1 first, "@a
// @ab" becomes "1 1b", and the second field finds no @ab left to replace. Sorting the fields or
// replacing them in a single pass would change these results.
TEST_F(SnippetTest, FormValuesReplaceThePlaceholdersInFieldOrder) {
    const struct {
        const char *fields;
        std::vector<const char *> values; // typed into the fields, in file order
        const char *code;
        const char *expected;
    } cases[] = {
        // a before ab: @ab becomes a's value followed by b.
        {"<field name='a' title='A'/><field name='ab' title='AB'/>", {"1", "2"}, "@a @ab", "1 1b\n"},
        // ab before a: both as meant.
        {"<field name='ab' title='AB'/><field name='a' title='A'/>", {"2", "1"}, "@a @ab", "1 2\n"},
        // An empty name replaces every @.
        {"<field name='' title='E'/>", {"1"}, "x@y@", "x1y1\n"},
        // Placeholders are case-sensitive.
        {"<field name='name' title='N'/>", {"1"}, "@name @Name", "1 @Name\n"},
        // A value holding a later field's placeholder gets the later value.
        {"<field name='first' title='F'/><field name='second' title='S'/>",
         {"@second", "2"},
         "@first",
         "2\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fields);
        const std::vector<const char *> values = c.values;
        answerForm([values](QDialog *form) {
            // findChildren returns siblings in the order they were added to their parent, so edit
            // i belongs to field i of the file.
            const QList<QLineEdit *> edits = form->findChildren<QLineEdit *>();
            // A failed ASSERT leaves only this callback; answerForm still accepts the form, so the
            // test goes on instead of hanging in it.
            ASSERT_EQ(edits.size(), int(values.size()));
            for (int i = 0; i < edits.size(); ++i)
                edits.at(i)->setText(QString::fromUtf8(values[size_t(i)]));
        });
        const QString xml = QString::fromStdString(snippetXml(c.fields, c.code));
        EXPECT_EQ(utf8Text(snippets().fillSnippet(xml, QStringLiteral("Test"))), c.expected);
    }
}

// One field of each type, plus three odd ones: an item list whose two lists differ in length, an
// item list without values, and an unknown type. Widgets are looked up by object name, which is
// the field's name.
TEST_F(SnippetTest, FieldTypesGiveTheirWidgetsAndValues) {
    const std::string fields =
        "<field name='s' title='String'/>"
        "<field name='i' title='Int' type='int'/>"
        "<field name='f' title='Float' type='float'/>"
        "<field name='c' title='Items' type='items' value='S,C,A' value_title='Stand,Crouch,Air'/>"
        "<field name='bad' title='Unequal' type='items' value='1,2,3' value_title='x,y'/>"
        "<field name='e' title='Empty' type='items'/>"
        "<field name='u' title='Unknown' type='colour'/>";
    QStringList labels;
    answerForm([&labels](QDialog *form) {
        for (QLabel *l : form->findChildren<QLabel *>())
            labels << l->text();
        auto *spin = form->findChild<QSpinBox *>(QStringLiteral("i"));
        ASSERT_TRUE(spin);
        EXPECT_EQ(spin->minimum(), -99999999);
        EXPECT_EQ(spin->maximum(), 99999999);
        spin->setValue(-42);
        auto *real = form->findChild<QDoubleSpinBox *>(QStringLiteral("f"));
        ASSERT_TRUE(real);
        EXPECT_EQ(real->decimals(), 2);
        // The value goes into the code with the box's two decimals, so 1.5 comes out as 1.50.
        real->setValue(1.5);
        auto *combo = form->findChild<QComboBox *>(QStringLiteral("c"));
        ASSERT_TRUE(combo);
        EXPECT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->itemText(1).toStdString(), "Crouch");
        // Index 2 shows "Air", but the code receives the entry at the same place in value, "A".
        combo->setCurrentIndex(2);
        auto *empty = form->findChild<QComboBox *>(QStringLiteral("e"));
        ASSERT_TRUE(empty);
        // A missing value list counts as one empty entry, so the box has a single item and @e is
        // replaced by nothing.
        EXPECT_EQ(empty->count(), 1);
        // Three values against two titles: the field gets no widget at all. The same holds for the
        // unknown type below.
        EXPECT_FALSE(form->findChild<QWidget *>(QStringLiteral("bad")));
        EXPECT_FALSE(form->findChild<QWidget *>(QStringLiteral("u")));
        form->findChild<QLineEdit *>(QStringLiteral("s"))->setText(QString::fromUtf8("t\xC3\xA9xt"));
    });
    const QString code = snippets().fillSnippet(
        QString::fromStdString(snippetXml(fields, "@s|@i|@f|@c|@e|@bad|@u")), QStringLiteral("Types"));
    // @e vanishes between its bars, while @bad and @u stay as written because fields without a
    // widget take no part in the replacement.
    EXPECT_EQ(utf8Text(code), "t\xC3\xA9xt|-42|1.50|A||@bad|@u\n");
    // The skipped fields leave no label behind either: "Unequal" and "Unknown" are missing.
    EXPECT_EQ(utf8Text(labels.join(QLatin1Char(','))), "String,Int,Float,Items,Empty");
}

TEST_F(SnippetTest, FormColumnsStackTheirFieldsAndOddColumnsStayInTheForm) {
    // Columns 0 and 1 side by side; two fields in column 0 one below the
    // other; columns outside 0 to 9 go to the nearest column.
    const std::string fields = "<field name='a' title='A' column='0'/>"
                               "<field name='b' title='B' column='1'/>"
                               "<field name='c' title='C' column='0'/>"
                               "<field name='far' title='Far' column='12'/>"
                               "<field name='neg' title='Neg' column='-3'/>"
                               "<field name='x' title='X' column='nine'/>";
    // Maps a widget's key to its grid cell, with x as the column and y as the row.
    QMap<QString, QPoint> cells;
    answerForm([&cells](QDialog *form) {
        auto *grid = form->findChild<QGridLayout *>();
        ASSERT_TRUE(grid);
        for (int i = 0; i < grid->count(); ++i) {
            int row, column, rows, columns;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            QWidget *w = grid->itemAt(i)->widget();
            // Labels are keyed by their text behind a "label " prefix, input widgets by object
            // name, so a label and its field cannot overwrite one another in the map.
            const QString key = qobject_cast<QLabel *>(w)
                                    ? QStringLiteral("label ") + static_cast<QLabel *>(w)->text()
                                    : w->objectName();
            cells.insert(key, QPoint(column, row));
        }
    });
    snippets().fillSnippet(QString::fromStdString(snippetXml(fields, "@a")), QStringLiteral("Columns"));
    // A field takes two rows of its column, the label above the widget. Column 0 fills in file
    // order with a, c, neg and x, so x, the fourth, has its widget in row 2*3+1 = 7. Column 12 is
    // held to 9, -3 to 0, and "nine", which is no number, counts as 0.
    const struct {
        const char *key;
        int column, row;
    } expected[] = {
        {"label A", 0, 0}, {"a", 0, 1},   {"label B", 1, 0},   {"b", 1, 1},   {"label C", 0, 2},
        {"c", 0, 3},       {"far", 9, 1}, {"label Neg", 0, 4}, {"neg", 0, 5}, {"x", 0, 7},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.key);
        // Needed before value(): a missing key would give QPoint(0, 0), which is exactly the cell
        // expected for label A.
        ASSERT_TRUE(cells.contains(QLatin1String(e.key)));
        EXPECT_EQ(cells.value(QLatin1String(e.key)), QPoint(e.column, e.row));
    }
}

// All three cases return an empty string, but only text that is not well-formed XML raises a box.
// A cancelled form and a different root element stay silent, which is why the boxes are checked
// before the last call.
TEST_F(SnippetTest, CancelledFormMalformedTextAndOtherRootsGiveNothing) {
    answerForm([](QDialog *) {}, false);
    const QString cancelled = snippets().fillSnippet(
        QString::fromStdString(snippetXml("<field name='a' title='A'/>", "@a")), QStringLiteral("T"));
    EXPECT_TRUE(cancelled.isEmpty());
    EXPECT_TRUE(snippets().fillSnippet(QStringLiteral("<other><code>x</code></other>"), QString()).isEmpty());
    EXPECT_TRUE(prompt.boxes.isEmpty());
    EXPECT_TRUE(snippets().fillSnippet(QStringLiteral("<snippet><code>"), QString()).isEmpty());
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(utf8Text(prompt.boxes.first().title), "XML");
}

// The first CURSOR sets the position, and a later one is removed too: "three CURSOR" leaves "three
// ". Without a marker the cursor ends up behind the inserted text, and a selection is replaced by
// the code.
TEST_F(SnippetTest, InsertionLeavesTheCursorWhereTheFirstMarkerStood) {
    const struct {
        const char *before; // the editor's text, "|" for the cursor, [..] for a selection
        const char *code;
        const char *after;
    } cases[] = {
        {"x|y", "a CURSOR b\n", "xa | b\ny"},
        {"|", "one\nCURSOR two\nthree CURSOR\n", "one\n| two\nthree \n"},
        {"ab|", "no marker\n", "abno marker\n|"},
        {"[sel]end", "CURSOR", "|end"},
        {"\xC3\xA9|",
         "\xC3\xA9"
         "CURSOR\xC3\xA9\n",
         "\xC3\xA9\xC3\xA9|\xC3\xA9\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        QTextEditor editor(nullptr);
        QString text = QString::fromUtf8(c.before);
        // Both places are taken before the marks are removed. That works because a case uses
        // either the bar or the brackets, never both, and the first mark has nothing removed in
        // front of it. Positions count UTF-16 units as QTextCursor does, so the accented letter is
        // one step.
        const int selStart = text.indexOf(QLatin1Char('['));
        int cursorAt = text.indexOf(QLatin1Char('|'));
        text.remove(QLatin1Char('|')).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        editor.setPlainText(text);
        QTextCursor cursor(editor.document());
        if (selStart >= 0) {
            cursor.setPosition(selStart);
            // The 3 is the length of "sel"; a case selecting a text of another length would need
            // this changed.
            cursor.setPosition(selStart + 3, QTextCursor::KeepAnchor);
        } else {
            cursor.setPosition(cursorAt);
        }
        // QTextCursor is a separate object, so moving it does not move the editor's cursor until
        // it is set back.
        editor.setTextCursor(cursor);
        EXPECT_TRUE(insertSnippetCode(&editor, QString::fromUtf8(c.code)));
        QString shown = editor.toPlainText();
        // Puts a bar where the cursor ended up, so text and position are compared in one string.
        shown.insert(editor.textCursor().position(), QLatin1Char('|'));
        EXPECT_EQ(utf8Text(shown), c.after);
    }
    // Nothing goes into a read-only editor, and empty code inserts nothing.
    QTextEditor readOnly(nullptr);
    readOnly.setPlainText(QStringLiteral("kept"));
    readOnly.setReadOnly(true);
    // Code and marker are both present here, so the refusal can only come from the read-only
    // state.
    EXPECT_FALSE(insertSnippetCode(&readOnly, QStringLiteral("CURSOR x")));
    EXPECT_EQ(utf8Text(readOnly.toPlainText()), "kept");
    QTextEditor writable(nullptr);
    EXPECT_FALSE(insertSnippetCode(&writable, QString()));
    // A null editor is accepted and reported as nothing inserted.
    EXPECT_FALSE(insertSnippetCode(nullptr, QStringLiteral("x")));
}

TEST_F(SnippetTest, ShippedSnippetsFillTheirFormsAndPlaceTheCursor) {
    QSnippetManager shipped(nullptr, QStringLiteral(TK_BIN_DIR "/snippets"));
    ASSERT_GE(shipped.rowCount(), 3);
    // Takes the last row as Statedef; a shipped snippet whose name sorts behind it makes the next
    // check fail rather than fill in the wrong form.
    const int row = shipped.rowCount() - 1;
    ASSERT_EQ(utf8Text(shipped.snippetName(row)), "Statedef");
    answerForm([](QDialog *form) {
        // The form is driven by field names, so renaming number, type or movetype in the shipped
        // file breaks these lookups.
        form->findChild<QSpinBox *>(QStringLiteral("number"))->setValue(210);
        form->findChild<QComboBox *>(QStringLiteral("type"))->setCurrentIndex(2);
        form->findChild<QComboBox *>(QStringLiteral("movetype"))->setCurrentIndex(1);
    });
    QTextEditor editor(nullptr);
    // snippetCode opens the form while the argument is being evaluated, so the answer above has to
    // be armed already.
    ASSERT_TRUE(insertSnippetCode(&editor, shipped.snippetCode(row)));
    EXPECT_EQ(utf8Text(editor.toPlainText()),
              "[Statedef 210]\ntype = A\nmovetype = A\nphysics = S\nanim = 210\nctrl = 0\n\n");
    // Blocks count from 0: the six filled lines are blocks 0 to 5, so 6 is the first empty line
    // after "ctrl = 0".
    EXPECT_EQ(editor.textCursor().blockNumber(), 6);
    EXPECT_EQ(editor.textCursor().positionInBlock(), 0);
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

// Messages come in a fixed order: the snippet's name, then, field by field, the item titles
// followed by the field's own title. Entities are decoded on reading and written again on output,
// and each message carries the snippet's name as its comment.
TEST_F(SnippetTest, TranslationSourceListsNameItemTitlesAndFieldTitles) {
    const QString xml = QString::fromStdString(
        snippetXml("<field name='a' title='Fish &amp; chips'/>"
                   "<field name='b' title='' type='items' value='1,2' value_title='&lt;One&gt;,'/>"
                   "<field name='c' title='C' type='int'/>",
                   "x"));
    const std::string message =
        "\t<message>\n\t\t<source>%s</source>\n\t\t<comment>Fry &quot;it&quot;</comment>\n"
        "\t\t<translation type=\"unfinished\"></translation>\n\t</message>\n";
    std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.0\">\n"
                           "<context>\n\t<name>QSnippetManager</name>\n";
    // "Fish &amp; chips" is the title of a. Field b gives "&lt;One&gt;" and an empty item title,
    // because its list ends in a comma, and then its own empty title, hence two empty sources in a
    // row. "C" is the title of c.
    for (const char *source : {"Fry &quot;it&quot;", "Fish &amp; chips", "&lt;One&gt;", "", "", "C"}) {
        std::string m = message;
        m.replace(m.find("%s"), 2, source);
        expected += m;
    }
    expected += "</context>\n</TS>";
    EXPECT_EQ(utf8Text(QSnippetManager::translationSource(xml, QStringLiteral("Fry \"it\""))), expected);
    // Text that does not parse gives the name's message alone, without a box.
    const std::string alone =
        utf8Text(QSnippetManager::translationSource(QStringLiteral("<snippet"), QStringLiteral("N")));
    EXPECT_EQ(alone.find("<source>N</source>") != std::string::npos, true);
    // The search starts one character past the first message, so finding nothing means there is
    // exactly one.
    EXPECT_EQ(alone.find("<message>", alone.find("<message>") + 1), std::string::npos);
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

// --- the snippet editor ------------------------------------------------------

class SnipDlgTest : public SnippetTest {};

// Compares the layout byte for byte: the DOCTYPE line ends in a bare line feed and the lines after
// it in carriage return and line feed; plain fields close with " />" and item fields with "/>".
// Empty code lines are left out, while the line of three spaces is kept behind its two tabs.
TEST_F(SnipDlgTest, ToXmlWritesTheFileLayout) {
    SnipDlg dialog(nullptr, QStringLiteral("[State 0, \"x\"]\n\n   \ntype = A&B <c>\n"));
    auto *s = new QRegularSnipField(QStringLiteral("string"));
    s->name = QStringLiteral("n");
    s->title = QStringLiteral("T \"q\"");
    auto *items = new QComboSnipField(QStringLiteral("1,2"), QStringLiteral("a,<b>"));
    items->name = QStringLiteral("i");
    dialog.fieldsModel()->append(s);
    dialog.fieldsModel()->append(items);
    // The type word is free text and is escaped like the other attributes. This field also shows
    // that an unset name and title are written as empty attributes.
    auto *odd = new QRegularSnipField(QStringLiteral("col\"our"));
    dialog.fieldsModel()->append(odd);
    const std::string expected =
        "<!DOCTYPE ZWQSnippetML>\n<snippet>\r\n\r\n"
        "\t<field name=\"n\" title=\"T &quot;q&quot;\" type=\"string\" />\r\n"
        "\t<field name=\"i\" title=\"\" type=\"items\" value=\"1,2\" value_title=\"a,&lt;b&gt;\"/>\r\n"
        "\t<field name=\"\" title=\"\" type=\"col&quot;our\" />\r\n"
        "\r\n\t<code>\r\n"
        "\t\t[State 0, &quot;x&quot;]\r\n"
        "\t\t   \r\n"
        "\t\ttype = A&amp;B &lt;c&gt;\r\n"
        "\t</code>\r\n\r\n</snippet>";
    EXPECT_EQ(utf8Text(dialog.toXml()), expected);
}

// Opens a file holding more than the editor keeps, saves it, and checks that a second reading
// gives the same XML. What the first save drops must therefore not matter to the next one.
TEST_F(SnipDlgTest, OpenAndSaveRoundTrip) {
    write("Round.xml",
          "<snippet>\n<field name='a' title='A' type='int' column='3' extra='x'/>\n"
          "<field name='c' title='C' type='items' value='1,,2' value_title='x,y,z'/>\n"
          "<other/><code>\n\t\tfirst\n</code>\n<code>\n\t\t  \xC3\xA9t\xC3\xA9 @a\n\n   \n\t\tlast\n</code>\n"
          "</snippet>");
    QSnippetManager &m = snippets();
    SnipDlg dialog(nullptr, &m, 0);
    EXPECT_EQ(utf8Text(dialog.fileName()), folder + "/Round.xml");
    EXPECT_EQ(utf8Text(dialog.snippetName()), "Round");
    ASSERT_EQ(dialog.fieldsModel()->count(), 2);
    EXPECT_EQ(utf8Text(dialog.fieldsModel()->at(0)->type()), "int");
    // The empty middle entry of "1,,2" has to survive; dropping it would leave two values against
    // three titles.
    EXPECT_EQ(utf8Text(dialog.fieldsModel()->at(1)->extraAttributes()),
              "value=\"1,,2\" value_title=\"x,y,z\"");
    // Only the last code element, every line stripped.
    EXPECT_EQ(utf8Text(dialog.codeEditor()->toPlainText()), "\xC3\xA9t\xC3\xA9 @a\n\n\nlast\n");
    const QString first = dialog.toXml();
    // No file dialog is armed: a snippet opened from the list is written straight back to its own
    // file.
    dialog.findChild<QPushButton *>(QStringLiteral("saveBut"))->click();
    const std::string saved = tkt::ReadFile(folder + "/Round.xml");
    EXPECT_EQ(saved, first.toStdString());
    // The column and the unknown attribute are gone; reading the saved file
    // back gives the same snippet.
    EXPECT_EQ(saved.find("column"), std::string::npos);
    SnipDlg again(nullptr, &m, 0);
    // toXml leaves out empty lines, so the two blank ones in the code were already gone from the
    // saved file, and the second pass has nothing more to lose.
    EXPECT_EQ(utf8Text(again.toXml()), saved);
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

// A new snippet is only ever code: text that names an existing file neither
// opens nor overwrites it.
TEST_F(SnipDlgTest, NewSnippetFromTextNeverTouchesTheFileItNames) {
    write("Precious.xml", "precious bytes");
    const QString path = QString::fromStdString(folder + "/Precious.xml");
    const std::string other = folder + "/Chosen.xml";
    // The text is the full path of a real file, the case where a constructor that guessed between
    // a path and code would go wrong.
    SnipDlg dialog(nullptr, path);
    EXPECT_TRUE(dialog.fileName().isEmpty());
    EXPECT_EQ(dialog.codeEditor()->toPlainText(), path);
    // Save asks for a file, every time (the dialog's own question about
    // replacing the file is left out: it is answered here).
    for (int round = 0; round < 2; ++round) {
        whenModal<QFileDialog>([other](QFileDialog *d) {
            d->selectFile(QString::fromStdString(other));
            // The qualified call bypasses QFileDialog's own accept. In the second round Chosen.xml
            // already exists, and the override would stop to ask about it.
            static_cast<QDialog *>(d)->QDialog::accept();
        });
        dialog.findChild<QPushButton *>(QStringLiteral("saveBut"))->click();
    }
    EXPECT_EQ(tkt::ReadFile(folder + "/Precious.xml"), "precious bytes");
    EXPECT_EQ(tkt::ReadFile(other), dialog.toXml().toStdString());
}

// The edit command without a snippet (an empty list) opens nothing.
TEST_F(SnipDlgTest, EditWithoutARowDoesNothing) {
    // Called for its side effect: it sets the snippetManager global that editCodeSnippet works on.
    snippets();
    EXPECT_EQ(snippetManager->rowCount(), 0);
    bool opened = false;
    // A dialog that came up would be closed here and counted.
    auto *watch = new QTimer;
    watch->setInterval(5);
    // A modal dialog runs its own event loop, in which this timer still fires, so an unexpected
    // dialog is rejected and the test fails instead of hanging.
    QObject::connect(watch, &QTimer::timeout, [&opened] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            opened = true;
            static_cast<QDialog *>(w)->reject();
        }
    });
    watch->start();
    EXPECT_FALSE(editCodeSnippet(nullptr, 0));
    EXPECT_FALSE(editCodeSnippet(nullptr, -1));
    QApplication::processEvents();
    // Has to go before the second half: the timer would otherwise reject the dialog that is meant
    // to open there, and it holds a reference to opened.
    delete watch;
    EXPECT_FALSE(opened);
    // With a snippet, the row's file is what the editor opens.
    write("One.xml", snippetXml("<field name='a' title='A'/>", "@a"));
    // One.xml was written after the manager was made, so it has no row until the list is read
    // again.
    snippetManager->refresh();
    QString edited;
    whenModal<SnipDlg>([&edited](SnipDlg *d) {
        edited = d->fileName();
        d->reject();
    });
    // True means that an editor was opened, not that anything was saved: the dialog was rejected.
    EXPECT_TRUE(editCodeSnippet(nullptr, 0));
    EXPECT_EQ(utf8Text(edited), folder + "/One.xml");
}

TEST_F(SnipDlgTest, FieldListCommandsFollowTheSelection) {
    SnipDlg dialog(nullptr, QStringLiteral("code "));
    QSnipFieldsModel *model = dialog.fieldsModel();
    for (const char *n : {"a", "b", "c"}) {
        auto *f = new QRegularSnipField(QStringLiteral("string"));
        f->name = QLatin1String(n);
        // Title and name differ, so the check on the model's data further down can tell which of
        // the two the list shows.
        f->title = QString::fromLatin1(n).toUpper();
        model->append(f);
    }
    auto names = [model] {
        QStringList list;
        for (int i = 0; i < model->count(); ++i)
            list << model->at(i)->name;
        return utf8Text(list.join(QString()));
    };
    // The buttons are found by object name, so these names are tied to the dialog's own.
    auto click = [&dialog](const char *name) {
        dialog.findChild<QPushButton *>(QLatin1String(name))->click();
    };
    // Without a selection nothing happens.
    for (const char *b : {"del", "up", "down", "insertBut"})
        click(b);
    EXPECT_EQ(names(), "abc");
    EXPECT_EQ(utf8Text(dialog.codeEditor()->toPlainText()), "code ");

    QListView *list = dialog.fieldList();
    list->selectionModel()->select(model->index(0), QItemSelectionModel::ClearAndSelect);
    click("up"); // first row: stays
    EXPECT_EQ(names(), "abc");
    click("down");
    EXPECT_EQ(names(), "bac");
    // The selection has moved along with a. Had it stayed on row 0, this click would move b and
    // give "abc" instead of "bca".
    click("down");
    EXPECT_EQ(names(), "bca");
    click("down"); // last row: stays
    EXPECT_EQ(names(), "bca");
    click("up");
    EXPECT_EQ(names(), "bac");
    // The placeholder goes in at the code editor's cursor, so the cursor is moved behind "code "
    // first.
    QTextCursor end = dialog.codeEditor()->textCursor();
    end.movePosition(QTextCursor::End);
    dialog.codeEditor()->setTextCursor(end);
    click("insertBut");
    EXPECT_EQ(utf8Text(dialog.codeEditor()->toPlainText()), "code @a");
    click("del");
    EXPECT_EQ(names(), "bc");
    // The list shows a field's title, not its name.
    EXPECT_EQ(utf8Text(model->data(model->index(0)).toString()), "B");
    EXPECT_FALSE(model->data(model->index(5)).isValid());
}

TEST_F(SnipDlgTest, FieldDialogMakesEachKindOfField) {
    const struct {
        int type;
        const char *values, *titles;
        const char *typeWord, *extra;
    } cases[] = {
        {0, "", "", "string", ""},
        {1, "", "", "int", ""},
        {2, "", "", "float", ""},
        {3, "S\nC\n", "Stand\nCrouch,Low", "items", "value=\"S,C,\" value_title=\"Stand,Crouch,Low\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typeWord);
        SnipFieldDlg dialog(nullptr);
        // isVisible() is false for any child of a hidden window, so without this the visibility
        // checks would say nothing about the type chosen.
        dialog.show();
        EXPECT_FALSE(dialog.valuesEdit()->isVisible());
        dialog.nameEdit()->setText(QStringLiteral("n"));
        dialog.titleEdit()->setText(QStringLiteral("Title"));
        dialog.typeBox()->setCurrentIndex(c.type);
        EXPECT_EQ(dialog.valuesEdit()->isVisible(), c.type == 3);
        EXPECT_EQ(dialog.titlesEdit()->isVisible(), c.type == 3);
        dialog.valuesEdit()->setPlainText(QLatin1String(c.values));
        dialog.titlesEdit()->setPlainText(QLatin1String(c.titles));
        // field() makes a new object that the caller owns, hence the unique_ptr.
        std::unique_ptr<QSnipField> field(dialog.field());
        EXPECT_EQ(utf8Text(field->type()), c.typeWord);
        // Line feeds turn into commas and commas already there stay: "S\nC\n" gives "S,C," and
        // "Stand\nCrouch,Low" gives "Stand,Crouch,Low", three entries on both sides.
        EXPECT_EQ(utf8Text(field->extraAttributes()), c.extra);
        EXPECT_EQ(utf8Text(field->name), "n");
        EXPECT_EQ(utf8Text(field->title), "Title");
    }
    // Items and back hides the lists again.
    SnipFieldDlg dialog(nullptr);
    dialog.show();
    dialog.typeBox()->setCurrentIndex(3);
    dialog.typeBox()->setCurrentIndex(0);
    EXPECT_FALSE(dialog.valuesEdit()->isVisible());

    // Add runs the field dialog and appends its field on OK only.
    SnipDlg editor(nullptr, QString());
    for (bool ok : {true, false}) {
        whenModal<SnipFieldDlg>([ok](SnipFieldDlg *d) {
            d->nameEdit()->setText(QStringLiteral("added"));
            if (ok)
                d->accept();
            else
                d->reject();
        });
        editor.findChild<QPushButton *>(QStringLiteral("add"))->click();
    }
    // Two clicks but one field: the rejected dialog must leave the model as it was.
    ASSERT_EQ(editor.fieldsModel()->count(), 1);
    EXPECT_EQ(utf8Text(editor.fieldsModel()->at(0)->name), "added");
}

TEST_F(SnipDlgTest, PreviewAndTranslationUseTheEditedSnippet) {
    write("Prev.xml", snippetXml("<field name='a' title='Label'/>", "@a"));
    SnipDlg dialog(nullptr, &snippets(), 0);
    QString title, label;
    answerForm([&title, &label](QDialog *form) {
        // The form takes the snippet's name, the file name without its suffix, as its window
        // title.
        title = form->windowTitle();
        label = form->findChild<QLabel *>()->text();
    });
    dialog.findChild<QPushButton *>(QStringLiteral("previewBut"))->click();
    EXPECT_EQ(utf8Text(title), "Prev");
    EXPECT_EQ(utf8Text(label), "Label");

    const std::string ts = folder + "/out.ts";
    whenModal<QFileDialog>([ts](QFileDialog *d) {
        d->selectFile(QString::fromStdString(ts));
        static_cast<QDialog *>(d)->accept();
    });
    dialog.findChild<QPushButton *>(QStringLiteral("saveTSBut"))->click();
    // The expected text comes from the same function, so this checks only that the button passes
    // on the dialog's current XML and name; the format itself is checked in
    // TranslationSourceListsNameItemTitlesAndFieldTitles.
    EXPECT_EQ(tkt::ReadFile(ts),
              utf8Text(QSnippetManager::translationSource(dialog.toXml(), QStringLiteral("Prev"))));
}

// Closing either editor while it shows its highlighted documents must not
// touch a document after it is gone (the sanitizers watch this test).
TEST_F(SnipDlgTest, ClosesCleanlyWhileShowingHighlightedCode) {
    write("Shown.xml",
          snippetXml("<field name='a' title='A'/>", "[State 0]\ntype = ChangeState\nvalue = @a"));
    // Round 0 opens the snippet from its file, round 1 starts from plain text, so both
    // constructors are covered.
    for (int round = 0; round < 2; ++round) {
        auto *dialog = round == 0 ? new SnipDlg(nullptr, &snippets(), 0)
                                  : new SnipDlg(nullptr, QStringLiteral("[Statedef 200]\ntype = S"));
        dialog->show();
        dialog->activateWindow();
        dialog->codeEditor()->setFocus();
        dialog->codeEditor()->moveCursor(QTextCursor::End);
        dialog->codeEditor()->insertPlainText(QStringLiteral("\ntrigger1 = Time = 1"));
        // Lets the pending show, focus and text-change events run, so the dialog is really in use
        // when it is deleted.
        QApplication::processEvents();
        delete dialog;
        // Delivers whatever the deletion left in the queue; an event handler still reaching for a
        // destroyed document would show up here.
        QApplication::processEvents();
    }
}

} // namespace

// The HTML export of a character's command list: the layout list, the page
// text made from a layout with every placeholder, the escaping of values from
// the character's files, the pictures written beside the page, and the
// project left as it was.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "editor/frame/qinterface.h"
#include "editor/language/qsyntaxprocessor.h"
#include "editor/model/qremapmodel.h"
#include "editor/project/qcommands.h"
#include "editor/editors/tools/exphtmldlg.h"
#include "tests/common/files.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-project/project_support.h"

namespace {

// A layout with every placeholder, some twice, and words the export leaves alone.
const char *const kLayout = "<html><head><title>| list</title><TITLE></head>\n"
                            "!pm displayname!/!pm displayname!\n"
                            "!pm titlename!!pm charname!\n"
                            "!pm titledate!!pm chardate!\n"
                            "!pm titleversion!!pm tarkoversion!\n"
                            "!pm titleauthor!!pm author!\n"
                            "!pm titleanim!!pm anim1!!pm anim2!!pm anim4!!pm anim5!!pm anim12!!pm anim13!\n"
                            "!pm bigportrait!!pm smallportrait!\n"
                            "!pm titleemail!!pm email! !pm titlehomepage!!pm homepage!\n"
                            "!pm titletext!!pm text!\n"
                            "!pm titlecomm!\n!pm commands!\n!pm Commands!</html>\n";

// Three of the values carry characters that HTML gives a meaning. The quotes around the name
// belong to the file's syntax and do not reach the page, while the author's inner quotes are part
// of the value and come out as &quot;. The date has commas and must arrive whole.
const char *const kDefinitions = "[Info]\n"
                                 "name = \"Hero & <Friends>\"\n"
                                 "displayname = <script>alert('x')</script> & Co\n"
                                 "versiondate = 12,13,2026\n"
                                 "tarkoversion = 1.1\n"
                                 "author = A \"quoted\" <author>\n";

// These become rows 0, 1 and 2 of the dialog's command list, and the tests address them by those
// numbers, so a command added or moved here shifts them. The second name needs escaping on the
// page.
const char *const kCommands = "[Command]\n"
                              "name = \"QCF_x\"\n"
                              "command = ~D, DF, F, x\n"
                              "\n"
                              "[Command]\n"
                              "name = \"back<&>\"\n"
                              "command = ~D, DB, B, a+b\n"
                              "\n"
                              "[Command]\n"
                              "name = \"hold\"\n"
                              "command = /$F, s\n";

class ExpHtmlTest : public ::testing::Test {
  protected:
    // The program folder has to be set, and the layout written, before a test builds its
    // ExpHtmlDlg, because the dialog lists the layouts folder of the program folder it finds.
    void SetUp() override {
        program = QString::fromStdString(tkt::FreshDir("program"));
        out = QString::fromStdString(tkt::FreshDir("out"));
        QInterface::setProgramFolder(program);
        QDir().mkpath(program + "/layouts");
        writeLayout("Full.html", kLayout);

        // Loaded from its file, as the project loads it.
        const QString def = program + "/hero.def";
        ASSERT_TRUE(tkt::WriteFile(def.toStdString(), kDefinitions));
        ASSERT_TRUE(project.definitions()->fromFile(def, 0, false));
        project.commands()->document()->setPlainText(QString::fromUtf8(kCommands));
        QSprites *sprites = project.sprites();
        // Palettes 1,1 to 1,4 stand behind anim1 to anim4. A higher number, such as anim5, has no
        // palette and so gives no picture.
        for (int n = 1; n <= 4; ++n) {
            QRGBPal p = fixture::palette(10 * n);
            sprites->addRGBPalette(&p, false, 1, n);
        }
        QSpritePalette *first = sprites->paletteAt(0);
        // Sprite 0,0 is the frame of action 0 below, which the animated pictures show. Sprite
        // 9000,0 is the small portrait and 9000,1 the big one; their different sizes let a test
        // tell which sprite a written file came from.
        fixture::addSprite(*sprites, 0, 0, QPoint(5, 10), first, fixture::picture(10, 12, 1));
        fixture::addSprite(*sprites, 9000, 0, QPoint(0, 0), first, fixture::picture(25, 25, 2));
        fixture::addSprite(*sprites, 9000, 1, QPoint(0, 0), first, fixture::picture(120, 140, 3));
        project.animationText()->document()->setPlainText("[Begin Action 0]\n0,0, 0,0, 5\n");
        // The archive's own remap row, which the export must leave in place.
        sprites->remap()->add();
        sprites->remap()->setItem(0, QSubItem(2, 3), QSubItem(4, 5));
    }
    void TearDown() override { QInterface::setProgramFolder(QString()); }

    // Writing under a name already there replaces that layout. Tests use this to put a short text
    // in place of the Full.html made by SetUp.
    void writeLayout(const QString &name, const QByteArray &text) {
        ASSERT_TRUE(tkt::WriteFile((program + "/layouts/" + name).toStdString(), text.toStdString()));
    }
    QString page(const QString &name) const {
        return QString::fromStdString(tkt::ReadFile((out + "/" + name).toStdString()));
    }
    static QStringList layoutNames(ExpHtmlDlg &d) {
        QStringList names;
        for (int i = 0; i < d.form()->lay->count(); ++i)
            names << d.form()->lay->itemText(i);
        return names;
    }

    QString program, out;
    // The project is built anew for each test, so a test may remove sprites or replace the
    // animation text without affecting the others.
    QProject project{0, false};
    ScriptedPrompt prompt;
};

// A two-letter direction has to be tried before its first letter: read letter by letter, "UB"
// would give the icons of U and B instead of ub.png. Case matters too. The icon files have
// lower-case names, so the direction B uses b2.png because b.png belongs to the button b. Signs
// and digits stay as text, escaped where HTML needs it.
TEST(CommandHtml, TokensBecomeIconsLongestFirstAndTheRestIsEscaped) {
    const struct {
        const char *command;
        const char *html;
    } cases[] = {
        {"~D, DF, F, x",
         "~<img src=\"images/d.png\"/>, <img src=\"images/df.png\"/>, <img src=\"images/f.png\"/>, "
         "<img src=\"images/x.png\"/>"},
        {"B, b", "<img src=\"images/b2.png\"/>, <img src=\"images/b.png\"/>"},
        {"a+b", "<img src=\"images/a.png\"/>+<img src=\"images/b.png\"/>"},
        {"UB, UF, DB, U", "<img src=\"images/ub.png\"/>, <img src=\"images/uf.png\"/>, "
                          "<img src=\"images/db.png\"/>, <img src=\"images/u.png\"/>"},
        {"/$F, >~30c, s, y, z",
         "/$<img src=\"images/f.png\"/>, &gt;~30<img src=\"images/c.png\"/>, <img src=\"images/s.png\"/>, "
         "<img src=\"images/y.png\"/>, <img src=\"images/z.png\"/>"},
        {"<q>&\"'", "&lt;q&gt;&amp;&quot;&#39;"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(commandHtml(QString::fromUtf8(c.command)).toStdString(), c.html);
    }
}

// The extension matches in either case and is dropped from the name shown, so x.HTML is listed as
// "x". Left out are a name with a second dot, the extension .htm, and a folder whose name ends in
// .html.
TEST_F(ExpHtmlTest, ListsHtmlLayoutsAndReadsTheFileListed) {
    writeLayout("x.HTML", "upper !pm commands!");
    writeLayout("a.b.html", "no");
    writeLayout("z.htm", "no");
    ASSERT_TRUE(QDir(program + "/layouts").mkdir("y.html"));
    ExpHtmlDlg d(nullptr, &project);
    EXPECT_EQ(layoutNames(d), QStringList({"Full", "x"}));
    EXPECT_EQ(d.form()->lay->currentText(), "Full");
    // The layout listed as x is the file x.HTML.
    d.form()->lay->setCurrentIndex(1);
    // With all three commands unmarked, the placeholder is replaced by nothing and the page is
    // just "upper " with its trailing space.
    for (int i = 0; i < 3; ++i)
        d.commandsList()->setData(d.commandsList()->index(i, 0), 0, Qt::CheckStateRole);
    ASSERT_TRUE(d.exportPage(out + "/x.html"));
    EXPECT_EQ(page("x.html"), "upper ");
}

TEST_F(ExpHtmlTest, WritesThePageWithEveryPlaceholderFilledAndEscaped) {
    ExpHtmlDlg d(nullptr, &project);
    d.form()->mail->setText("me@example.org");
    d.form()->site->setText("http://example.org/?a=1&b=2");
    d.form()->text->setPlainText("Thanks <all>\nsecond line");
    d.form()->bold->setChecked(true);
    d.form()->hline->setChecked(true);
    // Unmarking row 2 keeps "hold" off the page, and the new name given to row 0 next must appear
    // there in its escaped form.
    d.commandsList()->setData(d.commandsList()->index(2, 0), 0, Qt::CheckStateRole);
    d.commandsList()->setData(d.commandsList()->index(0, 0), "Quarter <circle>", Qt::EditRole);
    // Counted before the export so that the check at the end can show no remap row was added or
    // lost.
    const int remapRows = project.sprites()->remap()->rowCount();
    ASSERT_TRUE(d.exportPage(out + "/page.html"));

    const QString display = "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; Co";
    // The display name goes in right after the lower-case <title>, and the upper-case <TITLE> is
    // left alone. Numbers 5 and 12 vanish because they have no palette, but anim13 is outside the
    // numbers the export knows and stays as written, as does "Commands" with a capital. The big
    // portrait states its width and height, the small one does not. A line break in the text
    // becomes <br/>, and the rule follows each command, the last one included.
    const QString expected =
        "<html><head><title>" + display + "| list</title><TITLE></head>\n" + display + "/" + display +
        "\n"
        "Name: Hero &amp; &lt;Friends&gt;\n"
        "Date: 12,13,2026\n"
        "Version: 1.1\n"
        "Author: A &quot;quoted&quot; &lt;author&gt;\n"
        "Palettes: <img src=\"images/anim_1.gif\"><img src=\"images/anim_2.gif\">"
        "<img src=\"images/anim_4.gif\">!pm anim13!\n"
        "<img src=\"images/big.png\" width=\"120\" height=\"140\"><img src=\"images/small.png\">\n"
        "E-Mail:me@example.org Home page:http://example.org/?a=1&amp;b=2\n"
        "Text:Thanks &lt;all&gt;<br/>second line\n"
        "Commands:\n"
        "<strong>Quarter &lt;circle&gt;</strong><br/>~<img src=\"images/d.png\"/>, "
        "<img src=\"images/df.png\"/>, <img src=\"images/f.png\"/>, <img src=\"images/x.png\"/><hr/>"
        "<strong>back&lt;&amp;&gt;</strong><br/>~<img src=\"images/d.png\"/>, <img src=\"images/db.png\"/>, "
        "<img src=\"images/b2.png\"/>, <img src=\"images/a.png\"/>+<img src=\"images/b.png\"/><hr/>\n"
        "!pm Commands!</html>\n";
    EXPECT_EQ(page("page.html").toStdString(), expected.toStdString());

    // The pictures: portraits, one animation per palette there is, the icons.
    QStringList files = QDir(out + "/images").entryList(QDir::Files, QDir::Name);
    // There is no anim_3.gif although palette 1,3 exists: the layout never asks for anim3, and a
    // palette's picture is written for a placeholder that names it.
    QStringList want = {"anim_1.gif", "anim_2.gif", "anim_4.gif", "big.png", "small.png"};
    // The whole icon table is expected, including icons such as z.png that neither exported
    // command uses.
    for (const char *icon : commandIconNames)
        want << QString::fromLatin1(icon) + ".png";
    // The folder listing comes sorted by name, so the expected list must be sorted as well before
    // the two are compared.
    want.sort();
    EXPECT_EQ(files, want);
    EXPECT_EQ(QImage(out + "/images/big.png").size(), QSize(120, 140));
    EXPECT_EQ(QImage(out + "/images/small.png").size(), QSize(25, 25));
    const QImage icon(out + "/images/df.png");
    EXPECT_EQ(icon.size(), QSize(24, 24));
    EXPECT_EQ(QFile(out + "/images/anim_4.gif").open(QIODevice::ReadOnly), true);

    // The remap table holds what it held before.
    QRemapModel *remap = project.sprites()->remap();
    ASSERT_EQ(remap->rowCount(), remapRows);
    QSubItem to;
    EXPECT_TRUE(remap->remap(QSubItem(2, 3), to));
    EXPECT_EQ(to, QSubItem(4, 5));
    // A lookup that fails means no row for 1,1 stayed behind, although the animations were drawn
    // with the palettes of that group.
    EXPECT_FALSE(remap->remap(QSubItem(1, 1), to));
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

// The title typed above the text, in the group of the acknowledgements,
// heads the text on the page ("Text:" without one); the page's heading and
// title stay the character's display name whatever is typed.
TEST_F(ExpHtmlTest, TheTitleTypedHeadsTheTextNotThePage) {
    // Replaces the full layout with one that shows the page's title, its heading and the text's
    // heading side by side, so a typed title landing in the wrong place would show.
    writeLayout("Full.html",
                "<title>| list</title><h1>!pm displayname!</h1><p>!pm titletext!<br/>!pm text!</p>");
    const std::string named = "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; Co";
    const struct {
        const char *title;
        const char *textHeading;
    } cases[] = {
        {"", "Text:"},
        {"   ", "Text:"},
        {"Credits & thanks", "Credits &amp; thanks"},
        {" Thanks to <friends> ", "Thanks to &lt;friends&gt;"},
    };
    // Each case gets a new dialog, so nothing typed in one carries over to the next. The typed
    // title is trimmed before use: three spaces count as none and give "Text:", and " Thanks to
    // <friends> " loses its outer spaces before it is escaped.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        ExpHtmlDlg d(nullptr, &project);
        d.form()->title->setText(QString::fromUtf8(c.title));
        d.form()->text->setPlainText("Many thanks");
        ASSERT_TRUE(d.exportPage(out + "/titled.html"));
        EXPECT_EQ(page("titled.html").toStdString(), "<title>" + named + "| list</title><h1>" + named +
                                                         "</h1><p>" + c.textHeading + "<br/>Many thanks</p>");
    }
}

// Bold and rule stay off here, so a name is written bare with <br/> after it and after its
// command.
TEST_F(ExpHtmlTest, PlainCommandsAndMissingPictures) {
    writeLayout("Full.html", "!pm commands!|!pm bigportrait!|!pm anim1!|!pm anim3!");
    QSprites *sprites = project.sprites();
    sprites->remove(uint(sprites->find(0, 9000, 1)));
    // The palettes are still there, but without action 0 there is nothing to animate, so anim1 and
    // anim3 both become empty text.
    project.animationText()->document()->setPlainText("[Begin Action 1]\n0,0, 0,0, 5\n");
    ExpHtmlDlg d(nullptr, &project);
    // The mark is cleared through the command column, which works for the row as a whole:
    // "back<&>" is missing from the page.
    d.commandsList()->setData(d.commandsList()->index(1, 1), 0, Qt::CheckStateRole);
    ASSERT_TRUE(d.exportPage(out + "/p.html"));
    // The three bars at the end are the layout's own separators, with the missing portrait and the
    // two missing animations between and after them.
    EXPECT_EQ(
        page("p.html").toStdString(),
        "QCF_x<br/>~<img src=\"images/d.png\"/>, <img src=\"images/df.png\"/>, <img src=\"images/f.png\"/>, "
        "<img src=\"images/x.png\"/><br/>hold<br/>/$<img src=\"images/f.png\"/>, "
        "<img src=\"images/s.png\"/><br/>|||");
    // No big portrait, no animation; the icons all the same.
    const QStringList files = QDir(out + "/images").entryList(QDir::Files);
    // Fifteen is the number of icons: eight directions and seven buttons. The small portrait adds
    // no file although its sprite exists, since this layout has no placeholder for it.
    EXPECT_EQ(files.size(), 15);
    EXPECT_FALSE(files.contains("big.png"));
}

TEST_F(ExpHtmlTest, APageThatCannotBeWrittenSaysSoOnce) {
    ExpHtmlDlg d(nullptr, &project);
    // A folder holding the page's name makes opening the file for writing fail, whatever rights
    // the test runs with.
    ASSERT_TRUE(QDir(out).mkdir("taken.html"));
    EXPECT_FALSE(d.exportPage(out + "/taken.html"));
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Warning);
    EXPECT_TRUE(prompt.boxes[0].text.contains("taken.html"));
    EXPECT_TRUE(QFileInfo(out + "/taken.html").isDir());
    // The pictures written before stay.
    EXPECT_TRUE(QFile::exists(out + "/images/big.png"));

    // A layout that cannot be read writes nothing and says nothing.
    ASSERT_TRUE(QFile::remove(program + "/layouts/Full.html"));
    // The dialog was built while Full.html existed and still has it selected, so the failure comes
    // from reading the layout. The box count stays at the one from before.
    EXPECT_FALSE(d.exportPage(out + "/none.html"));
    EXPECT_FALSE(QFile::exists(out + "/none.html"));
    EXPECT_EQ(prompt.boxes.size(), 1);
}

TEST_F(ExpHtmlTest, OkAsksForThePageAfterClosing) {
    writeLayout("Full.html", "<title>!pm commands!");
    ExpHtmlDlg d(nullptr, &project);
    d.commandsList()->setData(d.commandsList()->index(0, 0), 0, Qt::CheckStateRole);
    d.commandsList()->setData(d.commandsList()->index(1, 0), 0, Qt::CheckStateRole);
    // Row 2 becomes "S", and this layout has no text between the title's start and the commands.
    // The page therefore runs the display name's final "Co" straight into the name, giving "CoS".
    d.commandsList()->setData(d.commandsList()->index(2, 0), "S", Qt::EditRole);
    const QString path = out + "/asked.html";
    bool closedFirst = false;
    // Both handlers are set up before exec(), which blocks until the dialogs are done. This one is
    // for the file dialog, which comes up second, after OK in the export dialog; it notes whether
    // that dialog was already hidden.
    whenModal<QFileDialog>([&](QFileDialog *f) {
        closedFirst = !d.isVisible();
        EXPECT_EQ(f->nameFilters(), QStringList({"HyperText Markup Language (*.html)"}));
        f->selectFile(path);
        // QFileDialog declares accept() protected, so it is called through QDialog, where it is
        // public. The call is virtual and still runs the file dialog's own version.
        static_cast<QDialog *>(f)->accept();
    });
    whenModal<ExpHtmlDlg>(
        [](ExpHtmlDlg *dlg) { dlg->form()->buttonBox->button(QDialogButtonBox::Ok)->click(); });
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    EXPECT_TRUE(closedFirst);
    EXPECT_EQ(
        page("asked.html").toStdString(),
        "<title>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; CoS<br/>/$<img src=\"images/f.png\"/>, "
        "<img src=\"images/s.png\"/><br/>");
}

// Every placeholder of the layouts that come with the editor is one the export fills.
TEST_F(ExpHtmlTest, ShippedLayoutsAreFilledWhole) {
    // Points at the built program's folder before the dialog is made, so its list holds the
    // shipped layouts and not the Full.html from SetUp. TearDown clears the folder again.
    QInterface::setProgramFolder(QStringLiteral(TK_BIN_DIR));
    ExpHtmlDlg d(nullptr, &project);
    // The list is compared exactly, so adding or renaming a shipped layout means changing this
    // line too.
    ASSERT_EQ(layoutNames(d), QStringList({"Classic", "Plain"}));
    for (int i = 0; i < d.form()->lay->count(); ++i) {
        SCOPED_TRACE(i);
        d.form()->lay->setCurrentIndex(i);
        ASSERT_TRUE(d.exportPage(out + QStringLiteral("/shipped%1.html").arg(i)));
        const QString text = page(QStringLiteral("shipped%1.html").arg(i));
        // A placeholder the export does not know stays in the page as written, so any "!pm" left
        // over reveals a misspelt or unsupported one.
        EXPECT_FALSE(text.contains("!pm")) << text.toStdString();
        // The DF in the first command's "~D, DF, F, x" must have become its icon, which proves the
        // layout has a place for the commands.
        EXPECT_TRUE(text.contains("<img src=\"images/df.png\"/>")) << text.toStdString();
    }
}

TEST_F(ExpHtmlTest, CommandRowsKeepTheirMarksAndNames) {
    ExpHtmlDlg d(nullptr, &project);
    QCommandsList *m = d.commandsList();
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->columnCount(), 2);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
    EXPECT_EQ(m->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), "Command");
    EXPECT_FALSE(m->headerData(2, Qt::Horizontal, Qt::DisplayRole).isValid());
    EXPECT_EQ(m->data(m->index(0, 1), Qt::DisplayRole).toString(), "~D, DF, F, x");
    // 2 is Qt::Checked: a command starts out marked for export. The mark is shown in the name
    // column, and the command column returns no value for it.
    EXPECT_EQ(m->data(m->index(0, 0), Qt::CheckStateRole).toInt(), 2);
    EXPECT_FALSE(m->data(m->index(0, 1), Qt::CheckStateRole).isValid());
    EXPECT_TRUE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(m->flags(QModelIndex()), Qt::ItemIsEnabled);
    // Only a name is edited; a command stays as the document has it.
    EXPECT_FALSE(m->setData(m->index(0, 1), "U", Qt::EditRole));
    EXPECT_FALSE(m->setData(m->index(0, 0), "x", Qt::ToolTipRole));
    // Clearing the mark through the command column is accepted and read back from the name column,
    // because the mark belongs to the row.
    EXPECT_TRUE(m->setData(m->index(0, 1), 0, Qt::CheckStateRole));
    EXPECT_EQ(m->data(m->index(0, 0), Qt::CheckStateRole).toInt(), 0);
    EXPECT_TRUE(m->setData(m->index(1, 0), "renamed", Qt::EditRole));
    EXPECT_EQ(m->data(m->index(1, 0), Qt::EditRole).toString(), "renamed");
    // The new name lives in the dialog's list; the project's command document keeps "back<&>", so
    // exporting never edits the character.
    EXPECT_EQ(project.commands()->commandAt(1)->name(false), "back<&>");
}

} // namespace

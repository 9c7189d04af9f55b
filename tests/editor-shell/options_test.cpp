// The Options dialog, opened modally on a program folder the test lays out
// (languages, presets, icon sets, styles and colour sets) over the editor's one
// settings store filled with the fixture's values: the transfer of the 39
// settings both ways, Apply, Load defaults, the configuration export and
// import, the preset, colour, engine and picker pages, and the five pages
// compared with pictures looked at.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTranslator>

#include <sys/stat.h>

#include <memory>

#include "editor/settings/codepages.h"
#include "editor/settings/qactionmanager.h"
#include "editor/settings/qcolorset.h"
#include "editor/settings/qiconsetmanager.h"
#include "editor/settings/qlanguagemanager.h"
#include "editor/settings/qstylemanager.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/shell/options.h"
#include "editor/shell/optionsform.h"
#include "editor/widgets/qpresetmanager.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-shell/interface_support.h"
#include "tests/editor-common/qtfiles.h"
#include "tests/editor-common/qstringprint.h"

namespace {

// Builds the text of one colour set file. Only the "comment" role varies, in colour ("r,g,b" text)
// and bold, so a test can tell from that role which set is loaded. The roles "paren_range",
// "block_range" and "line" carry a colour but no bold or italic attribute; the other roles carry
// both.
QByteArray colorset(const char *comment, bool commentBold) {
    // The leading QByteArray is needed: it makes each + below append to a byte array, whereas two
    // bare literals cannot be added. The long run of adjacent literals after the italic flag is
    // joined by the compiler into one piece.
    return QByteArray("<!DOCTYPE ZWQColorsML>\n<colors>\n    <color name=\"comment\" value=\"") + comment +
           "\" bold=\"" + (commentBold ? "true" : "false") +
           "\" italic=\"false\"/>\n"
           "    <color name=\"block\" value=\"0,0,128\" bold=\"true\" italic=\"true\"/>\n"
           "    <color name=\"number\" value=\"128,0,0\" bold=\"false\" italic=\"false\"/>\n"
           "    <color name=\"string\" value=\"0,128,0\" bold=\"false\" italic=\"false\"/>\n"
           "    <color name=\"keyword\" value=\"0,0,255\" bold=\"false\" italic=\"false\"/>\n"
           "    <color name=\"value\" value=\"128,0,128\" bold=\"false\" italic=\"false\"/>\n"
           "    <color name=\"controller\" value=\"0,128,128\" bold=\"true\" italic=\"false\"/>\n"
           "    <color name=\"trigger\" value=\"128,64,0\" bold=\"false\" italic=\"false\"/>\n"
           "    <color name=\"const\" value=\"64,64,64\" bold=\"false\" italic=\"true\"/>\n"
           "    <color name=\"paren\" value=\"255,0,0\" bold=\"true\" italic=\"false\"/>\n"
           "    <color name=\"paren_range\" value=\"255,240,200\"/>\n"
           "    <color name=\"block_range\" value=\"232,240,255\"/>\n"
           "    <color name=\"line\" value=\"255,255,220\"/>\n"
           "    <color name=\"back_start\" value=\"240,240,248\" bold=\"false\" italic=\"false\"/>\n"
           "    <color name=\"back_end\" value=\"160,160,176\" bold=\"false\" italic=\"false\"/>\n"
           "    <color name=\"clsn1\" value=\"255,0,0\" bold=\"false\" italic=\"false\"/>\n"
           "    <color name=\"clsn2\" value=\"0,0,255\" bold=\"false\" italic=\"false\"/>\n"
           "    <color name=\"clsn1def\" value=\"255,128,128\" bold=\"false\" italic=\"false\"/>\n"
           "    <color name=\"clsn2def\" value=\"128,128,255\" bold=\"false\" italic=\"false\"/>\n"
           "</colors>\n";
}

// The program folder of a test, with its managers. The preset "Classic" names
// resources that are not the first of their lists, so a combo left on its first
// item shows.
class OptionsTest : public ::testing::Test {
  protected:
    // The order matters: the files come first because each manager is given its folder when it is
    // built, then the shared store is reset, and the window and its actions come last. A test that
    // changes files after this point has to call refresh() on the manager or write the file before
    // the dialog reads it.
    void SetUp() override {
        folder = QDir::current().absoluteFilePath(QStringLiteral("pm3"));
        const QString f = folder;
        writeAll(
            f + "/languages/en-us/info.xml",
            "<!DOCTYPE ZWQLanguageML>\n<language>\n    <name value=\"English (US)\"/>\n"
            "    <author value=\"Ann Author\"/>\n    <contact value=\"ann@example.org\"/>\n</language>\n");
        writeAll(f + "/languages/pt-br/info.xml",
                 "<!DOCTYPE ZWQLanguageML>\n<language>\n    <name value=\"Portugues (BR)\"/>\n"
                 "    <author value=\"Bia\"/>\n    <contact value=\"bia@example.org\"/>\n</language>\n");
        writeAll(
            f + "/presets/Classic.xml",
            "<!DOCTYPE ZWQPresetML>\n<preset iconset=\"Mono\" stylesheet=\"Plain\" colorset=\"Warm\"/>\n");
        // The other three presets cover the odd cases. "Dark" leaves out the colour set, "Odd"
        // names an icon set that has no folder and leaves out the rest, and "Broken" ends inside
        // its tag, so it is listed by its file name but cannot be parsed.
        writeAll(f + "/presets/Dark.xml",
                 "<!DOCTYPE ZWQPresetML>\n<preset iconset=\"Classic\" stylesheet=\"Classic\"/>\n");
        writeAll(f + "/presets/Odd.xml", "<!DOCTYPE ZWQPresetML>\n<preset iconset=\"Nowhere\"/>\n");
        writeAll(f + "/presets/Broken.xml", "<!DOCTYPE ZWQPresetML>\n<preset iconset=\"Mono\"\n");
        for (const char *set : {"Classic", "Mono"})
            writeAll(f + "/iconsets/" + set + "/Iconset.xml", "<!DOCTYPE ZWQIconsetML>\n<iconset/>\n");
        // The style sheets are empty, so choosing one changes the combo and the setting without
        // altering how the widgets look. The test that needs a visible effect writes its own rule
        // into "Plain".
        for (const char *style : {"Classic", "Plain"})
            writeAll(f + "/styles/" + style + "/Stylesheet.css", "");
        // The two sets differ only in the "comment" role: (0,128,0) and not bold in "Classic",
        // (200,100,0) and bold in "Warm". Assertions on that role therefore show which file was
        // read.
        writeAll(f + "/colorsets/Classic.xml", colorset("0,128,0", false));
        writeAll(f + "/colorsets/Warm.xml", colorset("200,100,0", true));

        languages = std::make_unique<QLanguageManager>(nullptr, f + "/languages");
        presets = std::make_unique<QPresetManager>(f);
        icons = std::make_unique<QIconsetManager>(f + "/iconsets");
        styles = std::make_unique<QStyleManager>(f + "/styles");
        colors = std::make_unique<QColorsetManager>(f + "/colorsets");
        // "Warm" is what the "Classic" preset names, so the colour manager starts in agreement
        // with the default settings.
        colors->load(QStringLiteral("Warm"), true);
        // The dialog is handed only the folder, the parent window and the action manager. These
        // checks make sure that instance() gives the managers built above, over this test's
        // folder, before a test relies on them.
        ASSERT_EQ(QColorsetManager::instance(), colors.get());
        ASSERT_EQ(QPresetManager::instance(), presets.get());

        // The store is one object shared by the whole process, so it may hold what an earlier test
        // left. Settings and engine entries are reset by separate calls, and both are needed for a
        // known start.
        store = tarkoModel();
        store->loadDefaults();
        store->clearEntries();
        // Set after loadDefaults(), which would otherwise replace it.
        store->settings[QStringLiteral("font_name")] = QStringLiteral("DejaVu Sans Mono");

        window = std::make_unique<QWidget>();
        actions = std::make_unique<QActionManager>(window.get());
        // One action without a shortcut and one with Ctrl+O give the shortcut table of the dialog
        // both kinds of row.
        actions->createAction({7}, QStringLiteral("file_new"), 0, false);
        actions->setShortcut(actions->createAction({7}, QStringLiteral("file_open"), 1, false),
                             QKeySequence(QStringLiteral("Ctrl+O")));
        actions->retranslate();
    }

    // Undoes what outlives the fixture. The entry dialog hook is static and may hold a lambda that
    // refers to locals of the finished test, so it must be dropped before another test can reach
    // it. The store is shared too, and goes back to its defaults with no engines.
    void TearDown() override {
        Options::setEntryDialog(nullptr);
        store->loadDefaults();
        store->clearEntries();
    }

    // Opens the dialog as the Options command does and runs `body` on it while
    // it is up; the dialog is closed with its Close button afterwards.
    void run(const std::function<void(Options &, Ui::Options &)> &body) {
        Options dialog(folder, window.get());
        dialog.setActionManager(actions.get());
        // Registered before showDialog(), because that call does not return until the dialog is
        // closed; the body runs from inside it. An ASSERT that fails in a body leaves only the
        // body's lambda, so the click on Close below still happens and the test does not hang, but
        // the code after run() is executed as well.
        whenModal<Options>([&](Options *shown) {
            body(*shown, *shown->form());
            QTest::mouseClick(shown->form()->pushButton, Qt::LeftButton);
        });
        // Leaving with Close gives false, even when the body clicked Apply before it.
        EXPECT_FALSE(dialog.showDialog());
    }

    // Returns a reference to one static text that the next call overwrites, so compare the result
    // at once and do not keep two of them. Reading with [] also inserts an empty value for a key
    // that is absent, which is why settingsDiffer() treats a missing key and an empty one as
    // equal.
    QString &setting(const char *key) {
        static QString text;
        text = store->settings[QLatin1String(key)].toString();
        return text;
    }

    QString folder;
    std::unique_ptr<QLanguageManager> languages;
    std::unique_ptr<QPresetManager> presets;
    std::unique_ptr<QIconsetManager> icons;
    std::unique_ptr<QStyleManager> styles;
    std::unique_ptr<QColorsetManager> colors;
    // Declared before the action manager on purpose: members are destroyed in reverse order, so
    // the actions go while the window they were built on still exists.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QActionManager> actions;
    // Not owned: it points to the shared store that tarkoModel() returns and is set in SetUp().
    QTarkoModel *store = nullptr;
};

// The keys whose values differ as text (a key read but never written reads as
// the empty text), one "key: a | b" line each.
std::string settingsDiffer(const QMap<QString, QVariant> &a, const QMap<QString, QVariant> &b) {
    // Keys of both maps are gathered, so a key present on one side only is compared as well.
    // Values are compared as text: {a: true} and {a: "true", b: ""} give an empty result.
    // Returning text rather than a bool lets a failed EXPECT_EQ against "" print the offending
    // keys and both values.
    QStringList keys = a.keys() + b.keys();
    keys.removeDuplicates();
    std::string out;
    for (const QString &key : keys)
        if (a.value(key).toString() != b.value(key).toString())
            out += (key + QStringLiteral(": ") + a.value(key).toString() + QStringLiteral(" | ") +
                    b.value(key).toString() + QLatin1Char('\n'))
                       .toStdString();
    return out;
}

// Sends a real press and release instead of calling the slot, so a disabled button stays without
// effect, as it would for a user.
void click(QAbstractButton *button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// Item views receive the mouse in their viewport, and visualRect() is in viewport coordinates, so
// the click goes there and not to the view itself. The row must be on screen: the centre of a row
// that is scrolled away lies outside the viewport.
void clickRow(QListView *view, int row) {
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Answers the next file dialog with a file name, or cancels it for an empty
// one; records its caption.
void answerFile(const QString &path, QString *caption = nullptr) {
    // Must be called before the click that opens the file dialog, since that click blocks until
    // the dialog closes. The caption pointer is written while the dialog is up, so it has to
    // outlive that click.
    whenModal<QFileDialog>([path, caption](QFileDialog *dialog) {
        if (caption) *caption = dialog->windowTitle();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        // accept() is protected in QFileDialog, so it is invoked by name. It is queued so that
        // this callback has returned before accept() runs; for an existing file accept() raises
        // its own question about replacing, which another callback then has to answer.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
}

// --- transfer -----------------------------------------------------------------

// One setting: the value the store holds (as read back from a file), what its
// widget shows, the change the test makes, and what Apply stores.
struct Transfer {
    const char *key;
    const char *stored;
    // Reads the widget as text, so check boxes, combos, sliders and line edits can all be compared
    // in the same loop.
    std::function<QString(Ui::Options &)> shown;
    const char *shows;
    // Runs in table order with the other changes, all of them before one Apply. It may do nothing
    // when a change in an earlier row already alters this setting.
    std::function<void(Ui::Options &)> change;
    const char *applied;
};

QString checked(QAbstractButton *b) {
    return b->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
}

// Takes a pointer to a member of the form rather than a widget, because the tables are built
// before a dialog exists. The returned function looks the widget up in whichever form it is given;
// the helpers below work the same way.
std::function<QString(Ui::Options &)> box(QCheckBox *Ui::Options::*member) {
    return [member](Ui::Options &ui) { return checked(ui.*member); };
}

// Clicking flips the box, so the value expected after Apply is the opposite of the stored one:
// "true" becomes "false".
std::function<void(Ui::Options &)> toggle(QCheckBox *Ui::Options::*member) {
    return [member](Ui::Options &ui) { click(ui.*member); };
}

// A combo without a selection reads as "-1", which the test of out-of-range values relies on.
std::function<QString(Ui::Options &)> index(QComboBox *Ui::Options::*member) {
    return [member](Ui::Options &ui) { return QString::number((ui.*member)->currentIndex()); };
}

// Sets the index directly instead of opening the popup. Qt emits no change signal when the item is
// already the current one, so such a row leaves the form as it is.
std::function<void(Ui::Options &)> choose(QComboBox *Ui::Options::*member, int item) {
    return [member, item](Ui::Options &ui) { (ui.*member)->setCurrentIndex(item); };
}

std::function<QString(Ui::Options &)> text(QLineEdit *Ui::Options::*member) {
    return [member](Ui::Options &ui) { return (ui.*member)->text(); };
}

// The pointer to the text is kept, not copied, so pass a literal that lives until the change runs.
std::function<void(Ui::Options &)> type(QLineEdit *Ui::Options::*member, const char *what) {
    return [member, what](Ui::Options &ui) {
        (ui.*member)->clear();
        // Typed as key events after clearing, so the text replaces the old one instead of being
        // added to it.
        QTest::keyClicks(ui.*member, QLatin1String(what));
    };
}

// Gives the position of the checked button in the list, so the order in which a caller names the
// buttons defines the numbers. With crossDef, crossMod and crossCustom, a checked crossCustom
// reads as "2". "none" means that no button of the group is checked.
std::function<QString(Ui::Options &)> radio(std::initializer_list<QRadioButton * Ui::Options::*> buttons) {
    // Copied into a vector because the array behind an initializer_list lives only as long as the
    // call, while the returned lambda is run much later.
    std::vector<QRadioButton * Ui::Options::*> list(buttons);
    return [list](Ui::Options &ui) {
        for (size_t i = 0; i < list.size(); ++i)
            if ((ui.*list[i])->isChecked()) return QString::number(int(i));
        return QStringLiteral("none");
    };
}

std::function<void(Ui::Options &)> press(QRadioButton *Ui::Options::*member) {
    return [member](Ui::Options &ui) { click(ui.*member); };
}

// Every one of the 39 settings reaches its widget when the dialog opens, and
// a change of each widget reaches its key on Apply, which emits applied() once.
TEST_F(OptionsTest, EverySettingReachesItsWidgetAndApplyWritesItBack) {
    using U = Ui::Options;
    const auto crosses = radio({&U::crossDef, &U::crossMod, &U::crossCustom});
    // The positions here are the stored background types: bkNone is 0, bkDef7 is 3 and bkCustom is
    // 5.
    const auto backs = radio({&U::bkNone, &U::bkDef2, &U::bkDef4, &U::bkDef7, &U::bkDef1, &U::bkCustom});
    // Row order matters. Choosing the preset "Dark" selects "Classic" in the three lists that
    // depend on it, so the icon set, style sheet and colour set rows must follow it. "Mono" and
    // "Plain" then differ from the choices of "Dark" and are stored by name, while "Classic" is
    // what "Dark" gives for the colour set and is stored as an empty text.
    const Transfer table[] = {
        {"confirm_close", "true", box(&U::confirmExit), "true", toggle(&U::confirmExit), "false"},
        {"ask_save_palettes", "false", box(&U::confirmPalSave), "false", toggle(&U::confirmPalSave), "true"},
        {"confirm_delete", "true", box(&U::confirmDelete), "true", toggle(&U::confirmDelete), "false"},
        {"backup_onload", "true", box(&U::backupLoad), "true", toggle(&U::backupLoad), "false"},
        {"enable_file_watcher", "false", box(&U::fileW), "false", toggle(&U::fileW), "true"},
        {"sort_file_names", "true", box(&U::sortFiles), "true", toggle(&U::sortFiles), "false"},
        {"cache_type", "1", index(&U::cacheMode), "1", choose(&U::cacheMode, 0), "0"},
        {"cache_compression", "false", box(&U::cacheCompression), "false", toggle(&U::cacheCompression),
         "true"},
        {"language", "pt-br", [](U &ui) { return ui.langName->currentText(); }, "Portugues (BR)",
         choose(&U::langName, 0), "en-us"},
        {"preset", "Classic", [](U &ui) { return ui.preset->currentText(); }, "Classic",
         [](U &ui) { ui.preset->setCurrentIndex(ui.preset->findText(QStringLiteral("Dark"))); }, "Dark"},
        {"iconset", "Mono", [](U &ui) { return ui.iconset->currentText(); }, "Mono",
         [](U &ui) { ui.iconset->setCurrentIndex(ui.iconset->findText(QStringLiteral("Mono"))); }, "Mono"},
        {"stylesheet", "", [](U &ui) { return ui.stylesheet->currentText(); }, "Plain",
         [](U &ui) { ui.stylesheet->setCurrentIndex(ui.stylesheet->findText(QStringLiteral("Plain"))); },
         "Plain"},
        {"colorset", "Warm", [](U &ui) { return ui.colorset->currentText(); }, "Warm",
         [](U &ui) { ui.colorset->setCurrentIndex(ui.colorset->findText(QStringLiteral("Classic"))); }, ""},
        {"use_opengl", "true", box(&U::ogl), "true", toggle(&U::ogl), "false"},
        {"onion_effect", "3", index(&U::onionEffect), "3", choose(&U::onionEffect, 2), "2"},
        {"onion_opacity", "40", [](U &ui) { return QString::number(ui.onionOpac->value()); }, "40",
         [](U &ui) { ui.onionOpac->setValue(55); }, "55"},
        {"crosshair_type", "2", crosses, "2", press(&U::crossMod), "1"},
        {"crosshair_sprite", "cross.png", text(&U::crossSpr), "cross.png", type(&U::crossSpr, "a.png"),
         "a.png"},
        {"crosshair_animation", "anim.png", text(&U::crossAir), "anim.png", type(&U::crossAir, "b.png"),
         "b.png"},
        {"crosshair_extra", "extra.png", text(&U::crossEx), "extra.png", type(&U::crossEx, "c.png"), "c.png"},
        {"clsn_opacity", "75", [](U &ui) { return QString::number(ui.clsnOpc->value()); }, "75",
         [](U &ui) { ui.clsnOpc->setValue(20); }, "20"},
        {"background_type", "5", backs, "5", press(&U::bkDef7), "3"},
        // The stored offsets win over the 720p preset's, and the 720p button
        // pressed above sets its own.
        {"background_x", "12", [](U &ui) { return QString::number(ui.bkX->value()); }, "12", [](U &) {},
         "-640"},
        {"background_y", "-34", [](U &ui) { return QString::number(ui.bkY->value()); }, "-34", [](U &) {},
         "-624"},
        {"background_file", "back.png", text(&U::bkFile), "back.png", type(&U::bkFile, "sky.png"), "sky.png"},
        {"clsn_over_axis", "true", box(&U::clnsAxis), "true", toggle(&U::clnsAxis), "false"},
        {"sprite_over_guides", "true", box(&U::sprGuides), "true", toggle(&U::sprGuides), "false"},
        {"zoom_mode", "0", index(&U::zoomMode), "0", choose(&U::zoomMode, 1), "1"},
        {"zoom_center", "1", index(&U::zoomCenter), "1", choose(&U::zoomCenter, 0), "0"},
        {"reverse_spr_axis", "false", box(&U::revAxis), "false", toggle(&U::revAxis), "true"},
        {"default_codepage", "1", index(&U::codePage), "1", choose(&U::codePage, 0), "0"},
        {"font_name", "DejaVu Sans", [](U &ui) { return ui.fontName->currentFont().family(); }, "DejaVu Sans",
         [](U &ui) { ui.fontName->setCurrentFont(QFont(QStringLiteral("DejaVu Serif"))); }, "DejaVu Serif"},
        {"font_size", "12", [](U &ui) { return QString::number(ui.fontSize->value()); }, "12",
         [](U &ui) { ui.fontSize->setValue(14); }, "14"},
        {"code_line_numbers", "true", box(&U::lineNum), "true", toggle(&U::lineNum), "false"},
        {"code_highlight_line", "false", box(&U::highLine), "false", toggle(&U::highLine), "true"},
        {"code_highlight_blocks", "true", box(&U::highBlock), "true", toggle(&U::highBlock), "false"},
        {"code_folding_markers", "false", box(&U::foldMark), "false", toggle(&U::foldMark), "true"},
        {"code_paren_matching", "true", box(&U::parenMatch), "true", toggle(&U::parenMatch), "false"},
        {"auto_expand_tree", "true", box(&U::lineNav), "true", toggle(&U::lineNav), "false"},
    };
    // Catches a row that is dropped or added without thought: the loops below would pass just as
    // well over a shorter table.
    ASSERT_EQ(std::size(table), 39u);
    // The code page row stores index 1, which exists only when there are at least two codecs.
    ASSERT_GE(codecCount(), 2);
    // Stored as text even for numbers and flags, the form they have after being read from a
    // configuration file.
    for (const Transfer &t : table)
        store->settings[QLatin1String(t.key)] = QVariant(QString::fromLatin1(t.stored));
    // Taken once the table has been stored, so a later difference can only come from the dialog.
    const QMap<QString, QVariant> before = store->settings;

    run([&](Options &dialog, Ui::Options &ui) {
        for (const Transfer &t : table) {
            SCOPED_TRACE(t.key);
            EXPECT_EQ(t.shown(ui), QString::fromUtf8(t.shows));
        }
        // The stored language is the folder name "pt-br"; the author and contact shown come from
        // the info.xml in that folder.
        EXPECT_EQ(ui.langAuthor->text(), QStringLiteral("Author: Bia"));
        EXPECT_EQ(ui.langContact->text(), QStringLiteral("Contact: bia@example.org"));
        // All changes are made before the single Apply, so the check after it also shows that no
        // change disturbs the key of another row beyond what the table expects.
        for (const Transfer &t : table)
            t.change(ui);
        // Nothing reaches the store before Apply.
        EXPECT_EQ(settingsDiffer(store->settings, before), "");
        // On this form pushButton_2 is Apply and pushButton is Close. The spy keeps counting
        // across clicks, so the second Apply, with nothing changed since the first, brings the
        // total to 2.
        QSignalSpy applied(&dialog, &Options::applied);
        click(ui.pushButton_2);
        EXPECT_EQ(applied.count(), 1);
        for (const Transfer &t : table) {
            SCOPED_TRACE(t.key);
            EXPECT_EQ(setting(t.key), QString::fromUtf8(t.applied));
        }
        // Each Apply emits once more.
        click(ui.pushButton_2);
        EXPECT_EQ(applied.count(), 2);
    });
}

// Values that no widget can show: a number outside a combo leaves it without
// a selection and Apply keeps the stored number (never -1, which would index
// the cache and zoom tables); radio buttons read the low 8 bits; spin boxes and
// sliders clamp; an unlisted language stores an empty one.
TEST_F(OptionsTest, ValuesOutsideTheWidgetsRanges) {
    struct Case {
        const char *key;
        const char *stored;
        std::function<QString(Ui::Options &)> shown;
        const char *shows;
        const char *applied;
    };
    using U = Ui::Options;
    const auto crosses = radio({&U::crossDef, &U::crossMod, &U::crossCustom});
    const auto backs = radio({&U::bkNone, &U::bkDef2, &U::bkDef4, &U::bkDef7, &U::bkDef1, &U::bkCustom});
    // Held in a named variable because the table keeps bare pointers into it; a temporary would be
    // gone before the loop. Counting from codecCount() keeps the index out of range however many
    // codecs there are.
    const QByteArray farCodePage = QByteArray::number(codecCount() + 5);
    // In these rows only the combo numbers survive Apply unchanged. A radio group takes the value
    // modulo 256: 257 is 256 + 1 and checks button 1, 514 is 2 * 256 + 2 and checks button 2, 261
    // checks button 5. A remainder without a button, such as 7 for the crosshair, checks button 0.
    // Clamped values are stored as clamped, so a font size of 150 comes back as 99.
    const Case cases[] = {
        {"cache_type", "7", index(&U::cacheMode), "-1", "7"},
        {"onion_effect", "9", index(&U::onionEffect), "-1", "9"},
        {"zoom_mode", "-3", index(&U::zoomMode), "-1", "-3"},
        {"zoom_center", "2", index(&U::zoomCenter), "-1", "2"},
        {"default_codepage", farCodePage.constData(), index(&U::codePage), "-1", farCodePage.constData()},
        {"crosshair_type", "7", crosses, "0", "0"},
        {"crosshair_type", "257", crosses, "1", "1"},
        {"crosshair_type", "514", crosses, "2", "2"},
        {"background_type", "0", backs, "0", "0"},
        {"background_type", "6", backs, "0", "0"},
        {"background_type", "256", backs, "0", "0"},
        {"background_type", "261", backs, "5", "5"},
        {"font_size", "150", [](U &ui) { return QString::number(ui.fontSize->value()); }, "99", "99"},
        {"background_x", "5000", [](U &ui) { return QString::number(ui.bkX->value()); }, "2000", "2000"},
        {"background_y", "-9000", [](U &ui) { return QString::number(ui.bkY->value()); }, "-2000", "-2000"},
        {"onion_opacity", "250", [](U &ui) { return QString::number(ui.onionOpac->value()); }, "100", "100"},
        {"clsn_opacity", "-5", [](U &ui) { return QString::number(ui.clsnOpc->value()); }, "0", "0"},
        {"language", "xx-yy", [](U &ui) { return QString::number(ui.langName->currentIndex()); }, "-1", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
        // Each case starts from the defaults. Otherwise the odd numbers that Apply deliberately
        // keeps, such as a cache type of 7, would still be there in the following cases.
        store->loadDefaults();
        store->settings[QLatin1String(c.key)] = QVariant(QString::fromLatin1(c.stored));
        run([&](Options &, Ui::Options &ui) {
            EXPECT_EQ(c.shown(ui), QString::fromLatin1(c.shows));
            // Apply is clicked with no widget touched, so what is stored is only what opening the
            // dialog made of the value.
            click(ui.pushButton_2);
            EXPECT_EQ(setting(c.key), QString::fromLatin1(c.applied));
        });
    }
}

// The form as it opens: the code pages, the colour flags disabled until a role
// is clicked, the shortcut table over the action manager.
TEST_F(OptionsTest, OpensOnTheFirstPageWithItsLists) {
    run([&](Options &dialog, Ui::Options &ui) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Options"));
        EXPECT_EQ(ui.tabWidget->currentIndex(), 0);
        // Checked with ASSERT because the item texts below are only worth comparing when the list
        // has the right length.
        ASSERT_EQ(ui.codePage->count(), codecCount());
        EXPECT_EQ(ui.codePage->itemText(0), codecName(0));
        EXPECT_EQ(ui.codePage->itemText(codecCount() - 1), codecName(codecCount() - 1));
        EXPECT_FALSE(ui.bold->isEnabled());
        EXPECT_FALSE(ui.italic->isEnabled());
        // The view works on the action manager itself, and the engine and colour views below work
        // on the store and the colour manager. There is no private copy in between, so edits in
        // those lists take effect before Apply.
        EXPECT_EQ(ui.atalhos->model(), actions.get());
        EXPECT_EQ(ui.atalhos->columnWidth(0), 250);
        EXPECT_EQ(ui.atalhos->columnWidth(1), 150);
        EXPECT_FALSE(ui.atalhos->verticalHeader()->isVisible());
        EXPECT_EQ(ui.tarkoList->model(), store);
        EXPECT_EQ(ui.colors->model(), colors.get());
        // The custom set holds the first place in the list; other tests recognise it by index 0.
        EXPECT_EQ(ui.colorset->itemText(0), QColorsetManager::customName());
        EXPECT_EQ(ui.langName->count(), 2);
        // "Broken" is among the four: a preset is listed whether or not its file can be parsed,
        // and the fault only shows when it is chosen.
        EXPECT_EQ(ui.preset->count(), 4);
    });
}

// The Options command: a modal dialog over the main window with the
// interface's actions, calling back once per Apply, gone when it closes.
TEST_F(OptionsTest, TheOptionsCommandRunsTheDialogOnce) {
    int applied = 0;
    // Options::open() creates and shows its own dialog, so run() cannot be used here. The callback
    // has to be registered first, since open() returns only after Close.
    whenModal<Options>([&](Options *dialog) {
        EXPECT_EQ(dialog->parentWidget(), window.get());
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(dialog->form()->atalhos->model(), actions.get());
        click(dialog->form()->pushButton_2);
        // Checked between two clicks to show that the caller is told during Apply itself and not
        // when the dialog closes.
        EXPECT_EQ(applied, 1);
        click(dialog->form()->pushButton_2);
        click(dialog->form()->pushButton);
    });
    Options::open(window.get(), actions.get(), [&applied] { ++applied; });
    EXPECT_EQ(applied, 2);
    // The dialog is a child of the window; one that was left behind would pile up with every use
    // of the command.
    EXPECT_TRUE(window->findChildren<Options *>().isEmpty());
}

// Opened through the interface's Tools action, the dialog's Apply makes the
// interface apply the configuration: the style sheet, the icon set and the
// colour set chosen change at once.
TEST_F(OptionsTest, OpenedFromTheToolsMenuApplyChangesTheInterface) {
    // A plain red picture makes the icon set recognisable by a single pixel of the action's icon.
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(folder + "/iconsets/Mono/new.png"));
    writeAll(
        folder + "/iconsets/Mono/Iconset.xml",
        "<!DOCTYPE ZWQIconsetML>\n<iconset>\n    <icon name=\"file_new\" file=\"new.png\"/>\n</iconset>\n");
    writeAll(folder + "/styles/Plain/Stylesheet.css", "QWidget { color: rgb(1, 2, 3); }");
    // All three start at "Classic", so each choice made in the dialog is a real change and can be
    // seen to arrive.
    for (const char *key : {"iconset", "stylesheet", "colorset"})
        store->settings[QLatin1String(key)] = QStringLiteral("Classic");
    // The interface reaches the dialog through this hook. The hook passes on the interface's own
    // action manager, not the one from the fixture, and hands the interface's callback to the
    // dialog as what Apply calls.
    QInterfaceParts parts;
    parts.options = [](QWidget *mainWindow, const std::function<void()> &applied) {
        Options::open(mainWindow, QInterface::instance()->actions(), applied);
    };
    QInterface::setParts(parts);
    {
        TestWindow w;
        w.frame->init();
        // SetUp() loaded "Warm", so finding "Classic" here shows that init() read the stored name.
        // It also rules out that the final check for "Warm" passes without the dialog having done
        // anything.
        EXPECT_EQ(colors->current(), QStringLiteral("Classic"));
        EXPECT_FALSE(qApp->styleSheet().contains(QStringLiteral("rgb(1, 2, 3)")));
        whenModal<Options>([](Options *dialog) {
            Ui::Options &ui = *dialog->form();
            EXPECT_EQ(ui.atalhos->model(), QInterface::instance()->actions());
            ui.iconset->setCurrentIndex(ui.iconset->findText(QStringLiteral("Mono")));
            ui.stylesheet->setCurrentIndex(ui.stylesheet->findText(QStringLiteral("Plain")));
            ui.colorset->setCurrentIndex(ui.colorset->findText(QStringLiteral("Warm")));
            click(ui.pushButton_2);
            click(ui.pushButton);
        });
        // Returns only when the dialog has been closed, so the checks below see the finished
        // state.
        w.action("tools_options")->trigger();
        // In the iconset rule test the same step from "Classic" to "Mono" leaves the key empty,
        // because "Mono" is the preset's own choice and no interface answers the callback there.
        // With the interface running, the name itself is expected.
        EXPECT_EQ(setting("iconset"), QStringLiteral("Mono"));
        EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("rgb(1, 2, 3)")))
            << qApp->styleSheet().toStdString();
        EXPECT_EQ(w.action("file_new")->icon().pixmap(4, 4).toImage().pixelColor(0, 0), QColor(Qt::red));
        EXPECT_EQ(colors->current(), QStringLiteral("Warm"));
        EXPECT_EQ(colors->colors.value(QStringLiteral("comment")).color, QColor(200, 100, 0));
    }
    // The hook and the application's style sheet belong to the process, not to the fixture. Left
    // in place, the text colour would reach every later test, the picture comparison among them.
    // The window is already gone at this point, since its block has ended.
    QInterface::setParts(QInterfaceParts());
    qApp->setStyleSheet(QString());
}

// Every editing widget's state by object name, one line each.
QStringList widgetStates(const QDialog &dialog) {
    QStringList states;
    // The search goes through the whole tree, so the line edits inside spin boxes are listed as
    // well. Two dialogs built alike give their children in the same order, which lets the lists be
    // compared line by line.
    for (const QObject *o : dialog.findChildren<QObject *>()) {
        QString state;
        // The first matching type decides the text, and objects of other types are skipped. The
        // cast away from const is only there because checked() takes a plain pointer; nothing is
        // changed.
        if (auto *b = qobject_cast<const QAbstractButton *>(o))
            state = checked(const_cast<QAbstractButton *>(b));
        else if (auto *c = qobject_cast<const QComboBox *>(o))
            state = QString::number(c->currentIndex()) + QLatin1Char(' ') + c->currentText();
        else if (auto *n = qobject_cast<const QSpinBox *>(o))
            state = QString::number(n->value());
        else if (auto *l = qobject_cast<const QSlider *>(o))
            state = QString::number(l->value());
        else if (auto *e = qobject_cast<const QLineEdit *>(o))
            state = e->text();
        else if (auto *t = qobject_cast<const QLabel *>(o))
            state = t->text();
        else
            continue;
        states.append(o->objectName() + QStringLiteral(": ") + state);
    }
    return states;
}

// Each opening reads the store afresh: opened twice without an Apply between,
// the dialog shows the same states, whatever was changed and left unapplied.
TEST_F(OptionsTest, OpeningTwiceShowsTheSameStates) {
    store->settings[QStringLiteral("background_type")] = QStringLiteral("3");
    store->settings[QStringLiteral("background_x")] = QStringLiteral("7");
    store->settings[QStringLiteral("language")] = QStringLiteral("pt-br");
    QStringList first, second;
    // The states are taken before the changes. Clicking bkDef1 would also replace the stored
    // offset of 7, and choosing "Dark" would switch the three lists that depend on the preset, so
    // a leak into the second opening would show in several lines.
    run([&](Options &dialog, Ui::Options &ui) {
        first = widgetStates(dialog);
        click(ui.bkDef1);
        ui.preset->setCurrentIndex(ui.preset->findText(QStringLiteral("Dark")));
        click(ui.lineNum);
    });
    run([&](Options &dialog, Ui::Options &) { second = widgetStates(dialog); });
    // Guards the comparison: two empty lists would be equal too.
    EXPECT_GT(first.size(), 60);
    EXPECT_EQ(first.join(QLatin1Char('\n')).toStdString(), second.join(QLatin1Char('\n')).toStdString());
}

// --- the iconset, style sheet and colour set rules --------------------------

// The store keeps an explicit name, the empty "preset's choice" for the
// preset's own name, and the chosen name otherwise; the preset "Classic" names
// the iconset "Mono".
TEST_F(OptionsTest, IconsetRuleAgainstThePresetsChoice) {
    struct Case {
        const char *stored;
        const char *shows;
        const char *chosen;
        const char *applied;
    };
    // Reading a row: with "Classic" stored, the combo shows "Classic"; choosing "Mono", the
    // preset's own name, stores an empty text. A stored "Mono" that is left alone stays "Mono",
    // although it equals the preset's choice. "Gone" is not listed, so the combo starts without a
    // selection.
    const Case cases[] = {
        {"", "Mono", "Mono", ""},           {"Mono", "Mono", "Mono", "Mono"},
        {"", "Mono", "Classic", "Classic"}, {"Classic", "Classic", "Mono", ""},
        {"Gone", "", "Classic", "Classic"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " -> " + c.chosen);
        store->settings[QStringLiteral("iconset")] = QVariant(QString::fromLatin1(c.stored));
        store->settings[QStringLiteral("stylesheet")] = QVariant(QString::fromLatin1(c.stored));
        run([&](Options &, Ui::Options &ui) {
            EXPECT_EQ(ui.iconset->currentText(), QString::fromLatin1(c.shows));
            ui.iconset->setCurrentIndex(ui.iconset->findText(QString::fromLatin1(c.chosen)));
            click(ui.pushButton_2);
            EXPECT_EQ(setting("iconset"), QString::fromLatin1(c.applied));
        });
    }
}

// Choosing a preset reads its file: its iconset, style sheet and colour set
// are selected (an absent attribute names "Classic", an unlisted name selects
// nothing) and the colour set is loaded; a malformed file shows the XML box
// and changes nothing.
TEST_F(OptionsTest, ChoosingAPresetSelectsItsChoices) {
    struct Case {
        const char *preset;
        const char *iconset, *stylesheet, *colorset;
        int boxes;
    };
    // "Odd" names the unlisted "Nowhere", so its icon set combo is left empty while the two absent
    // attributes give "Classic". For "Broken" the expected texts are those of the preset
    // "Classic", which was shown before, and one message box is counted.
    const Case cases[] = {
        {"Dark", "Classic", "Classic", "Classic", 0},
        {"Odd", "", "Classic", "Classic", 0},
        {"Broken", "Mono", "Plain", "Warm", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.preset);
        // Created anew for each case, so the boxes counted belong to that preset alone.
        ScriptedPrompt prompt;
        run([&](Options &, Ui::Options &ui) {
            EXPECT_EQ(ui.colorset->currentText(), QStringLiteral("Warm"));
            ui.preset->setCurrentIndex(ui.preset->findText(QLatin1String(c.preset)));
            EXPECT_EQ(ui.iconset->currentText(), QLatin1String(c.iconset));
            EXPECT_EQ(ui.stylesheet->currentText(), QLatin1String(c.stylesheet));
            EXPECT_EQ(ui.colorset->currentText(), QLatin1String(c.colorset));
            EXPECT_EQ(colors->current(), QLatin1String(c.colorset));
        });
        EXPECT_EQ(prompt.boxes.size(), c.boxes);
        // The colour manager is shared by the cases, and "Dark" and "Odd" leave it on "Classic".
        colors->load(QStringLiteral("Warm"), true);
    }
}

// Load defaults resets the store at once (Close keeps it), keeps the engines,
// shows the preset's choices again and reloads its colour set; Apply right
// after keeps the empty "preset's choice" settings.
TEST_F(OptionsTest, LoadDefaultsResetsTheStoreAndShowsThePresetsChoices) {
    // The preset first in its list: refilling the list leaves it selected.
    ASSERT_TRUE(QFile::remove(folder + "/presets/Broken.xml"));
    // The manager still lists the removed file until it is told to look again. Without "Broken",
    // which sorts before it, "Classic" becomes item 0.
    presets->refresh();
    ASSERT_EQ(presets->name(0), QStringLiteral("Classic"));
    store->addEntry(QStringLiteral("Engine"), QStringLiteral("/opt/tarko"), QStringLiteral("%0 %0"),
                    QString());
    store->settings[QStringLiteral("confirm_close")] = QStringLiteral("false");
    store->settings[QStringLiteral("iconset")] = QStringLiteral("Classic");
    store->settings[QStringLiteral("colorset")] = QStringLiteral("Classic");
    // This key has no widget among the transferred settings. Seeing it return to 64 shows that the
    // button resets the whole store and not only what the form displays.
    store->settings[QStringLiteral("undo_limit")] = QStringLiteral("5");
    run([&](Options &dialog, Ui::Options &ui) {
        EXPECT_EQ(ui.iconset->currentText(), QStringLiteral("Classic"));
        EXPECT_EQ(colors->current(), QStringLiteral("Classic"));
        // An edit of the colours in place, which the reload undoes.
        colors->colors[QStringLiteral("comment")].bold = false;
        QSignalSpy applied(&dialog, &Options::applied);
        click(ui.pushButton_9);
        // The store has been reset, but the callers have not been told: only Apply emits the
        // signal.
        EXPECT_EQ(applied.count(), 0);
        EXPECT_TRUE(ui.confirmExit->isChecked());
        EXPECT_EQ(setting("undo_limit"), QStringLiteral("64"));
        // The setting is empty while the combo below shows "Mono": the form displays the name that
        // the preset "Classic" gives for an empty setting.
        EXPECT_EQ(setting("iconset"), QString());
        EXPECT_EQ(ui.iconset->currentText(), QStringLiteral("Mono"));
        EXPECT_EQ(ui.stylesheet->currentText(), QStringLiteral("Plain"));
        EXPECT_EQ(ui.colorset->currentText(), QStringLiteral("Warm"));
        EXPECT_EQ(colors->current(), QStringLiteral("Warm"));
        EXPECT_TRUE(colors->colors.value(QStringLiteral("comment")).bold);
        // Apply finds "Mono", "Plain" and "Warm" selected and must still store empty texts, so
        // that a later change of preset goes on deciding them.
        click(ui.pushButton_2);
        EXPECT_EQ(setting("iconset"), QString());
        EXPECT_EQ(setting("stylesheet"), QString());
        EXPECT_EQ(setting("colorset"), QString());
    });
    // Checked after Close to show that leaving the dialog does not bring back the "false" stored
    // before. The one engine entry is still there, as the reset touches settings only.
    EXPECT_EQ(setting("confirm_close"), QStringLiteral("true"));
    EXPECT_EQ(store->rowCount(), 1);
}

// --- configuration export and import -------------------------------------------

// Save right after opening writes the store as it stands; Open reads the same
// settings and engines back into the store and the widgets.
TEST_F(OptionsTest, ExportAndImportRoundTrip) {
    store->addEntry(QStringLiteral("First"), QStringLiteral("/opt/a/tarko"), QStringLiteral("%0 %0"),
                    QString());
    // The second engine has an icon and other parameters than the first, so a field that is lost
    // or swapped on the way through the file is noticed.
    store->addEntry(QStringLiteral("Second"), QStringLiteral("/opt/b/tarko"), QStringLiteral("%0 bzo"),
                    QStringLiteral("/opt/b/icon.png"));
    store->settings[QStringLiteral("font_size")] = QStringLiteral("13");
    store->settings[QStringLiteral("crosshair_sprite")] = QStringLiteral("x.png");
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("mine.pmc3"));
    ScriptedPrompt prompt;
    run([&](Options &, Ui::Options &ui) {
        // On this form pushButton_3 saves a configuration, pushButton_4 opens one and pushButton_9
        // loads the defaults. Each file dialog needs its answer prepared just before the click.
        answerFile(path);
        click(ui.pushButton_3);
        ASSERT_TRUE(QFile::exists(path));
        const QMap<QString, QVariant> saved = store->settings;

        // Settings and engines are wiped separately, since loading the defaults keeps the engines.
        // Without both steps the import could seem to work by finding the old values still in
        // place.
        click(ui.pushButton_9);
        click(ui.tarkoClear);
        EXPECT_EQ(ui.fontSize->value(), 10);

        answerFile(path);
        click(ui.pushButton_4);
        EXPECT_EQ(ui.fontSize->value(), 13);
        EXPECT_EQ(ui.crossSpr->text(), QStringLiteral("x.png"));
        ASSERT_EQ(store->rowCount(), 2);
        const QTarkoEntry second = store->entry(1);
        EXPECT_EQ(second.name, QStringLiteral("Second"));
        EXPECT_EQ(second.exe, QStringLiteral("/opt/b/tarko"));
        EXPECT_EQ(second.params, QStringLiteral("%0 bzo"));
        EXPECT_EQ(second.icon, QStringLiteral("/opt/b/icon.png"));
        // Walks the saved keys only, so a key that the import adds does not fail the test. It
        // reads with value() rather than [], which would insert the missing keys it is looking
        // for.
        for (auto it = saved.constBegin(); it != saved.constEnd(); ++it)
            EXPECT_EQ(store->settings.value(it.key()).toString(), it.value().toString())
                << it.key().toStdString();
    });
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

// A file that does not load as a configuration changes neither the settings
// nor the engines, and the user is told why; a cancelled dialog does nothing.
TEST_F(OptionsTest, AFailedImportChangesNothing) {
    struct Case {
        const char *name;
        QByteArray content;
        int boxes;
    };
    // The first file breaks off inside a tag on its third line, the second is well formed but has
    // another document type, and the empty name stands for a cancelled dialog: it gives an empty
    // path, which answerFile() turns into a rejection without any message.
    const Case cases[] = {
        {"malformed.pmc3",
         "<!DOCTYPE ZWQConfigML>\n<configuration>\n    <config name=\"font_size\" value=\"3\"", 1},
        {"other.pmc3", "<!DOCTYPE ZWQColorsML>\n<colors/>\n", 1},
        {"", "", 0},
    };
    store->addEntry(QStringLiteral("Kept"), QStringLiteral("/opt/tarko"), QStringLiteral("%0 %0"), QString());
    store->settings[QStringLiteral("font_size")] = QStringLiteral("13");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = *c.name ? QDir::current().absoluteFilePath(QLatin1String(c.name)) : QString();
        if (!path.isEmpty()) writeAll(path, c.content);
        // Compared after Close, so the check covers the attempt to import as well as the opening
        // and closing of the dialog.
        const QMap<QString, QVariant> before = store->settings;
        ScriptedPrompt prompt;
        run([&](Options &, Ui::Options &ui) {
            answerFile(path);
            click(ui.pushButton_4);
            EXPECT_EQ(ui.fontSize->value(), 13);
        });
        EXPECT_EQ(settingsDiffer(store->settings, before), "");
        ASSERT_EQ(store->rowCount(), 1);
        EXPECT_EQ(store->entry(0).name, QStringLiteral("Kept"));
        // ASSERT and not EXPECT, because last() on an empty list is not allowed.
        ASSERT_EQ(prompt.boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(prompt.boxes.last().title, QStringLiteral("Open configuration"));
            EXPECT_TRUE(prompt.boxes.last().text.contains(path)) << prompt.boxes.last().text.toStdString();
        }
        // One box says all: for malformed text, where the fault is.
        if (c.content.startsWith("<!DOCTYPE ZWQConfigML>")) {
            // The line number is fixed by the content above; the column is left open, as only the
            // text up to it is compared.
            EXPECT_TRUE(prompt.boxes.last().text.contains(path + QStringLiteral(", line 3, column ")))
                << prompt.boxes.last().text.toStdString();
        }
    }
}

// A configuration that cannot be written is reported.
TEST_F(OptionsTest, AFailedExportIsReported) {
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("pipe.pmc3"));
    // A named pipe exists under the name but is not a regular file, which makes the save fail
    // without depending on the permissions of the user who runs the tests.
    ASSERT_EQ(mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    ScriptedPrompt prompt;
    run([&](Options &, Ui::Options &ui) {
        answerFile(path);
        // The file dialog asks before replacing what exists.
        whenModal<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
        click(ui.pushButton_3);
    });
    // The question about replacing is a real message box of the file dialog and is answered above.
    // The scripted prompt records only what the program itself reports, so one entry is expected.
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Save configuration"));
    EXPECT_TRUE(prompt.boxes[0].text.contains(path)) << prompt.boxes[0].text.toStdString();
    // The pipe has not been replaced by a regular file.
    EXPECT_FALSE(QFileInfo(path).isFile());
}

// --- engines ------------------------------------------------------------------------

TEST_F(OptionsTest, EngineListIsEditedInPlace) {
    QList<QTarkoEntry> answers;
    QList<QTarkoEntry> shown;
    // Stands in for the dialog that edits one engine. It records the entry it is given, then
    // either replaces it with the next prepared answer and confirms, or cancels when no answer is
    // left. A test thus chooses between the two by filling the queue or leaving it empty.
    Options::setEntryDialog([&](QWidget *, QTarkoEntry &entry, bool isNew) {
        shown.append(entry);
        // For Add the entry arrives blank; for Edit it arrives filled with the selected row.
        EXPECT_EQ(isNew, entry.name.isEmpty());
        if (answers.isEmpty()) return false;
        entry = answers.takeFirst();
        return true;
    });
    // Defined outside the body because the order is checked once more after the dialog has closed.
    auto names = [this] {
        QStringList list;
        for (int row = 0; row < store->rowCount(); ++row)
            list.append(store->entry(row).name);
        return list.join(QLatin1Char(' '));
    };
    run([&](Options &, Ui::Options &ui) {
        auto selected = [&ui] {
            const QModelIndexList rows = ui.tarkoList->selectionModel()->selectedIndexes();
            return rows.isEmpty() ? -1 : rows.first().row();
        };
        // Add: a cancelled dialog adds nothing.
        click(ui.tarkoAdd);
        EXPECT_EQ(store->rowCount(), 0);
        for (const char *name : {"a", "b", "c", "d"}) {
            answers.append(QTarkoEntry{QLatin1String(name), QStringLiteral("/opt/") + name,
                                       QStringLiteral("%0 %0"), QString()});
            click(ui.tarkoAdd);
        }
        EXPECT_EQ(names(), QStringLiteral("a b c d"));
        // Clear on an empty list and every button without a selection do nothing.
        shown.clear();
        for (QPushButton *b : {ui.tarkoEdit, ui.tarkoDel, ui.tarkoUp, ui.tarkoDown})
            click(b);
        EXPECT_EQ(names(), QStringLiteral("a b c d"));
        EXPECT_TRUE(shown.isEmpty());

        // Up three times brings the fourth to the top, selected all the way.
        clickRow(ui.tarkoList, 3);
        // The selection has to travel with the entry: "d" goes from row 3 to 0 only if each click
        // moves the row that the previous click selected.
        for (int i = 0; i < 3; ++i)
            click(ui.tarkoUp);
        EXPECT_EQ(names(), QStringLiteral("d a b c"));
        EXPECT_EQ(selected(), 0);
        // At the top, Up changes nothing. The Down after it then moves "d" from row 0 to row 1,
        // which gives "a d b c" with the selection still on it. Down on the last row is a no-op in
        // the same way.
        click(ui.tarkoUp);
        EXPECT_EQ(names(), QStringLiteral("d a b c"));
        click(ui.tarkoDown);
        EXPECT_EQ(names(), QStringLiteral("a d b c"));
        EXPECT_EQ(selected(), 1);
        clickRow(ui.tarkoList, 3);
        click(ui.tarkoDown);
        EXPECT_EQ(names(), QStringLiteral("a d b c"));

        // Edit shows the entry; confirming it unchanged keeps its fields.
        clickRow(ui.tarkoList, 1);
        // Answering with the very entry that is stored imitates a user who confirms without
        // editing.
        answers.append(store->entry(1));
        click(ui.tarkoEdit);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].exe, QStringLiteral("/opt/d"));
        EXPECT_EQ(store->entry(1).exe, QStringLiteral("/opt/d"));
        EXPECT_EQ(store->entry(1).params, QStringLiteral("%0 %0"));
        clickRow(ui.tarkoList, 1);
        answers.append(QTarkoEntry{QStringLiteral("e"), QStringLiteral("/e"), QStringLiteral("%0 bzo"),
                                   QStringLiteral("e.png")});
        click(ui.tarkoEdit);
        EXPECT_EQ(names(), QStringLiteral("a e b c"));
        EXPECT_EQ(store->entry(1).icon, QStringLiteral("e.png"));
        // A cancelled edit changes nothing.
        clickRow(ui.tarkoList, 1);
        // The queue is empty again after the edit above, so this dialog is cancelled.
        click(ui.tarkoEdit);
        EXPECT_EQ(store->entry(1).exe, QStringLiteral("/e"));

        clickRow(ui.tarkoList, 0);
        click(ui.tarkoDel);
        EXPECT_EQ(names(), QStringLiteral("e b c"));
        click(ui.tarkoClear);
        EXPECT_EQ(store->rowCount(), 0);
        click(ui.tarkoClear);
        EXPECT_EQ(store->rowCount(), 0);
        // Added last and without Apply, to be looked for after Close.
        answers.append(QTarkoEntry{QStringLiteral("kept"), QString(), QString(), QString()});
        click(ui.tarkoAdd);
    });
    // Close does not undo the list's changes.
    EXPECT_EQ(names(), QStringLiteral("kept"));
}

// --- colours ------------------------------------------------------------------------

TEST_F(OptionsTest, ColourRolesAreEditedInTheManager) {
    run([&](Options &, Ui::Options &ui) {
        // The colour page has to be the visible one, as clickRow() needs rows that are laid out on
        // screen.
        ui.tabWidget->setCurrentIndex(2);
        EXPECT_EQ(ui.colorset->currentText(), QStringLiteral("Warm"));
        // Clicking shows a role's flags; it edits nothing.
        clickRow(ui.colors, 1);
        // Row 1 is a role that is both bold and italic, so the flags are seen to be filled and not
        // merely enabled. Row 12 has a colour only, hence both boxes are disabled there.
        EXPECT_TRUE(ui.bold->isEnabled());
        EXPECT_TRUE(ui.italic->isEnabled());
        EXPECT_TRUE(ui.bold->isChecked());
        EXPECT_TRUE(ui.italic->isChecked());
        clickRow(ui.colors, 2);
        EXPECT_FALSE(ui.bold->isChecked());
        clickRow(ui.colors, 12);
        EXPECT_FALSE(ui.bold->isEnabled());
        EXPECT_FALSE(ui.italic->isEnabled());
        EXPECT_EQ(ui.colorset->currentText(), QStringLiteral("Warm"));
        EXPECT_TRUE(colors->colors.value(QStringLiteral("block")).italic);

        // Bold on a role: the custom set is shown, not loaded.
        clickRow(ui.colors, 2);
        click(ui.bold);
        EXPECT_TRUE(colors->colors.value(QStringLiteral("number")).bold);
        EXPECT_EQ(ui.colorset->currentIndex(), 0);
        // The edit changes the colours in memory while "Warm" stays the loaded set. Loading the
        // custom set at this point would replace the edit with the contents of its file.
        EXPECT_EQ(colors->current(), QStringLiteral("Warm"));

        // A colour from the colour dialog; a cancelled dialog changes nothing.
        whenModal<QColorDialog>([](QColorDialog *dialog) {
            dialog->setCurrentColor(QColor(1, 2, 3));
            dialog->accept();
        });
        // Acts on the role still selected, "number". The callback for the colour dialog has to be
        // registered before the click, which blocks while that dialog is open.
        click(ui.setColor);
        EXPECT_EQ(colors->colors.value(QStringLiteral("number")).color, QColor(1, 2, 3));
        whenModal<QColorDialog>([](QColorDialog *dialog) {
            dialog->setCurrentColor(QColor(9, 9, 9));
            dialog->reject();
        });
        click(ui.setColor);
        EXPECT_EQ(colors->colors.value(QStringLiteral("number")).color, QColor(1, 2, 3));

        // Apply stores the custom set under its untranslated name.
        click(ui.pushButton_2);
        EXPECT_EQ(setting("colorset"), QStringLiteral("Custom"));
    });
    // A separate manager reads the set back from disk, so the check does not depend on the colours
    // held in memory. The untouched "comment" role still has the colour from "Warm": the custom
    // set starts from the set that was edited.
    QColorsetManager written(folder + "/colorsets");
    ASSERT_TRUE(written.load(QStringLiteral("Custom"), true));
    EXPECT_TRUE(written.colors.value(QStringLiteral("number")).bold);
    EXPECT_EQ(written.colors.value(QStringLiteral("number")).color, QColor(1, 2, 3));
    EXPECT_EQ(written.colors.value(QStringLiteral("comment")).color, QColor(200, 100, 0));
}

// In another language the custom set is listed under its translated name and
// still read from and written to "Custom.xml", so its colours survive Apply.
TEST_F(OptionsTest, TheCustomSetKeepsItsFileInAnotherLanguage) {
    QTranslator french;
    ASSERT_TRUE(french.load(QStringLiteral(PM3_TEST_QM_DIR "/first.qm")));
    QCoreApplication::installTranslator(&french);
    // The list was filled when the manager was built, before the translator was installed.
    // Refreshing it brings in the translated name of the custom set.
    colors->refresh();
    writeAll(folder + "/colorsets/Custom.xml", colorset("1,2,3", true));
    store->settings[QStringLiteral("colorset")] = QStringLiteral("Custom");
    run([&](Options &, Ui::Options &ui) {
        EXPECT_EQ(ui.colorset->currentIndex(), 0);
        // The name is spelled as UTF-8 bytes, so the check does not depend on the encoding the
        // compiler assumes for the source.
        EXPECT_EQ(ui.colorset->currentText(), QString::fromUtf8("Personnalis\xc3\xa9"));
        EXPECT_EQ(colors->colors.value(QStringLiteral("comment")).color, QColor(1, 2, 3));
        // Away and back to the custom set by hand.
        ui.colorset->setCurrentIndex(ui.colorset->findText(QStringLiteral("Classic")));
        // Returning to index 0 must read "Custom.xml" again. A lookup under the translated name
        // would find no such file, and the colour from "Classic" would remain.
        ui.colorset->setCurrentIndex(0);
        EXPECT_EQ(colors->colors.value(QStringLiteral("comment")).color, QColor(1, 2, 3));
        click(ui.pushButton_2);
    });
    // Removed before the checks that follow, so they run in the untranslated state, and later
    // tests do too.
    QCoreApplication::removeTranslator(&french);
    EXPECT_EQ(setting("colorset"), QStringLiteral("Custom"));
    QColorsetManager written(folder + "/colorsets");
    ASSERT_TRUE(written.load(QStringLiteral("Custom"), true));
    EXPECT_EQ(written.colors.value(QStringLiteral("comment")).color, QColor(1, 2, 3));
    EXPECT_EQ(written.colors.value(QStringLiteral("number")).color, QColor(128, 0, 0));
}

// Save on the colour page writes the set under a new name, which the combo
// lists once and selects.
TEST_F(OptionsTest, SavingAColourSetListsItOnce) {
    run([&](Options &, Ui::Options &ui) {
        const int before = ui.colorset->count();
        // The name lies inside the folder that the colour manager reads, so the saved set can join
        // the list.
        answerFile(folder + "/colorsets/Mine.xml");
        click(ui.colorSave);
        EXPECT_EQ(ui.colorset->count(), before + 1);
        EXPECT_EQ(ui.colorset->currentText(), QStringLiteral("Mine"));
        EXPECT_EQ(colors->current(), QStringLiteral("Mine"));
        // A cancelled dialog saves nothing.
        answerFile(QString());
        click(ui.colorSave);
        EXPECT_EQ(ui.colorset->count(), before + 1);
    });
    EXPECT_TRUE(QFile::exists(folder + "/colorsets/Mine.xml"));
}

// A colour set that cannot be written is reported, from the colour page's
// Save and from Apply with the custom set selected.
TEST_F(OptionsTest, AColourSetThatCannotBeWrittenIsReported) {
    const QString pipe = QDir::current().absoluteFilePath(QStringLiteral("pipe.xml"));
    ASSERT_EQ(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    // Custom.xml as a folder: nothing can replace it.
    ASSERT_TRUE(QDir().mkpath(folder + "/colorsets/Custom.xml"));
    store->settings[QStringLiteral("colorset")] = QStringLiteral("Custom");
    ScriptedPrompt prompt;
    run([&](Options &, Ui::Options &ui) {
        // The custom set's file, a folder, is refused when the dialog shows the set, and said.
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("XML"));
        EXPECT_TRUE(prompt.boxes[0].text.endsWith(QStringLiteral("Custom.xml is not a regular file")))
            << prompt.boxes[0].text.toStdString();
        // Cleared so that the boxes counted from here on come from the two attempts to save.
        prompt.boxes.clear();
        const int listed = ui.colorset->count();
        answerFile(pipe);
        whenModal<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
        click(ui.colorSave);
        // A failed save must not add the set to the list.
        EXPECT_EQ(ui.colorset->count(), listed);
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Save colorset"));
        EXPECT_TRUE(prompt.boxes[0].text.contains(pipe)) << prompt.boxes[0].text.toStdString();

        click(ui.pushButton_2);
        // The list was not cleared after the first attempt, so the report from Apply is the second
        // entry.
        ASSERT_EQ(prompt.boxes.size(), 2);
        EXPECT_EQ(prompt.boxes[1].title, QStringLiteral("Options"));
        EXPECT_TRUE(prompt.boxes[1].text.contains(QStringLiteral("Custom.xml")))
            << prompt.boxes[1].text.toStdString();
    });
    EXPECT_TRUE(QFileInfo(folder + "/colorsets/Custom.xml").isDir());
}

// --- image page ---------------------------------------------------------------------

TEST_F(OptionsTest, PickersAndDefaultBackgrounds) {
    // Pairs each picker button with the line edit it fills and with the caption that its file
    // dialog must show.
    struct Picker {
        QPushButton *Ui::Options::*button;
        QLineEdit *Ui::Options::*edit;
        const char *caption;
    };
    const Picker pickers[] = {
        {&Ui::Options::pushButton_5, &Ui::Options::crossSpr, "Sprite crosshair"},
        {&Ui::Options::pushButton_6, &Ui::Options::crossAir, "Animation crosshair"},
        {&Ui::Options::pushButton_8, &Ui::Options::crossEx, "Extra crosshair"},
        {&Ui::Options::pushButton_7, &Ui::Options::bkFile, "Background image"},
    };
    const QString picture = QDir::current().absoluteFilePath(QStringLiteral("pick.png"));
    // The picker takes over the path and does not need a picture that can be decoded; the file
    // only has to exist to be chosen.
    writeAll(picture, "not looked at");
    struct Background {
        QRadioButton *Ui::Options::*button;
        int x, y;
    };
    // The offsets scale with one another: those of bkDef4 are twice those of bkDef2, and those of
    // bkDef1 are one and a half times those of bkDef7, as -960 is to -640 and -936 to -624.
    const Background backgrounds[] = {
        {&Ui::Options::bkDef7, -640, -624},
        {&Ui::Options::bkDef4, -426, -416},
        {&Ui::Options::bkDef1, -960, -936},
        {&Ui::Options::bkDef2, -213, -208},
    };
    // Type 5 checks bkCustom on opening, which lets the loop see that picking a file leaves that
    // choice alone.
    store->settings[QStringLiteral("background_type")] = QStringLiteral("5");
    run([&](Options &, Ui::Options &ui) {
        ui.tabWidget->setCurrentIndex(3);
        for (const Picker &p : pickers) {
            SCOPED_TRACE(p.caption);
            QString caption;
            answerFile(picture, &caption);
            click(ui.*p.button);
            EXPECT_EQ(caption, QLatin1String(p.caption));
            EXPECT_EQ((ui.*p.edit)->text(), picture);
            (ui.*p.edit)->setText(QStringLiteral("old"));
            // After a cancelled dialog the old text must stay; an empty result must not be written
            // into the edit.
            answerFile(QString());
            click(ui.*p.button);
            EXPECT_EQ((ui.*p.edit)->text(), QStringLiteral("old"));
            EXPECT_TRUE(ui.bkCustom->isChecked());
        }
        for (const Background &b : backgrounds) {
            click(ui.*b.button);
            EXPECT_EQ(ui.bkX->value(), b.x);
            EXPECT_EQ(ui.bkY->value(), b.y);
            // Going back to the custom background keeps the offsets just set, so a user can start
            // from a preset and adjust it.
            click(ui.bkCustom);
            EXPECT_EQ(ui.bkX->value(), b.x);
            EXPECT_EQ(ui.bkY->value(), b.y);
        }
    });
}

// --- pictures -------------------------------------------------------------------------

// The five pages at a fixed size, with a fixed style and font, compared with
// pictures looked at.
TEST_F(OptionsTest, PagesMatchTheirPictures) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("DejaVu Sans"));
    // Given in pixels, since a size in points would be scaled by the resolution of the screen and
    // change the pictures.
    font.setPixelSize(12);
    QApplication::setFont(font);
    store->addEntry(QStringLiteral("Tarko"), QStringLiteral("/opt/tarko/tarko"), QStringLiteral("%0 %0"),
                    QString());
    store->addEntry(QStringLiteral("Tarko (AI)"), QStringLiteral("/opt/tarko/tarko"),
                    QStringLiteral("%0 %0 -p2.ai 1"), QString());
    store->settings[QStringLiteral("crosshair_sprite")] = QStringLiteral("cross.png");
    store->settings[QStringLiteral("language")] = QStringLiteral("en-us");
    run([&](Options &dialog, Ui::Options &ui) {
        dialog.resize(720, 480);
        // In the order of the tabs: the index picks both the page and the name of its picture.
        const char *const names[] = {"options_general", "options_interface", "options_colors",
                                     "options_image", "options_text"};
        for (int page = 0; page < 5; ++page) {
            SCOPED_TRACE(names[page]);
            ui.tabWidget->setCurrentIndex(page);
            // Focus is put on Close so that the focus frame is always in the same place and no
            // blinking cursor can appear in an edit on the page.
            ui.pushButton->setFocus();
            // Lets the page change, the layout and the focus take effect before the picture is
            // taken.
            QApplication::processEvents();
            // Both pictures are brought to the same format before they are compared. RGB32 drops
            // transparency, and the comparison is exact: one differing pixel fails the page.
            const QImage actual = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QString golden = QStringLiteral(TK_SOURCE_DIR "/tests/editor-shell/golden/%1.png")
                                       .arg(QLatin1String(names[page]));
            // With this variable set, the pictures are rewritten from the present look and then
            // read back, so the comparison that follows passes. Look at the new pictures before
            // keeping them.
            if (qEnvironmentVariableIsSet("TK_UPDATE_GOLDEN")) {
                ASSERT_TRUE(actual.save(golden));
            }
            const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(expected.isNull()) << "missing golden " << golden.toStdString();
            if (actual != expected) {
                const QString out = QStringLiteral("%1.actual.png").arg(QLatin1String(names[page]));
                actual.save(out);
                // Not fatal, so the remaining pages are still compared and one run collects the
                // picture of every page that differs.
                ADD_FAILURE() << "the page differs from " << golden.toStdString() << "; see "
                              << QDir::current().filePath(out).toStdString();
            }
        }
    });
    // The font is set for the whole application, so a default one is put back for the tests that
    // follow.
    QApplication::setFont(QFont());
}

} // namespace

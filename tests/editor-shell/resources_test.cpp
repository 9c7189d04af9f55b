// The folders of named resources: style sheets, languages and icon sets, each
// listed from a folder the test lays out, applied, and applied again; and the
// action managers the icon sets give their icons to.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>

#include "editor/settings/codepages.h"
#include "editor/settings/qactionmanager.h"
#include "editor/settings/qcolorset.h"
#include "editor/settings/qiconsetmanager.h"
#include "editor/settings/qlanguagemanager.h"
#include "editor/settings/qstylemanager.h"
#include "tests/editor-common/scriptedprompt.h"

namespace {

// Builds an absolute path under the working directory and creates nothing. The path must be
// absolute because the style tests compare the folder as it appears inside url(...) of the applied
// sheet.
QString resourceFolder(const QString &name) {
    return QDir::current().absoluteFilePath(name);
}

// Creates missing parent folders first, and truncates, so a second call on the same path replaces
// the whole content. The file is closed when f goes out of scope, so a manager may read it as soon
// as this returns. The function returns void because ASSERT_TRUE needs that; a failure leaves this
// helper but not the calling test.
void writeResource(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// QImage::save picks the format from the suffix of the path. One flat colour for each file lets a
// test tell by a single pixel which picture an icon came from.
void writePicture(const QString &path, const QColor &colour) {
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(colour);
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(picture.save(path)) << path.toStdString();
}

// One corner pixel is enough because the pictures are a single colour. An icon without a picture
// gives a null image, whose pixelColor is an invalid QColor and so equals none of the expected
// colours.
QColor iconColour(const QIcon &icon) {
    return icon.pixmap(4, 4).toImage().pixelColor(0, 0);
}

// --- style sheets ------------------------------------------------------------

// Placeholders scale by the resolution (rounded toward zero) wherever they
// stand; every "url(" points into the style's folder.
TEST(StyleSheets, ScaleToTheScreenAndPointIntoTheirFolder) {
    struct Case {
        const char *text;
        int dpi;
        const char *sheet;
    };
    // 96 dpi is the scale of one: at 120 dpi [9] gives 9 * 120 / 96 = 11.25, so 11, and at 144 dpi
    // [3] gives 4.5, so 4. Leading zeros are dropped, so [00012] is 12 and scales to 15. Brackets
    // that hold something other than digits stay as text, and in [[5]] just the inner pair is
    // replaced. The folder is put in right after a lower-case "url(" without looking at what
    // follows, hence the quote in mid-path, the double slash and the untouched URL(x).
    const Case cases[] = {
        {"a { margin: [2]px; }", 96, "a { margin: 2px; }"},
        {"[10] [9]", 120, "12 11"},
        {"[1]px", 144, "1px"},
        {"[3]", 144, "4"},
        {"[0] [00012] [x] [] [-4] [[5]]", 120, "0 15 [x] [] [-4] [6]"},
        {"b { border: [1]px; }\nc { padding: [4]px [8]px; }", 192,
         "b { border: 2px; }\nc { padding: 8px 16px; }"},
        {"i { image: url(images/a.png); }", 96, "i { image: url(/p/styles/Classic/images/a.png); }"},
        {"url(\"q.png\") url(/abs.png) URL(x)", 96,
         "url(/p/styles/Classic/\"q.png\") url(/p/styles/Classic//abs.png) URL(x)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // prepare works on text alone, so the folder /p/styles need not exist and the resolution
        // can differ from the screen's.
        EXPECT_EQ(QStyleManager::prepare(QLatin1String(c.text), QStringLiteral("/p/styles"),
                                         QStringLiteral("Classic"), c.dpi),
                  QLatin1String(c.sheet));
    }
}

TEST(StyleSheets, ApplyOnceAndOnlyListedStyles) {
    // The style sheet belongs to QApplication, not to QCoreApplication, so the test stops here if
    // the running instance is of another kind.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const QString folder = resourceFolder(QStringLiteral("styles"));
    writeResource(folder + QStringLiteral("/Blue/Stylesheet.css"), "QWidget { background: url(bg.png); }");
    writeResource(folder + QStringLiteral("/Green/Stylesheet.css"), "QWidget { color: green; }");
    // A folder without a Stylesheet.css is still listed as a style, which makes the count below
    // three.
    QDir().mkpath(folder + QStringLiteral("/Empty"));
    QStyleManager styles(folder);
    // Names come sorted: Blue, Empty, Green. This is an ASSERT because the lines below use
    // positions in the list.
    ASSERT_EQ(styles.count(), 3);
    EXPECT_EQ(styles.name(0), QStringLiteral("Blue"));
    EXPECT_EQ(styles.name(2), QStringLiteral("Green"));

    // The sheet is shared by the whole process, so it is cleared before the first apply and again
    // at the end of the test.
    app->setStyleSheet(QString());
    styles.apply(QStringLiteral("Blue"));
    EXPECT_EQ(styles.currentName(), QStringLiteral("Blue"));
    // The sheet holds no [n] placeholder, so the expected text does not depend on the resolution
    // of the screen. bg.png is never created; the path is rewritten as text.
    EXPECT_EQ(app->styleSheet(), QStringLiteral("QWidget { background: url(%1/Blue/bg.png); }").arg(folder));

    // The current style is not read again, even when its file changed.
    writeResource(folder + QStringLiteral("/Blue/Stylesheet.css"), "QWidget { color: blue; }");
    // The new file content has no url, so finding bg.png in the sheet afterwards proves that the
    // old text is still in force.
    styles.apply(QStringLiteral("Blue"));
    EXPECT_TRUE(app->styleSheet().contains(QStringLiteral("bg.png")));

    // A style without a sheet becomes current and changes nothing.
    styles.apply(QStringLiteral("Empty"));
    EXPECT_EQ(styles.currentName(), QStringLiteral("Empty"));
    EXPECT_TRUE(app->styleSheet().contains(QStringLiteral("bg.png")));

    // An unlisted name: no style is current, the sheet stays; so the style
    // still in force reads anew when applied again.
    styles.apply(QStringLiteral("Green"));
    EXPECT_EQ(app->styleSheet(), QStringLiteral("QWidget { color: green; }"));
    // Names match by exact case, so "green" counts as unlisted although the folder Green exists.
    styles.apply(QStringLiteral("green"));
    EXPECT_TRUE(styles.currentName().isEmpty());
    EXPECT_EQ(app->styleSheet(), QStringLiteral("QWidget { color: green; }"));
    writeResource(folder + QStringLiteral("/Green/Stylesheet.css"), "QWidget { color: darkgreen; }");
    // Green's sheet never left the application, but the failed apply left no current name, so this
    // call is not skipped as a repeat and picks up darkgreen.
    styles.apply(QStringLiteral("Green"));
    EXPECT_EQ(app->styleSheet(), QStringLiteral("QWidget { color: darkgreen; }"));
    app->setStyleSheet(QString());
}

// --- languages ---------------------------------------------------------------

const QString qmFolder = QStringLiteral(PM3_TEST_QM_DIR);

// A language folder "fr" with the two translation files a.qm and b.QM (both
// translate "Comments"; the second sorts last and wins).
QString layOutLanguages() {
    const QString folder = resourceFolder(QStringLiteral("languages"));
    // The description has two name elements, and the listing test expects the later one, French.
    // The literal is split after \xa7 because the following "a" is itself a hex digit and would be
    // taken into the escape.
    writeResource(folder + QStringLiteral("/fr/info.xml"),
                  "<!DOCTYPE ZWQLanguageML>\n<language>\n    <name value=\"Fran\xc3\xa7"
                  "ais\"/>\n"
                  "    <contact value=\"x@example.org\"/>\n    <name value=\"French\"/>\n</language>\n");
    // QFile::copy refuses to overwrite, so this helper needs a working directory where no earlier
    // call has left fr/a.qm. It checks with EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(QFile::copy(qmFolder + QStringLiteral("/first.qm"), folder + QStringLiteral("/fr/a.qm")));
    // The upper-case suffix checks that translation files are found whatever the case of .qm; the
    // translation test relies on this file being loaded after a.qm.
    EXPECT_TRUE(QFile::copy(qmFolder + QStringLiteral("/second.qm"), folder + QStringLiteral("/fr/b.QM")));
    writeResource(folder + QStringLiteral("/fr/notes.txt"), "not a translation");
    // This language has no translation files, so switching to it brings back the texts of the
    // source code.
    writeResource(folder + QStringLiteral("/en-us/info.xml"),
                  "<!DOCTYPE ZWQLanguageML>\n<language>\n    <name value=\"English\"/>\n"
                  "    <author value=\"Kit\"/>\n</language>\n");
    // The description is well formed and has a name, but it lies in a dot folder, which the
    // listing test expects not to find.
    writeResource(folder + QStringLiteral("/.hidden/info.xml"),
                  "<language><name value=\"Hidden\"/></language>");
    // The name element is never closed, so parsing fails; this is the folder behind the one
    // message box in the listing test.
    writeResource(folder + QStringLiteral("/broken/info.xml"),
                  "<language><name value=\"Broken\"></language>");
    // Well-formed XML with the wrong root element: the folder is left out of the list without a
    // box, unlike the malformed one.
    writeResource(folder + QStringLiteral("/other/info.xml"), "<!DOCTYPE ZWQLanguageML>\n<lang/>\n");
    QDir().mkpath(folder + QStringLiteral("/bare"));
    return folder;
}

TEST(Languages, ListsTheFoldersWithALanguageDescription) {
    // The prompt must stand before the manager is built, so that a box shown while the folders are
    // read is recorded in it.
    ScriptedPrompt prompt;
    QLanguageManager languages(QCoreApplication::instance(), layOutLanguages());
    // Of the six folders laid out, two qualify. The ASSERT protects the languageAt calls below,
    // which use fixed positions.
    ASSERT_EQ(languages.count(), 2);
    // name() gives the folder's name, which is the id that setLanguage takes; the name to show to
    // people is in QLanguageInfo.
    EXPECT_EQ(languages.name(0), QStringLiteral("en-us"));
    EXPECT_EQ(languages.name(1), QStringLiteral("fr"));
    // Positions outside the list, on either side, give an empty name.
    EXPECT_TRUE(languages.name(2).isEmpty());
    EXPECT_TRUE(languages.name(-1).isEmpty());
    const QLanguageInfo *fr = languages.languageAt(1);
    EXPECT_EQ(fr->name, QStringLiteral("French"));
    // A description without an author element leaves the field empty; the language is listed all
    // the same.
    EXPECT_TRUE(fr->author.isEmpty());
    EXPECT_EQ(fr->contact, QStringLiteral("x@example.org"));
    EXPECT_EQ(languages.languageAt(0)->author, QStringLiteral("Kit"));
    EXPECT_EQ(languages.indexOf(QStringLiteral("fr")), 1);
    EXPECT_EQ(languages.indexOf(QStringLiteral("FR")), -1);
    EXPECT_EQ(languages.indexOf(QStringLiteral(".hidden")), -1);
    // Only the malformed description showed a box.
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("XML"));
}

TEST(Languages, SetLanguageTranslatesTheInterface) {
    // Translators are installed for the whole application, so the test first makes sure that none
    // is left over from elsewhere.
    ASSERT_EQ(QColorsetManager::customName(), QStringLiteral("Custom"));
    {
        // The inner block ends the manager's life before the last check of the test, which looks
        // at what its destructor leaves behind.
        QLanguageManager languages(QCoreApplication::instance(), layOutLanguages());
        QSignalSpy changed(&languages, &QLanguageManager::langChanged);
        QColorsetManager colours(resourceFolder(QStringLiteral("none")));
        // operator[] inserts the missing key, which gives the colour set model a single row whose
        // label is translated when it is asked for.
        colours.colors[QStringLiteral("comment")];

        languages.setLanguage(QStringLiteral("fr"));
        EXPECT_EQ(languages.currentLanguage(), QStringLiteral("fr"));
        EXPECT_EQ(changed.size(), 1);
        EXPECT_EQ(QColorsetManager::customName(), QString::fromUtf8("Personnalis\xc3\xa9"));
        EXPECT_EQ(codecName(0), QString::fromUtf8("Syst\xc3\xa8me"));
        // Both files translate "Comments": the one whose name sorts last wins.
        EXPECT_EQ(colours.data(colours.index(0)).toString(), QStringLiteral("Remarques"));

        // The current language again installs it again and says so again.
        languages.setLanguage(QStringLiteral("fr"));
        EXPECT_EQ(changed.size(), 2);
        EXPECT_EQ(QColorsetManager::customName(), QString::fromUtf8("Personnalis\xc3\xa9"));

        // An unlisted id leaves no language current and changes nothing else.
        languages.setLanguage(QStringLiteral("FR"));
        // Here currentLanguage() and the visible texts part ways: no language is current, yet the
        // French translations stay installed and no signal is sent.
        EXPECT_TRUE(languages.currentLanguage().isEmpty());
        EXPECT_EQ(changed.size(), 2);
        EXPECT_EQ(QColorsetManager::customName(), QString::fromUtf8("Personnalis\xc3\xa9"));

        // Another language takes the translations away.
        languages.setLanguage(QStringLiteral("en-us"));
        EXPECT_EQ(changed.size(), 3);
        EXPECT_EQ(QColorsetManager::customName(), QStringLiteral("Custom"));
        // French is installed once more so that the manager still holds translations when the
        // block ends; otherwise the check after it would prove nothing.
        languages.setLanguage(QStringLiteral("fr"));
        EXPECT_EQ(codecName(0), QString::fromUtf8("Syst\xc3\xa8me"));
    }
    // The manager's end removes its translations.
    EXPECT_EQ(QColorsetManager::customName(), QStringLiteral("Custom"));
}

TEST(Languages, ShippedLanguage) {
    ScriptedPrompt prompt;
    // Reads the languages folder of the program itself rather than one laid out by the test, so
    // the test fails if en-us is missing there or its description is broken.
    QLanguageManager languages(QCoreApplication::instance(), QStringLiteral(TK_BIN_DIR "/languages"));
    const int index = languages.indexOf(QStringLiteral("en-us"));
    // indexOf gives -1 for an unknown id, which must not reach languageAt.
    ASSERT_GE(index, 0);
    EXPECT_FALSE(languages.languageAt(index)->name.isEmpty());
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

// --- action managers and icon sets ---------------------------------------------

class Receiver : public QObject {
    Q_OBJECT
  public:
    int triggered = 0;
    // Keeps the value of each call in order, so a test can check the sequence of states and not
    // just their number.
    QList<bool> toggles;
  public slots:
    void trigger() { ++triggered; }
    void toggle(bool on) { toggles << on; }
  signals:
    // Handed to createAction as the signal that switches an action on and off.
    void enable(bool on);
};

TEST(ActionManagers, MakeNamedActionsWiredToTheirReceiver) {
    // Both objects are declared outside the block so that they outlive the manager. If the window
    // ended first, it would delete its child actions itself, and the last check could not show
    // that the manager does.
    QObject window;
    Receiver receiver;
    {
        QActionManager actions(&window);
        // The list of contexts ends at -1: 0, 3 and 7 are taken, while the 5 behind it is ignored.
        // The slot is called on trigger, and the signal at the end drives whether the action is
        // enabled.
        QAction *open = actions.createAction({0, 3, 7, -1, 5}, QStringLiteral("file_open"), 1, false,
                                             &receiver, SLOT(trigger()), SIGNAL(enable(bool)));
        // This action is checkable, as its slot needs the new state, and has no enabling signal,
        // so receiver.enable must not affect it.
        QAction *rulers = actions.createAction({1, -1}, QStringLiteral("view_rulers"), 31, true, &receiver,
                                               SLOT(toggle(bool)));
        // An empty context list and no receiver are both accepted; the action is still named and
        // listed.
        QAction *plain = actions.createAction({}, QStringLiteral("plain"), 2, false);
        // The parent is the object given to the manager, not the manager itself.
        EXPECT_EQ(open->parent(), &window);
        EXPECT_EQ(actions.rowCount(), 3);
        EXPECT_EQ(actions.columnCount(), 2);
        // Rows follow the order of creation, so the second action made is at position 1.
        EXPECT_EQ(actions.actionAt(1), rulers);
        EXPECT_EQ(actions.findAction(QStringLiteral("plain")), plain);
        EXPECT_EQ(actions.action(QStringLiteral("view_rulers")), rulers);
        EXPECT_EQ(actions.findAction(QStringLiteral("File_open")), nullptr);

        const QActionInfo *info = QActionInfo::of(open);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->name, QStringLiteral("file_open"));
        EXPECT_EQ(info->textId, 1u);
        // Flags for contexts 0 to 7. Position 5 is false because the 5 in the list came after the
        // closing -1.
        const bool contexts[8] = {true, false, false, true, false, false, false, true};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(info->contexts[i], contexts[i]) << i;
        EXPECT_EQ(info->shortcut, nullptr);
        // An action that no manager made carries no info, so QActionInfo::of gives null and
        // callers have to check for it.
        QAction stranger;
        EXPECT_EQ(QActionInfo::of(&stranger), nullptr);

        open->trigger();
        rulers->trigger();
        rulers->trigger();
        EXPECT_EQ(receiver.triggered, 1);
        // A checkable action starts unchecked, so two triggers send true and then false.
        EXPECT_EQ(receiver.toggles, (QList<bool>{true, false}));
        emit receiver.enable(false);
        EXPECT_FALSE(open->isEnabled());
        EXPECT_TRUE(rulers->isEnabled());
    }
    // The manager deletes the actions it made.
    EXPECT_TRUE(window.findChildren<QAction *>().isEmpty());
}

// Icon sets "Classic" (two icons, one named twice), "Broken" (malformed) and
// "Plain" (no Iconset.xml).
QString layOutIconsets() {
    const QString folder = resourceFolder(QStringLiteral("iconsets"));
    // Each file has its own colour, so the colour of an icon tells which file the set mapped to
    // its name.
    writePicture(folder + QStringLiteral("/Classic/new.png"), Qt::red);
    writePicture(folder + QStringLiteral("/Classic/new2.png"), Qt::green);
    writePicture(folder + QStringLiteral("/Classic/open.png"), Qt::blue);
    // file_new stands twice, so red against green shows which element counts. The "image" element
    // is not an "icon" and maps nothing, though its file exists. quick_search_close is mapped to a
    // picture that is never written.
    writeResource(folder + QStringLiteral("/Classic/Iconset.xml"),
                  "<!DOCTYPE ZWQIconsetML>\n<iconset>\n"
                  "    <icon name=\"file_new\" file=\"new.png\"/>\n"
                  "    <icon name=\"file_open\" file=\"open.png\"/>\n"
                  "    <image name=\"file_close\" file=\"open.png\"/>\n"
                  "    <icon name=\"file_new\" file=\"new2.png\"/>\n"
                  "    <icon name=\"quick_search_close\" file=\"missing.png\"/>\n"
                  "</iconset>\n");
    writeResource(folder + QStringLiteral("/Broken/Iconset.xml"),
                  "<iconset><icon name=\"file_new\"></iconset>");
    QDir().mkpath(folder + QStringLiteral("/Plain"));
    return folder;
}

TEST(IconSets, ApplyGivesEveryActionItsIconOrNone) {
    QIconsetManager icons(layOutIconsets());
    // Sets count by folder: the malformed one and the one without a file are listed too, as their
    // content matters when they are applied.
    ASSERT_EQ(icons.count(), 3);
    EXPECT_EQ(icons.name(0), QStringLiteral("Broken"));
    // Listing alone makes no set current, so there are no icons before the first apply.
    EXPECT_TRUE(icons.icon(QStringLiteral("file_new")).isNull());

    QActionManager actions(nullptr);
    QAction *fileNew = actions.createAction({7}, QStringLiteral("file_new"), 0, false);
    QAction *fileOpen = actions.createAction({7}, QStringLiteral("file_open"), 1, false);
    QAction *fileClose = actions.createAction({7}, QStringLiteral("file_close"), 2, false);
    QAction *nameless = actions.createAction({7}, QString(), 3, false);
    // These two actions get an icon first, so that its absence after apply shows a removal and not
    // merely that nothing was set.
    QImage yellow(4, 4, QImage::Format_ARGB32);
    yellow.fill(Qt::yellow);
    for (QAction *a : {fileClose, nameless})
        a->setIcon(QIcon(QPixmap::fromImage(yellow)));

    icons.apply(QStringLiteral("Classic"), &actions, true);
    EXPECT_EQ(icons.currentName(), QStringLiteral("Classic"));
    EXPECT_EQ(iconColour(fileNew->icon()), QColor(Qt::green)); // the later element wins
    EXPECT_EQ(iconColour(fileOpen->icon()), QColor(Qt::blue));
    // An action the set does not map loses its icon.
    EXPECT_TRUE(fileClose->icon().isNull());
    EXPECT_TRUE(nameless->icon().isNull());
    EXPECT_EQ(iconColour(icons.icon(QStringLiteral("file_open"))), QColor(Qt::blue));
    EXPECT_TRUE(icons.icon(QStringLiteral("file_close")).isNull());
    // Asks for the pixmap and not for isNull() of the icon, because a QIcon made from a file name
    // need not be null when the file is missing.
    EXPECT_TRUE(icons.icon(QStringLiteral("quick_search_close")).pixmap(4, 4).isNull());
    // Row 1 is file_open, the second action made; the model shows the same icon as the action in
    // its first column.
    EXPECT_EQ(iconColour(actions.data(actions.index(1, 0), Qt::DecorationRole).value<QIcon>()),
              QColor(Qt::blue));

    // The set already current is not applied again, even to another manager;
    // without the switch, the current set's icons are given.
    QActionManager other(nullptr);
    QAction *otherNew = other.createAction({7}, QStringLiteral("file_new"), 0, false);
    icons.apply(QStringLiteral("Classic"), &other, true);
    // Classic is already current, so a call that asks for a switch returns without touching the
    // new manager's action.
    EXPECT_TRUE(otherNew->icon().isNull());
    icons.apply(QString(), &other, false);
    EXPECT_EQ(iconColour(otherNew->icon()), QColor(Qt::green));
    // No check follows: the call just has to cope with a null manager.
    icons.apply(QStringLiteral("Classic"), nullptr, false);

    // Without the switch the set's file is not read again.
    writeResource(
        resourceFolder(QStringLiteral("iconsets/Classic/Iconset.xml")),
        "<!DOCTYPE ZWQIconsetML>\n<iconset>\n    <icon name=\"file_new\" file=\"open.png\"/>\n</iconset>\n");
    icons.apply(QStringLiteral("Classic"), &other, false);
    // Reading the new file would have mapped file_new to open.png and turned the icon blue; green
    // shows that the earlier mapping is still used.
    EXPECT_EQ(iconColour(otherNew->icon()), QColor(Qt::green));
}

TEST(IconSets, SetsThatGiveNoIconsLeaveTheActionsAlone) {
    QIconsetManager icons(layOutIconsets());
    QActionManager actions(nullptr);
    QAction *fileNew = actions.createAction({7}, QStringLiteral("file_new"), 0, false);
    icons.apply(QStringLiteral("Classic"), &actions, true);
    // The starting point for the cases below: without a green icon here, "left alone" could not be
    // told from "never set".
    ASSERT_EQ(iconColour(fileNew->icon()), QColor(Qt::green));

    // A set without icons (no file, a malformed one) maps nothing; an unlisted
    // name leaves no set current, so the mapped names lead to no image.
    struct Case {
        const char *set;
        const char *current;
        // Boxes shown by the one apply under test.
        int boxes;
        // Whether the action still has its picture after the current set's icons are given out
        // again.
        bool keepsIconsAfterwards;
    };
    // Plain and Broken are listed and so become current, Broken with one box for its malformed
    // file. "classic" differs in case from the listed name, so it is unlisted and leaves the
    // current name empty.
    for (const Case c : {Case{"Plain", "Plain", 0, true}, Case{"Broken", "Broken", 1, true},
                         Case{"classic", "", 0, false}}) {
        SCOPED_TRACE(c.set);
        // Puts Classic back before each case, so the action is green again whatever the case
        // before left. The prompt is made after this call, so the box count covers the next apply
        // alone.
        icons.apply(QStringLiteral("Classic"), &actions, true);
        ScriptedPrompt prompt;
        icons.apply(QLatin1String(c.set), &actions, true);
        EXPECT_EQ(icons.currentName(), QLatin1String(c.current));
        // In each case the action keeps Classic's icon, unlike an action that a set with icons
        // does not map, which loses its own.
        EXPECT_EQ(iconColour(fileNew->icon()), QColor(Qt::green));
        EXPECT_TRUE(icons.icon(QStringLiteral("file_new")).isNull());
        EXPECT_EQ(prompt.boxes.size(), c.boxes);
        // Gives out the current set's icons without switching. After Plain or Broken there is no
        // mapping, so the action is not touched; after "classic" file_new is still mapped but has
        // no picture behind it, so its icon is replaced by an empty one.
        icons.apply(QString(), &actions, false);
        if (c.keepsIconsAfterwards) {
            EXPECT_EQ(iconColour(fileNew->icon()), QColor(Qt::green));
        } else {
            EXPECT_TRUE(fileNew->icon().pixmap(4, 4).isNull());
        }
    }
}

} // namespace

#include "resources_test.moc"

// The helpers the whole editor shares: the replaceable user prompt, the XML
// loader and its one box, the bounded reads of the program folder's sets, the
// remembered folders, the connection made once and the small string function.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "editor/settings/qiconsetmanager.h"
#include "editor/settings/qlanguagemanager.h"
#include "editor/settings/qstylemanager.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"
#include "tests/editor-common/fifoguard.h"
#include "tests/editor-common/scriptedprompt.h"

namespace {

TEST(ShellHelpers, PromptIsReplaceable) {
    QUserPrompt *standard = QUserPrompt::current();
    ASSERT_NE(standard, nullptr);
    // Without the shell's prompt nothing is shown: a box closed without a choice.
    EXPECT_EQ(standard->ask(QUserPrompt::Question, QStringLiteral("Palette changes"), QStringLiteral("q"),
                            QUserPrompt::Yes | QUserPrompt::No, QUserPrompt::Yes),
              QUserPrompt::NoButton);
    EXPECT_FALSE(promptYesNo(QStringLiteral("Discard changes"), QStringLiteral("q")));
    {
        ScriptedPrompt prompt;
        EXPECT_EQ(QUserPrompt::current(), &prompt);
        prompt.answers = {QUserPrompt::Yes};
        EXPECT_TRUE(promptYesNo(QStringLiteral("Discard changes"), QStringLiteral("q")));
        EXPECT_FALSE(promptYesNo(QStringLiteral("Discard changes"), QStringLiteral("q")));
        promptCritical(QStringLiteral("Sprite loading error"), QStringLiteral("bad"));
        promptWarning(QStringLiteral("Save SFF"), QStringLiteral("why"));
        ASSERT_EQ(prompt.boxes.size(), 4);
        EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Question);
        EXPECT_EQ(prompt.boxes[0].buttons, QUserPrompt::Yes | QUserPrompt::No);
        EXPECT_EQ(prompt.boxes[0].defaultButton, QUserPrompt::No);
        EXPECT_EQ(prompt.boxes[2].icon, QUserPrompt::Critical);
        EXPECT_EQ(prompt.boxes[2].buttons, QUserPrompt::Buttons(QUserPrompt::Ok));
        EXPECT_EQ(prompt.boxes[3].icon, QUserPrompt::Warning);
        EXPECT_EQ(prompt.boxes[3].title, QStringLiteral("Save SFF"));
    }
    EXPECT_EQ(QUserPrompt::current(), standard);
}

// The default prompt (the shell's in the program) answers whenever no prompt
// is installed, and comes back when an installed one goes.
TEST(ShellHelpers, DefaultPromptIsReplaceable) {
    struct YesPrompt : QUserPrompt {
        int asked = 0;
        Button ask(Icon, const QString &, const QString &, Buttons, Button) override {
            ++asked;
            return Yes;
        }
    } yes;
    QUserPrompt *standard = QUserPrompt::current();
    QUserPrompt::setDefault(&yes);
    EXPECT_EQ(QUserPrompt::current(), &yes);
    EXPECT_TRUE(promptYesNo(QStringLiteral("Discard changes"), QStringLiteral("q")));
    {
        ScriptedPrompt prompt;
        EXPECT_FALSE(promptYesNo(QStringLiteral("Discard changes"), QStringLiteral("q")));
    }
    EXPECT_EQ(QUserPrompt::current(), &yes);
    EXPECT_EQ(yes.asked, 1);
    QUserPrompt::setDefault(nullptr);
    EXPECT_EQ(QUserPrompt::current(), standard);
}

TEST(ShellHelpers, XmlLoaderReportsMalformedText) {
    ScriptedPrompt prompt;
    QDomDocument doc;
    QBuffer good;
    good.setData("<syntax><word name=\"x\"/></syntax>");
    good.open(QIODevice::ReadOnly);
    EXPECT_TRUE(loadXmlDocument(doc, &good));
    EXPECT_EQ(doc.documentElement().tagName(), QStringLiteral("syntax"));
    EXPECT_TRUE(prompt.boxes.isEmpty());

    QBuffer bad;
    bad.setData("<syntax><word></syntax>");
    bad.open(QIODevice::ReadOnly);
    EXPECT_FALSE(loadXmlDocument(doc, &bad));
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("XML"));
    EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Critical);
    EXPECT_FALSE(prompt.boxes[0].text.isEmpty());

    // The same from text.
    EXPECT_TRUE(loadXmlDocument(doc, QStringLiteral("<iconset><icon name=\"a\"/></iconset>")));
    EXPECT_EQ(doc.documentElement().tagName(), QStringLiteral("iconset"));
    EXPECT_EQ(prompt.boxes.size(), 1);
    EXPECT_FALSE(loadXmlDocument(doc, QStringLiteral("<iconset>")));
    ASSERT_EQ(prompt.boxes.size(), 2);
    EXPECT_EQ(prompt.boxes[1].title, QStringLiteral("XML"));
}

// The box of a malformed text names the file (for a file), the line and the
// column. Elements nested deeper than the editor's files ever are refused
// before anything follows them (a tree 50 000 deep once overflowed the stack);
// the deepest nesting allowed still loads.
TEST(ShellHelpers, XmlLoaderNamesThePlaceAndRefusesDeepNesting) {
    const QByteArray deep = QByteArray("<a>").repeated(50000) + QByteArray("</a>").repeated(50000);
    QByteArray allowed = QByteArray("<a>").repeated(MaxXmlDepth) + QByteArray("</a>").repeated(MaxXmlDepth);
    struct Case {
        const char *what;
        QByteArray text;
        QString said; // the box's text after the file's name; empty: it loads
    };
    const Case cases[] = {
        {"tags that do not match", "<syntax>\n  <word>\n</syntax>\n",
         QStringLiteral(", line 3, column 10: Opening and ending tag mismatch.")},
        {"cut short", "<syntax>\n  <word name=\"x",
         QStringLiteral(", line 2, column 16: Premature end of document.")},
        {"nested 50 000 deep", deep,
         QStringLiteral(", line 1, column 772: elements nested deeper than 256 levels")},
        {"as deep as allowed", allowed, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QDir::current().absoluteFilePath(QStringLiteral("case.xml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        for (bool fromText : {false, true}) {
            SCOPED_TRACE(fromText ? "from text" : "from the file");
            ScriptedPrompt prompt;
            QDomDocument doc;
            bool loaded = false;
            if (fromText) {
                loaded = loadXmlDocument(doc, QString::fromUtf8(c.text));
            } else {
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                loaded = loadXmlDocument(doc, &file);
                file.close();
            }
            EXPECT_EQ(loaded, c.said.isEmpty());
            if (c.said.isEmpty()) {
                EXPECT_TRUE(prompt.boxes.isEmpty());
                continue;
            }
            ASSERT_EQ(prompt.boxes.size(), 1);
            const QString expected =
                fromText ? QStringLiteral("Line") + c.said.mid(QStringLiteral(", line").size())
                         : path + c.said;
            EXPECT_TRUE(prompt.boxes[0].text.startsWith(expected)) << prompt.boxes[0].text.toStdString();
        }
    }
}

// A folder remembered under a key is in the map and in the settings, and so
// survives in the configuration file.
// The sets of the program folder read their files only when they are regular
// files of bounded size: a FIFO in place of a style sheet, an icon map or a
// language's description is never opened (it would hold the start for good),
// and a link to /dev/zero is never read (it would fill the memory); the icon
// map and the description say why in the XML box.
TEST(ShellHelpers, TheProgramFoldersSetsReadOnlyBoundedFiles) {
    const QString dir = QDir::current().absoluteFilePath(QStringLiteral("app"));
    const char *const files[] = {"styles/%1/Stylesheet.css", "iconsets/%1/Iconset.xml",
                                 "languages/%1/info.xml"};
    std::vector<std::unique_ptr<FifoGuard>> fifos;
    for (const char *file : files) {
        const QString pipe = dir + QLatin1Char('/') + QString::fromLatin1(file).arg(QStringLiteral("pipe"));
        const QString zero = dir + QLatin1Char('/') + QString::fromLatin1(file).arg(QStringLiteral("zero"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(pipe).path()));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(zero).path()));
        fifos.push_back(std::make_unique<FifoGuard>(pipe));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    }
    ScriptedPrompt prompt;
    QStyleManager styles(dir + QStringLiteral("/styles"));
    QIconsetManager icons(dir + QStringLiteral("/iconsets"));
    QLanguageManager languages(nullptr, dir + QStringLiteral("/languages"));
    EXPECT_EQ(languages.count(), 0);
    for (const char *name : {"pipe", "zero"}) {
        SCOPED_TRACE(name);
        styles.apply(QLatin1String(name));
        EXPECT_TRUE(qApp->styleSheet().isEmpty());
        icons.apply(QLatin1String(name), nullptr, true);
    }
    for (const auto &fifo : fifos)
        EXPECT_FALSE(fifo->waited());
    QStringList said;
    for (const ScriptedPrompt::Box &box : prompt.boxes)
        said << box.title + QStringLiteral(": ") + box.text.mid(dir.size());
    said.sort();
    EXPECT_EQ(said, (QStringList{QStringLiteral("XML: /iconsets/pipe/Iconset.xml is not a regular file"),
                                 QStringLiteral("XML: /iconsets/zero/Iconset.xml is not a regular file"),
                                 QStringLiteral("XML: /languages/pipe/info.xml is not a regular file"),
                                 QStringLiteral("XML: /languages/zero/info.xml is not a regular file")}));
}

TEST(ShellHelpers, RemembersFolders) {
    QMap<QString, QString> paths;
    EXPECT_EQ(pathValue(paths, QStringLiteral("pal_path")), QString());
    EXPECT_TRUE(paths.contains(QStringLiteral("pal_path")));
    EXPECT_EQ(paths.size(), 1);

    setPathValue(paths, QStringLiteral("spr_path"), QStringLiteral("/home/u/sprites"));
    EXPECT_EQ(pathValue(paths, QStringLiteral("spr_path")), QStringLiteral("/home/u/sprites"));
    EXPECT_EQ(tarkoModel()->settings[QStringLiteral("spr_path")].toString(),
              QStringLiteral("/home/u/sprites"));
    const QString config = QDir::current().absoluteFilePath(QStringLiteral("config.xml"));
    ASSERT_TRUE(tarkoModel()->save(config));
    QTarkoModel restarted;
    ASSERT_TRUE(restarted.load(config));
    EXPECT_EQ(restarted.settings[QStringLiteral("spr_path")].toString(), QStringLiteral("/home/u/sprites"));
}

class Counter : public QObject {
    Q_OBJECT
  public:
    int count = 0;
  public slots:
    void hit() { ++count; }
  signals:
    void fire();
};

TEST(ShellHelpers, ReconnectMakesOneConnection) {
    Counter sender, receiver;
    for (int i = 0; i < 10; ++i)
        reconnect(&sender, SIGNAL(fire()), &receiver, SLOT(hit()));
    emit sender.fire();
    EXPECT_EQ(receiver.count, 1);
    emit sender.fire();
    EXPECT_EQ(receiver.count, 2);
}

// The save-file question is the standard dialog with the caller's caption,
// start folder and filters; the chosen path comes back as it was chosen, a
// name typed without a suffix gets the one of the filter (as the list that
// shows such files reads them), and a cancelled dialog gives nothing.
TEST(ShellHelpers, AsksForAFileNameToSave) {
    const QString folder = QDir::currentPath();
    struct Case {
        const char *typed; // null: cancelled
        const char *filter;
        const char *chosen;
    };
    const Case cases[] = {
        {"hero.sff", "Sprites (*.sff);;All files (*)", "hero.sff"},
        {"hero", "Sprites (*.sff);;All files (*)", "hero.sff"},
        {"out51", "ACT palette (*.act)", "out51.act"},
        {"MyTurn", "State controller (*.sctrl)", "MyTurn.sctrl"},
        {"MyTurn2.sctrl", "State controller (*.sctrl)", "MyTurn2.sctrl"},
        {"notes", "All files (*)", "notes"},
        {nullptr, "Sprites (*.sff);;All files (*)", nullptr},
    };
    struct Seen {
        QString caption, directory;
        QStringList filters;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "cancelled");
        Seen seen;
        std::function<void()> answer = [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(10, answer); // not up yet
                return;
            }
            seen = Seen{dialog->windowTitle(), dialog->directory().absolutePath(), dialog->nameFilters()};
            if (c.typed) {
                dialog->selectFile(QString::fromLatin1(c.typed));
                QMetaObject::invokeMethod(dialog, "accept");
            } else {
                dialog->reject();
            }
        };
        QTimer::singleShot(0, answer);
        const QString filter = QString::fromLatin1(c.filter);
        const QString chosen = askSaveFileName(nullptr, QStringLiteral("Save sprites"), folder, filter);
        EXPECT_EQ(chosen, c.chosen ? folder + QLatin1Char('/') + QLatin1String(c.chosen) : QString());
        EXPECT_EQ(seen.caption, QStringLiteral("Save sprites"));
        EXPECT_EQ(seen.directory, folder);
        EXPECT_EQ(seen.filters, filter.split(QStringLiteral(";;")));
    }
}

TEST(ShellHelpers, PrependsACharacter) {
    const QString field = QStringLiteral("damage");
    EXPECT_EQ(prependChar('@', field), QStringLiteral("@damage"));
    EXPECT_EQ(field, QStringLiteral("damage"));
    EXPECT_EQ(prependChar('\n', QString()), QStringLiteral("\n"));
}

} // namespace

#include "shellhelpers_test.moc"

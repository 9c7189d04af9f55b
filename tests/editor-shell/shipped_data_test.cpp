// The data the editor ships beside its program: the Classic icon set gives
// every shell command a picture of its own, the Classic preset fills the
// shell's tool bars and places its side-panel controls inside the panels, and
// the folder of the tool scripts is there.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPainter>
#include <QSet>
#include <QToolButton>

#include "editor/settings/qactionmanager.h"
#include "editor/settings/qiconsetmanager.h"
#include "editor/widgets/qinterfacecontrol.h"
#include "editor/widgets/qpanelwidget.h"
#include "editor/widgets/qpresetmanager.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-shell/shellactions.h"

namespace {

const char *const findBarIcons[] = {"quick_search_regexp", "quick_search_case", "quick_search_backward",
                                    "quick_search_circular", "quick_search_close"};

QDomDocument readXml(const QString &path) {
    QDomDocument doc;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) doc.setContent(&file);
    return doc;
}

// The set's file of each icon name.
QMap<QString, QString> iconFiles() {
    QMap<QString, QString> files;
    const QDomDocument doc = readXml(QStringLiteral(TK_BIN_DIR "/iconsets/Classic/Iconset.xml"));
    for (QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("icon")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("icon")))
        files.insert(e.attribute(QStringLiteral("name")), e.attribute(QStringLiteral("file")));
    return files;
}

TEST(ShippedIconset, EveryShellCommandHasAPictureOfItsOwn) {
    QIconsetManager icons(QStringLiteral(TK_BIN_DIR "/iconsets"));
    QStringList sets;
    for (int i = 0; i < icons.count(); ++i)
        sets << icons.name(i);
    ASSERT_TRUE(sets.contains(QStringLiteral("Classic")));
    QWidget window;
    QActionManager actions(&window);
    createShellActions(actions);
    icons.apply(QStringLiteral("Classic"), &actions, true);
    ASSERT_EQ(icons.currentName(), QStringLiteral("Classic"));

    QStringList names;
    for (const ShellAction &a : shellActions())
        names << QString::fromLatin1(a.name);
    for (const char *name : findBarIcons)
        names << QString::fromLatin1(name);
    const QMap<QString, QString> files = iconFiles();

    // Each picture: 32 x 32, neither empty nor filled, drawn in several colours.
    QMap<QString, QImage> pictures;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QAction *action = actions.findAction(name);
        const QIcon icon = action ? action->icon() : icons.icon(name);
        ASSERT_FALSE(icon.isNull());
        ASSERT_TRUE(files.contains(name));
        const QImage image(QStringLiteral(TK_BIN_DIR "/iconsets/Classic/") + files.value(name));
        ASSERT_EQ(image.size(), QSize(32, 32));
        QSet<QRgb> colours;
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QRgb px = image.pixel(x, y);
                if (qAlpha(px) < 200) continue;
                ++opaque;
                colours.insert(px & 0xF0F0F0);
            }
        EXPECT_GE(colours.size(), 2);
        EXPECT_GT(opaque, 32 * 32 / 8);
        EXPECT_LT(opaque, 32 * 32 * 15 / 16);
        EXPECT_FALSE(icon.pixmap(16, 16).isNull());
        pictures.insert(files.value(name), image.convertToFormat(QImage::Format_ARGB32));
    }
    // Commands that share a picture are one command of two places (the
    // interface's and the current editor's New, Open, Save and Save as);
    // every other picture differs from all others.
    EXPECT_EQ(pictures.size(), names.size() - 4);
    const QList<QString> keys = pictures.keys();
    for (int i = 0; i < keys.size(); ++i)
        for (int j = i + 1; j < keys.size(); ++j)
            EXPECT_NE(pictures.value(keys[i]), pictures.value(keys[j]))
                << keys[i].toStdString() << " and " << keys[j].toStdString();

    // A sheet of every picture twice as large, then at 32, 24 and 16 pixels, to
    // look at (testwork/editor_shell_data_test/iconset_sheet.png).
    const int columns = 8, cell = 140, rowHeight = 90;
    QImage sheet(columns * cell, ((keys.size() + columns - 1) / columns) * rowHeight, QImage::Format_RGB32);
    sheet.fill(QColor(236, 233, 216));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < keys.size(); ++i) {
        const QPoint at((i % columns) * cell + 4, (i / columns) * rowHeight + 4);
        const QIcon icon(QStringLiteral(TK_BIN_DIR "/iconsets/Classic/") + keys[i]);
        painter.drawImage(at, pictures.value(keys[i]).scaled(64, 64));
        painter.drawPixmap(at + QPoint(68, 0), icon.pixmap(32, 32));
        painter.drawPixmap(at + QPoint(104, 0), icon.pixmap(24, 24));
        painter.drawPixmap(at + QPoint(104, 28), icon.pixmap(16, 16));
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 7));
        painter.drawText(QRect(at.x() - 4, at.y() + 68, cell, 24), Qt::AlignHCenter | Qt::TextWordWrap,
                         QString(keys[i]).remove(QStringLiteral(".png")));
    }
    painter.end();
    // Kept beside the scratch folders, which go with a test that passes.
    EXPECT_TRUE(sheet.save(QDir::current().absoluteFilePath(QStringLiteral("../../iconset_sheet.png"))));
}

// The shell's side of the interface that a preset arranges: its action
// manager with the shell's commands, its tool bar contents, the two side
// panels with one page per editor, and its action controls.
class ShellHost : public QPresetHost {
  public:
    ShellHost() : actions(&window), left(&window), right(&window) {
        createShellActions(actions);
        actions.retranslate();
        for (const char *name : {"main", "extra", "text", "animsprites", "definitions", "sprites",
                                 "animations", "commands", "states", "sounds"})
            lists.insert(QString::fromLatin1(name), new ToolBarList);
        for (const char *name : {"definitions", "sprites", "animations", "commands", "states", "sounds"})
            editorPages.insert(QString::fromLatin1(name), new QWidget(&left));
        for (const char *name : {"organizer", "palettes", "thumbnails"})
            extraPages.insert(QString::fromLatin1(name), new QWidget(&right));
        for (const ShellControl &c : shellControls())
            registered.insert(QString::fromLatin1(c.key),
                              new QInterfaceControlAction(actions.findAction(QString::fromLatin1(c.action))));
    }
    ~ShellHost() override {
        qDeleteAll(registered);
        qDeleteAll(lists);
    }

    QActionManager *actionManager() override { return &actions; }
    QList<ToolBarList *> toolBarLists() override { return lists.values(); }
    ToolBarList *toolBarList(const QString &name) override { return lists.value(name); }
    QPanelWidget *sidePanel(bool extra) override { return extra ? &right : &left; }
    QWidget *panelPage(const QString &name, bool extra) override {
        return (extra ? extraPages : editorPages).value(name);
    }
    QList<QInterfaceControl *> controls() override { return registered.values(); }
    QInterfaceControl *control(const QString &name) override { return registered.value(name); }

    QWidget window;
    QActionManager actions;
    QPanelWidget left, right;
    QMap<QString, ToolBarList *> lists;
    QMap<QString, QWidget *> editorPages, extraPages;
    QMap<QString, QInterfaceControl *> registered;
};

TEST(ShippedPreset, ClassicArrangesTheShell) {
    ScriptedPrompt prompt;
    QIconsetManager icons(QStringLiteral(TK_BIN_DIR "/iconsets"));
    QPresetManager presets(QStringLiteral(TK_BIN_DIR));
    ASSERT_GE(presets.count(), 1);
    ShellHost shell;
    presets.setHost(&shell);
    presets.apply(QStringLiteral("Classic"), QString(), QString(), QString());
    EXPECT_TRUE(prompt.boxes.isEmpty());
    EXPECT_EQ(icons.currentName(), QStringLiteral("Classic"));
    EXPECT_FALSE(shell.actions.findAction(QStringLiteral("file_open"))->icon().isNull());
    EXPECT_EQ(shell.left.minimumWidth(), presets.scaled(220));
    EXPECT_EQ(shell.left.bandHeight(), presets.scaled(30));

    // Every button and control the file names is one of the shell's.
    const QDomDocument doc = readXml(QStringLiteral(TK_BIN_DIR "/presets/Classic.xml"));
    ASSERT_EQ(doc.documentElement().tagName(), QStringLiteral("preset"));
    // The file also places the document editors' own controls, which those
    // editors register themselves: the text editors' outline trees and state
    // tools, the organizer's list and moves, and the sprites, animations and
    // sounds and palettes editors' and the thumbnails panel's (named by their
    // prefixes).
    const QSet<QString> editorControls = {
        "def_tree",    "cmd_tree", "st_tree",    "st_var_list", "st_var_log", "st_palfx",
        "st_offset",   "st_throw", "org_list",   "org_up",      "org_down",   "org_up_10",
        "org_down_10", "org_top",  "org_bottom", "org_auto",    "org_palette"};
    int buttons = 0, controls = 0;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        buttons += e.elementsByTagName(QStringLiteral("button")).size();
        const QDomNodeList named = e.elementsByTagName(QStringLiteral("control"));
        for (int i = 0; i < named.size(); ++i) {
            const QString name = named.at(i).toElement().attribute(QStringLiteral("name"));
            if (shell.registered.contains(name))
                ++controls;
            else
                EXPECT_TRUE(
                    editorControls.contains(name) || name.startsWith(QLatin1String("spr_")) ||
                    name.startsWith(QLatin1String("air_")) || name.startsWith(QLatin1String("snd_")) ||
                    name.startsWith(QLatin1String("thumb_")) || name.startsWith(QLatin1String("pal_")))
                    << name.toStdString();
        }
    }
    int listed = 0;
    for (const ToolBarList *list : shell.lists)
        listed += list->count() - list->actions.count(nullptr);
    EXPECT_EQ(listed, buttons);

    // The main tool bar holds every editor switch, so switching keeps the
    // current editor; the workspaces and the extra bar have commands.
    for (const char *name :
         {"editor_def", "editor_sff", "editor_air", "editor_cmd", "editor_st", "editor_snd"})
        EXPECT_TRUE(shell.lists.value(QStringLiteral("main"))->contains(shell.actions.findAction(name)))
            << name;
    for (const char *name : {"extra", "text", "animsprites"})
        EXPECT_GT(shell.lists.value(QString::fromLatin1(name))->count(), 0) << name;

    // Each page: its buttons below the title band, inside the panel's width,
    // none over another; every control of the shell stands somewhere.
    QSet<QString> placed;
    int placedCount = 0;
    for (const QMap<QString, QWidget *> *pages : {&shell.editorPages, &shell.extraPages})
        for (auto it = pages->cbegin(); it != pages->cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            const QList<QToolButton *> onPage = it.value()->findChildren<QToolButton *>();
            EXPECT_FALSE(onPage.isEmpty());
            for (int i = 0; i < onPage.size(); ++i) {
                const QRect r(onPage[i]->pos(), onPage[i]->minimumSize());
                placed.insert(onPage[i]->objectName());
                ++placedCount;
                EXPECT_GE(r.top(), presets.scaled(30)) << onPage[i]->objectName().toStdString();
                EXPECT_LE(r.right(), presets.scaled(220)) << onPage[i]->objectName().toStdString();
                EXPECT_EQ(onPage[i]->iconSize(), QSize(presets.scaled(16), presets.scaled(16)));
                EXPECT_TRUE(onPage[i]->autoRaise());
                for (int j = i + 1; j < onPage.size(); ++j)
                    EXPECT_FALSE(r.intersects(QRect(onPage[j]->pos(), onPage[j]->minimumSize())))
                        << onPage[i]->objectName().toStdString() << " and "
                        << onPage[j]->objectName().toStdString();
            }
        }
    EXPECT_EQ(placedCount, controls);
    for (const ShellControl &c : shellControls())
        EXPECT_TRUE(placed.contains(QString::fromLatin1(c.key))) << c.key;

    // The pages side by side, to look at (testwork/editor_shell_data_test/classic_pages.png).
    const QList<QWidget *> pages = shell.editorPages.values() + shell.extraPages.values();
    const QSize pageSize(presets.scaled(224), presets.scaled(124));
    QImage sheet(pageSize.width() * 3, pageSize.height() * 3, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setPen(Qt::gray);
    for (int i = 0; i < pages.size(); ++i) {
        pages[i]->resize(pageSize);
        QPanelWidget titled;
        titled.resize(pageSize);
        titled.setMetric(0, presets.scaled(30));
        titled.setTitle((shell.editorPages.key(pages[i]) + shell.extraPages.key(pages[i])));
        painter.drawPixmap((i % 3) * pageSize.width(), (i / 3) * pageSize.height(), titled.grab());
        painter.drawPixmap(
            (i % 3) * pageSize.width(), (i / 3) * pageSize.height() + presets.scaled(30),
            pages[i]->grab(QRect(QPoint(0, presets.scaled(30)), pageSize - QSize(0, presets.scaled(30)))));
    }
    painter.end();
    EXPECT_TRUE(sheet.save(QDir::current().absoluteFilePath(QStringLiteral("../../classic_pages.png"))));
}

} // namespace

// The script editor opens on the Tool category and saves into its folder:
// the folder ships beside the program, so that the first save finds it.
TEST(ShippedScripts, TheToolScriptsFolderShips) {
    EXPECT_TRUE(QFileInfo(QStringLiteral(TK_BIN_DIR "/scripts/tool")).isDir());
    EXPECT_TRUE(QFileInfo(QStringLiteral(TK_BIN_DIR "/scripts/project/Character/Basic.lua")).isFile());
}

// Every picture the editor names exists: the resource pictures its forms and
// sources name (the designer forms' icons and pixmaps, the pictures the code
// gives to buttons, labels and views), and the icons of every action and
// button of the main window and the editor windows with their own actions,
// once the shipped icon set is applied.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTextStream>

#include "editor/editors/image/imgedit.h"
#include "editor/editors/palettes/paleditor.h"
#include "editor/editors/canvas/spritedialogs.h"
#include "editor/model/qsprites.h"
#include "editor/scripting/scripted.h"
#include "editor/settings/qactionmanager.h"
#include "editor/settings/qiconsetmanager.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-shell/mainwindow_support.h"

// Every resource file of the program: the canvas pictures (with the axis
// presets), the about logo, the HTML export's command icons, the shell's
// pictures, the engine icon and the code editor's folding marks.
static void initProgramResources() {
    Q_INIT_RESOURCE(canvasimages);
    Q_INIT_RESOURCE(aboutlogo);
    Q_INIT_RESOURCE(cmdicons);
    Q_INIT_RESOURCE(shellimages);
    Q_INIT_RESOURCE(engineicon);
    Q_INIT_RESOURCE(codeeditor);
}

namespace {

QString readSource(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Where an icon that names a picture gives none: the icon was made from a
// file that is not there (an icon never set is null and is left alone).
bool pictureMissing(const QIcon &icon) {
    return !icon.isNull() && icon.pixmap(16, 16).isNull();
}

// The actions and buttons of a window whose picture is missing; an action the
// icon set names must have its picture too.
QStringList missingPictures(QWidget *window, const QString &where) {
    QStringList missing;
    const QIconsetManager *icons = QIconsetManager::instance();
    for (QAction *a : window->findChildren<QAction *>()) {
        const QActionInfo *info = QActionInfo::of(a);
        const QString name = info ? info->name : a->objectName();
        if (pictureMissing(a->icon()) ||
            (info && icons && !icons->icon(info->name).isNull() && a->icon().pixmap(16, 16).isNull()))
            missing << where + ": action " + name;
    }
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (pictureMissing(b->icon())) missing << where + ": button " + b->objectName();
    return missing;
}

} // namespace

// The pictures the sources and forms name as resources, each named in full
// (a name put together at run time cannot be checked), all in the program's
// resources.
TEST(Pictures, EveryResourcePictureTheSourcesAndFormsNameExists) {
    initProgramResources();

    const QRegularExpression literal(QStringLiteral("\":(/[^\"]*)\""));
    const QRegularExpression formPicture(QStringLiteral(">:(/[^<]*)<"));
    QStringList named, missing;
    QDirIterator files(QStringLiteral(TK_SOURCE_DIR "/editor"), {"*.cpp", "*.h", "*.ui"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString text = readSource(file);
        const QRegularExpression &pattern = file.endsWith(QLatin1String(".ui")) ? formPicture : literal;
        for (auto m = pattern.globalMatch(text); m.hasNext();) {
            const QString path = QLatin1Char(':') + m.next().captured(1);
            if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) continue; // a folder in a comment
            const QString where = QDir(QStringLiteral(TK_SOURCE_DIR)).relativeFilePath(file) + ": " + path;
            named << where;
            if (path.contains(QLatin1Char('%')) || QImage(path).isNull()) missing << where;
        }
    }
    EXPECT_GT(named.size(), 20) << "the sources name their pictures as ':/...' literals";
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

// The actions of the main window and of the windows with actions of their own,
// and the buttons of the add-sprite dialog (its nine axis presets), all show
// their pictures.
TEST(Pictures, EveryActionAndButtonShowsItsPicture) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    MainWindow window;
    ASSERT_FALSE(program.iconsets->currentName().isEmpty()) << "the preset applies an icon set";
    QStringList missing = missingPictures(&window, QStringLiteral("main window"));

    QSprites sprites(nullptr, 0, false);
    ImgEdit image(&window);
    missing += missingPictures(&image, QStringLiteral("image editor"));
    QMap<QString, QString> paths;
    PalEditor palettes(&window, &paths, &sprites);
    missing += missingPictures(&palettes, QStringLiteral("palette editor"));
    ScriptEd scripts(&window);
    missing += missingPictures(&scripts, QStringLiteral("script editor"));

    AddSpr add(&window, QSubItem(), QPoint());
    missing += missingPictures(&add, QStringLiteral("add sprites"));
    int axisButtons = 0;
    for (QAbstractButton *b : add.findChildren<QAbstractButton *>())
        if (b->objectName().startsWith(QLatin1String("Axis")) && !b->icon().pixmap(16, 16).isNull())
            ++axisButtons;
    EXPECT_EQ(axisButtons, 9);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

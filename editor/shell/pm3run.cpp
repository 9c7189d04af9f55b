// pm3's run: the process-wide managers, "config.xml", the first instance or
// the hand-off to a running one, the palette editor alone ("-ape") or the
// splash and the main window until it closes.
#include "editor/shell/pm3run.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSplashScreen>
#include <QThread>

#include <cstdio>

#include "editor/editors/paleditor.h"
#include "editor/language/qsyntaxprocessor.h"
#include "editor/settings/codepages.h"
#include "editor/settings/qcolorset.h"
#include "editor/settings/qiconsetmanager.h"
#include "editor/settings/qlanguagemanager.h"
#include "editor/settings/qstylemanager.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/shell/qenginerun.h"
#include "editor/shell/qmessageboxprompt.h"
#include "editor/shell/qsdlsoundplayback.h"
#include "editor/shell/startup/qsingleinstance.h"
#include "editor/shell/window/mainwindow.h"
#include "editor/shell/window/shellimages.h"
#include "editor/widgets/qpresetmanager.h"

namespace {

// How long a second instance waits for the running one to take its file.
const int handOffWaitMs = 10000;

// Waits until the running instance has taken what waits in the hand-off file.
// False when the instance holding the marker went away before it did: then
// nobody will, and this process must open it.
bool waitForTaker(const QSingleInstance &instance) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < handOffWaitMs) {
        if (QFileInfo(instance.handoffPath()).size() == 0) return true;
        if (!instance.heldByAnyone()) return false;
        QThread::msleep(20);
    }
    // The running instance is alive but busy: it takes the file when it can.
    return true;
}

void applyLookSettings() {
    QTarkoModel *settings = tarkoModel();
    QLanguageManager::instance()->setLanguage(settings->settings["language"].toString());
    QPresetManager::instance()->apply(
        settings->settings["preset"].toString(), settings->settings["iconset"].toString(),
        settings->settings["stylesheet"].toString(), settings->settings["colorset"].toString());
}

} // namespace

int runPm3(QApplication &app, const QString &folder, const QStringList &args,
           const std::function<void(MainWindow &)> &shown) {
    QCoreApplication::addLibraryPath(folder);
    initShellImages();
    app.setWindowIcon(QIcon(QStringLiteral(":/imgs/Imgs/pm3.png")));

    QPresetManager presets(folder);
    QIconsetManager iconsets(folder + QStringLiteral("/iconsets"));
    QStyleManager styles(folder + QStringLiteral("/styles"));
    QLanguageManager languages(&app, folder + QStringLiteral("/languages"));
    QColorsetManager colorsets(folder + QStringLiteral("/colorsets"));
    textFormatSet();
    // No box can show yet: what the configuration's load refused or changed
    // goes to the terminal (a file it could not read is also kept aside when
    // the editor closes, with a box that says so).
    const QString config = folder + QStringLiteral("/config.xml");
    if (!tarkoModel()->load(config) && QFileInfo::exists(config))
        std::fprintf(stderr, "pm3: %s\n", qPrintable(tarkoModel()->errorString()));
    for (const QString &warning : tarkoModel()->warnings())
        std::fprintf(stderr, "pm3: %s\n", qPrintable(warning));
    // With no engine of its own choosing the editor tests in the kit's engine, when the build
    // laid it out beside the editor.
    addKitEngine(tarkoModel(), folder);
    initCodecList();

    // What the libraries leave to the program.
    QMessageBoxPrompt messageBoxes;
    QUserPrompt::setDefault(&messageBoxes);
    QSdlSoundPlayback sound;
    QSoundPlayback::setDefault(&sound);
    installProgramServices();

    QSingleInstance instance;
    QString error;
    bool first = instance.acquire(&error);
    if (!error.isEmpty()) std::fprintf(stderr, "pm3: %s\n", qPrintable(error));
    if (first) instance.clearPending();

    int code = 0;
    const QString arg = args.size() == 2 ? args.at(1) : QString();
    const bool handOff = !arg.isEmpty() && QFileInfo::exists(arg);
    const bool handedOff = handOff && instance.handOff(arg, &error);
    if (handOff && !handedOff) std::fprintf(stderr, "pm3: %s\n", qPrintable(error));
    // A second instance leaves its file to the running one; when that one is
    // gone before taking it, this process takes its place and opens it.
    bool run = true;
    if (handOff && !first && !handedOff) {
        code = 1;
        run = false;
    } else if (handOff && !first) {
        run = !waitForTaker(instance);
        if (run) first = instance.acquire();
    }
    if (run && !handOff && arg == QLatin1String("-ape")) {
        applyLookSettings();
        // The advanced palette editor alone: no archive, no main window; the
        // program ends when the dialog closes.
        QMap<QString, QString> paths;
        PalEditor editor(nullptr, &paths, nullptr);
        editor.exec();
        run = false;
    }
    if (run) {
        auto *splash = new QSplashScreen(QPixmap(QStringLiteral(":/imgs/Imgs/Splash.png")));
        splash->show();
        QCoreApplication::processEvents();
        QThread::msleep(1000);
        MainWindowStart start;
        start.firstInstance = first;
        start.handoffFile = instance.handoffPath();
        start.takePending = [&instance] { return instance.takePending(); };
        MainWindow window(start);
        window.show();
        delete splash;
        if (shown) shown(window);
        code = app.exec();
    }
    removeProgramServices();
    QUserPrompt::setDefault(nullptr);
    QSoundPlayback::setDefault(nullptr);
    return code;
}

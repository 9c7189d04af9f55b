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
#include <QTimer>

#include <cstdio>

#include "editor/editors/palettes/paleditor.h"
#include "editor/frame/qinterface.h"
#include "editor/language/qsyntaxprocessor.h"
#include "editor/settings/codepages.h"
#include "editor/settings/qcolorset.h"
#include "editor/settings/qiconsetmanager.h"
#include "editor/settings/qlanguagemanager.h"
#include "editor/settings/qstylemanager.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"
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

// How a start that handed its file over ends its wait.
enum class WaitEnd {
    Taken,    // the running instance took the record
    TookOver, // the holder of the marker went away: this process is the first one now
    TimedOut, // nobody took it within the wait
};

// Waits until the running instance has taken `path` from the hand-off file.
// While it waits, a new first instance keeps the record (see beginWait).
WaitEnd waitForTaker(QSingleInstance &instance, const QString &path) {
    instance.beginWait();
    QElapsedTimer clock;
    clock.start();
    WaitEnd end = WaitEnd::TimedOut;
    while (clock.elapsed() < handOffWaitMs) {
        if (!instance.isPending(path)) {
            end = WaitEnd::Taken;
            break;
        }
        // Nobody holds the marker: this process takes it and reads the file
        // itself. When another start took it first, that one reads it.
        if (!instance.heldByAnyone() && instance.acquire()) {
            end = WaitEnd::TookOver;
            break;
        }
        QThread::msleep(20);
    }
    instance.endWait();
    return end;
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
    const bool firstStart = !QFileInfo::exists(config);
    if (!tarkoModel()->load(config) && !firstStart)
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
    // A second start leaves its file to the running instance. When the file
    // cannot be handed over, or nobody takes it within the wait, this process
    // opens it in a window of its own and says why.
    bool run = true;
    QString openHere, notice;
    if (handOff && !first) {
        if (!instance.handOff(arg, &error)) {
            openHere = arg;
            notice = QCoreApplication::translate("MainWindow",
                                                 "The file '%1' could not be handed to the running pm3 (%2); "
                                                 "it opens in this window.")
                         .arg(arg, error);
        } else {
            switch (waitForTaker(instance, arg)) {
            case WaitEnd::Taken:
                run = false;
                break;
            case WaitEnd::TookOver:
                first = true;
                break;
            case WaitEnd::TimedOut:
                if (instance.withdraw(arg)) {
                    openHere = arg;
                    notice = QCoreApplication::translate(
                                 "MainWindow", "The running pm3 did not take the file '%1' within %2 "
                                               "seconds; it opens in this window.")
                                 .arg(arg)
                                 .arg(handOffWaitMs / 1000);
                } else {
                    run = false; // taken at the last moment
                }
                break;
            }
        }
        if (!notice.isEmpty()) std::fprintf(stderr, "pm3: %s\n", qPrintable(notice));
    } else if (handOff && !instance.handOff(arg, &error)) {
        // The first instance opens its own file through the hand-off file;
        // when it cannot be written there, it opens it directly.
        openHere = arg;
        std::fprintf(stderr, "pm3: %s\n", qPrintable(error));
    }
    if (notice.isEmpty() && !first && !error.isEmpty())
        notice =
            QCoreApplication::translate("MainWindow", "This window cannot take files that later starts of "
                                                      "pm3 hand over: %1")
                .arg(error);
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
        start.firstStart = firstStart;
        start.handoffFile = instance.handoffPath();
        start.takePending = [&instance] { return instance.takePending(); };
        MainWindow window(start);
        if (!openHere.isEmpty()) window.frame()->openFiles({openHere});
        window.show();
        delete splash;
        if (!notice.isEmpty())
            QTimer::singleShot(0, &window, [notice] {
                promptWarning(QCoreApplication::translate("MainWindow", "Open"), notice);
            });
        if (shown) shown(window);
        code = app.exec();
    }
    removeProgramServices();
    QUserPrompt::setDefault(nullptr);
    QSoundPlayback::setDefault(nullptr);
    return code;
}

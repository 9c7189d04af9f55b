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
#include "editor/settings/qsettingsfiles.h"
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
#include "editor/settings/qkitsavefile.h"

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

// The box of what the configuration's load refused or changed: the file's
// fault (with its line and column when it is malformed) or the values that
// gave way to their defaults, at most a screenful of them.
QString configurationReport(const QString &config, bool loaded, const QStringList &problems, bool writes) {
    const int shown = 20;
    QStringList lines = problems.mid(0, shown);
    if (problems.size() > shown)
        lines << QCoreApplication::translate("MainWindow", "... and %1 more").arg(problems.size() - shown);
    QString then;
    if (loaded)
        then =
            QCoreApplication::translate("MainWindow", "The rest of the configuration is used as it stands.");
    else if (writes && QFileInfo(config).isFile())
        then = QCoreApplication::translate(
                   "MainWindow", "pm3 starts with its default settings. When it closes, the file is "
                                 "kept beside it under a name of its own (%1.bad, or %1.bad-2 and on "
                                 "when that is taken), which a box names, and the settings are saved "
                                 "in its place.")
                   .arg(config);
    else
        then =
            QCoreApplication::translate("MainWindow", "pm3 starts with its default settings and leaves the "
                                                      "file as it is.");
    return QCoreApplication::translate("MainWindow", "Some settings of %1 could not be used:\n\n%2\n\n%3")
        .arg(config, lines.join(QLatin1Char('\n')), then);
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
    app.setWindowIcon(readKitIcon(QStringLiteral(":/imgs/Imgs/pm3.png")));

    QPresetManager presets(folder);
    QIconsetManager iconsets(folder + QStringLiteral("/iconsets"));
    QStyleManager styles(folder + QStringLiteral("/styles"));
    QLanguageManager languages(&app, folder + QStringLiteral("/languages"));
    QColorsetManager colorsets(folder + QStringLiteral("/colorsets"));
    textFormatSet();
    // What the configuration's load refused or changed goes to the terminal at
    // once, and into a box once the window shows (none can show yet).
    const QString config = folder + QStringLiteral("/config.xml");
    const bool firstStart = !QFileInfo::exists(config);
    QStringList problems;
    const bool loaded = tarkoModel()->load(config);
    if (!loaded && !firstStart) problems << tarkoModel()->errorString();
    problems << tarkoModel()->warnings();
    for (const QString &problem : qAsConst(problems))
        std::fprintf(stderr, "pm3: %s\n", qPrintable(problem));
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
    // The window that runs claims the folder's settings files; another pm3
    // that holds them leaves this one reading them only.
    QSettingsFiles settingsFiles(folder);
    if (run) {
        settingsFiles.claim();
        if (!settingsFiles.lockError().isEmpty())
            std::fprintf(stderr, "pm3: %s\n", qPrintable(settingsFiles.lockError()));
        auto *splash = new QSplashScreen(readKitPixmap(QStringLiteral(":/imgs/Imgs/Splash.png")));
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
        if (!problems.isEmpty()) {
            const QString report = configurationReport(config, loaded, problems, settingsFiles.writes());
            QTimer::singleShot(0, &window, [report] {
                promptWarning(QCoreApplication::translate("MainWindow", "Configuration"), report);
            });
        }
        if (!settingsFiles.writes()) {
            const QString shared = settingsFiles.notice();
            QTimer::singleShot(0, &window, [shared] {
                promptWarning(QCoreApplication::translate("MainWindow", "Settings"), shared);
            });
        }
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

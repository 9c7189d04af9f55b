#include "editor/shell/qenginerun.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"
#include "editor/shell/tarkodlg.h"
#include "editor/settings/qkitsavefile.h"

namespace {

const QRegularExpression &placeholderPattern() {
    static const QRegularExpression pattern(QStringLiteral("%(\\d{1,2})"));
    return pattern;
}

// The run command's texts belong to the interface that shows them.
QString interfaceText(const char *text) {
    return QCoreApplication::translate("QInterface", text);
}

// True when something is at the path, a dangling link included.
bool occupied(const QString &path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The box after an engine that ended with an error: how it ended, the error
// lines of the log it wrote in this run (naming the user's files, not the test
// copies, which are gone), and where that log is.
void showEngineError(const QEngineRun &run, const QString &logPath, const QDateTime &logBefore) {
    QString text = run.crashed()
                       ? interfaceText("T.A.R.K.O. stopped unexpectedly.")
                       : interfaceText("T.A.R.K.O. ended with an error (exit code %1).").arg(run.exitCode());
    const QFileInfo info(logPath);
    // a log that the run did not write is another run's
    QStringList errors;
    if (info.isFile() && (!logBefore.isValid() || info.lastModified() != logBefore)) {
        QFile log;
        if (openKitReadFile(log, logPath)) errors = engineLogErrors(log.readAll());
    }
    for (QString &line : errors)
        line = run.userNames(line);
    if (!errors.isEmpty()) text += QStringLiteral("\n\n") + errors.join(QLatin1Char('\n'));
    // named as the engine's entry names its folder
    text += QStringLiteral("\n\n") + interfaceText("Its log: %1").arg(QDir::toNativeSeparators(logPath));
    promptCritical(interfaceText("Run in T.A.R.K.O."), text);
}

} // namespace

QList<int> placeholderNumbers(const QString &params) {
    QList<int> numbers;
    QRegularExpressionMatchIterator it = placeholderPattern().globalMatch(params);
    while (it.hasNext()) {
        const int n = it.next().captured(1).toInt();
        if (!numbers.contains(n)) numbers.append(n);
    }
    return numbers;
}

QString replacePlaceholders(const QString &params, const QMap<int, QString> &names) {
    QString out;
    int from = 0;
    QRegularExpressionMatchIterator it = placeholderPattern().globalMatch(params);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += params.midRef(from, m.capturedStart() - from);
        const int n = m.captured(1).toInt();
        out += names.contains(n) ? names.value(n) : m.captured();
        from = m.capturedEnd();
    }
    return out + params.midRef(from);
}

QStringList splitParameters(const QString &line) {
    return line.split(QLatin1Char(' '));
}

QString engineFolderProblem(const QString &exe, bool checkProgram) {
    if (checkProgram) {
        if (exe.isEmpty()) return interfaceText("No program is chosen for the engine.");
        const QFileInfo program(exe);
        if (!program.exists()) return interfaceText("%1 does not exist.").arg(exe);
        if (!program.isFile() || !program.isExecutable())
            return interfaceText("%1 is not a program.").arg(exe);
    }
    const QString folder = QFileInfo(exe).path();
    const QFileInfo config(folder + QStringLiteral("/data/tarko.cfg"));
    if (!config.isFile())
        return interfaceText("%1 cannot find its game data: it runs in %2, which has no data/tarko.cfg. "
                             "Choose the tarko of a game folder (the kit's is build/release/game/tarko).")
            .arg(exe, QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()));
    return QString();
}

QStringList engineLogErrors(const QByteArray &log) {
    const QStringList lines = QString::fromLocal8Bit(log).split(QLatin1Char('\n'));
    // The last report: "Error detected." ... "Clipboard tail:", with the lines before it that
    // name the cause ("Library ... message: ...", "Out of memory error.").
    int detected = -1;
    for (int i = lines.size() - 1; i >= 0 && detected < 0; --i)
        if (lines.at(i).trimmed() == QLatin1String("Error detected.")) detected = i;
    if (detected < 0) return {};
    int from = detected;
    while (from > 0) {
        const QString before = lines.at(from - 1).trimmed();
        if (before.isEmpty() || before.startsWith(QLatin1String("Library ")) ||
            before == QLatin1String("Out of memory error."))
            --from;
        else
            break;
    }
    QStringList errors;
    for (int i = from; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line == QLatin1String("Clipboard tail:")) break;
        if (!line.isEmpty() && i != detected) errors << line;
    }
    return errors;
}

QString kitEnginePath(const QString &programFolder) {
    const QString exe = QDir::cleanPath(programFolder + QStringLiteral("/../game/tarko"));
    return engineFolderProblem(exe, true).isEmpty() ? exe : QString();
}

QString runParameters(const QTarkoEntry &entry, const QProject *current) {
    if (!current || current->type() != QProjectType::Stage || entry.stageParams.isEmpty())
        return entry.params;
    // A line that already names the current project as the stage plays it so.
    const QStringList arguments = splitParameters(entry.params);
    for (int i = 0; i + 1 < arguments.size(); ++i)
        if ((arguments.at(i) == QLatin1String("-s") || arguments.at(i) == QLatin1String("-stage")) &&
            arguments.at(i + 1) == QLatin1String("%0"))
            return entry.params;
    return entry.stageParams;
}

bool addKitEngine(QTarkoModel *store, const QString &programFolder) {
    if (store->rowCount() != 0) return false;
    const QString exe = kitEnginePath(programFolder);
    if (exe.isEmpty()) return false;
    return store->addEntry(QStringLiteral("T.A.R.K.O."), exe, QStringLiteral("%0 basic -p2.ai 1"), QString());
}

// ------------------------------------------------------------------ QEngineRun

QEngineRun::QEngineRun(const QString &exe, const QString &params, QObject *parent)
    : QObject(parent), exe_(exe), folder_(QFileInfo(exe).path()), line_(params),
      numbers_(placeholderNumbers(params)) {}

QEngineRun::~QEngineRun() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(1000);
    }
}

QString QEngineRun::freeName(int from) {
    for (int k = from;; ++k) {
        const QString name = QStringLiteral("pm3_%1").arg(k);
        if (names_.contains(name) || occupied(folder_ + QStringLiteral("/chars/") + name) ||
            occupied(folder_ + QStringLiteral("/stages/") + name + QStringLiteral(".def")) ||
            occupied(folder_ + QStringLiteral("/stages/") + name + QStringLiteral(".sff")))
            continue;
        names_.append(name);
        return name;
    }
}

QString QEngineRun::runFolder() {
    if (runFolder_.isEmpty()) {
        QString why;
        const QString made = made_.makeTemporaryFolder(QStringLiteral("pm3_run-"), &why);
        if (made.isEmpty()) {
            notMade_ << QDir::tempPath() + QStringLiteral("/pm3_run-: ") + why;
            return QString();
        }
        runFolder_ = made + QLatin1Char('/');
        roots_.append(runFolder_);
    }
    return runFolder_;
}

void QEngineRun::copyProjects(QProject *current, const QList<QProject *> &projects) {
    QMap<int, QString> names;
    int next = 0;
    for (int k = 0; k < numbers_.size(); ++k) {
        const int n = numbers_.at(k);
        if (n > projects.size()) continue;
        QProject *project = n == 0 ? current : projects.at(n - 1);
        if (!project) continue;
        // Each name is the first free one from the number's position on, so a
        // folder or file already in the engine's folder is never written over.
        const QString name = freeName(qMax(k, next));
        next = name.midRef(4).toInt() + 1;

        QString target;
        // The copy goes only into folders the run holds: a "chars" or "stages" folder it makes goes
        // again with it, one that is there is held as it is; a character's own folder is made.
        auto hold = [this](const QString &folder, bool make) {
            QString why;
            if (make ? made_.makeFolder(folder, &why) : made_.holdFolder(folder, &why)) return true;
            notMade_ << folder + QStringLiteral(": ") + why;
            return false;
        };
        auto kindFolder = [&](const char *kind) {
            const QString folder = folder_ + QLatin1Char('/') + QLatin1String(kind);
            if (!held_.contains(folder)) {
                if (!hold(folder, !occupied(folder))) return QString();
                held_ << folder;
            }
            return folder + QLatin1Char('/');
        };
        switch (project->type()) {
        case QProjectType::Character: {
            const QString chars = kindFolder("chars");
            if (chars.isEmpty() || !hold(chars + name, true)) break;
            target = chars + name + QLatin1Char('/');
            roots_.append(target);
            break;
        }
        case QProjectType::Stage:
            target = kindFolder("stages");
            break;
        default:
            target = runFolder();
            break;
        }
        for (const QString &file : project->copiedFileNames())
            if (!file.isEmpty() && !QProject::nameStaysInside(file))
                skipped_.append(name + QStringLiteral(": ") + file);

        // the copy's names in the engine's log stand for the user's files
        const QDefinitionFiles files = project->definitions()->files();
        const QString defName = QFileInfo(project->definitions()->filePath()).fileName();
        const QString own = QDir::toNativeSeparators(files.folder + QLatin1Char('/'));
        switch (project->type()) {
        case QProjectType::Character:
            userNames_.append(qMakePair(QStringLiteral("chars/") + name + QLatin1Char('/'), own));
            break;
        case QProjectType::Stage:
            userNames_.append(
                qMakePair(QStringLiteral("stages/") + name + QStringLiteral(".sff"),
                          own + QDir::toNativeSeparators(files.name(QProjectFileType::SffFile))));
            userNames_.append(
                qMakePair(QStringLiteral("stages/") + name + QStringLiteral(".def"), own + defName));
            break;
        default:
            if (!target.isEmpty()) userNames_.append(qMakePair(target, own));
            break;
        }
        userNames_.append(qMakePair(name + QStringLiteral(".def"), defName));
        if (!target.isEmpty()) {
            const QMetaObject::Connection forward =
                connect(project, &QProject::progress, this, &QEngineRun::progress, Qt::DirectConnection);
            const int before = created_.size();
            project->saveCopy(target, name, created_);
            disconnect(forward);
            // each file as the copy left it, which alone the clean-up removes
            for (int i = before; i < created_.size(); ++i)
                made_.noteWritten(created_.at(i));
            // The engine writes the computer player's learned data beside the copy's definition
            // at the end of a match: the run makes that file too, when the copy holds none.
            if (project->type() == QProjectType::Character && !files.learnedData.isEmpty() &&
                QProject::nameStaysInside(files.learnedData)) {
                const QString learned = target + files.learnedData;
                if (!created_.contains(learned) && !QFileInfo::exists(learned)) {
                    created_.append(learned);
                    made_.noteExpected(learned);
                }
            }
        }
        names.insert(n, name);
    }
    line_ = replacePlaceholders(line_, names);
}

bool QEngineRun::execute() {
    if (running_ || process_) return false;
    process_ = makeKitProcess(this);
    // The engine's output is not read: it goes where the editor's goes rather
    // than piling up in memory during a long run.
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    process_->setWorkingDirectory(QFileInfo(folder_).absoluteFilePath());
    connect(process_, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this](int, QProcess::ExitStatus) { ended_ = true; });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) failed_ = true;
    });
    running_ = true;
    // The engine is named by its path: a bare name is a file in the current
    // folder, never one looked up on the search path.
    startKitProgram(*process_, exe_, arguments());
    while (!ended_ && !failed_ && process_->state() != QProcess::NotRunning) {
        process_->waitForFinished(10);
        QCoreApplication::processEvents();
    }
    running_ = false;
    if (failed_ || !ended_) {
        error_ = process_->errorString();
        return false;
    }
    exitCode_ = process_->exitCode();
    crashed_ = process_->exitStatus() == QProcess::CrashExit;
    return true;
}

QString QEngineRun::userNames(const QString &line) const {
    QString out = line;
    for (const auto &n : userNames_) {
        // a name counts where it starts a word: pm3_1.def is not the end of xpm3_1.def
        const QRegularExpression at(QStringLiteral("(^|[^A-Za-z0-9_])") +
                                    QRegularExpression::escape(n.first));
        QString replacement = n.second;
        replacement.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        out.replace(at, QStringLiteral("\\1") + replacement);
    }
    return out;
}

void QEngineRun::cleanUp() {
    // through the folders the copies made and the ones they were put in, never by a name again
    left_ << made_.remove();
    created_.clear();
    roots_.clear();
    runFolder_.clear();
    held_.clear();
}

// ------------------------------------------------------------------ QEngineRunner

QEngineRunner::QEngineRunner(QWidget *window, QTarkoModel *store, QObject *parent)
    : QObject(parent), window(window), store(store) {}

QEngineRunner::Result QEngineRunner::run(QProject *current, const QList<QProject *> &projects) {
    if (running) return Busy;
    const QString title = interfaceText("Warning!");
    if (store->rowCount() == 0) {
        promptWarning(
            title,
            interfaceText("Oops, you need to configure a T.A.R.K.O. first. Do it in the Tools / Options."));
        return NoEngine;
    }
    QTarkoEntry entry;
    if (store->rowCount() == 1) {
        entry = store->entry(0);
    } else {
        TarkoRunDlg dialog(window, store);
        if (dialog.exec() != QDialog::Accepted) return Cancelled;
        entry.exe = dialog.executable();
        entry.params = dialog.parameters();
        entry.stageParams = dialog.stageParameters();
    }
    const QString exe = entry.exe;
    const QString params = runParameters(entry, current);

    QEngineRun run(exe, params);
    if (run.numbers().isEmpty()) {
        promptWarning(
            title,
            interfaceText("Oops, wrong parameters on the T.A.R.K.O. configuration. Check it in the Tools / "
                          "Options."));
        return WrongParameters;
    }
    // An engine that would not find its game data writes nothing into its folder either.
    const QString problem = engineFolderProblem(exe, false);
    if (!problem.isEmpty()) {
        promptWarning(title, problem);
        return NoGameData;
    }
    running = true;
    emit runningChanged(true);
    connect(&run, &QEngineRun::progress, this, &QEngineRunner::progress, Qt::DirectConnection);
    run.copyProjects(current, projects);
    if (!run.skippedNames().isEmpty())
        promptWarning(
            title,
            interfaceText("These files lead out of the project's folder and were not copied for the test:") +
                QLatin1Char('\n') + run.skippedNames().join(QLatin1Char('\n')));
    if (!run.notMade().isEmpty())
        promptWarning(title, interfaceText("These folders for the test copies could not be made or held, and "
                                           "nothing was copied into them:") +
                                 QLatin1Char('\n') + run.notMade().join(QLatin1Char('\n')));
    const QString logPath = run.engineFolder() + QStringLiteral("/tarko.log");
    const QFileInfo logInfo(logPath);
    const QDateTime logBefore = logInfo.isFile() ? logInfo.lastModified() : QDateTime();
    const bool started = run.execute();
    run.cleanUp();
    if (!run.left().isEmpty())
        promptWarning(title, interfaceText("Some of the test copies were left where they are, with what "
                                           "they hold that the test did not write there, or why they could "
                                           "not be removed:") +
                                 QLatin1Char('\n') + run.left().join(QLatin1Char('\n')));
    Result result = started ? Ran : NotStarted;
    if (!started) {
        promptWarning(title, interfaceText("could not start %1").arg(exe) + QStringLiteral(" (") +
                                 run.errorString() + QLatin1Char(')'));
    } else if (run.crashed() || run.exitCode() != 0) {
        result = EndedWithError;
        showEngineError(run, logPath, logBefore);
    }
    running = false;
    emit runningChanged(false);
    emit runEnded();
    return result;
}

#include "moc_qenginerun.cpp"

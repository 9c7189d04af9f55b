// Testing open projects in the engine. The parameter line of a configured
// engine names projects by numbered placeholders ("%0" the current project,
// "%N" the project of tab N); a run writes a test copy of every project named
// into the engine's "chars" or "stages" folder under a free name "pm3_<k>",
// puts those names into the line, starts the engine in its own folder, keeps
// the editor responsive until the engine has ended, then deletes exactly what
// it wrote: a folder it made goes only once it holds nothing else, and what
// the run put there is left and named.
#ifndef PM3_SHELL_QENGINERUN_H
#define PM3_SHELL_QENGINERUN_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "editor/settings/qkitsavefile.h"

class QProject;
class QTarkoModel;
struct QTarkoEntry;
class QWidget;

// The distinct placeholder numbers of a parameter line ("%" and one or two
// digits), in the order of their first appearance.
QList<int> placeholderNumbers(const QString &params);
// The line with every placeholder whose number has a name replaced by that
// name, in one pass from left to right ("%1" never touches "%12"; "%05" is
// number 5). Placeholders without a name stay as written.
QString replacePlaceholders(const QString &params, const QMap<int, QString> &names);
// The engine's arguments: the line split at every single space, empty parts
// kept; nothing is quoted or unquoted.
QStringList splitParameters(const QString &line);
// Why the engine at `exe` cannot play in its folder, or an empty string when it
// can: the engine runs with its own folder as the working folder and reads its
// game data from there ("data/tarko.cfg"), so a program without that file
// beside it in "data" ends at once. `checkProgram` also asks that `exe` names
// a program (the entry dialog asks it; a run leaves that to the start).
QString engineFolderProblem(const QString &exe, bool checkProgram);
// The error lines of an engine's status log ("tarko.log"): the report the
// engine writes when it ends with an error (from its cause to "Clipboard
// tail:"), one string per non-empty line; empty when the log holds none.
QStringList engineLogErrors(const QByteArray &log);
// The kit's own engine as the build lays it out beside the editor: the program
// "tarko" in the game folder "game" next to the editor's folder, when it can
// play there; else an empty string.
QString kitEnginePath(const QString &programFolder);
// The parameter line a run of `entry` uses. The engine takes a stage only as
// the stage of a match ("-s"), never where a fighter goes: for a current
// project that is a stage, the entry's stage line, unless its parameter line
// names the current project as the stage already ("-s %0" or "-stage %0") or
// the stage line is empty. Any other project: the parameter line.
QString runParameters(const QTarkoEntry &entry, const QProject *current);
// Adds the kit's engine (kitEnginePath) as the entry "T.A.R.K.O." with the
// parameter line "%0 basic -p2.ai 1" (and the default stage line) when the
// store has no engine at all; true when it was added.
bool addKitEngine(QTarkoModel *store, const QString &programFolder);

// One run: its own test copies, process and state, so two runs never share
// what tells them their engine has ended.
class QEngineRun : public QObject {
    Q_OBJECT
  public:
    QEngineRun(const QString &exe, const QString &params, QObject *parent = nullptr);
    ~QEngineRun() override;

    // The placeholder numbers of the parameter line; empty: nothing to test.
    const QList<int> &numbers() const { return numbers_; }

    // Writes the test copy of every project that a number names: `current` for
    // 0, `projects` (in tab order) at N - 1 for N; numbers beyond the open
    // projects are skipped. A character goes to "chars/<name>/", a stage to
    // "stages/<name>.def" and ".sff", any other project into the run's own
    // temporary folder. Names in a definition that lead out of the project's
    // folder are not copied; skippedNames() lists them.
    void copyProjects(QProject *current, const QList<QProject *> &projects);

    // Starts the engine with its folder as the working folder and processes the
    // editor's events every 10 milliseconds until it has ended. False when it
    // could not be started (errorString() says why).
    bool execute();
    // Deletes what this run wrote, through the folders it made and held (never by a
    // name another program may have replaced meanwhile): each file of its copies that
    // is still the file written, then the folders it made (the deepest first), each
    // only while its name still refers to it and it holds nothing more. What stays
    // (a file put in place of one the run wrote, a folder that holds files the run
    // did not write, a folder whose name now refers to something else) is listed in
    // left() with why.
    void cleanUp();

    QString engineFolder() const { return folder_; }
    // The arguments the engine is started with (after copyProjects).
    QStringList arguments() const { return splitParameters(line_); }
    // The files the copies wrote, which the clean-up deletes.
    const QStringList &created() const { return created_; }
    // The folders the copies made (a character's "chars/<name>", the run's own
    // temporary folder), which the clean-up deletes once they hold nothing.
    const QStringList &madeRoots() const { return roots_; }
    // What the clean-up left, each with what it holds or why
    // (".../chars/pm3_0: learned.ai").
    const QStringList &left() const { return left_; }
    // "<folder>: <why>" for each folder a copy was to go into that could not be made (or held),
    // into which nothing was copied.
    const QStringList &notMade() const { return notMade_; }
    // "<test name>: <file name>" for each name of a definition that was not copied.
    const QStringList &skippedNames() const { return skipped_; }
    QString errorString() const { return error_; }
    bool isRunning() const { return running_; }
    // How the engine ended (after execute() gave true): its exit code, and
    // whether it crashed rather than exited.
    int exitCode() const { return exitCode_; }
    bool crashed() const { return crashed_; }
    // A line of the engine's log with the test copies' names (chars/pm3_0/hero.snd,
    // pm3_0.def, stages/pm3_1.def) put back as the user's own files.
    QString userNames(const QString &line) const;

  signals:
    // The copy routine's progress, for a progress dialog titled
    // "Saving project for testing...".
    void progress(uint pos, uint max, bool &allow);

  private:
    QString freeName(int from);
    QString runFolder();

    QString exe_;
    QString folder_;
    QString line_;
    QList<int> numbers_;
    QStringList created_;
    QStringList roots_;
    // The folders the copies were made in and the files they wrote, held so that the clean-up
    // removes them through those folders alone; the engine's "chars" and "stages" held so far.
    QKitMadeFiles made_;
    QStringList held_;
    QStringList notMade_;
    QStringList left_;
    QStringList skipped_;
    QStringList names_;
    // What each copy is called in the engine's folder, and the user's file or folder it stands
    // for, in the order they are put back.
    QList<QPair<QString, QString>> userNames_;
    QString runFolder_;
    QString error_;
    QProcess *process_ = nullptr;
    bool running_ = false;
    bool ended_ = false;
    bool failed_ = false;
    int exitCode_ = 0;
    bool crashed_ = false;
};

// The run command of the editor: the engine check and choice, the copies, the
// run and the clean-up, with the user told through message boxes. One run at a
// time: the run action is disabled while runningChanged says true, and a run
// asked for meanwhile is refused.
class QEngineRunner : public QObject {
    Q_OBJECT
  public:
    // NoGameData: the engine's folder holds no game data, nothing was copied or
    // started; EndedWithError: the engine ran and ended with an error, which
    // was shown with the error lines of its log.
    enum Result { NoEngine, Cancelled, WrongParameters, NoGameData, NotStarted, Ran, EndedWithError, Busy };

    // `window` parents the dialog; `store` holds the engines (neither owned).
    QEngineRunner(QWidget *window, QTarkoModel *store, QObject *parent = nullptr);

    Result run(QProject *current, const QList<QProject *> &projects);
    bool isRunning() const { return running; }

  signals:
    void runningChanged(bool running);
    // A run is over and its copies are gone: the current editor takes its
    // project up again.
    void runEnded();
    // The copy routine's progress (see QEngineRun::progress).
    void progress(uint pos, uint max, bool &allow);

  private:
    QWidget *window;
    QTarkoModel *store;
    bool running = false;
};

#endif

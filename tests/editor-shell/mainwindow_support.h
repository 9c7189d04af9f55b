// The program as main() sets it up, over a program folder in the test's
// scratch folder that holds the shipped data (presets, icon sets, styles,
// colour sets, languages, syntax descriptions, shortcuts): the process-wide
// managers, the services installed for the libraries, default settings.
#ifndef PM3_TESTS_EDITOR_SHELL_MAINWINDOW_SUPPORT_H
#define PM3_TESTS_EDITOR_SHELL_MAINWINDOW_SUPPORT_H

#include <QApplication>
#include <QDir>
#include <QFile>

#include <memory>

#include "editor/frame/qinterface.h"
#include "editor/settings/qcolorset.h"
#include "editor/settings/qiconsetmanager.h"
#include "editor/settings/qlanguagemanager.h"
#include "editor/settings/qstylemanager.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/shell/window/mainwindow.h"
#include "editor/widgets/qpresetmanager.h"
#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

// The shipped data files a program folder holds.
inline const char *const programData[] = {"presets",        "iconsets",      "styles",
                                          "colorsets",      "languages",     "syntax_tarko.xml",
                                          "syntax_lua.xml", "shortcuts.xml", "completer.xml"};

// Copies the shipped data of the build into `folder`.
inline void layOutProgramData(const QString &folder) {
    QDir().mkpath(folder);
    for (const char *name : programData) {
        const std::string from = std::string(TK_BIN_DIR) + "/" + name;
        const std::string to = folder.toStdString() + "/" + name;
        if (QFileInfo(QString::fromStdString(from)).isDir())
            tkt::CopyTree(from, to);
        else
            QFile::copy(QString::fromStdString(from), QString::fromStdString(to));
    }
}

// The program folder pointed at `program` and XDG_RUNTIME_DIR (the session folder, which holds
// the single-instance marker) at `runtime` while it lives; both are put back when it goes.
struct ProgramFolders {
    QByteArray oldRuntime;
    ProgramFolders(const QString &program, const QString &runtime) : oldRuntime(qgetenv("XDG_RUNTIME_DIR")) {
        QInterface::setProgramFolder(program);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
    ~ProgramFolders() {
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        QInterface::setProgramFolder(QString());
    }
    ProgramFolders(const ProgramFolders &) = delete;
    ProgramFolders &operator=(const ProgramFolders &) = delete;
};

// A session folder of its own for a run (mode 700, as the system makes one); its path.
inline QString makeSessionFolder(const QString &path) {
    EXPECT_TRUE(QDir().mkpath(path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The editor's program run as a user runs it, in a scratch folder: the build's data laid out in
// <scratch>/app and the program folder pointed there, and a session folder of its own,
// <scratch>/runtime, as XDG_RUNTIME_DIR; both are put back when it goes.
struct ScratchProgram {
    QString program;
    std::unique_ptr<ProgramFolders> folders;
    explicit ScratchProgram(const QString &scratch) : program(scratch + QStringLiteral("/app")) {
        layOutProgramData(program);
        folders = std::make_unique<ProgramFolders>(program,
                                                   makeSessionFolder(scratch + QStringLiteral("/runtime")));
    }
};

// Closes the window as a user who set not to be asked on closing closes it; a window that stays
// open ends the run (so that no test waits for it). Whether it closed.
inline bool closeUnasked(MainWindow &window) {
    tarkoModel()->settings["confirm_close"] = false;
    const bool closed = window.close();
    if (!closed) qApp->quit();
    return closed;
}

struct ProgramSetup {
    QString folder;
    std::unique_ptr<QPresetManager> presets;
    std::unique_ptr<QIconsetManager> iconsets;
    std::unique_ptr<QStyleManager> styles;
    std::unique_ptr<QLanguageManager> languages;
    std::unique_ptr<QColorsetManager> colorsets;

    explicit ProgramSetup(const QString &programFolder = QString()) {
        folder = programFolder.isEmpty() ? QString::fromStdString(tkt::ScratchDir()) + "/app" : programFolder;
        layOutProgramData(folder);
        QInterface::setProgramFolder(folder);
        tarkoModel()->loadDefaults();
        tarkoModel()->clearEntries();
        tarkoModel()->settings["confirm_close"] = false;
        makeManagers();
        installProgramServices();
    }
    void makeManagers() {
        presets.reset(new QPresetManager(folder));
        iconsets.reset(new QIconsetManager(folder + "/iconsets"));
        styles.reset(new QStyleManager(folder + "/styles"));
        languages.reset(new QLanguageManager(qApp, folder + "/languages"));
        colorsets.reset(new QColorsetManager(folder + "/colorsets"));
    }
    ~ProgramSetup() {
        removeProgramServices();
        tarkoModel()->clearEntries();
        colorsets.reset();
        languages.reset();
        styles.reset();
        iconsets.reset();
        presets.reset();
        qApp->setStyleSheet(QString());
        QInterface::setProgramFolder(QString());
    }
};

#endif

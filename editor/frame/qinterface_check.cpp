// The interface's report on the current project (the issue indicator, the
// status text, the issues list) and its backup commands.
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>

#include "editor/frame/backupsdlg.h"
#include "editor/frame/qclickablelabel.h"
#include "editor/frame/qinterface.h"
#include "editor/frame/qprogress.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"
#include "editor/settings/qkitsavefile.h"

// Turns the current project's state into status displays and runs the check and backup commands on
// it. The two display methods read the project at the moment of the call, so they must be called
// again after it changes. Making and loading a backup run under a progress object connected to the
// project's progress signal, and a failure ends in a message box. Without a current project
// nothing happens, except that the check still shows the issues window. Errors outrank warnings in
// the indicator: with 2 errors and 5 warnings, icon and tip mention only the errors.
void QInterface::updateErrorStatus() {
    if (!currentProject) return;
    const QMessageList *messages = currentProject->messages();
    const int errors = int(messages->errors());
    const int warnings = int(messages->warnings());
    QString icon, tip;
    if (errors >= 1) {
        icon = QStringLiteral(":/imgs/Imgs/error.png");
        tip = tr("%n error(s) found!", "", errors);
    } else if (warnings >= 1) {
        icon = QStringLiteral(":/imgs/Imgs/warn.png");
        tip = tr("%n warnings found!", "", warnings);
    } else {
        icon = QStringLiteral(":/imgs/Imgs/ok.png");
        tip = tr("No issues found!");
    }
    statusIcon->setPixmap(readKitPixmap(icon));
    statusIcon->setToolTip(tip);
}

void QInterface::updateProjectStatus() {
    if (!currentProject) return;
    QString type;
    switch (currentProject->type()) {
    case QProjectType::Character:
        type = tr("Character");
        break;
    case QProjectType::Storyboard:
        type = tr("Storyboard");
        break;
    case QProjectType::Stage:
        type = tr("Stage");
        break;
    case QProjectType::Font:
        type = tr("Font");
        break;
    }
    const quint32 version = currentProject->definitions()->version();
    // The top byte is the major number and the next byte the minor one, both printed in decimal:
    // 0x010A0000 gives "1.10". The low 16 bits are not shown, and only a word that is zero as a
    // whole reads as Beta.
    const QString versionText = version == 0
                                    ? QStringLiteral("Beta")
                                    : QStringLiteral("%1.%2").arg(version >> 24).arg((version >> 16) & 0xff);
    setStatusText(3, tr("Project: %1, Version: T.A.R.K.O. %2").arg(type, versionText));
}

void QInterface::fileCheck() {
    // what the definition does not name is looked at anew
    if (currentProject) currentProject->checkFiles();
    if (errorDialog) errorDialog->show();
}

void QInterface::fileBackup() {
    QProject *project = currentProject;
    if (!project) return;
    const QString folder = project->definitions()->files().folder;
    bool made;
    // The block ends the progress object's life before a message box opens; the result and the
    // path must therefore be declared outside it.
    QString where;
    {
        QProgress progress(mainWindow, tr("Creating backup..."), &taskbar);
        connect(project, SIGNAL(progress(uint, uint, bool &)), &progress,
                SLOT(onProgress(uint, uint, bool &)));
        made = project->backup(&where);
    }
    if (made) {
        QUserPrompt::current()->ask(QUserPrompt::Information, tr("Backup"),
                                    tr("The backup of the project was written into the folder %1.")
                                        .arg(QDir::toNativeSeparators(QDir::cleanPath(where))),
                                    QUserPrompt::Ok, QUserPrompt::Ok);
        return;
    }
    // Tells a project without a usable folder from a failed write. Both texts go into one arg
    // call, so a folder name containing "%2" is not replaced by the failure list.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        promptWarning(tr("Backup"), tr("Backup not created: the project has no folder yet. Save it first."));
    else
        promptCritical(tr("Backup"), tr("Backup not created completely: not every file could be written into "
                                        "the folder \"backup\" of %1.\n%2")
                                         .arg(folder, project->saveFailures().join(QLatin1Char('\n'))));
}

void QInterface::fileLoadBackup() {
    QProject *project = currentProject;
    if (!project) return;
    QString file;
    {
        BakDlg dialog(mainWindow, project->definitions()->fileName());
        if (dialog.exec() != QDialog::Accepted) return;
        file = dialog.selectedFile();
    }
    // The choice comes before the question about unsaved changes, so cancelling the dialog or
    // choosing nothing leaves the project untouched and asks nothing.
    if (file.isEmpty()) return;
    // The backup replaces what the project holds: unsaved changes go only when the user agrees.
    if (!project->confirmDiscard()) return;
    bool loaded;
    QString error;
    {
        QProgress progress(mainWindow, tr("Loading backup..."), &taskbar);
        connect(project, SIGNAL(progress(uint, uint, bool &)), &progress,
                SLOT(onProgress(uint, uint, bool &)));
        // Whole or not at all. The documents keep their own files and show as
        // changed: the next save writes the project's files, not the backup's.
        loaded = project->loadBackup(file, tarkoModel()->settings["default_codepage"].toInt(), &error);
        // Runs after a failed load too, and before the error is shown.
        rebindProject();
    }
    if (!loaded) promptCritical(tr("Load backup"), error);
}

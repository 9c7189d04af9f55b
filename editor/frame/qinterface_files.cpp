// The project commands of the interface: new (empty or from a template), open
// (the dialog, a path, the hand-off file), the close commands, the current
// project and what a project reports about itself (its name, type, engine
// version, a missing palette, a place to show).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QTabBar>
#include <QTextDocument>
#include <QTextStream>

#include "editor/frame/qinterface.h"
#include "editor/frame/qprogress.h"
#include "editor/language/qsyntaxprocessor.h"
#include "editor/language/qtarkosyntaxhierarchy.h"
#include "editor/model/qrgbpalette.h"
#include "editor/model/qsounds.h"
#include "editor/model/qsprites.h"
#include "editor/model/qstreamcache.h"
#include "editor/project/qanimations.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/settings/qkitsavefile.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"

// New projects are numbered for the whole run.
static int projectCounter = 0;

static QProject *createProject() {
    QTarkoModel *settings = tarkoModel();
    return new QProject(settings->settings["cache_type"].toInt(),
                        settings->settings["cache_compression"].toBool());
}

static QString projectName(QProject *project) {
    QSyntaxProcessor *processor = project->definitions()->processor();
    return processor ? processor->hierarchy()->title() : QString();
}

// Why a definition file could not be read.
static QString unreadableReason(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists()) return QInterface::tr("there is no such file");
    if (!info.isFile()) return QInterface::tr("it is not a regular file");
    return QInterface::tr("it cannot be read");
}

void QInterface::connectProject(QProject *project) {
    connect(project, SIGNAL(saveFileName(QProjectFileType, QString)), this,
            SLOT(saveFileName(QProjectFileType, QString)));
    connect(project, SIGNAL(spritesVersionToSave(quint32)), this, SLOT(spritesVersionToSave(quint32)));
    connect(project->definitions(), SIGNAL(nameChanged(QProject *, QString)), this,
            SLOT(changeTabName(QProject *, QString)));
    connect(project->definitions(), SIGNAL(typeChanged(QProject *)), this, SLOT(projTypeChanged(QProject *)));
    connect(project->definitions(), SIGNAL(versionChanged(QProject *)), this,
            SLOT(projVerChanged(QProject *)));
    connect(project->sprites(), SIGNAL(charPalette(QRGBPal *)), this, SLOT(charPalette(QRGBPal *)));
}

void QInterface::newProject(bool askTemplate) {
    QString templateName;
    if (askTemplate && parts().chooseTemplate && !parts().chooseTemplate(mainWindow, &templateName)) return;
    QProject *project = createProject();
    if (!templateName.isEmpty()) {
        QString error;
        bool ok = false;
        if (parts().runTemplate)
            ok = parts().runTemplate(project, templateName, &error);
        else
            error = tr("Scripts cannot run: the editor has no script manager.");
        if (!error.isEmpty()) promptCritical(tr("Template script error"), error);
        if (!ok) {
            delete project;
            return;
        }
        // the template's text is where undo starts, and a change until it is saved
        project->startHistory();
    }
    connectProject(project);
    ++projectCounter;
    const QString name = tr("Project %1").arg(projectCounter);
    if (QSyntaxProcessor *processor = project->definitions()->processor())
        processor->hierarchy()->setTitle(name);
    projects.append(project);
    projectTabs->addTab(name);
    taskbar.addTab(name, mainWindow->windowIcon(), QPixmap());
    projectTabs->setCurrentIndex(projects.size() - 1);
}

void QInterface::openProject(QString path) {
    QProject *project = createProject();
    connectProject(project);
    QTarkoModel *settings = tarkoModel();
    bool ok;
    {
        QProgress progress(mainWindow, tr("Loading project..."), &taskbar);
        connect(project, SIGNAL(progress(uint, uint, bool &)), &progress,
                SLOT(onProgress(uint, uint, bool &)));
        ok = project->fromFile(path, settings->settings["default_codepage"].toInt(),
                               settings->settings["backup_onload"].toBool(), false);
    }
    if (!ok) {
        // a definition file its code page cannot read has said so itself
        const bool said = !project->definitions()->errorString().isEmpty();
        delete project;
        if (!said)
            promptCritical(tr("Open project"),
                           tr("The project %1 could not be opened: %2.").arg(path, unreadableReason(path)));
        return;
    }
    QString name = projectName(project);
    if (name.isEmpty()) name = QFileInfo(path).fileName();
    projects.append(project);
    projectTabs->addTab(name);
    taskbar.addTab(name, mainWindow->windowIcon(), QPixmap());
    projectTabs->setCurrentIndex(projects.size() - 1);
    if (history && parts().addHistoryEntry) parts().addHistoryEntry(history, path);
    setPathValue(project->pathMap(), QStringLiteral("proj_path"), QFileInfo(path).absolutePath());
    // The untouched project of the start gives way to the first one opened.
    if (projects.size() == 2 && projects.first()->isEmpty()) projTabsClosed(0);
}

void QInterface::fileOpen() {
    const QString path =
        askOpenFileName(mainWindow, tr("Open project"), tarkoModel()->settings["proj_path"].toString(),
                        tr(projectFileKind(QProjectFileType::DefFile)->filter));
    if (!path.isEmpty()) openProject(path);
}

void QInterface::fileChanged(QString) {
    const QString file = parts().handoffFile.isEmpty() ? QDir::tempPath() + "/open.pm3" : parts().handoffFile;
    if (!handoffWatcher.files().contains(file) && QFileInfo::exists(file)) handoffWatcher.addPath(file);
    // A change that brought no path (the reader's own emptying, the marker
    // or the wait file in the folder) changes nothing.
    if (!openPendingFiles()) return;
    rebindProject();
    mainWindow->activateWindow();
}

bool QInterface::openPendingFiles() {
    QStringList lines;
    if (parts().takePending) {
        lines = parts().takePending();
    } else {
        const QString file =
            parts().handoffFile.isEmpty() ? QDir::tempPath() + "/open.pm3" : parts().handoffFile;
        QFile in;
        if (!openKitReadFile(in, file)) return false;
        QTextStream stream(&in);
        lines = stream.readAll().split(QLatin1Char('\n'));
        const bool filled = in.size() > 0;
        in.close();
        // Emptying the file makes the watcher report once more; that read finds nothing. (An
        // empty file takes its place: a link put at its name is never written through.)
        if (filled) {
            QKitSaveFile empty(file, QKitSaveFile::OwnName);
            if (empty.open(QIODevice::WriteOnly)) empty.commit();
        }
    }
    lines.removeAll(QString());
    openFiles(lines);
    return !lines.isEmpty();
}

void QInterface::openFiles(const QStringList &lines) {
    for (const QString &line : qAsConst(lines)) {
        if (line.isEmpty()) continue;
        const QFileInfo info(line);
        const QProjectFileKind *kind = projectFileKindOfSuffix(info.suffix());
        if (!kind) continue;
        const QString path = info.absoluteFilePath();
        if (kind->isProject) {
            openProject(path);
            continue;
        }
        // A file goes into the last project, or into a new one when that one holds a file of its kind.
        if (projects.last()->holdsFileOf(kind->type)) newProject(false);
        QProjectFile *document = projects.last()->documentToOpen(kind->type, path);
        if (!document) continue;
        // Each document says what it could not read itself, as when a project opens.
        document->open(
            path,
            QProjectFile::OpenOptions{.codePage = tarkoModel()->settings["default_codepage"].toInt(),
                                      .keepName = kind->openedKeepsName},
            nullptr);
    }
}

// ---------------------------------------------------------------------------
// Closing.

// How a document is named in the close question: what it holds, and its file.
static QString changedDocumentName(QProjectFile *document) {
    const QProjectFileKind &kind = projectFileKind(document);
    const QString what = kind.listedAs ? QInterface::tr(kind.listedAs) : QString();
    const QString file = QFileInfo(document->filePath()).fileName();
    return file.isEmpty() ? what : QStringLiteral("%1 %2").arg(what, file);
}

bool QInterface::confirmClose(int index) {
    QProject *p = projects.at(index);
    QStringList changed;
    for (QProjectFile *document : p->documents())
        if (document->isModified()) changed << QStringLiteral("- ") + changedDocumentName(document);
    if (changed.isEmpty()) return true;
    projectTabs->setCurrentIndex(index);
    return promptSaveChanges(
        tr("Close project"),
        tr("The project \"%1\" has changes that are not saved:\n%2\n\nSave them before it is closed?")
            .arg(projectTabs->tabText(index), changed.join(QLatin1Char('\n'))),
        [&] { return saveProject(p); });
}

bool QInterface::projTabsClosed(int index) {
    if (index < 0 || index >= projects.size()) return false;
    if (!confirmClose(index)) return false;
    QProject *p = projects.at(index);
    if (projects.size() == 1) newProject(false);
    // The list first: removing the tab announces the new current tab at once.
    projects.removeAt(index);
    projectTabs->removeTab(index);
    taskbar.removeTab(index);
    delete p;
    QTarkoSyntaxHierarchy::purgePools();
    QStreamCache::purgeFreeEntries();
    return true;
}

void QInterface::fileClose() {
    const int index = projectTabs->currentIndex();
    if (index >= 0) projTabsClosed(index);
}

void QInterface::fileCloseAll() {
    // Cancel in one project's question stops there
    for (int i = projectTabs->count() - 1; i >= 0; --i)
        if (!projTabsClosed(i)) return;
}

void QInterface::fileCloseAllCurr() {
    QProject *kept = currentProject;
    for (int i = projectTabs->count() - 1; i >= 0; --i)
        if (projects.at(i) != kept && !projTabsClosed(i)) break;
    const int at = projects.indexOf(kept);
    if (at >= 0) projectTabs->setCurrentIndex(at);
}

// ---------------------------------------------------------------------------
// The current project and what projects report.

void QInterface::projTabsChanged(int index) {
    if (index < 0 || index >= projects.size()) {
        if (currentProject)
            disconnect(currentProject->messages(), SIGNAL(updated()), this, SLOT(updateErrorStatus()));
        currentProject = nullptr;
        if (errorDialog)
            QMetaObject::invokeMethod(
                errorDialog, "setModel",
                Q_ARG(QAbstractItemModel *, static_cast<QAbstractItemModel *>(nullptr)));
        return;
    }
    QProject *p = projects.at(index);
    if (p == currentProject) return;
    if (currentProject)
        disconnect(currentProject->messages(), SIGNAL(updated()), this, SLOT(updateErrorStatus()));
    currentProject = p;
    rebindProject();
    connect(p->messages(), SIGNAL(updated()), this, SLOT(updateErrorStatus()));
    if (errorDialog)
        QMetaObject::invokeMethod(
            errorDialog, "setModel",
            Q_ARG(QAbstractItemModel *, static_cast<QAbstractItemModel *>(p->messages())));
    updateErrorStatus();
    taskbar.setActiveTab(index);
}

void QInterface::changeTabName(QProject *project, QString name) {
    const int index = projects.indexOf(project);
    if (index < 0 || name.isEmpty()) return;
    projectTabs->setTabText(index, name);
    taskbar.updateTab(index, name, mainWindow->windowIcon(), QPixmap());
}

void QInterface::projTypeChanged(QProject *project) {
    if (!project || project != currentProject) return;
    for (QInterfaceEditor *e : editors) {
        // A type that is no single kind (a script may set any number) shows the
        // editors that serve any of its kinds.
        const bool visible = (e->projectTypes() & project->type()) != 0;
        if (QMenu *menu = e->menu()) menu->menuAction()->setVisible(visible);
        if (QAction *a = groupAction(e->type())) a->setVisible(visible);
    }
    checkCurrentEditor();
    updateProjectStatus();
}

void QInterface::projVerChanged(QProject *project) {
    if (project && project == currentProject) updateProjectStatus();
}

void QInterface::charPalette(QRGBPal *pal) {
    promptWarning(tr("Palette warning!"), tr("Pelmora not found the character palette. To view all sprites "
                                             "properly you must select an external palette file."));
    const QString filter =
        uiText(337) + QStringLiteral(" (*.act *.pcx *.png *.bmp *.pal *.aco *.ase *.txt);;") +
        QStringLiteral("Adobe Color Table (*.act);;Personal Computer eXchange (*.pcx);;Portable Network "
                       "Graphic (*.png);;Bitmap (*.bmp);;RIFF / Jasc Palette (*.pal);;Adobe Color Swatch "
                       "(*.aco);;Adobe Swatch Exchange (*.ase);;Corel Painter Swatches (*.txt)");
    const QString start = currentProject ? currentProject->lastPath(QStringLiteral("proj_path")) : QString();
    const QString file = askOpenFileName(mainWindow, uiText(259), start, filter);
    if (file.isEmpty() || !pal) return;
    QRGBPalette reader(pal);
    reader.fromFile(file);
}

void QInterface::navigateTo(QProjectFileType kind, int fileIndex, int index, int line) {
    for (QInterfaceEditor *e : editors) {
        QAction *action = groupAction(e->type());
        if (e->type() != kind || !action || !action->isVisible()) continue;
        switchEditor(e->type());
        e->navigateTo(fileIndex, index, line);
        return;
    }
}

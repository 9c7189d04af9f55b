// The save commands of the interface: save and save as of the current
// project, the palettes of group 1 written beside them, and the two questions
// that projects and editors ask while they save (a file name, an archive version).
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>

#include "editor/frame/qinterface.h"
#include "editor/frame/qprogress.h"
#include "editor/model/qrgbpalette.h"
#include "editor/model/qsprites.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"

namespace {

// Whether a palette read from a palette file of the definition holds other colours than that file
// now does: the user changed it in the editor. A file that is not there (a project not saved
// yet) counts as unchanged.
bool definitionPaletteChanged(QProject *project) {
    const QDefinitionFiles files = project->definitions()->files();
    for (const auto &colour : files.colorPalettes()) {
        const QSpritePalette *held = project->sprites()->colorPalette(quint32(colour.first));
        if (!held || !held->fromDefinition() || !held->rgbPalette()) continue;
        QRGBPal file;
        QRGBPalette reader(&file);
        if (!reader.fromFile(files.folder + QLatin1Char('/') + colour.second)) continue;
        for (int i = 0; i < 256; ++i)
            if (!(file.colors[i].toRGB() == held->rgbPalette()->colors[i].toRGB())) return true;
    }
    return false;
}

// Whether the palette question is asked after a save, with the question switched on: for a
// character whose archive is written as version 1.01 (which keeps its palettes in its sprites'
// pictures), and for one whose palettes of the definition's files the user changed (a version-2
// archive does not hold them).
bool palettesAsked(QProject *project) {
    if (project->type() != QProjectType::Character || !tarkoModel()->settings["ask_save_palettes"].toBool())
        return false;
    return QSprites::versionBody(project->sprites()->version()) == 1 || definitionPaletteChanged(project);
}

QString paletteQuestion() {
    return QInterface::tr("Do you want to save the palettes of the group 1 based on the definitions (palette "
                          "1,x = palx in DEF)?\nChoose No to ignore palettes.");
}

// The canonical form of the deepest folder of `path` that exists.
QString existingAncestor(const QString &path) {
    QFileInfo info(QFileInfo(path).absolutePath());
    while (!info.exists()) {
        const QString up = info.absolutePath();
        if (up == info.absoluteFilePath()) return QString();
        info = QFileInfo(up);
    }
    return info.canonicalFilePath();
}

bool within(const QString &folder, const QString &path) {
    return !path.isEmpty() && (path == folder || path.startsWith(folder + QLatin1Char('/')));
}

// Whether a palette file named by the definition may be written: its name
// stays inside the definition's folder, the folders it lies in resolve to
// that folder too (no link leads out), and what it names now, if anything,
// is a regular file inside it.
bool paletteFileInside(const QString &folder, const QString &entry) {
    if (folder.isEmpty() || !QProject::nameStaysInside(entry)) return false;
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString path = folder + QLatin1Char('/') + entry;
    if (root.isEmpty() || !within(root, existingAncestor(path))) return false;
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) return info.isFile() && within(root, info.canonicalFilePath());
    return true;
}

} // namespace

// Writes palette (1, n) of the archive to the n-th palette file of the
// definition. Files that lie outside the definition's folder are not written:
// the definition is outside input, and a name such as "../../.profile" must
// not overwrite a file of the user's. Those and the files that could not be
// written are reported.
static void writeGroupOnePalettes(QProject *project) {
    const QDefinitionFiles files = project->definitions()->files();
    QStringList outside, failed;
    // each file from the colour its key gives it (pal2: palette 1,2), as loading reads it
    for (const auto &colour : files.colorPalettes()) {
        const QString &entry = colour.second;
        if (!paletteFileInside(files.folder, entry)) {
            outside << entry;
            continue;
        }
        const QSpritePalette *held = project->sprites()->colorPalette(quint32(colour.first));
        if (!held) continue;
        const QString path = files.folder + QLatin1Char('/') + entry;
        if (!QFileInfo::exists(path)) makeFileDir(path);
        QString why;
        if (!held->toFile(path, &why)) failed << why;
    }
    if (!outside.isEmpty())
        promptWarning(QInterface::tr("Palettes"),
                      QInterface::tr("These palette files lie outside the folder of the definition and were "
                                     "not written:\n%1")
                          .arg(outside.join(QLatin1Char('\n'))));
    if (!failed.isEmpty())
        promptCritical(QInterface::tr("Palettes"),
                       QInterface::tr("These palette files could not be written:\n%1")
                           .arg(failed.join(QLatin1Char('\n'))));
}

// Tells that a save did not write everything: each file it could not write, and why.
static void reportSaveFailure(QProject *project) {
    const QStringList failures = project->saveFailures();
    promptCritical(QInterface::tr("Save"),
                   QInterface::tr("The project was not saved completely; the documents that were not written "
                                  "keep their changes.\n%1")
                       .arg(failures.join(QLatin1Char('\n'))));
}

void QInterface::fileSave() {
    if (currentProject) saveProject(currentProject);
}

bool QInterface::saveProject(QProject *project) {
    bool saved, cancelled;
    {
        QProgress progress(mainWindow, tr("Saving project..."), &taskbar);
        connect(project, SIGNAL(progress(uint, uint, bool &)), &progress,
                SLOT(onProgress(uint, uint, bool &)));
        // a question cancelled ends the whole save, the palettes' question too
        saved = project->save(&cancelled);
        if (!cancelled && palettesAsked(project) && promptYesNo(uiText(123), paletteQuestion()))
            writeGroupOnePalettes(project);
    }
    if (!saved) reportSaveFailure(project);
    // a file written where the definition names another (a name taken back
    // by an undo in the definition) is said, with the file the engine loads
    const QStringList unloaded = project->unloadedWrites();
    if (saved && !cancelled && !unloaded.isEmpty())
        promptWarning(tr("Save"),
                      tr("The project is saved, but the engine does not load all that was written:\n%1")
                          .arg(unloaded.join(QLatin1Char('\n'))));
    return saved && !cancelled;
}

void QInterface::fileSaveAs() {
    QProject *project = currentProject;
    if (!project) return;
    const QString path =
        saveFileName(project->definitions()->fileType(), project->lastPath(QStringLiteral("proj_path")));
    if (path.isEmpty()) return;
    bool saved;
    QStringList failed;
    {
        QProgress progress(mainWindow, tr("Saving project..."), &taskbar);
        connect(project, SIGNAL(progress(uint, uint, bool &)), &progress,
                SLOT(onProgress(uint, uint, bool &)));
        bool cancelled;
        saved = project->toFile(path, askSaveAsUtf8(project->documents()), &cancelled);
        if (!cancelled && palettesAsked(project) && promptYesNo(uiText(116), paletteQuestion())) {
            QSprites *sprites = project->sprites();
            for (int i = 0; i < sprites->paletteCount(); ++i) {
                QSpritePalette *palette = sprites->paletteAt(uint(i));
                if (!palette || palette->itemGroup() != 1) continue;
                const QString file = askSaveFileName(
                    mainWindow, uiText(123) + QStringLiteral(" 1, %1").arg(palette->itemIndex()),
                    project->lastPath(QStringLiteral("proj_path")),
                    QStringLiteral("Adobe Color Table (*.act)"));
                QString why;
                if (!file.isEmpty() && !palette->toFile(file, &why)) failed << why;
            }
        }
    }
    if (!saved) reportSaveFailure(project);
    if (!failed.isEmpty())
        promptCritical(
            tr("Palettes"),
            tr("These palette files could not be written:\n%1").arg(failed.join(QLatin1Char('\n'))));
}

QString QInterface::saveFileName(QProjectFileType kind, QString start, QString caption) {
    const QProjectFileKind *record = projectFileKind(kind);
    if (!record) return QString();
    if (caption.isEmpty()) caption = record->captionText ? uiText(record->captionText) : tr(record->caption);
    QString path = askSaveFileName(mainWindow, caption, start, QString::fromLatin1(record->filter));
    // A definition named without a suffix is still a definition.
    if (record->isProject && !path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + QLatin1String(record->suffix);
    return path;
}

quint32 QInterface::spritesVersionToSave(quint32 version) {
    // Without the version dialog the archive keeps its version.
    return parts().spritesVersion ? parts().spritesVersion(mainWindow, version) : version;
}

bool QInterface::askSaveAsUtf8(const QList<QProjectFile *> &documents) {
    // asked only where the answer changes a file's bytes
    bool alike = !documents.isEmpty();
    for (QProjectFile *document : documents) {
        auto *text = dynamic_cast<QSyntaxTextEditor *>(document);
        if (text && !text->writesAlikeInUtf8()) alike = false;
    }
    if (alike) return false;
    return promptYesNo(
        tr("Save as UTF-8"),
        tr("You want to save the file as UTF-8? This ensures that all characters are saved in the "
           "same form in which they are viewed in the program. Otherwise, the source encoding "
           "detected when the file was opened will be used."));
}

QProjectFile::SaveMode QInterface::saveAsMode(QProject *project, QProjectFile *document,
                                              const QString &path) {
    if (!project || !document || projectFileKind(document).isProject) return QProjectFile::SaveMode::NewName;
    switch (project->referenceFor(document, path)) {
    case QProject::Reference::Outside:
    case QProject::Reference::NotNamed:
        return QProjectFile::SaveMode::AsCopy;
    default:
        return QProjectFile::SaveMode::NewName;
    }
}

void QInterface::followNewName(QProject *project, QProjectFile *document, const QString &oldPath,
                               const QString &written) {
    if (!project || !document || projectFileKind(document).isProject) return;
    const QString file = QDir::toNativeSeparators(written);
    const QString definition = QDir::toNativeSeparators(project->definitions()->filePath());
    const QString own = QDir::toNativeSeparators(document->filePath());
    if (QFileInfo(document->filePath()) != QFileInfo(written)) {
        // written as a copy: the document keeps its own file
        const QString where =
            project->referenceFor(document, written) == QProject::Reference::Outside
                ? tr("it lies outside the folder of the definition %1, which names only files inside it")
                      .arg(definition)
                : tr("the definition %1 cannot name it").arg(definition);
        promptWarning(uiText(123), own.isEmpty()
                                       ? tr("%1 is saved as a copy: %2. The project keeps this document "
                                            "without a file of its own; its save asks for one.")
                                             .arg(file, where)
                                       : tr("%1 is saved as a copy: %2. The project keeps loading and "
                                            "saving %3.")
                                             .arg(file, where, own));
        return;
    }
    QString previous;
    const QProject::Reference reference = project->followNewName(document, oldPath, &previous);
    QString text;
    switch (reference) {
    case QProject::Reference::Unchanged:
        return;
    case QProject::Reference::Named:
        QUserPrompt::current()->ask(
            QUserPrompt::Information, uiText(123),
            previous.isEmpty()
                ? tr("%1 is saved, and the definition names it now: the project loads it from now on "
                     "(save the project to keep that).")
                      .arg(file)
                : tr("%1 is saved, and the definition names it now instead of \"%2\": the project loads "
                     "it from now on (save the project to keep that).")
                      .arg(file, previous),
            QUserPrompt::Ok, QUserPrompt::Ok);
        return;
    case QProject::Reference::NoFolder:
        text = previous.isEmpty()
                   ? tr("%1 is saved, but the project has not been saved yet: its definition names no file "
                        "for this document. The project's first save names it.")
                         .arg(file)
                   : tr("%1 is saved, but the project has not been saved yet: its definition still names "
                        "\"%2\" for this document. The project's first save names %1.")
                         .arg(file, previous);
        break;
    case QProject::Reference::Outside:
        text = tr("%1 is saved outside the folder of the definition %2, which names only files inside it: "
                  "the project does not load it.")
                   .arg(file, definition);
        break;
    case QProject::Reference::NotNamed:
        text = tr("%1 is saved, but the definition %2 does not name this document's file: the project does "
                  "not load it.")
                   .arg(file, definition);
        break;
    }
    promptWarning(uiText(123), text);
}

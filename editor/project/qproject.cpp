#include "editor/project/qproject.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "editor/model/qarchiveio.h"
#include "editor/model/qrgbpalette.h"
#include "editor/model/qsounds.h"
#include "editor/model/qsprites.h"
#include "editor/project/qanimations.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/settings/codepages.h"
#include "engine/support/platform.h"

namespace {
QMessageList *projectMessages(QProject *project) {
    return project->messages();
}

QProjectType projectType(QProject *project) {
    return project->type();
}

// Makes a new dated backup folder in `folder` + "/backup/" and returns it with
// a trailing "/"; empty when it cannot be made. A second backup within the same
// second gets the stamp followed by " (2)", " (3)" ..., so that it never writes
// into the folder of another.
QString makeBackupFolder(const QString &folder) {
    const QString root = folder + QStringLiteral("/backup/");
    if (!QDir().mkpath(root)) return QString();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy h-m-s ap"));
    QDir dir(root);
    for (int n = 1; n <= 1000; ++n) {
        const QString name = n == 1 ? stamp : QStringLiteral("%1 (%2)").arg(stamp).arg(n);
        if (dir.mkdir(name)) return root + name + QLatin1Char('/');
        if (!dir.exists(name)) return QString();
    }
    return QString();
}

// A file named in a definition file, as written on Windows: any letter case.
// The path itself when nothing on disk matches it.
QString dataPath(const QString &path) {
    const QByteArray in = QFile::encodeName(path);
    QByteArray out(in.size() + 4096, '\0');
    if (Platform_ResolvePath(in.constData(), out.data(), size_t(out.size())))
        return QFile::decodeName(out.constData());
    return path;
}

bool isFile(const QString &path) {
    return QFileInfo(path).isFile();
}

// Whether a name from a definition file may be joined onto a copy's folder: a
// name that is empty, absolute or leads out of the folder is not copied, so
// that a backup or a test copy never writes outside its own folder.
bool staysInside(const QString &name) {
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.startsWith(QLatin1Char('/')) ||
        name.startsWith(QLatin1Char('\\')) || (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return false;
    const QString clean = QDir::cleanPath(name);
    return clean != QLatin1String(".") && clean != QLatin1String("..") &&
           !clean.startsWith(QLatin1String("../"));
}

void ensureFolders(const QString &target) {
    makeFileDir(target);
}

// Copies a file through a save file; nothing when the source is missing.
bool copyFile(const QString &source, const QString &target) {
    QByteArray bytes;
    if (!readWholeFile(source, bytes)) return false;
    return writeWholeFile(target, bytes);
}

// The first state document whose file name ends with "/" + name, else the first
// one without a file whose title is the name.
QSyntaxTextEditor *stateNamed(const QList<QSyntaxTextEditor *> &states, const QString &name) {
    const QString suffix = QLatin1Char('/') + name;
    for (QSyntaxTextEditor *s : states)
        if (s->fileName().endsWith(suffix)) return s;
    // A state document that was never saved (a new project's) goes by the name it was made with.
    for (QSyntaxTextEditor *s : states)
        if (s->fileName().isEmpty() && s->documentTitle() == name) return s;
    return nullptr;
}
} // namespace

void makeFileDir(const QString &path) {
    const QFileInfo info(path);
    if (!info.absoluteDir().exists()) QDir().mkpath(info.path());
}

bool QProject::nameStaysInside(const QString &name) {
    return staysInside(name);
}

QProject::QProject(int cacheType, bool compression) {
    static const bool resolversSet = [] {
        QProjectFile::setProjectMessageListResolver(&projectMessages);
        QSprites::setProjectTypeResolver(&projectType);
        return true;
    }();
    (void)resolversSet;
    definitions_ = new QDefinitions(this);
    animationText_ = new QSyntaxTextEditor(this, QProjectFileType::AirFile, true, 0x01010000, true);
    sprites_ = new QSprites(this, quint32(cacheType), compression, -1);
    animations_ = new QAnimations(this, animationText_);
    commands_ = new QCommands(this);
    sounds_ = new QSounds(this, quint32(cacheType), compression, -1);
}

QProject::~QProject() {
    // the model may be attached to the definition document
    animations_->setDocument(animationText_);
    // each pointer goes with its document: a document deleted later finds no dangling neighbour
    delete sounds_;
    sounds_ = nullptr;
    delete commands_;
    commands_ = nullptr;
    delete animations_;
    animations_ = nullptr;
    delete animationText_;
    animationText_ = nullptr;
    delete sprites_;
    sprites_ = nullptr;
    delete definitions_;
    definitions_ = nullptr;
    while (!states_.isEmpty())
        delete states_.takeFirst();
}

QProjectType QProject::type() const {
    return definitions_->type();
}

void QProject::setType(QProjectType type) {
    definitions_->setType(type);
}

// ------------------------------------------------------------------ state documents

QSyntaxTextEditor *QProject::newStateDocument() {
    auto *doc =
        new QSyntaxTextEditor(this, QProjectFileType::StateFile, false, definitions_->version(), true);
    doc->messages.setDocumentIndex(states_.size());
    return doc;
}

QSyntaxTextEditor *QProject::addState(const QString &fileName) {
    QSyntaxTextEditor *doc = newStateDocument();
    doc->updateHierarchy();
    doc->setDocumentTitle(fileName);
    states_.append(doc);
    return doc;
}

void QProject::renumberStates(int from) {
    for (int i = qMax(0, from); i < states_.size(); ++i)
        states_.at(i)->messages.setDocumentIndex(i);
}

void QProject::moveState(int from, int to) {
    if (uint(from) >= uint(states_.size()) || uint(to) >= uint(states_.size())) return;
    states_.move(from, to);
    renumberStates(0);
    messages_.recount();
}

void QProject::removeState(int i) {
    if (uint(i) >= uint(states_.size())) return;
    delete states_.takeAt(i);
    renumberStates(i);
    messages_.recount();
}

// ------------------------------------------------------------------ loading

bool QProject::fromFile(const QString &path, int codePage, bool backup, bool keepName) {
    QString backupFolder;
    if (backup) {
        const QString folder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
        if (!folder.isEmpty()) {
            backupFolder = makeBackupFolder(folder);
            if (!backupFolder.isEmpty()) copyFile(path, backupFolder + QFileInfo(path).fileName());
        }
    }
    // Reading follows every name the definition gives; copying it into the
    // backup only the names that stay inside the backup folder.
    auto backupCopy = [&](const QString &source, const QString &name) {
        if (backupFolder.isEmpty() || !staysInside(name)) return;
        const QString target = backupFolder + name;
        ensureFolders(target);
        copyFile(source, target);
    };

    if (!definitions_->fromFile(path, codePage, keepName)) return false;
    // A load over documents already open (a backup loaded into the project)
    // replaces them: the palettes and the state files come anew from the files
    // the definition names, never beside the ones held.
    // The state documents held are filled again in order (keeping their names
    // when asked to); the ones left over go when the load ends.
    if (sprites_->paletteCount() > 0) sprites_->clearPalettes();
    struct Leftover {
        QList<QSyntaxTextEditor *> states;
        QMessageList *messages;
        ~Leftover() {
            if (states.isEmpty()) return;
            qDeleteAll(states);
            messages->recount();
        }
    } leftover{{}, &messages_};
    leftover.states.swap(states_);
    const QDefinitionFiles f = definitions_->files();
    const QString base = f.folder + QLatin1Char('/');
    const uint total = uint(f.palettes.size() + f.stateFiles.size() + 4);
    bool allow = true;
    emit progress(0, total, allow);
    uint n = 1;

    for (const QString &name : f.palettes) {
        const QString source = dataPath(base + name);
        if (!isFile(source)) continue;
        backupCopy(source, name);
        QRGBPal pal;
        QRGBPalette reader(&pal);
        if (reader.fromFile(source)) sprites_->addRGBPalette(&pal, false, 1, qint32(n));
        allow = true;
        emit progress(n, total, allow);
        ++n;
        if (!allow) return true;
    }

    QString source = dataPath(base + f.spriteFile);
    backupCopy(source, f.spriteFile);
    sprites_->fromFile(source, keepName);
    allow = true;
    emit progress(n, total, allow);
    if (!allow) return true;

    switch (definitions_->type()) {
    case QProjectType::Character:
        source = dataPath(base + f.animationFile);
        backupCopy(source, f.animationFile);
        animations_->fromFile(source, codePage, keepName);
        break;
    case QProjectType::Stage:
    case QProjectType::Storyboard:
        animations_->setDocument(definitions_);
        break;
    default:
        break;
    }
    allow = true;
    emit progress(n + 1, total, allow);
    if (!allow) return true;

    source = dataPath(base + f.soundFile);
    backupCopy(source, f.soundFile);
    sounds_->fromFile(source, keepName);
    allow = true;
    emit progress(n + 2, total, allow);
    if (!allow) return true;

    source = dataPath(base + f.commandFile);
    backupCopy(source, f.commandFile);
    commands_->fromFile(source, codePage, keepName);
    allow = true;
    emit progress(n + 3, total, allow);
    if (!allow) return true;
    n += 4;

    for (const QString &name : f.stateFiles) {
        source = dataPath(base + name);
        if (!isFile(source)) continue;
        backupCopy(source, name);
        QSyntaxTextEditor *doc = leftover.states.isEmpty() ? newStateDocument() : leftover.states.takeFirst();
        doc->messages.setDocumentIndex(states_.size());
        doc->fromFile(source, codePage, keepName);
        states_.append(doc);
        allow = true;
        emit progress(n, total, allow);
        ++n;
        if (!allow) return true;
    }
    return true;
}

// ------------------------------------------------------------------ saving

QString QProject::suggestedName(QProjectFileType kind, int stateIndex) {
    const QString definition = definitions_->fileName();
    if (!isFile(definition)) return lastPath(QStringLiteral("proj_path"));
    const QFileInfo info(definition);
    const QDefinitionFiles f = definitions_->files();
    QString name, suffix;
    switch (kind) {
    case QProjectFileType::SffFile:
        name = f.spriteFile;
        suffix = QStringLiteral(".sff");
        break;
    case QProjectFileType::AirFile:
        name = f.animationFile;
        suffix = QStringLiteral(".air");
        break;
    case QProjectFileType::CmdFile:
        name = f.commandFile;
        suffix = QStringLiteral(".cmd");
        break;
    case QProjectFileType::StateFile:
        name = f.stateFiles.value(stateIndex);
        suffix = stateIndex == 0 ? QStringLiteral(".cns") : QStringLiteral("-%1.cns").arg(stateIndex + 1);
        break;
    case QProjectFileType::SndFile:
        name = f.soundFile;
        suffix = QStringLiteral(".snd");
        break;
    default:
        return lastPath(QStringLiteral("proj_path"));
    }
    if (name.isEmpty() || !nameStaysInside(name)) name = info.completeBaseName() + suffix;
    return info.absolutePath() + QLatin1Char('/') + name;
}

bool QProject::saveTextAs(QSyntaxTextEditor *document, QProjectFileType kind, bool forceUtf8) {
    if (document->isEmpty() || !document->canSave(0)) return true;
    const QString name = emit saveFileName(kind, suggestedName(kind, states_.indexOf(document)));
    if (name.isEmpty()) return true;
    return document->toFile(name, forceUtf8, false);
}

bool QProject::saveFileAs(QProjectFileType kind, bool forceUtf8, int stateIndex) {
    const QString folder = suggestedName(kind);
    switch (kind) {
    case QProjectFileType::SffFile: {
        if (sprites_->count() == 0) return true;
        const quint32 version = emit spritesVersionToSave(sprites_->version());
        if (!sprites_->canSave(version)) return true;
        const QString name = emit saveFileName(QProjectFileType::SffFile, folder);
        if (name.isEmpty()) return true;
        return sprites_->toFile(name, version, false);
    }
    case QProjectFileType::AirFile: {
        if (animations_->isEmpty() || !animations_->canSave(0)) return true;
        const QString name = emit saveFileName(QProjectFileType::AirFile, folder);
        if (name.isEmpty()) return true;
        return animations_->toFile(name, forceUtf8, false);
    }
    case QProjectFileType::CmdFile:
        return saveTextAs(commands_, QProjectFileType::CmdFile, forceUtf8);
    case QProjectFileType::StateFile:
        if (uint(stateIndex) >= uint(states_.size())) return true;
        return saveTextAs(states_.at(stateIndex), QProjectFileType::StateFile, forceUtf8);
    case QProjectFileType::SndFile: {
        if (sounds_->count() == 0 || !sounds_->canSave(0)) return true;
        const QString name = emit saveFileName(QProjectFileType::SndFile, folder);
        if (name.isEmpty()) return true;
        return sounds_->toFile(name, false);
    }
    default:
        return true;
    }
}

bool QProject::save() {
    bool ok = true;
    if (isFile(definitions_->fileName())) {
        if (definitions_->isModified()) ok = definitions_->save() && ok;
    } else if (!definitions_->isEmpty() && definitions_->canSave(0)) {
        // A new project's definition has no file yet: it is asked a name like
        // the other new documents, and their questions start beside it.
        const QString name =
            emit saveFileName(QProjectFileType::DefFile, lastPath(QStringLiteral("proj_path")));
        if (!name.isEmpty()) {
            ok = definitions_->toFile(name, false, false) && ok;
            setLastPath(QStringLiteral("proj_path"), QFileInfo(name).absolutePath());
        }
    }
    const uint total = uint(states_.size() + 4);
    bool allow = true;
    emit progress(0, total, allow);

    if (!isFile(sprites_->fileName()))
        ok = saveFileAs(QProjectFileType::SffFile, false) && ok;
    else if (sprites_->isModified() && sprites_->canSave(sprites_->version()))
        ok = sprites_->toFile(sprites_->fileName(), 0, false) && ok;
    emit progress(1, 0, allow);
    if (type() != QProjectType::Character) return ok;

    if (!isFile(animationText_->fileName()))
        ok = saveFileAs(QProjectFileType::AirFile, false) && ok;
    else if (animations_->isModified() && animations_->canSave(0))
        ok = animations_->toFile(animationText_->fileName(), false, false) && ok;
    emit progress(2, 0, allow);

    // A text document with a file of its own is written there when it changed;
    // one without is written under a name asked for.
    auto saveText = [&](QSyntaxTextEditor *doc, QProjectFileType kind) {
        if (!isFile(doc->fileName()))
            ok = saveTextAs(doc, kind, false) && ok;
        else if (doc->isModified() && doc->canSave(0))
            ok = doc->toFile(doc->fileName(), false, false) && ok;
    };
    saveText(commands_, QProjectFileType::CmdFile);
    emit progress(3, 0, allow);
    for (int k = 0; k < states_.size(); ++k) {
        saveText(states_.at(k), QProjectFileType::StateFile);
        emit progress(uint(4 + k), 0, allow);
    }

    if (!isFile(sounds_->fileName())) {
        if (sounds_->count() > 0 && sounds_->canSave(0)) {
            const QString name =
                emit saveFileName(QProjectFileType::SndFile, suggestedName(QProjectFileType::SndFile));
            if (!name.isEmpty()) ok = sounds_->toFile(name, false) && ok;
        }
    } else if (sounds_->isModified() && sounds_->canSave(0)) {
        ok = sounds_->toFile(sounds_->fileName(), false) && ok;
    }
    emit progress(total, 0, allow);
    return ok;
}

bool QProject::toFile(const QString &path, bool forceUtf8) {
    bool ok = definitions_->toFile(path, forceUtf8, false);
    const uint total = uint(states_.size() + 4);
    bool allow = true;
    emit progress(0, total, allow);
    ok = saveFileAs(QProjectFileType::SffFile, forceUtf8) && ok;
    emit progress(1, 0, allow);
    if (type() != QProjectType::Character) return ok;
    ok = saveFileAs(QProjectFileType::AirFile, forceUtf8) && ok;
    emit progress(2, 0, allow);
    ok = saveTextAs(commands_, QProjectFileType::CmdFile, forceUtf8) && ok;
    emit progress(3, 0, allow);
    for (int k = 0; k < states_.size(); ++k) {
        ok = saveTextAs(states_.at(k), QProjectFileType::StateFile, forceUtf8) && ok;
        emit progress(uint(4 + k), 0, allow);
    }
    if (sounds_->count() > 0 && sounds_->canSave(0)) {
        const QString name =
            emit saveFileName(QProjectFileType::SndFile, suggestedName(QProjectFileType::SndFile));
        if (!name.isEmpty()) ok = sounds_->toFile(name, false) && ok;
    }
    emit progress(total, 0, allow);
    return ok;
}

// ------------------------------------------------------------------ backup and test copy

bool QProject::backup() {
    const QDefinitionFiles f = definitions_->files();
    if (f.folder.isEmpty() || !QFileInfo(f.folder).isDir()) return false;
    const QString folder = makeBackupFolder(f.folder);
    if (folder.isEmpty()) return false;
    const QString base = f.folder + QLatin1Char('/');
    // Every file the backup should hold is written; the result says whether all were.
    bool ok = definitions_->toFile(folder + QFileInfo(definitions_->fileName()).fileName(), false, true);

    const uint total = uint(f.palettes.size() + f.stateFiles.size() + 4);
    bool allow = true;
    emit progress(0, total, allow);
    // Palettes are numbered as loading numbers them: a name without a file takes no number.
    // A palette the archive does not hold (a 2.x archive brings its own) is
    // backed up from its file, so that the backup lacks none.
    uint n = 1;
    for (const QString &name : f.palettes) {
        const QString source = dataPath(base + name);
        if (!isFile(source)) continue;
        if (staysInside(name)) {
            const QString target = folder + name;
            ensureFolders(target);
            const int at = sprites_->findPalette(0, 1, n);
            if (at >= 0)
                ok = sprites_->paletteAt(uint(at))->toFile(target) && ok;
            else
                ok = copyFile(source, target) && ok;
        }
        emit progress(n, 0, allow);
        ++n;
    }
    if (staysInside(f.spriteFile)) {
        ensureFolders(folder + f.spriteFile);
        ok = sprites_->toFile(folder + f.spriteFile, 0, true) && ok;
    }
    emit progress(n, 0, allow);

    if (type() == QProjectType::Character) {
        if (staysInside(f.animationFile)) {
            ensureFolders(folder + f.animationFile);
            ok = animations_->toFile(folder + f.animationFile, false, true) && ok;
        }
        emit progress(n + 1, 0, allow);
        if (staysInside(f.soundFile)) {
            ensureFolders(folder + f.soundFile);
            ok = sounds_->toFile(folder + f.soundFile, true) && ok;
        }
        emit progress(n + 2, 0, allow);
        if (staysInside(f.commandFile)) {
            ensureFolders(folder + f.commandFile);
            ok = commands_->toFile(folder + f.commandFile, false, true) && ok;
        }
        emit progress(n + 3, 0, allow);
        uint k = n + 4;
        for (const QString &name : f.stateFiles) {
            QSyntaxTextEditor *doc = stateNamed(states_, name);
            if (doc && staysInside(name)) {
                ensureFolders(folder + name);
                ok = doc->toFile(folder + name, false, true) && ok;
            }
            emit progress(k++, 0, allow);
        }
    }
    return ok;
}

bool QProject::saveCopy(const QString &folder, const QString &name, QStringList &created) {
    const QDefinitionFiles f = definitions_->files();
    const QString base = f.folder + QLatin1Char('/');
    const QString definitionTarget = folder + name + QStringLiteral(".def");
    ensureFolders(definitionTarget);

    QString spriteFile = f.spriteFile;
    if (type() == QProjectType::Stage) {
        static const QRegularExpression spr(QStringLiteral("spr\\s*=\\s*[^\\r\\n]*"),
                                            QRegularExpression::CaseInsensitiveOption);
        spriteFile = name + QStringLiteral(".sff");
        QString text = definitions_->toPlainText();
        text.replace(spr, QStringLiteral("spr = ") + spriteFile);
        writeWholeFile(definitionTarget, encodeText(text, definitions_->codePage()));
        created << definitionTarget << folder + spriteFile;
    } else {
        definitions_->toFile(definitionTarget, false, true);
    }

    const uint total = uint(f.palettes.size() + f.stateFiles.size() + 4);
    bool allow = true;
    emit progress(0, total, allow);
    // A document is written from its current contents; one that holds nothing
    // takes the project's own file when there is one.
    auto copyOwn = [&](const QString &fileName, const QString &target) {
        const QString source = dataPath(base + fileName);
        if (isFile(source)) copyFile(source, target);
    };
    if (staysInside(spriteFile)) {
        const QString target = folder + spriteFile;
        ensureFolders(target);
        if (sprites_->count() > 0)
            sprites_->toFile(target, 0, true);
        else
            copyOwn(f.spriteFile, target);
    }
    emit progress(0, total, allow);
    if (type() != QProjectType::Character) {
        emit progress(total, 0, allow); // the copy is done: its progress ends
        return true;
    }

    uint n = 1;
    for (const QString &palette : f.palettes) {
        if (!isFile(dataPath(base + palette))) continue; // numbered as loading numbers them
        if (staysInside(palette)) {
            const QString target = folder + palette;
            ensureFolders(target);
            const int at = sprites_->findPalette(0, 1, n);
            if (at >= 0)
                sprites_->paletteAt(uint(at))->toFile(target);
            else
                copyOwn(palette, target);
        }
        emit progress(n, 0, allow);
        ++n;
    }
    if (staysInside(f.animationFile)) {
        const QString target = folder + f.animationFile;
        ensureFolders(target);
        if (!animations_->isEmpty())
            animations_->toFile(target, false, true);
        else
            copyOwn(f.animationFile, target);
    }
    emit progress(n, 0, allow);
    if (staysInside(f.soundFile)) {
        const QString target = folder + f.soundFile;
        ensureFolders(target);
        if (sounds_->count() > 0)
            sounds_->toFile(target, true);
        else
            copyOwn(f.soundFile, target);
    }
    emit progress(n + 1, 0, allow);
    if (staysInside(f.commandFile)) {
        const QString target = folder + f.commandFile;
        ensureFolders(target);
        if (!commands_->isEmpty())
            commands_->toFile(target, false, true);
        else
            copyOwn(f.commandFile, target);
    }
    emit progress(n + 2, 0, allow);
    for (const QString &state : f.stateFiles) {
        if (!staysInside(state)) continue;
        const QString target = folder + state;
        ensureFolders(target);
        if (QSyntaxTextEditor *doc = stateNamed(states_, state))
            doc->toFile(target, false, true);
        else
            copyOwn(state, target);
    }
    emit progress(n + 3, 0, allow);
    // Missing palettes and the state files have no report of their own: the last one is the end.
    emit progress(total, 0, allow);
    return true;
}

// ------------------------------------------------------------------ discarding

bool QProject::confirmDiscard() {
    bool all = true;
    for (QSyntaxTextEditor *s : qAsConst(states_))
        all = s->confirmDiscard() && all;
    if (!all) return false;
    return definitions_->confirmDiscard() && sprites_->confirmDiscard() && animations_->confirmDiscard() &&
           commands_->confirmDiscard() && sounds_->confirmDiscard();
}

bool QProject::isEmpty() {
    return definitions_->isEmpty() && sprites_->isEmpty() && animations_->isEmpty() && commands_->isEmpty() &&
           states_.isEmpty() && sounds_->isEmpty();
}

#include "moc_qproject.cpp"

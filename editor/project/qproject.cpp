#include "editor/project/qproject.h"
#include "editor/language/qsyntaxprocessor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>

#include "editor/model/qarchiveio.h"
#include "editor/model/qrgbpalette.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qprojectfilekinds.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/settings/codepages.h"
#include "editor/settings/qtarkomodel.h"
#include "engine/support/platform.h"

namespace {
QMessageList *projectMessages(QProject *project) {
    return project->messages();
}

// Makes the folder `path` with the folders above it that are missing; empty, or why not (what
// stands in the way of which folder).
QString makeFolders(const QString &path) {
    const QString clean = QDir::cleanPath(path);
    for (int at = clean.indexOf(QLatin1Char('/'), 1);; at = clean.indexOf(QLatin1Char('/'), at + 1)) {
        const QString part = at < 0 ? clean : clean.left(at);
        const QByteArray name = QFile::encodeName(part);
        struct stat st;
        if (::stat(name.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return QCoreApplication::translate("QProject", "%1 is not a folder")
                    .arg(QDir::toNativeSeparators(part));
        } else if (::mkdir(name.constData(), 0777) != 0 && errno != EEXIST) {
            return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(part),
                                                QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (at < 0) return QString();
    }
}

// Makes a new dated backup folder in `folder` + "/backup/" and returns it with
// a trailing "/"; empty when it cannot be made, with the reason in *why. A second
// backup within the same second gets the stamp followed by " (2)", " (3)" ..., so
// that it never writes into the folder of another.
QString makeBackupFolder(const QString &folder, QString *why) {
    const QString root = folder + QStringLiteral("/backup/");
    *why = makeFolders(root);
    if (!why->isEmpty()) return QString();
    // year first, every field of a fixed width: the names sort by the time they stand for
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    for (int n = 1; n <= 1000; ++n) {
        const QString name = n == 1 ? stamp : QStringLiteral("%1 (%2)").arg(stamp).arg(n);
        if (::mkdir(QFile::encodeName(root + name).constData(), 0777) == 0)
            return root + name + QLatin1Char('/');
        if (errno != EEXIST) {
            *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(root + name),
                                                QString::fromLocal8Bit(std::strerror(errno)));
            return QString();
        }
    }
    *why = QCoreApplication::translate("QProject", "a thousand backups of this second are there already");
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

// Whether anything is at the path's name: a file, a folder, a FIFO, a device, a symbolic link
// even one that leads nowhere or in a loop. What is there and is no regular file is a file
// that cannot be read, never one that is missing.
bool isThere(const QString &path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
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
bool copyFile(const QString &source, const QString &target, QString *why = nullptr) {
    QByteArray bytes;
    if (!readWholeFile(source, bytes)) {
        if (why)
            *why = QCoreApplication::translate("QProject", "%1 was not copied to %2: it cannot be read")
                       .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target));
        return false;
    }
    return writeWholeFile(target, bytes, why);
}

QSyntaxTextEditor *stateOf(QProjectFile *document) {
    return static_cast<QSyntaxTextEditor *>(document);
}

// The first state document whose file name ends with "/" + name, else the first
// one without a file whose title is the name.
QSyntaxTextEditor *stateNamed(const QList<QProjectFile *> &states, const QString &name) {
    const QString suffix = QLatin1Char('/') + name;
    for (QProjectFile *doc : states)
        if (stateOf(doc)->fileName().endsWith(suffix)) return stateOf(doc);
    // A state document that was never saved (a new project's) goes by the name it was made with.
    for (QProjectFile *doc : states)
        if (stateOf(doc)->fileName().isEmpty() && stateOf(doc)->documentTitle() == name) return stateOf(doc);
    return nullptr;
}

// Whether a file of common states that is not in the character's folder is missing from every
// game the character can be played in as well: the engine then seeks it in the folder it runs in
// and in its "data" folder. The games are those of the engines set in the options and the one the
// character's folder lies in ("<game>/chars/<name>"). False when no game is known.
bool missingFromGame(const QString &characterFolder, const QString &name) {
    QStringList games;
    for (int row = 0; row < tarkoModel()->rowCount(); ++row) {
        const QString exe = tarkoModel()->entry(row).exe;
        if (!exe.isEmpty()) games << QFileInfo(exe).absolutePath();
    }
    QDir chars(characterFolder);
    if (chars.cdUp() && chars.dirName().compare(QLatin1String("chars"), Qt::CaseInsensitive) == 0 &&
        chars.cdUp())
        games << chars.absolutePath();
    for (const QString &game : games)
        for (const QString &where : {game + QLatin1Char('/'), game + QStringLiteral("/data/")})
            if (isThere(dataPath(where + name))) return false;
    return !games.isEmpty();
}

} // namespace

void makeFileDir(const QString &path) {
    const QFileInfo info(path);
    if (!info.absoluteDir().exists()) QDir().mkpath(info.path());
}

bool QProject::nameStaysInside(const QString &name) {
    return staysInside(name);
}

QProject::QProject(int cacheType, bool compression) : cacheType_(cacheType), compression_(compression) {
    static const bool resolversSet = [] {
        QProjectFile::setProjectMessageListResolver(&projectMessages);
        return true;
    }();
    (void)resolversSet;
    registerKitFileKinds();
    // one document of each kind of which the project holds one, in the order of the kinds
    const QProjectFileOwner owner{.project = this, .cacheType = cacheType_, .compression = compression_};
    for (const QProjectFileKind &kind : projectFileKinds()) {
        if (kind.many) continue;
        documents_[kind.type] << kind.make(owner);
        // the texts other kinds are made over (the animation model's) come
        // right after the definition, so that the project's problem list
        // shows their problems in that order
        if (kind.isProject)
            for (const QProjectFileKind &over : projectFileKinds())
                if (over.makeText) texts_.insert(over.type, over.makeText(owner));
    }
    for (QProjectFile *doc : documents())
        if (!projectFileKind(doc).isProject) follow(doc);
    for (QProjectFile *text : qAsConst(texts_))
        follow(text);
}

const QProjectFileKind &QProject::manyKind() {
    for (const QProjectFileKind &kind : projectFileKinds())
        if (kind.many) return kind;
    // none registered: a kind no document has
    static const QProjectFileKind none = [] {
        QProjectFileKind kind{};
        kind.type = QProjectFileType::None;
        return kind;
    }();
    return none;
}

void QProject::follow(QProjectFile *document) {
    // Which documents the definition leaves unnamed changes with what they
    // hold and with their files: the archives tell each change, the text
    // documents each refresh of their outline.
    connect(document->notifier(), &QProjectFileNotifier::changed, this,
            [this, document](QProjectFileChanges what) {
                if (what & document->settledBy()) checkFiles();
            });
}

void QProject::takeColourPalette(const QRGBPal &palette, quint32 colour) {
    for (QProjectFile *doc : documents())
        if (doc->takeColourPalette(palette, colour)) return;
}

int QProject::writeColourPalette(quint32 colour, const QString &path, QString *why) {
    for (QProjectFile *doc : documents()) {
        const int written = doc->writeColourPalette(colour, path, why);
        if (written >= 0) return written;
    }
    return -1;
}

void QProject::checkFiles() {
    if (!closing_) definitions()->check();
}

QProject::~QProject() {
    closing_ = true;
    // Each document leaves the project before it is deleted, so that one
    // deleted later finds no dangling neighbour: the ones made with the
    // project last first, the text a document is made over right after it,
    // then the state files (any number of one kind) from the front.
    const QList<QProjectFileType> held = documents_.keys();
    for (auto type = held.crbegin(); type != held.crend(); ++type) {
        const QProjectFileKind *kind = projectFileKind(*type);
        if (kind && kind->many) continue;
        delete dynamic_cast<QObject *>(documents_.take(*type).value(0));
        delete dynamic_cast<QObject *>(texts_.take(*type));
    }
    for (QList<QProjectFile *> &many : documents_)
        while (!many.isEmpty())
            delete dynamic_cast<QObject *>(many.takeFirst());
}

QDefinitions *QProject::definitions() const {
    for (const QProjectFileKind &kind : projectFileKinds())
        if (kind.isProject) return static_cast<QDefinitions *>(document(kind.type));
    return nullptr;
}

QProjectType QProject::type() const {
    return definitions()->type();
}

void QProject::setType(QProjectType type) {
    definitions()->setType(type);
}

// ------------------------------------------------------------------ state documents

QSyntaxTextEditor *QProject::newStateDocument() {
    QSyntaxTextEditor *doc = stateOf(manyKind().make(
        QProjectFileOwner{.project = this, .cacheType = cacheType_, .compression = compression_}));
    doc->messages.setDocumentIndex(states().size());
    follow(doc);
    return doc;
}

QSyntaxTextEditor *QProject::addState(const QString &fileName) {
    QSyntaxTextEditor *doc = newStateDocument();
    doc->updateHierarchy();
    doc->setDocumentTitle(fileName);
    states().append(doc);
    return doc;
}

void QProject::renumberStates(int from) {
    for (int i = qMax(0, from); i < states().size(); ++i)
        states().at(i)->messages.setDocumentIndex(i);
}

void QProject::moveState(int from, int to) {
    if (uint(from) >= uint(states().size()) || uint(to) >= uint(states().size())) return;
    states().move(from, to);
    renumberStates(0);
    messages_.recount();
}

void QProject::removeState(int i) {
    if (uint(i) >= uint(states().size())) return;
    delete stateOf(states().takeAt(i));
    renumberStates(i);
    messages_.recount();
    checkFiles();
}

// ------------------------------------------------------------------ the documents

QList<QProjectFile *> QProject::documents() const {
    QList<QProjectFile *> out;
    for (const QProjectFileKind &kind : projectFileKinds())
        out << documents_.value(kind.type);
    return out;
}

QList<QProjectFile *> QProject::namedOnce() const {
    QList<const QProjectFileKind *> kinds;
    for (const QProjectFileKind &kind : projectFileKinds())
        if (kind.namedOnce > 0) kinds << &kind;
    std::sort(kinds.begin(), kinds.end(), [](const QProjectFileKind *a, const QProjectFileKind *b) {
        return a->namedOnce < b->namedOnce;
    });
    QList<QProjectFile *> out;
    for (const QProjectFileKind *kind : kinds)
        out << document(kind->type);
    return out;
}

QProjectFile *QProject::document(QProjectFileType type, int index) const {
    const auto it = documents_.constFind(type);
    return it == documents_.constEnd() ? nullptr : it->value(index);
}

bool QProject::holdsFileOf(QProjectFileType type) const {
    const QProjectFileKind *kind = projectFileKind(type);
    QProjectFile *doc = document(type);
    if (!kind || !doc) return false;
    // a document emptied by an edit not yet saved holds that edit
    return kind->many || !doc->isEmpty() || doc->isModified();
}

QProjectFile *QProject::documentToOpen(QProjectFileType type, const QString &path) {
    const QProjectFileKind *kind = projectFileKind(type);
    if (!kind || kind->isProject) return nullptr;
    if (!kind->many) return document(type);
    QSyntaxTextEditor *state = addState(QString());
    state->document()->setObjectName(path);
    return state;
}

// ------------------------------------------------------------------ loading

bool QProject::fromFile(const QString &path, int codePage, bool backup, bool keepName,
                        QList<UnreadFile> *unread) {
    QString backupFolder;
    if (backup) {
        const QString folder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
        if (!folder.isEmpty()) {
            QString notMade;
            backupFolder = makeBackupFolder(folder, &notMade);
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
    // A file not read: named in `unread`.
    auto notRead = [&](const QString &name, const QString &what, const QString &source, const QString &why) {
        if (unread) *unread << UnreadFile{name, what, isThere(source), why};
    };

    QString why;
    if (!definitions()->open(path, QProjectFile::OpenOptions{.codePage = codePage, .keepName = keepName},
                             &why)) {
        notRead(path, QCoreApplication::translate("QProject", "the definition"), path, why);
        return false;
    }
    // A load over documents already open (a backup loaded into the project)
    // replaces them: the palettes and the state files come anew from the files
    // the definition names, never beside the ones held.
    // The state documents held are filled again in order (keeping their names
    // when asked to); the ones left over go when the load ends.
    // What the documents took from the definition goes (a stage's animation model reads its
    // definition's animations).
    for (QProjectFile *doc : documents())
        doc->projectLoadStarts();
    struct Leftover {
        QList<QProjectFile *> states;
        QMessageList *messages;
        ~Leftover() {
            if (states.isEmpty()) return;
            for (QProjectFile *doc : states)
                delete stateOf(doc);
            messages->recount();
        }
    } leftover{.states = {}, .messages = &messages_};
    leftover.states.swap(states());
    const QDefinitionFiles f = definitions()->files();
    const QString base = f.folder + QLatin1Char('/');
    const uint total = uint(f.palettes.size() + f.names(manyKind().type).size() + namedOnce().size());
    bool allow = true;
    emit progress(0, total, allow);
    uint n = 1;

    // Each palette file is the colour the engine gives its key (pal2 is palette 1,2, whatever
    // its place in the list); a version-2 archive keeps those of the colours it does not hold.
    for (const auto &palette : f.colorPalettes()) {
        const QString &name = palette.second;
        const QString source = dataPath(base + name);
        const QString what =
            QCoreApplication::translate("QProject", "the palette file of colour %1").arg(palette.first);
        if (!isThere(source)) {
            notRead(name, what, source,
                    QCoreApplication::translate("QProject", "%1: there is no such file")
                        .arg(QDir::toNativeSeparators(source)));
            continue;
        }
        backupCopy(source, name);
        QRGBPal pal;
        QRGBPalette reader(&pal);
        if (reader.fromFile(source))
            takeColourPalette(pal, quint32(palette.first));
        else
            notRead(name, what, source,
                    QCoreApplication::translate("QProject", "%1: it is no palette file")
                        .arg(QDir::toNativeSeparators(source)));
        allow = true;
        emit progress(n, total, allow);
        ++n;
        if (!allow) return true;
    }

    // The files the definition names once, by the documents that read one in
    // the project's kind (a stage's animations are the action groups of its
    // definition: readsOwnFile). A document the definition names no
    // file for (a stage's commands, a character without sounds) is opened on the
    // project's folder as ever, which leaves it empty, and is no file of the
    // project that cannot be read. Every document not read is left empty.
    const QList<QProjectFile *> named = namedOnce();
    for (int i = 0; i < named.size(); ++i) {
        QProjectFile *doc = named.at(i);
        if (doc->readsOwnFile(type(), definitions())) {
            const QString name = f.name(doc->fileType());
            const QString source = dataPath(base + name);
            backupCopy(source, name);
            QString reason;
            if (!doc->open(source, QProjectFile::OpenOptions{.codePage = codePage, .keepName = keepName},
                           &reason)) {
                doc->clear();
                if (!name.isEmpty())
                    notRead(name, QCoreApplication::translate("QProject", projectFileKind(doc).what), source,
                            reason);
            }
        }
        allow = true;
        emit progress(n + uint(i), total, allow);
        if (!allow) return true;
    }
    n += uint(named.size());

    for (const QString &name : f.names(manyKind().type)) {
        const QString source = dataPath(base + name);
        const QString what = QCoreApplication::translate("QProject", "the state file");
        if (!isThere(source)) {
            // the engine seeks a file of common states in the game too
            if (name.compare(f.commonStates, Qt::CaseInsensitive) != 0 || missingFromGame(f.folder, name))
                notRead(name, what, source,
                        QCoreApplication::translate("QProject", "%1: there is no such file")
                            .arg(QDir::toNativeSeparators(source)));
            continue;
        }
        backupCopy(source, name);
        QProjectFile *doc = leftover.states.isEmpty() ? newStateDocument() : leftover.states.takeFirst();
        doc->messages.setDocumentIndex(states().size());
        QString reason;
        if (!doc->open(source, QProjectFile::OpenOptions{.codePage = codePage, .keepName = keepName},
                       &reason)) {
            doc->clear();
            notRead(name, what, source, reason);
        }
        states().append(doc);
        allow = true;
        emit progress(n, total, allow);
        ++n;
        if (!allow) return true;
    }
    return true;
}

bool QProject::load(const QString &path, int codePage, bool backup, bool keepName, QString *error) {
    QList<UnreadFile> unread;
    const bool read = fromFile(path, codePage, backup, keepName, &unread);
    if (read && unread.isEmpty()) return true;
    if (error) {
        QStringList files;
        for (const UnreadFile &u : unread)
            files << tr("%1 \"%2\" (%3)").arg(u.what, u.name, u.reason);
        *error = read ? tr("The project %1 was not loaded whole: the definition names files that cannot be "
                           "read, and their documents are empty: %2.")
                            .arg(QDir::toNativeSeparators(path), files.join(QStringLiteral("; ")))
                      : tr("The project %1 could not be loaded: its definition cannot be read (%2).")
                            .arg(QDir::toNativeSeparators(path),
                                 unread.isEmpty() ? QString() : unread.first().reason);
    }
    return false;
}

// ------------------------------------------------------------------ a backup taken in

bool QProject::loadBackup(const QString &path, int codePage, QString *error) {
    // the whole backup is read apart first: a part that cannot be read takes nothing in
    QProject backup(cacheType_, compression_);
    connect(&backup, &QProject::progress, this, &QProject::progress);
    QList<UnreadFile> notRead;
    if (!backup.fromFile(path, codePage, false, false, &notRead)) {
        if (error)
            *error = tr("The backup could not be loaded: its definition file %1 cannot be read.")
                         .arg(QDir::toNativeSeparators(path));
        return false;
    }
    // a file the backup does not hold keeps what the project holds; one it holds must read
    QStringList unread;
    for (const UnreadFile &u : notRead)
        if (u.there) unread << u.name;
    if (!unread.isEmpty()) {
        if (error)
            *error = tr("The backup could not be loaded: these files of it cannot be read:\n%1\nThe project "
                        "stays as it was.")
                         .arg(unread.join(QLatin1Char('\n')));
        return false;
    }
    const QDefinitionFiles f = backup.definitions()->files();
    const QString base = f.folder + QLatin1Char('/');
    // The documents that take a backup's file: the archives, the animations and
    // the text documents; a file of another kind refuses the backup before
    // anything changes.
    const bool backupCharacter = backup.type() == QProjectType::Character;
    for (QProjectFile *doc : namedOnce()) {
        const QProjectFileKind &kind = projectFileKind(doc);
        if ((kind.characterOnly && !backupCharacter) || f.name(kind.type).isEmpty() ||
            !isFile(dataPath(base + f.name(kind.type))))
            continue;
        if (doc->takesBackup()) continue;
        if (error)
            *error = tr("The backup could not be loaded: %1 cannot be taken from a backup. The project "
                        "stays as it was.")
                         .arg(QCoreApplication::translate("QProject", kind.what));
        return false;
    }
    definitions()->takeBackupText(backup.definitions()->toPlainText(), path);
    // the project's kind and files are the backup's from here on
    definitions()->updateHierarchy();
    const bool character = type() == QProjectType::Character;
    for (QProjectFile *doc : namedOnce()) {
        const QProjectFileKind &kind = projectFileKind(doc);
        if (kind.characterOnly && !character) continue;
        // a document the backup holds no file for keeps what it holds
        const QString source = dataPath(base + f.name(kind.type));
        if (f.name(kind.type).isEmpty() || !isFile(source)) continue;
        // a document that holds what the backup holds already is left as it is
        doc->takeBackup(backup.document(kind.type), source);
    }
    if (character) {
        // the state files as the backup's definition names them, in its order; the
        // project's own documents of those files take their text, the others go
        QList<QProjectFile *> held = states(), ordered;
        for (QProjectFile *doc : backup.states()) {
            const QString name = QDir(f.folder).relativeFilePath(stateOf(doc)->fileName());
            QSyntaxTextEditor *own = stateNamed(held, name);
            if (!own) {
                own = newStateDocument();
                own->setDocumentTitle(name);
            }
            held.removeOne(own);
            own->takeBackupText(stateOf(doc)->toPlainText(), stateOf(doc)->fileName());
            ordered << own;
        }
        for (QProjectFile *doc : held)
            delete stateOf(doc);
        states() = ordered;
        renumberStates(0);
        messages_.recount();
        for (QProjectFile *doc : ordered)
            stateOf(doc)->updateHierarchy();
    }
    checkFiles();
    return true;
}

// ------------------------------------------------------------------ saving

// A save asks every question first and writes only once all are answered, so
// that a question the user cancels ends the save with nothing written.

QString QProject::suggestedName(QProjectFile *document, const QString &definition) {
    const QProjectFileKind &kind = projectFileKind(document);
    if (kind.isProject || definition.isEmpty()) return lastPath(QStringLiteral("proj_path"));
    const QFileInfo info(definition);
    const int index = indexInKind(document);
    QString name = definitions()->files().name(kind.type, index);
    if (name.isEmpty() || !nameStaysInside(name))
        name = info.completeBaseName() +
               (index == 0 ? QStringLiteral(".") : QStringLiteral("-%1.").arg(index + 1)) +
               QLatin1String(kind.suffix);
    return info.absolutePath() + QLatin1Char('/') + name;
}

int QProject::indexInKind(QProjectFile *document) const {
    int index = 0;
    for (QProjectFile *doc : documents()) {
        if (doc == document) break;
        if (doc->fileType() == document->fileType()) ++index;
    }
    return index;
}

bool QProject::askNewName(QProjectFile *document, bool forceUtf8, const QString &definition,
                          QList<PlannedWrite> &writes) {
    if (!document->hasContent()) return true;
    const QProjectFileKind &kind = projectFileKind(document);
    // the version before the name: whether the document may be saved depends on it
    quint32 version = 0;
    if (kind.versioned && isSignalConnected(QMetaMethod::fromSignal(&QProject::spritesVersionToSave))) {
        version = emit spritesVersionToSave(document->fileVersion());
        if (version == 0) return false;
    }
    if (!document->canSave(version)) return true;
    // Without anybody to ask, a document without a file is left as it is.
    if (!isSignalConnected(QMetaMethod::fromSignal(&QProject::saveFileName))) return true;
    const QString name = emit saveFileName(kind.type, suggestedName(document, definition));
    if (name.isEmpty()) return false;
    writes << PlannedWrite{document, QProjectFile::SaveOptions{.mode = QProjectFile::SaveMode::NewName,
                                                               .path = name,
                                                               .forceUtf8 = forceUtf8,
                                                               .version = version}};
    return true;
}

bool QProject::askOwnFile(QProjectFile *document, const QString &definition, QList<PlannedWrite> &writes) {
    if (!isFile(document->filePath())) return askNewName(document, false, definition, writes);
    if (document->isModified() && document->canSave(document->fileVersion()))
        writes << PlannedWrite{document, QProjectFile::SaveOptions{}};
    return true;
}

bool QProject::skippedInSave(QProjectFile *document) const {
    return projectFileKind(document).isProject ||
           (projectFileKind(document).characterOnly && type() != QProjectType::Character);
}

QString QProject::referenceOf(QProjectFile *document, const QString &folder) {
    const QString path = document->filePath();
    if (!folder.isEmpty() && !path.isEmpty()) return QDir::cleanPath(QDir(folder).relativeFilePath(path));
    return definitions()->files().name(document->fileType(), indexInKind(document));
}

bool QProject::namedAtAll(QProjectFile *document, const QString &folder) {
    const QProjectFileKind &kind = projectFileKind(document);
    if (!kind.many) return !definitions()->files().name(kind.type).isEmpty();
    const QString path = document->filePath();
    if (path.isEmpty() || folder.isEmpty())
        return definitions()->namesFile(kind.type, stateOf(document)->documentTitle());
    return definitions()->namesFile(kind.type, QDir::cleanPath(QDir(folder).relativeFilePath(path)));
}

QProject::Reference QProject::nameNewFile(QProjectFile *document, const QString &reference,
                                          const QString &path, const QString &folder, bool apply) {
    if (folder.isEmpty()) return Reference::NoFolder;
    const QString name = QDir::cleanPath(QDir(folder).relativeFilePath(path));
    if (!nameStaysInside(name)) return Reference::Outside;
    const QProjectFileKind &kind = projectFileKind(document);
    if (definitions()->namesFile(kind.type, name)) return Reference::Unchanged;
    // A document of which the project holds one is the one whose file the
    // definition names, whichever that is; a state file is named where its
    // old file was.
    const QString named = kind.many ? reference : definitions()->files().name(kind.type);
    if (!named.isEmpty() && definitions()->namesFile(kind.type, named))
        return !apply || definitions()->renameFile(kind.type, named, name) ? Reference::Named
                                                                           : Reference::NotNamed;
    // named nowhere: a line of its own
    if (definitions()->freeKey(kind.type).isEmpty()) return Reference::NotNamed;
    return !apply || definitions()->nameFile(kind.type, name) ? Reference::Named : Reference::NotNamed;
}

QString QProject::definitionReference(QProjectFile *document, const QString &oldPath) {
    const QString folder = definitions()->files().folder;
    return !folder.isEmpty() && !oldPath.isEmpty()
               ? QDir::cleanPath(QDir(folder).relativeFilePath(oldPath))
               : definitions()->files().name(document->fileType(), indexInKind(document));
}

QProject::Reference QProject::referenceFor(QProjectFile *document, const QString &path) {
    return nameNewFile(document, definitionReference(document, document->filePath()), path,
                       definitions()->files().folder, false);
}

QProject::Reference QProject::followNewName(QProjectFile *document, const QString &oldPath,
                                            QString *previous) {
    const QString folder = definitions()->files().folder;
    const QString reference = definitionReference(document, oldPath);
    if (previous)
        *previous =
            projectFileKind(document).many ? reference : definitions()->files().name(document->fileType());
    const Reference result = nameNewFile(document, reference, document->filePath(), folder, true);
    checkFiles();
    return result;
}

QStringList QProject::unnamedFiles() {
    return unnamedFiles(documents());
}

QStringList QProject::unnamedFiles(const QList<QProjectFile *> &among) {
    QStringList out;
    // a file opened on its own: no definition, so nothing it leaves out
    if (definitions()->filePath().isEmpty() && definitions()->isEmpty()) return out;
    const QDefinitionFiles f = definitions()->files();
    const bool character = type() == QProjectType::Character;
    for (QProjectFile *doc : among) {
        const QProjectFileKind &kind = projectFileKind(doc);
        if (kind.isProject || (kind.characterOnly && !character)) continue;
        const QString path = doc->filePath();
        if (!doc->hasContent() && path.isEmpty()) continue;
        QString what = QCoreApplication::translate("QProject", kind.what);
        if (kind.many) what += QLatin1Char(' ') + stateOf(doc)->documentTitle();
        const QString file = path.isEmpty() ? QCoreApplication::translate("QProject", "not saved yet")
                                            : QDir::toNativeSeparators(path);
        const QString relative = path.isEmpty() || f.folder.isEmpty()
                                     ? QString()
                                     : QDir::cleanPath(QDir(f.folder).relativeFilePath(path));
        if (!relative.isEmpty() && !nameStaysInside(relative)) {
            out << QCoreApplication::translate(
                       "QProject", "%1 is the file %2, outside the folder of the definition: the engine does "
                                   "not load it.")
                       .arg(what, file);
            continue;
        }
        const QString named = kind.many ? QString() : f.name(kind.type);
        if (relative.isEmpty() ? namedAtAll(doc, f.folder) : definitions()->namesFile(kind.type, relative))
            continue;
        if (!named.isEmpty())
            out << QCoreApplication::translate("QProject", "The definition names \"%3\" for %1, not its file "
                                                           "%2: the engine loads \"%3\".")
                       .arg(what, file, named);
        else
            out << QCoreApplication::translate("QProject",
                                               "The definition does not name %1 (%2): the engine does not "
                                               "load it.")
                       .arg(what, file);
    }
    return out;
}

QStringList QProject::missingFiles() {
    QStringList out;
    const QDefinitionFiles f = definitions()->files();
    if (type() != QProjectType::Character || f.folder.isEmpty() || definitions()->filePath().isEmpty())
        return out;
    const QString base = f.folder + QLatin1Char('/');
    auto missing = [&](const QString &name) { return !name.isEmpty() && !isThere(dataPath(base + name)); };
    auto say = [&](const QString &what, const QString &name) {
        out << QCoreApplication::translate("QProject",
                                           "The definition names %1 \"%2\", which is not there: the "
                                           "engine does not load the character (Can't load %2).")
                   .arg(what, name);
    };
    for (QProjectFile *doc : namedOnce()) {
        const QProjectFileKind &kind = projectFileKind(doc);
        if (kind.isProject) continue;
        const QString name = f.name(kind.type);
        // a document the project holds is written by its save under that name
        if (missing(name) && !doc->hasContent())
            say(QCoreApplication::translate("QProject", kind.what), name);
    }
    for (const QString &name : f.names(manyKind().type)) {
        QSyntaxTextEditor *doc = stateNamed(states(), name);
        if (!missing(name) || (doc && doc->hasContent())) continue;
        if (name.compare(f.commonStates, Qt::CaseInsensitive) == 0 && !missingFromGame(f.folder, name))
            continue;
        say(QCoreApplication::translate("QProject", "the state file"), name);
    }
    for (const auto &palette : f.colorPalettes())
        if (missing(palette.second))
            say(QCoreApplication::translate("QProject", "the palette file of colour %1").arg(palette.first),
                palette.second);
    return out;
}

bool QProject::write(const QList<PlannedWrite> &writes) {
    failures.clear();
    auto writeOf = [this, &writes](QProjectFile *doc) -> bool {
        for (const PlannedWrite &w : writes) {
            if (w.document != doc) continue;
            QString why;
            if (w.document->save(w.options, &why)) return true;
            const QString path =
                w.options.mode == QProjectFile::SaveMode::Plain ? doc->filePath() : w.options.path;
            failures << (why.isEmpty()
                             ? QCoreApplication::translate("QProject", "%1: the file could not be written")
                                   .arg(QDir::toNativeSeparators(path))
                             : why);
            return false;
        }
        return true;
    };
    const QList<QProjectFile *> all = documents();
    // the definition first, then the others with a progress report after each
    bool ok = writeOf(definitions());
    const uint total = uint(all.size() - 1);
    bool allow = true;
    emit progress(0, total, allow);
    for (int i = 1; i < all.size(); ++i) {
        if (skippedInSave(all.at(i))) continue;
        ok = writeOf(all.at(i)) && ok;
        emit progress(uint(i), 0, allow);
    }
    return ok;
}

void QProject::nameNewFiles(const QList<PlannedWrite> &writes, const QString &definition, bool first) {
    const QString oldFolder = definitions()->files().folder;
    const QString newFolder = definition.isEmpty() ? QString() : QFileInfo(definition).absolutePath();
    for (QProjectFile *doc : documents()) {
        if (projectFileKind(doc).isProject || skippedInSave(doc)) continue;
        const PlannedWrite *w = nullptr;
        for (const PlannedWrite &planned : writes)
            if (planned.document == doc) w = &planned;
        if (w && w->options.mode == QProjectFile::SaveMode::NewName) {
            nameNewFile(doc, referenceOf(doc, oldFolder), w->options.path, newFolder, true);
            continue;
        }
        // A file written or kept as the document's own: the definition names
        // it where it named none (or, at the project's first save, where it
        // named another before it had a folder).
        if (!isFile(doc->filePath()) || (!w && !first)) continue;
        if (first)
            nameNewFile(doc, referenceOf(doc, oldFolder), doc->filePath(), newFolder, true);
        else if (!namedAtAll(doc, newFolder))
            nameNewFile(doc, QString(), doc->filePath(), newFolder, true);
    }
}

bool QProject::save(bool *cancelled) {
    if (cancelled) *cancelled = false;
    unloaded.clear();
    failures.clear();
    QList<PlannedWrite> writes;
    // The definition first: a new project's is asked its name before the
    // others, whose questions then start beside it.
    const bool named = isFile(definitions()->filePath());
    if (!named && !askNewName(definitions(), false, QString(), writes)) {
        if (cancelled) *cancelled = true;
        return true;
    }
    const QString definition = named              ? definitions()->filePath()
                               : writes.isEmpty() ? QString()
                                                  : writes[0].options.path;
    for (QProjectFile *doc : documents()) {
        if (skippedInSave(doc)) continue;
        if (!askOwnFile(doc, definition, writes)) {
            if (cancelled) *cancelled = true;
            return true;
        }
    }
    if (!named && !definition.isEmpty())
        setLastPath(QStringLiteral("proj_path"), QFileInfo(definition).absolutePath());
    // documents given new names are named so by the definition, which is then written too
    nameNewFiles(writes, definition, !named);
    if (named && definitions()->isModified() && definitions()->canSave(0))
        writes.prepend(PlannedWrite{definitions(), QProjectFile::SaveOptions{}});
    const bool ok = write(writes);
    QList<QProjectFile *> written;
    for (const PlannedWrite &w : writes)
        written << w.document;
    unloaded = unnamedFiles(written);
    checkFiles();
    return ok;
}

bool QProject::toFile(const QString &path, bool forceUtf8, bool *cancelled) {
    if (cancelled) *cancelled = false;
    failures.clear();
    QList<PlannedWrite> writes;
    for (QProjectFile *doc : documents()) {
        if (skippedInSave(doc)) continue;
        if (!askNewName(doc, forceUtf8, path, writes)) {
            if (cancelled) *cancelled = true;
            return true;
        }
    }
    nameNewFiles(writes, path, false);
    writes.prepend(PlannedWrite{
        definitions(), QProjectFile::SaveOptions{
                           .mode = QProjectFile::SaveMode::NewName, .path = path, .forceUtf8 = forceUtf8}});
    // the project's own folder is the new one: its next questions open there
    setLastPath(QStringLiteral("proj_path"), QFileInfo(path).absolutePath());
    const bool ok = write(writes);
    checkFiles();
    return ok;
}

bool QProject::saveFileAs(QProjectFileType kind, bool forceUtf8, int stateIndex) {
    const QProjectFileKind *record = projectFileKind(kind);
    // the definition is saved under a new name with the whole project (toFile)
    if (!record || record->isProject) return true;
    QProjectFile *doc = document(kind, record->many ? stateIndex : 0);
    if (!doc) return true;
    const QString oldPath = doc->filePath();
    QList<PlannedWrite> writes;
    if (!askNewName(doc, forceUtf8, definitions()->filePath(), writes) || writes.isEmpty()) return true;
    QProjectFile::SaveOptions options = writes.first().options;
    // a file the definition cannot name is written as a copy: the document keeps its own
    const Reference reference = referenceFor(doc, options.path);
    if (reference == Reference::Outside || reference == Reference::NotNamed)
        options.mode = QProjectFile::SaveMode::AsCopy;
    if (!doc->save(options, nullptr)) return false;
    if (options.mode == QProjectFile::SaveMode::NewName) followNewName(doc, oldPath);
    return true;
}

// ------------------------------------------------------------------ backup and test copy

bool QProject::backup(QString *made) {
    failures.clear();
    const QDefinitionFiles f = definitions()->files();
    if (f.folder.isEmpty() || !QFileInfo(f.folder).isDir()) return false;
    QString why;
    const QString folder = makeBackupFolder(f.folder, &why);
    if (folder.isEmpty()) {
        failures << QCoreApplication::translate("QProject",
                                                "%1: the folder of the backup could not be made: %2")
                        .arg(QDir::toNativeSeparators(f.folder + QStringLiteral("/backup")), why);
        return false;
    }
    if (made) *made = folder;
    const QString base = f.folder + QLatin1Char('/');
    // Every file the backup should hold is written; the result says whether all were.
    auto copyTo = [](const QString &target) {
        return QProjectFile::SaveOptions{.mode = QProjectFile::SaveMode::AsCopy, .path = target};
    };
    // each file not written is kept with its reason, for the backup's box to name
    auto kept = [this](bool written, const QString &why) {
        if (!written) failures << why;
        return written;
    };
    auto copyOf = [&kept, &copyTo](QProjectFile *doc, const QString &target) {
        QString why;
        return kept(doc->save(copyTo(target), &why), QProjectFile::writeFailure(target, why));
    };
    bool ok = copyOf(definitions(), folder + QFileInfo(definitions()->fileName()).fileName());

    const uint total = uint(f.palettes.size() + f.names(manyKind().type).size() + namedOnce().size());
    bool allow = true;
    emit progress(0, total, allow);
    // Each palette file is written from the colour its key gives it (pal2: palette 1,2), as
    // loading reads it. A palette the project does not hold is backed up from its file, so
    // that the backup lacks none.
    uint n = 1;
    for (const auto &palette : f.colorPalettes()) {
        const QString &name = palette.second;
        const QString source = dataPath(base + name);
        if (!isFile(source)) continue;
        if (staysInside(name)) {
            const QString target = folder + name;
            ensureFolders(target);
            QString why;
            const int written = writeColourPalette(quint32(palette.first), target, &why);
            if (written >= 0)
                ok = kept(written == 1, why) && ok;
            else
                ok = kept(copyFile(source, target, &why), why) && ok;
        }
        emit progress(n, 0, allow);
        ++n;
    }
    const bool character = type() == QProjectType::Character;
    for (QProjectFile *doc : namedOnce()) {
        if (projectFileKind(doc).characterOnly && !character) continue;
        const QString name = f.name(doc->fileType());
        if (staysInside(name)) {
            ensureFolders(folder + name);
            ok = copyOf(doc, folder + name) && ok;
        }
        emit progress(n++, 0, allow);
    }
    if (!character) return ok;
    for (const QString &name : f.names(manyKind().type)) {
        QSyntaxTextEditor *doc = stateNamed(states(), name);
        if (doc && staysInside(name)) {
            ensureFolders(folder + name);
            ok = copyOf(doc, folder + name) && ok;
        }
        emit progress(n++, 0, allow);
    }
    return ok;
}

bool QProject::saveCopy(const QString &folder, const QString &name, QStringList &created) {
    const QDefinitionFiles f = definitions()->files();
    const QString base = f.folder + QLatin1Char('/');
    const QString definitionTarget = folder + name + QStringLiteral(".def");
    ensureFolders(definitionTarget);
    auto copyTo = [](const QString &target) {
        return QProjectFile::SaveOptions{.mode = QProjectFile::SaveMode::AsCopy, .path = target};
    };

    // The documents every kind of project keeps (the sprite archive) go
    // first, each under the name the definition gives it; a stage's copy names
    // them itself, beside its definition.
    const bool stage = type() == QProjectType::Stage;
    QList<QPair<QProjectFile *, QString>> shared;
    for (QProjectFile *doc : namedOnce()) {
        const QProjectFileKind &kind = projectFileKind(doc);
        if (kind.characterOnly) continue;
        shared << qMakePair(doc, stage && kind.copyKey ? name + QLatin1Char('.') + QLatin1String(kind.suffix)
                                                       : f.name(kind.type));
    }
    // every file the copy writes is the caller's to delete, written or not
    auto wrote = [&created](const QString &target) {
        if (!created.contains(target)) created << target;
    };
    wrote(definitionTarget);
    if (stage) {
        QString text = definitions()->toPlainText();
        for (const auto &copied : qAsConst(shared)) {
            const char *key = projectFileKind(copied.first).copyKey;
            if (!key) continue;
            const QString named = QLatin1String(key);
            text.replace(
                QRegularExpression(QRegularExpression::escape(named) + QStringLiteral("\\s*=\\s*[^\\r\\n]*"),
                                   QRegularExpression::CaseInsensitiveOption),
                named + QStringLiteral(" = ") + copied.second);
        }
        writeWholeFile(definitionTarget, encodeText(text, definitions()->codePage()));
    } else {
        definitions()->save(copyTo(definitionTarget), nullptr);
    }

    const uint total = uint(f.palettes.size() + f.names(manyKind().type).size() + namedOnce().size());
    bool allow = true;
    emit progress(0, total, allow);
    auto copyOwn = [&](const QString &fileName, const QString &target) {
        const QString source = dataPath(base + fileName);
        if (isFile(source)) copyFile(source, target);
    };
    // A document is written from its current contents; one that holds nothing
    // takes the project's own file when there is one.
    auto copyOf = [&](QProjectFile *doc, const QString &fileName, const QString &target) {
        wrote(target);
        ensureFolders(target);
        if (doc->hasContent())
            doc->save(copyTo(target), nullptr);
        else
            copyOwn(fileName, target);
    };
    for (const auto &copied : qAsConst(shared))
        if (staysInside(copied.second))
            copyOf(copied.first, f.name(copied.first->fileType()), folder + copied.second);
    emit progress(0, total, allow);
    if (type() != QProjectType::Character) {
        emit progress(total, 0, allow); // the copy is done: its progress ends
        return true;
    }

    uint n = 1;
    for (const auto &colour : f.colorPalettes()) {
        const QString &palette = colour.second;
        if (!isFile(dataPath(base + palette))) continue;
        if (staysInside(palette)) {
            const QString target = folder + palette;
            wrote(target);
            ensureFolders(target);
            if (writeColourPalette(quint32(colour.first), target, nullptr) < 0) copyOwn(palette, target);
        }
        emit progress(n, 0, allow);
        ++n;
    }
    // a character's own files; the ones every project keeps went first
    for (QProjectFile *doc : namedOnce()) {
        if (!projectFileKind(doc).characterOnly) continue;
        const QString file = f.name(doc->fileType());
        if (staysInside(file)) copyOf(doc, file, folder + file);
        emit progress(n++, 0, allow);
    }
    // a state document named so is written whatever it holds
    for (const QString &state : f.names(manyKind().type)) {
        if (!staysInside(state)) continue;
        const QString target = folder + state;
        wrote(target);
        ensureFolders(target);
        if (QSyntaxTextEditor *doc = stateNamed(states(), state))
            doc->save(copyTo(target), nullptr);
        else
            copyOwn(state, target);
    }
    emit progress(n, 0, allow);
    // Missing palettes and the state files have no report of their own: the last one is the end.
    emit progress(total, 0, allow);
    return true;
}

QStringList QProject::copiedFileNames() const {
    if (type() == QProjectType::Stage) return {};
    const QDefinitionFiles f = definitions()->files();
    QStringList names;
    for (QProjectFile *doc : namedOnce())
        if (!projectFileKind(doc).characterOnly) names << f.name(doc->fileType());
    if (type() != QProjectType::Character) return names;
    names << f.palettes;
    for (QProjectFile *doc : namedOnce())
        if (projectFileKind(doc).characterOnly) names << f.name(doc->fileType());
    return names << f.names(manyKind().type);
}

// ------------------------------------------------------------------ discarding

bool QProject::confirmDiscard() {
    // every state document is asked, all of them even after one refused; then
    // the others in turn, up to the first that refuses
    const QList<QProjectFile *> all = documents();
    bool agreed = true;
    for (QProjectFile *doc : all)
        if (projectFileKind(doc).many) agreed = doc->confirmDiscard() && agreed;
    if (!agreed) return false;
    for (QProjectFile *doc : all)
        if (!projectFileKind(doc).many && !doc->confirmDiscard()) return false;
    return true;
}

void QProject::startHistory() {
    for (QProjectFile *doc : documents())
        doc->startHistory();
}

bool QProject::isEmpty() {
    // a state document is something the project holds, whatever it holds itself
    if (statesCount() > 0) return false;
    for (QProjectFile *doc : documents())
        if (!doc->isEmpty()) return false;
    return true;
}

#include "moc_qproject.cpp"

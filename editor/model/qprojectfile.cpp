/*
 * Keeps the registry of document kinds and the parts of a document that do not depend on its kind.
 * Registration checks a record against those already there through the same lookups the rest of
 * the program uses, then inserts it in id order. A document finds its project's message list
 * through a resolver installed beforehand, and the failure helpers build the texts that open and
 * save report.
 */
#include "editor/model/qprojectfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// QProjectFile is no QObject and has no tr of its own, so this supplies one with a fixed context.
QString tr(const char *text) {
    return QCoreApplication::translate("QProjectFile", text);
}

// The registered kinds in the order of their ids; a list, so that a record
// stays where it is while others come and go.
std::list<QProjectFileKind> &registry() {
    // Built on the first call, so a kind can register even from another file's static initialiser.
    static std::list<QProjectFileKind> kinds;
    return kinds;
}

} // namespace

QProjectFileKinds::const_iterator QProjectFileKinds::begin() const {
    return registry().cbegin();
}

QProjectFileKinds::const_iterator QProjectFileKinds::end() const {
    return registry().cend();
}

QProjectFileKinds projectFileKinds() {
    return {};
}

bool registerProjectFileKind(const QProjectFileKind &kind) {
    if (kind.type == QProjectFileType(6) || kind.type == QProjectFileType::None) return false;
    if (!kind.make || !kind.suffix || !*kind.suffix) return false;
    if (kind.many && kind.type != QProjectFileType::StateFile) return false;
    if (projectFileKind(kind.type) || projectFileKindOfSuffix(QLatin1String(kind.suffix))) return false;
    std::list<QProjectFileKind> &kinds = registry();
    auto at = kinds.begin();
    // Stops at the first larger id: with 0, 1 and 4 present, 3 goes in before 4.
    while (at != kinds.end() && at->type < kind.type)
        ++at;
    // The record is copied but its strings are only pointed to, so they must outlive the
    // registration.
    kinds.insert(at, kind);
    return true;
}

void unregisterProjectFileKind(QProjectFileType type) {
    registry().remove_if([type](const QProjectFileKind &kind) { return kind.type == type; });
}

const QProjectFileKind *projectFileKind(QProjectFileType type) {
    for (const QProjectFileKind &kind : registry())
        if (kind.type == type) return &kind;
    return nullptr;
}

const QProjectFileKind &projectFileKind(const QProjectFile *document) {
    // Needs the document's kind to be registered still; there is no null answer here.
    return *projectFileKind(document->fileType());
}

const QProjectFileKind *projectFileKindOfSuffix(const QString &suffix) {
    for (const QProjectFileKind &kind : registry())
        if (suffix.compare(QLatin1String(kind.suffix), Qt::CaseInsensitive) == 0) return &kind;
    return nullptr;
}

// A function pointer, so that this code needs no definition of QProject.
static QProjectFile::MessageListResolver messageListResolver = nullptr;

void QProjectFile::setProjectMessageListResolver(MessageListResolver resolver) {
    messageListResolver = resolver;
}

QMessageList *QProjectFile::projectMessageList(QProject *project) {
    if (!project || !messageListResolver) return nullptr;
    return messageListResolver(project);
}

// The resolver is asked once, here: it must be set before the first document with a project is
// made. The type is kept in the message list, where fileType() reads it back.
QProjectFile::QProjectFile(QProject *project, QProjectFileType type)
    : project(project), messages(quint32(type), projectMessageList(project)) {}

bool QProjectFile::canSave(quint32) {
    return true;
}

QString QProjectFile::readFailure(const QString &path) {
    // The file is examined after the failure, from the most specific reason to the general one.
    const QFileInfo info(path);
    if (path.isEmpty()) return tr("The document has no file.");
    if (!info.exists()) return tr("%1: there is no such file").arg(path);
    if (!info.isFile()) return tr("%1: it is not a regular file").arg(path);
    return tr("%1: the file cannot be read").arg(path);
}

QString QProjectFile::writeFailure(const QString &path) {
    if (path.isEmpty()) return tr("The document has no file.");
    return tr("%1: the file could not be written").arg(path);
}

QString QProjectFile::writeFailure(const QString &path, const QString &why) {
    if (why.isEmpty()) return writeFailure(path);
    // The reason may name the file with either kind of separator, so both spellings are looked for
    // before the path is put in front.
    if (path.isEmpty() || why.contains(path) || why.contains(QDir::toNativeSeparators(path))) return why;
    // Both texts go in with one call, so a "%2" within the path is not taken for a placeholder.
    return tr("%1: %2").arg(QDir::toNativeSeparators(path), why);
}

bool QProjectFile::failed(QString *error, const QString &reason) {
    if (error) *error = reason;
    return false;
}

#include "moc_qprojectfile.cpp"

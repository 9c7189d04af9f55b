#include "editor/model/qprojectfile.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString tr(const char *text) {
    return QCoreApplication::translate("QProjectFile", text);
}

} // namespace

static QProjectFile::MessageListResolver messageListResolver = nullptr;

void QProjectFile::setProjectMessageListResolver(MessageListResolver resolver) {
    messageListResolver = resolver;
}

QMessageList *QProjectFile::projectMessageList(QProject *project) {
    if (!project || !messageListResolver) return nullptr;
    return messageListResolver(project);
}

QProjectFile::QProjectFile(QProject *project, QProjectFileType type)
    : project(project), messages(quint32(type), projectMessageList(project)) {}

bool QProjectFile::canSave(quint32) {
    return true;
}

QString QProjectFile::readFailure(const QString &path) {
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

bool QProjectFile::failed(QString *error, const QString &reason) {
    if (error) *error = reason;
    return false;
}

#include "moc_qprojectfile.cpp"

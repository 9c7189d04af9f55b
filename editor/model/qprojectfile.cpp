#include "editor/model/qprojectfile.h"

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

#include "moc_qprojectfile.cpp"

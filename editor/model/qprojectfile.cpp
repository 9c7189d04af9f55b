#include "editor/model/qprojectfile.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Every kind of document, in the order of their values.
const QProjectFileKind kinds[] = {
    {.type = QProjectFileType::DefFile,
     .suffix = "def",
     .filter = "Definitions (*.def)",
     .captionText = 0,
     .caption = QT_TRANSLATE_NOOP("QInterface", "Save project"),
     .isProject = true,
     .characterOnly = false,
     .many = false,
     .versioned = false,
     .openedKeepsName = false},
    {.type = QProjectFileType::SffFile,
     .suffix = "sff",
     .filter = "Sprites (*.sff)",
     .captionText = 72,
     .caption = nullptr,
     .isProject = false,
     .characterOnly = false,
     .many = false,
     .versioned = true,
     .openedKeepsName = true},
    {.type = QProjectFileType::AirFile,
     .suffix = "air",
     .filter = "Animations (*.air)",
     .captionText = 143,
     .caption = nullptr,
     .isProject = false,
     .characterOnly = true,
     .many = false,
     .versioned = false,
     .openedKeepsName = false},
    {.type = QProjectFileType::CmdFile,
     .suffix = "cmd",
     .filter = "Commands (*.cmd)",
     .captionText = 206,
     .caption = nullptr,
     .isProject = false,
     .characterOnly = true,
     .many = false,
     .versioned = false,
     .openedKeepsName = false},
    {.type = QProjectFileType::StateFile,
     .suffix = "cns",
     .filter = "Constants (*.cns);;States (*.st);;Text (*.txt);;Lua script (*.lua)",
     .captionText = 211,
     .caption = nullptr,
     .isProject = false,
     .characterOnly = true,
     .many = true,
     .versioned = false,
     .openedKeepsName = false},
    {.type = QProjectFileType::SndFile,
     .suffix = "snd",
     .filter = "Sounds (*.snd)",
     .captionText = 224,
     .caption = nullptr,
     .isProject = false,
     .characterOnly = true,
     .many = false,
     .versioned = false,
     .openedKeepsName = false},
};

QString tr(const char *text) {
    return QCoreApplication::translate("QProjectFile", text);
}

} // namespace

const QProjectFileKind *projectFileKind(QProjectFileType type) {
    for (const QProjectFileKind &kind : kinds)
        if (kind.type == type) return &kind;
    return nullptr;
}

const QProjectFileKind *projectFileKindOfSuffix(const QString &suffix) {
    for (const QProjectFileKind &kind : kinds)
        if (suffix.compare(QLatin1String(kind.suffix), Qt::CaseInsensitive) == 0) return &kind;
    return nullptr;
}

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

const QProjectFileKind &QProjectFile::kind() const {
    // a document is made with one of the kinds of the table
    return *projectFileKind(fileType());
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

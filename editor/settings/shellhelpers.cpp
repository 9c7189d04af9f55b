#include "editor/settings/shellhelpers.h"

#include <QDomDocument>
#include <QFileInfo>
#include <QImageReader>
#include <QIODevice>
#include <QObject>
#include "editor/settings/qkitsavefile.h"
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <sys/stat.h>

#include <cerrno>
#include <unistd.h>
#include <cstring>

#include "editor/settings/qtarkomodel.h"

// --- prompt ----------------------------------------------------------------

QUserPrompt::~QUserPrompt() = default;

namespace {
// Without a window nothing can be asked: the answer is that of a box closed
// without a choice.
class QSilentPrompt : public QUserPrompt {
  public:
    Button ask(Icon, const QString &, const QString &, Buttons, Button) override { return NoButton; }
};
QSilentPrompt silentPrompt;
QUserPrompt *installedPrompt = nullptr;
QUserPrompt *defaultPrompt = &silentPrompt;
} // namespace

QUserPrompt *QUserPrompt::current() {
    return installedPrompt ? installedPrompt : defaultPrompt;
}

void QUserPrompt::install(QUserPrompt *prompt) {
    installedPrompt = prompt;
}

void QUserPrompt::setDefault(QUserPrompt *prompt) {
    defaultPrompt = prompt ? prompt : &silentPrompt;
}

bool promptYesNo(const QString &title, const QString &text) {
    return QUserPrompt::current()->ask(QUserPrompt::Question, title, text, QUserPrompt::Yes | QUserPrompt::No,
                                       QUserPrompt::No) == QUserPrompt::Yes;
}

void promptCritical(const QString &title, const QString &text) {
    QUserPrompt::current()->ask(QUserPrompt::Critical, title, text, QUserPrompt::Ok, QUserPrompt::Ok);
}

void promptWarning(const QString &title, const QString &text) {
    QUserPrompt::current()->ask(QUserPrompt::Warning, title, text, QUserPrompt::Ok, QUserPrompt::Ok);
}

bool promptSaveChanges(const QString &title, const QString &text, const std::function<bool()> &save) {
    switch (QUserPrompt::current()->ask(QUserPrompt::Question, title, text,
                                        QUserPrompt::Save | QUserPrompt::Discard | QUserPrompt::Cancel,
                                        QUserPrompt::Save)) {
    case QUserPrompt::Save:
        return save();
    case QUserPrompt::Discard:
        return true;
    default:
        return false;
    }
}

void promptFilesNotWritten(const QString &title, const QStringList &failed) {
    if (failed.isEmpty()) return;
    promptWarning(title,
                  QObject::tr("These files could not be written:\n%1").arg(failed.join(QLatin1Char('\n'))));
}

// --- XML -------------------------------------------------------------------

namespace {

struct XmlFault {
    QString why;
    int line = 0;
    int column = 0;
};

// Walks the text with the stream reader, which keeps no stack of its own, so
// that a text nested deeper than MaxXmlDepth is refused before the DOM parser
// (which does recurse) ever sees it. False with the first fault; columns are
// counted from 1, as an editor shows them.
template <class Text> bool walkXml(const Text &text, XmlFault &fault) {
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > MaxXmlDepth) {
            fault = XmlFault{.why = QObject::tr("elements nested deeper than %1 levels").arg(MaxXmlDepth),
                             .line = int(reader.lineNumber()),
                             .column = int(reader.columnNumber()) + 1};
            return false;
        }
        if (token == QXmlStreamReader::EndElement) --depth;
    }
    if (!reader.hasError()) return true;
    fault = XmlFault{.why = reader.errorString(),
                     .line = int(reader.lineNumber()),
                     .column = int(reader.columnNumber()) + 1};
    return false;
}

template <class Text> bool parseXml(QDomDocument &doc, const Text &text, XmlFault &fault) {
    if (!walkXml(text, fault)) return false;
    return doc.setContent(text, false, &fault.why, &fault.line, &fault.column);
}

QString faultText(const QString &file, const XmlFault &fault) {
    return xmlFaultText(file, fault.line, fault.column, fault.why);
}

} // namespace

QString xmlFaultText(const QString &file, int line, int column, const QString &why) {
    if (file.isEmpty()) return QObject::tr("Line %1, column %2: %3").arg(line).arg(column).arg(why);
    return QObject::tr("%1, line %2, column %3: %4").arg(file).arg(line).arg(column).arg(why);
}

bool loadXmlDocument(QDomDocument &doc, QIODevice *device) {
    const QFileDevice *file = qobject_cast<const QFileDevice *>(device);
    const QString name = file ? file->fileName() : QString();
    XmlFault fault;
    if (!parseXml(doc, device->readAll(), fault)) {
        promptCritical(QObject::tr("XML"), faultText(name, fault));
        return false;
    }
    return true;
}

bool loadXmlDocument(QDomDocument &doc, const QString &text) {
    XmlFault fault;
    if (!parseXml(doc, text, fault)) {
        promptCritical(QObject::tr("XML"), faultText(QString(), fault));
        return false;
    }
    return true;
}

// --- bounded files -----------------------------------------------------------

namespace {
QString tooLarge(const QString &path, qint64 maxSize) {
    return QObject::tr("%1 is larger than %2 MB").arg(path).arg(maxSize >> 20);
}
} // namespace

bool openBoundedFile(QFile &file, const QString &path, qint64 maxSize, QString *error) {
    auto fail = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists()) return fail(QObject::tr("%1 does not exist").arg(path));
    if (!info.isFile()) return fail(QObject::tr("%1 is not a regular file").arg(path));
    if (info.size() > maxSize) return fail(tooLarge(path, maxSize));
    QString why;
    if (!openKitReadFile(file, path, &why))
        return fail(QObject::tr("%1 could not be read: %2").arg(path, why));
    return true;
}

bool readBoundedFile(const QString &path, qint64 maxSize, QByteArray *bytes, QString *error) {
    QFile file;
    if (!openBoundedFile(file, path, maxSize, error)) return false;
    // One byte past the limit: a file that grew since it was looked at is not
    // taken whole either.
    *bytes = file.read(qMin(file.size(), maxSize) + 1);
    if (file.error() != QFileDevice::NoError) {
        if (error) *error = QObject::tr("%1 could not be read: %2").arg(path, file.errorString());
        return false;
    }
    if (bytes->size() > maxSize) {
        bytes->clear();
        if (error) *error = tooLarge(path, maxSize);
        return false;
    }
    return true;
}

bool isUsablePicture(const QString &path, QString *error) {
    QFile file;
    if (!openBoundedFile(file, path, MaxPictureFileSize, error)) return false;
    // Only the header is read: a picture that would take more memory than any
    // view needs is refused before it is decoded.
    QImageReader reader(&file);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPicturePixels) {
        if (error)
            *error = QObject::tr("%1 is a picture of %2 x %3 pixels, more than %4 pixels")
                         .arg(path)
                         .arg(size.width())
                         .arg(size.height())
                         .arg(MaxPicturePixels);
        return false;
    }
    return true;
}

bool readXmlFile(QDomDocument &doc, const QString &path, QString *error) {
    if (error) error->clear();
    if (!QFileInfo::exists(path)) return false;
    QByteArray bytes;
    QString why;
    if (!readBoundedFile(path, MaxXmlFileSize, &bytes, &why)) {
        if (error) *error = why;
        return false;
    }
    XmlFault fault;
    if (!parseXml(doc, bytes, fault)) {
        if (error) *error = faultText(path, fault);
        return false;
    }
    return true;
}

bool loadXmlFile(QDomDocument &doc, const QString &path, QString *error) {
    QString why;
    if (readXmlFile(doc, path, &why)) return true;
    if (!why.isEmpty()) promptCritical(QObject::tr("XML"), why);
    if (error) *error = why;
    return false;
}

// --- files that do not load --------------------------------------------------

bool keepUnreadable(const QString &path, const std::function<bool(const QString &path)> &readable,
                    QString *kept, QString *error) {
    if (kept) kept->clear();
    const QFileInfo target(path);
    // A link is followed: the file it names is the one kept aside.
    const QString file = target.exists() ? target.canonicalFilePath() : QString();
    if (file.isEmpty() || !QFileInfo(file).isFile() || readable(file)) return true;
    // under a name of its own: a copy kept by an earlier save stays
    QString bad, why;
    if (!keepKitFileAside(file, QStringLiteral(".bad"), &bad, &why)) {
        if (error) *error = QObject::tr("%1 could not be kept aside: %2").arg(file, why);
        return false;
    }
    if (kept) *kept = bad;
    return true;
}

bool openSaveFile(QKitSaveFile &file, QIODevice::OpenMode mode, QString *why) {
    const QString path = file.fileName();
    auto fail = [why](const QString &reason) {
        if (why) *why = reason;
        return false;
    };
    // stat follows a symbolic link to the file it names, which the save file replaces.
    struct stat st;
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return fail(QObject::tr("%1 is not a regular file").arg(path));
        if (st.st_nlink > 1)
            return fail(QObject::tr("%1: it has other names (%2 hard links), which would keep the old file")
                            .arg(path)
                            .arg(qulonglong(st.st_nlink)));
    }
    if (!file.open(mode))
        return fail(QObject::tr("%1 could not be written: %2").arg(path, file.errorString()));
    return true;
}

bool saveXmlFile(const QString &path, const QString &docType,
                 const std::function<void(QXmlStreamWriter &)> &body, QString *error) {
    auto fail = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    QKitSaveFile file(path);
    QString why;
    if (!openSaveFile(file, QIODevice::WriteOnly | QIODevice::Text, &why)) return fail(why);
    // The document type goes first as it stands (the stream writer would put a
    // line break before it); the writer begins the root element's line.
    file.write(QStringLiteral("<!DOCTYPE %1>").arg(docType).toUtf8());
    QXmlStreamWriter xml(&file);
    xml.setCodec("UTF-8");
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    body(xml);
    xml.writeEndDocument();
    // The file's own error state misses a write cut short (a full disk, the
    // size limit): the flush's result tells, and errno why.
    if (xml.hasError() || !file.flush()) {
        const QString why = QString::fromLocal8Bit(strerror(errno));
        file.cancelWriting();
        file.commit();
        return fail(QObject::tr("%1 could not be written: %2").arg(path, why));
    }
    if (!file.commit()) return fail(QObject::tr("%1 could not be written: %2").arg(path, file.errorString()));
    return true;
}

// --- dialogs and remembered folders ----------------------------------------

void setPathValue(QMap<QString, QString> &paths, const QString &key, const QString &folder) {
    tarkoModel()->settings[key] = QVariant(folder);
    paths[key] = folder;
}

QString pathValue(QMap<QString, QString> &paths, const QString &key) {
    return paths[key];
}

// --- connections and strings -----------------------------------------------

bool reconnect(QObject *sender, const char *signal, QObject *receiver, const char *slot) {
    QObject::disconnect(sender, signal, receiver, slot);
    return QObject::connect(sender, signal, receiver, slot, Qt::AutoConnection);
}

QString prependChar(char c, const QString &text) {
    return QString(QChar::fromLatin1(c)) + text;
}

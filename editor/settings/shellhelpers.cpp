#include "editor/settings/shellhelpers.h"

#include <QDomDocument>
#include <QFileDialog>
#include <QFileInfo>
#include <QIODevice>
#include <QObject>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <cerrno>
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

// --- XML -------------------------------------------------------------------

bool loadXmlDocument(QDomDocument &doc, QIODevice *device) {
    QString error;
    int line = 0, column = 0;
    if (!doc.setContent(device, false, &error, &line, &column)) {
        promptCritical(QObject::tr("XML"), error);
        return false;
    }
    return true;
}

bool loadXmlDocument(QDomDocument &doc, const QString &text) {
    QString error;
    int line = 0, column = 0;
    if (!doc.setContent(text, false, &error, &line, &column)) {
        promptCritical(QObject::tr("XML"), error);
        return false;
    }
    return true;
}

bool saveXmlFile(const QString &path, const QString &docType,
                 const std::function<void(QXmlStreamWriter &)> &body, QString *error) {
    auto fail = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) return fail(QObject::tr("%1 is not a regular file").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return fail(file.errorString());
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

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &start,
                        const QString &filter) {
    return QFileDialog::getSaveFileName(parent, caption, start, filter);
}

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

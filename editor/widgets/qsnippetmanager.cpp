#include "editor/widgets/qsnippetmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "editor/settings/shellhelpers.h"

QSnippetManager *snippetManager = nullptr;

namespace {

// A snippet is read whole; anything larger is not a snippet.
const qint64 MaxSnippetSize = 4 << 20;

const QString cursorMarker = QStringLiteral("CURSOR");

bool isBlank(const QString &line) {
    return line.trimmed().isEmpty();
}

} // namespace

QSnippetManager::QSnippetManager(QWidget *dialogParent, const QString &folder)
    : folder_(folder), dialogParent(dialogParent) {
    if (!snippetManager) snippetManager = this;
    refresh();
}

QSnippetManager::~QSnippetManager() {
    if (snippetManager == this) snippetManager = nullptr;
}

void QSnippetManager::refresh() {
    beginResetModel();
    names.clear();
    const QFileInfoList entries =
        QDir(folder_).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Readable, QDir::Name);
    for (const QFileInfo &entry : entries)
        names << entry.completeBaseName();
    endResetModel();
}

QString QSnippetManager::snippetName(int row) const {
    return row >= 0 && row < names.size() ? names.at(row) : QString();
}

QString QSnippetManager::codeText(const QString &text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && isBlank(lines.first())) lines.removeFirst();
    if (!lines.isEmpty() && isBlank(lines.last())) lines.removeLast();
    QString code;
    for (const QString &line : lines)
        code += line.trimmed() + QLatin1Char('\n');
    return code;
}

QString QSnippetManager::snippetCode(int row) {
    if (row < 0 || row >= names.size()) return QString();
    QFile file(folder_ + QLatin1Char('/') + names.at(row) + QStringLiteral(".xml"));
    if (!QFileInfo(file).isFile() || file.size() > MaxSnippetSize || !file.open(QIODevice::ReadOnly))
        return QString();
    QDomDocument doc;
    if (!loadXmlDocument(doc, QString::fromUtf8(file.readAll()))) return QString();
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("snippet")) return QString();
    QString code;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.tagName() == QLatin1String("code")) code += codeText(e.text());
    return code;
}

int QSnippetManager::rowCount(const QModelIndex &) const {
    return names.size();
}

QVariant QSnippetManager::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= names.size() || role != Qt::DisplayRole) return QVariant();
    const QByteArray name = names.at(index.row()).toUtf8();
    return QCoreApplication::translate("QSnippetManager", name.constData(), name.constData());
}

bool insertSnippetCode(QPlainTextEdit *editor, const QString &code) {
    if (!editor || editor->isReadOnly() || code.isEmpty()) return false;
    QString text = code;
    const int marker = text.indexOf(cursorMarker);
    if (marker >= 0) text.remove(cursorMarker);
    editor->insertPlainText(text);
    if (marker >= 0) {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(cursor.position() - (text.length() - marker));
        editor->setTextCursor(cursor);
    }
    editor->setFocus(Qt::OtherFocusReason);
    return true;
}

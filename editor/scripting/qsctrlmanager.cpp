/*
 * Serves the template folder as a flat list model and gives a fixed-size dialog for editing one
 * template's text. refresh() fills `names`, from which rowCount() and data() answer the views, and
 * readTemplate() builds the path from a row's name and decodes the file anew at each request, so
 * the model holds names but no contents.
 */
#include "editor/scripting/qsctrlmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include "editor/language/qsyntaxdefinitions.h"
#include "editor/language/qtarkosyntaxprocessor.h"
#include "editor/settings/codepages.h"
#include "editor/widgets/qtexteditor.h"

namespace {

QSCtrlManager *globalManager = nullptr;

// A template is read whole; anything larger is not a template.
const qint64 MaxTemplateSize = 4 << 20;

} // namespace

QSCtrlManager::QSCtrlManager(const QString &folder) : folderPath(folder) {
    if (!globalManager) globalManager = this;
    refresh();
}

QSCtrlManager::~QSCtrlManager() {
    // A later manager leaves the pointer alone when it goes; once the registered one is gone, the
    // next one constructed takes its place.
    if (globalManager == this) globalManager = nullptr;
}

QSCtrlManager *QSCtrlManager::instance() {
    return globalManager;
}

void QSCtrlManager::refresh() {
    // The old rows go and the new ones come as two separate changes. An empty list must skip its
    // step, since its last row would be -1.
    if (!names.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, names.size() - 1);
        names.clear();
        endRemoveRows();
    }
    QStringList found;
    const QFileInfoList entries =
        QDir(folderPath).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Readable, QDir::Name);
    // "a.b.sctrl" is listed as "a.b"; readTemplate() appends ".sctrl" again, which is why the
    // suffix must match in case too.
    for (const QFileInfo &entry : entries)
        if (entry.suffix() == QLatin1String("sctrl")) found << entry.completeBaseName();
    if (found.isEmpty()) return;
    beginInsertRows(QModelIndex(), 0, found.size() - 1);
    names = found;
    endInsertRows();
}

QString QSCtrlManager::readTemplate(const QModelIndex &index, int codePage) const {
    if (!index.isValid() || index.row() >= names.size()) return QString();
    QFile file(folderPath + QLatin1Char('/') + names.at(index.row()) + QStringLiteral(".sctrl"));
    // The size is checked before opening, so a file above 4 MB is never read into memory.
    if (!QFileInfo(file).isFile() || file.size() > MaxTemplateSize || !file.open(QIODevice::ReadOnly))
        return QString();
    return decodeText(file.readAll(), codePage);
}

int QSCtrlManager::rowCount(const QModelIndex &) const {
    return names.size();
}

QVariant QSCtrlManager::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= names.size() || role != Qt::DisplayRole) return QVariant();
    return names.at(index.row());
}

SCtrlEdit::SCtrlEdit(QWidget *parent, const QString &text) : QDialog(parent, Qt::WindowFlags()) {
    setObjectName(QStringLiteral("SCtrlEdit"));
    resize(393, 342);
    setMinimumSize(393, 342);
    setMaximumSize(393, 342);
    setWindowTitle(tr("State controller"));
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("pushButton"));
    cancel->setGeometry(310, 310, 75, 23);
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("pushButton_2"));
    ok->setGeometry(230, 310, 75, 23);
    // Connects the on_<name>_clicked slots by object name, so both buttons must already exist as
    // named children.
    QMetaObject::connectSlotsByName(this);
    editor = new QTextEditor(this);
    editor->setGeometry(10, 10, 371, 291);
    // Without the program's syntax definition the text is shown plain.
    QTarkoSyntaxProperties *syntax = tarkoSyntaxProperties();
    processor = syntax ? new QTarkoSyntaxProcessor(editor->document(), syntax, false) : nullptr;
    editor->setPlainText(text);
}

SCtrlEdit::~SCtrlEdit() {
    // Runs while the editor still exists, as child widgets are destroyed later by the base class.
    // Deleting a null processor does nothing.
    delete processor;
}

void SCtrlEdit::on_pushButton_clicked() {
    reject();
}

void SCtrlEdit::on_pushButton_2_clicked() {
    accept();
}

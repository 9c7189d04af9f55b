/*
 * Keeps a folder of state controller templates as a list model and carries out the commands on it.
 * QSCtrlManager lists the .sctrl files and reads them, SCtrlEdit lets the user edit one text, and
 * writeSCtrlTemplate() stores it. QSCtrlCommands joins them: it remembers the chosen row, runs the
 * dialog and reports failures to the user. Creating and deleting end in refresh(), whose row
 * removal drops the remembered choice, so the choice must be tested again after anything that runs
 * an event loop.
 */
#include "editor/editors/text/qsctrlmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include "editor/settings/qkitsavefile.h"
#include <QTextCodec>
#include <QTextStream>

#include "editor/language/qsyntaxdefinitions.h"
#include "editor/language/qtarkosyntaxprocessor.h"
#include "editor/settings/codepages.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/qtranslationunit.h"
#include "editor/settings/shellhelpers.h"
#include "editor/widgets/qtexteditor.h"

static QSCtrlManager *theManager = nullptr;

// A template is read whole: anything larger is not one.
static const qint64 maxTemplateSize = 4 << 20;

QSCtrlManager::QSCtrlManager(const QString &folder) : folder_(folder) {
    // The first manager made becomes the shared one; later ones work but are not returned by
    // instance().
    if (!theManager) theManager = this;
    refresh();
}

QSCtrlManager::~QSCtrlManager() {
    // Only the registered manager clears the pointer, so destroying another one leaves instance()
    // intact.
    if (theManager == this) theManager = nullptr;
}

QSCtrlManager *QSCtrlManager::instance() {
    return theManager;
}

void QSCtrlManager::refresh() {
    const QFileInfoList entries =
        QDir(folder_).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Readable, QDir::Name);
    // Empty lists are skipped because a range of 0 to -1 is not valid for beginRemoveRows() or
    // beginInsertRows(). Removing the old rows before inserting the new ones also invalidates
    // persistent indexes, on which QSCtrlCommands relies.
    if (!names.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, names.size() - 1);
        names.clear();
        endRemoveRows();
    }
    QStringList found;
    // completeBaseName() cuts only the last suffix, so "a.b.sctrl" is listed as "a.b" and path()
    // can rebuild the file name. The suffix is compared case-sensitively for the same reason.
    for (const QFileInfo &entry : entries)
        if (entry.suffix() == QLatin1String("sctrl")) found.append(entry.completeBaseName());
    if (!found.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, found.size() - 1);
        names = found;
        endInsertRows();
    }
}

int QSCtrlManager::rowCount(const QModelIndex &) const {
    return names.size();
}

QVariant QSCtrlManager::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= names.size() || role != Qt::DisplayRole) return QVariant();
    return names.at(index.row());
}

// A row outside the list gives an empty name and not an error, so callers check the index first.
QString QSCtrlManager::path(int row) const {
    return folder_ + QLatin1Char('/') + names.value(row) + QStringLiteral(".sctrl");
}

QString QSCtrlManager::readTemplate(const QModelIndex &index, int codePage) const {
    // An index from another model is refused, since its row would pick an unrelated template here.
    if (!index.isValid() || index.model() != this || index.row() >= names.size()) return QString();
    const QString name = path(index.row());
    // The size is tested before the file is opened; exactly 4194304 bytes are still accepted. A
    // failed check or open yields an empty string, with no message to the user.
    QFile file;
    if (!QFileInfo(name).isFile() || QFileInfo(name).size() > maxTemplateSize || !openKitReadFile(file, name))
        return QString();
    return decodeText(file.readAll(), codePage);
}

// ---------------------------------------------------------------------------

SCtrlEdit::SCtrlEdit(QWidget *parent, const QString &text)
    : QDialog(parent, Qt::WindowFlags()), ui(new Form) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("SCtrlEdit"));
    resize(393, 342);
    // Equal minimum and maximum sizes fix the dialog, which suits the absolute positions of its
    // widgets.
    setMinimumSize(393, 342);
    setMaximumSize(393, 342);
    ui->pushButton = new QPushButton(this);
    ui->pushButton->setObjectName(QStringLiteral("pushButton"));
    ui->pushButton->setGeometry(QRect(310, 310, 75, 23));
    ui->pushButton_2 = new QPushButton(this);
    ui->pushButton_2->setObjectName(QStringLiteral("pushButton_2"));
    ui->pushButton_2->setGeometry(QRect(230, 310, 75, 23));
    setWindowTitle(tr("State controller"));
    ui->pushButton->setText(tr("Cancel"));
    ui->pushButton_2->setText(tr("OK"));
    // The slots are found by object name, so the buttons must be named before this call.
    QMetaObject::connectSlotsByName(this);

    editor = new QTextEditor(this);
    editor->setGeometry(10, 10, 371, 291);
    // Without the program's syntax definition the text is shown plain.
    QTarkoSyntaxProperties *syntax = tarkoSyntaxProperties();
    processor = syntax ? new QTarkoSyntaxProcessor(editor->document(), syntax, false) : nullptr;
    editor->setPlainText(text);
    // From here on the modified flag stands for the user's own edits, which is what reject() asks
    // about.
    editor->document()->setModified(false);
}

// Escape and the window's close button arrive here and may bring up the question. The Cancel
// button calls QDialog::reject() directly and so passes it by.
void SCtrlEdit::reject() {
    // Save closes the editor as its Save button does
    if (editor->document()->isModified() &&
        !promptSaveChanges(windowTitle(), tr("The template has changes that are not saved. Save them first?"),
                           [this] {
                               accept();
                               // The dialog has just been accepted; going on to QDialog::reject()
                               // would turn its result into Rejected and the text would not be
                               // written.
                               return false;
                           }))
        return;
    QDialog::reject();
}

SCtrlEdit::~SCtrlEdit() {
    // The highlighter goes before the editor that owns its document.
    delete processor;
    // The buttons are children of the dialog and are deleted with it.
    delete ui;
}

void SCtrlEdit::on_pushButton_clicked() {
    // Cancel: the user drops the text
    QDialog::reject();
}

void SCtrlEdit::on_pushButton_2_clicked() {
    // Nothing is written here: the command that ran the dialog reads the text from the editor once
    // exec() has returned.
    accept();
}

// ---------------------------------------------------------------------------

bool writeSCtrlTemplate(const QString &path, const QString &text, QString *why) {
    // Puts the reason into `why`, which may be null, and returns false so that each failure is a
    // single return statement.
    auto fail = [&](const QString &reason) {
        if (why) *why = reason;
        return false;
    };
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) return fail(QObject::tr("%1 is not a regular file").arg(path));
    // Written beside the old file and put in its place once complete.
    QKitSaveFile file(path);
    QString refused;
    if (!openSaveFile(file, QIODevice::WriteOnly, &refused)) return fail(refused);
    QTextStream stream(&file);
    stream.setCodec(QTextCodec::codecForLocale());
    stream << text;
    // The stream buffers its output, so without the flush the status test could miss a write error
    // and commit() could come before the last of the text.
    stream.flush();
    if (stream.status() != QTextStream::Ok) {
        // The reason is fetched first, as cancelling could change the file's error text.
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(QObject::tr("%1 could not be written: %2").arg(path, reason));
    }
    if (file.commit()) return true;
    return fail(QObject::tr("%1 could not be written: %2").arg(path, file.errorString()));
}

QSCtrlCommands::QSCtrlCommands(QSCtrlManager *manager, QWidget *window, QObject *parent)
    : QObject(parent), manager(manager), window(window) {
    // Without a manager there is nothing to connect, and the commands below return at once.
    if (!manager) return;
    // a list read again forgets the template chosen
    auto forget = [this] {
        selection = QPersistentModelIndex();
        emit chosen(false);
    };
    connect(manager, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(manager, &QAbstractItemModel::modelReset, this, forget);
}

void QSCtrlCommands::select(const QModelIndex &index) {
    // The index is kept as a persistent one, so its row follows changes in the list and it turns
    // invalid when the row is removed.
    selection = index;
    emit chosen(selection.isValid());
}

static int defaultCodePage() {
    return tarkoModel()->settings[QStringLiteral("default_codepage")].toInt();
}

void QSCtrlCommands::insert(const QModelIndex &index, QTextEditor *editor) {
    if (!manager || !index.isValid() || !editor || editor->isReadOnly() || !editor->document()) return;
    editor->setFocus(Qt::OtherFocusReason);
    // insertPlainText() replaces a selection in the editor, if there is one.
    editor->insertPlainText(manager->readTemplate(index, defaultCodePage()));
}

bool QSCtrlCommands::runDialog(SCtrlEdit &dialog) {
    // The options are applied before exec(), so the editor already has them when the dialog
    // appears.
    if (editorOptions) editorOptions(dialog.editor);
    return dialog.exec() == QDialog::Accepted;
}

void QSCtrlCommands::newTemplate() {
    if (!manager) return;
    SCtrlEdit dialog(window, QStringLiteral("[State ]\ntype = "));
    if (!runDialog(dialog)) return;
    // The file name is asked for only after the text was accepted; cancelling either dialog leaves
    // the folder as it was.
    const QString path = askSaveFileName(window, QTranslationUnit().text(211), manager->folder(),
                                         tr("State controller (*.sctrl)"));
    if (path.isEmpty()) return;
    QString why;
    if (!writeSCtrlTemplate(path, dialog.editor->document()->toPlainText(), &why))
        promptCritical(QTranslationUnit().text(211), why);
    manager->refresh();
}

void QSCtrlCommands::editSelected() {
    if (!manager || !selection.isValid()) return;
    const QModelIndex index = selection;
    SCtrlEdit dialog(window, manager->readTemplate(index, defaultCodePage()));
    if (!runDialog(dialog)) return;
    // The list may have been read again while the dialog was open.
    if (!selection.isValid()) return;
    QString why;
    // The row is taken from the persistent index, not from the copy made before the dialog. The
    // names do not change, so no refresh is needed and the template stays chosen.
    if (!writeSCtrlTemplate(manager->path(selection.row()), dialog.editor->document()->toPlainText(), &why))
        promptCritical(QTranslationUnit().text(219), why);
}

void QSCtrlCommands::deleteSelected() {
    if (!manager || !selection.isValid()) return;
    const QString name = manager->data(selection, Qt::DisplayRole).toString();
    // With confirm_delete off the question is skipped and the file is removed straight away.
    if (tarkoModel()->settings[QStringLiteral("confirm_delete")].toBool() &&
        QUserPrompt::current()->ask(
            QUserPrompt::Question, tr("Delete"),
            tr("Do you really want to delete the state controller template \"%1\"?").arg(name),
            QUserPrompt::Yes | QUserPrompt::No, QUserPrompt::Yes) != QUserPrompt::Yes)
        return;
    // The question runs an event loop in which the list may be read again, so the choice is tested
    // once more before its row becomes a path.
    if (!selection.isValid()) return;
    const QString path = manager->path(selection.row());
    QString why;
    if (!removeKitFile(path, &why))
        promptWarning(tr("Delete"),
                      tr("The state controller template %1 could not be deleted: %2").arg(path, why));
    // The list is read again even after a failure, so it shows what is really in the folder; this
    // also ends the choice.
    manager->refresh();
}

#include "moc_qsctrlmanager.cpp"

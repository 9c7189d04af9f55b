/*
 * Edits a code snippet, its code together with the input fields it asks for, and stores both as
 * one XML text. The dialog builds its widgets, fills them from given code or from a snippet file,
 * and then remembers the XML of that state in kept, which a successful save renews. Saving,
 * preview and translation export all start from toXml, so they work on what the dialog shows at
 * that moment. The fields live in a list model that owns them, and a second dialog creates new
 * ones. Two free functions at the end open the editor for new code or for a listed snippet.
 */
#include "editor/widgets/snipdlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include "editor/settings/qkitsavefile.h"
#include <QTextCodec>
#include <QTextDocument>
#include <QTextStream>

#include "editor/language/qsyntaxdefinitions.h"
#include "editor/language/qtarkosyntaxprocessor.h"
#include "editor/language/qtextdoclayout.h"
#include "editor/settings/shellhelpers.h"
#include "editor/widgets/qsnippetmanager.h"

namespace {

// Replaces the characters &, <, > and the double quote, which makes the result fit for element
// text and for the quoted values that attribute writes.
QString escaped(const QString &text) {
    return text.toHtmlEscaped();
}

QString attribute(const char *name, const QString &value) {
    return QLatin1String(name) + QStringLiteral("=\"") + escaped(value) + QLatin1Char('"');
}

// Writes the text as UTF-8 (no byte-order mark) in place of the file's
// content once complete; refuses a path that is there but is no regular file.
// Writes the text as UTF-8; false with the file and the reason in *why.
bool writeUtf8(const QString &path, const QString &text, QString *why) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *why = QObject::tr("%1 is not a regular file").arg(QDir::toNativeSeparators(path));
        return false;
    }
    QKitSaveFile out(path);
    if (!openSaveFile(out, QIODevice::WriteOnly, why)) return false;
    // The file starts without a byte-order mark and toXml writes no encoding declaration; XML
    // readers take such a file as UTF-8, which is what is set here.
    QTextStream stream(&out);
    stream.setCodec("UTF-8");
    stream.setGenerateByteOrderMark(false);
    stream << text;
    // The stream buffers its text, so it has to be flushed before its status means anything and
    // before commit. After a stream error commit is not called at all.
    stream.flush();
    if (stream.status() == QTextStream::Ok && out.commit()) return true;
    *why = QObject::tr("%1 could not be written: %2").arg(QDir::toNativeSeparators(path), out.errorString());
    return false;
}

QPushButton *button(QWidget *parent, const char *objectName, const QString &text) {
    auto *b = new QPushButton(text, parent);
    // The object name is more than a label: connectSlotsByName uses it to find the slot, so "add"
    // leads to on_add_clicked. Renaming one without the other cuts the button off.
    b->setObjectName(QLatin1String(objectName));
    return b;
}

} // namespace

// --- fields ------------------------------------------------------------------

QSnipField::~QSnipField() = default;

// Writes the two lists under the attribute names that readFile looks up for a field of type
// "items".
QString QComboSnipField::extraAttributes() const {
    return attribute("value", values) + QLatin1Char(' ') + attribute("value_title", valueTitles);
}

QSnipFieldsModel::~QSnipFieldsModel() {
    qDeleteAll(fields);
}

int QSnipFieldsModel::rowCount(const QModelIndex &) const {
    return fields.size();
}

QVariant QSnipFieldsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= fields.size()) return QVariant();
    return fields.at(index.row())->title;
}

// The model takes ownership of the field and deletes it in remove or in its destructor.
void QSnipFieldsModel::append(QSnipField *field) {
    beginInsertRows(QModelIndex(), fields.size(), fields.size());
    fields.append(field);
    endInsertRows();
}

void QSnipFieldsModel::remove(int row) {
    if (row < 0 || row >= fields.size()) return;
    beginRemoveRows(QModelIndex(), row, row);
    // The field is taken out and deleted between the begin and end calls, so that attached views
    // keep their rows in step with the list.
    delete fields.takeAt(row);
    endRemoveRows();
}

void QSnipFieldsModel::move(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= fields.size() || to >= fields.size()) return;
    // Qt wants the row in front of which the moved one lands, counted before the move. Moving 1 to
    // 2 therefore passes 3, while moving 2 to 1 passes 1. Equal rows are turned away above, as Qt
    // refuses such a move.
    if (!beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to)) return;
    fields.move(from, to);
    endMoveRows();
}

// --- the snippet editor ------------------------------------------------------

SnipDlg::SnipDlg(QWidget *parent, const QString &code) : QDialog(parent) {
    // build comes first, because it creates the editor and gives it its document. kept is taken
    // last, so that the code handed in counts as the starting state and not as a change.
    build();
    snipEdit->setPlainText(code);
    kept = toXml();
}

SnipDlg::SnipDlg(QWidget *parent, QSnippetManager *manager, int row) : QDialog(parent) {
    build();
    // Without a manager, or when it has no file for the row, the dialog starts empty, like one for
    // a new snippet.
    if (manager) file = manager->snippetFile(row);
    if (!file.isEmpty()) {
        // Only the last suffix is dropped: "a.b.xml" gives "a.b". The preview and the translation
        // export receive this name.
        name = QFileInfo(file).completeBaseName();
        readFile();
    }
    kept = toXml();
}

// Escape and the window's close button both end in reject for a QDialog, so the question about
// unsaved changes is asked here once for both.
void SnipDlg::reject() {
    if (hasChanges() &&
        !promptSaveChanges(tr("Code snippet editor"),
                           tr("The snippet has changes that are not saved. Save them first?"), [this] {
                               // The save slot returns nothing, so its success is read from
                               // whether changes remain. A cancelled file dialog or a failed write
                               // leaves kept as it was, and the editor stays open.
                               on_saveBut_clicked();
                               return !hasChanges();
                           }))
        return;
    QDialog::reject();
}

SnipDlg::~SnipDlg() {
    // The code editor shows the document: it goes first, then the highlighter
    // and the document it works on.
    delete snipEdit;
    snipEdit = nullptr;
    delete highlighter;
    delete document;
}

void SnipDlg::build() {
    setObjectName(QStringLiteral("SnipDlg"));
    setWindowTitle(tr("Code snippet editor"));
    resize(558, 272);
    setMinimumSize(452, 272);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    saveBut = button(this, "saveBut", tr("Save"));
    previewBut = button(this, "previewBut", tr("Preview"));
    saveTSBut = button(this, "saveTSBut", tr("Save for translation"));
    insertBut = button(this, "insertBut", tr("Insert selected"));
    saveBut->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    previewBut->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    saveTSBut->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    insertBut->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    for (QPushButton *b : {saveBut, previewBut, saveTSBut, insertBut})
        buttons->addWidget(b);
    grid->addLayout(buttons, 0, 0);

    auto *small = new QHBoxLayout;
    small->setObjectName(QStringLiteral("horizontalLayout"));
    small->setSpacing(0);
    addBut = button(this, "add", tr("+"));
    delBut = button(this, "del", tr("-"));
    upBut = button(this, "up", tr("\u02C4"));
    downBut = button(this, "down", tr("\u02C5"));
    for (QPushButton *b : {addBut, delBut, upBut, downBut}) {
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setMaximumWidth(32);
        small->addWidget(b);
    }
    grid->addLayout(small, 0, 1);

    snipEdit = new QPlainTextEdit(this);
    snipEdit->setObjectName(QStringLiteral("snipEdit"));
    snipEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    grid->addWidget(snipEdit, 1, 0);

    snipFields = new QListView(this);
    snipFields->setObjectName(QStringLiteral("snipFields"));
    snipFields->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    snipFields->setMaximumWidth(128);
    snipFields->setModel(&fields);
    grid->addWidget(snipFields, 1, 1);
    // Connects the on_..._clicked slots by object name, so it has to run after the buttons exist
    // and carry their names.
    QMetaObject::connectSlotsByName(this);
    adjustSize();

    document = new QTextDocument;
    document->setDefaultFont(textFormatSet()->font());
    // QPlainTextEdit accepts only a document whose layout is of its own plain-text kind, so the
    // layout is set before the document is handed over below.
    document->setDocumentLayout(new QTextDocLayout(document));
    // Highlighting is optional: without a definition no highlighter is made and the code is edited
    // as plain text.
    if (QTarkoSyntaxProperties *definition = tarkoSyntaxProperties())
        highlighter = new QTarkoSyntaxProcessor(document, definition, false);
    snipEdit->setDocument(document);
}

void SnipDlg::readFile() {
    QFile in;
    if (!openKitReadFile(in, file)) return;
    QDomDocument xml;
    if (!loadXmlDocument(xml, &in)) return;
    const QDomElement root = xml.documentElement();
    if (root.tagName() != QLatin1String("snippet")) return;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("field")) {
            // A field without a type attribute counts as a string. Only "items" makes a field with
            // value lists; any other type is kept by name in a regular field.
            const QString type = e.attribute(QStringLiteral("type"), QStringLiteral("string"));
            QSnipField *field =
                type == QLatin1String("items")
                    ? static_cast<QSnipField *>(new QComboSnipField(
                          e.attribute(QStringLiteral("value")), e.attribute(QStringLiteral("value_title"))))
                    : new QRegularSnipField(type);
            field->name = e.attribute(QStringLiteral("name"));
            field->title = e.attribute(QStringLiteral("title"));
            fields.append(field);
        } else if (e.tagName() == QLatin1String("code")) {
            // The stored text goes through codeText before it is shown, since toXml indents the
            // code lines. If there were several code elements, the last would win.
            snipEdit->setPlainText(QSnippetManager::codeText(e.text()));
        }
    }
}

// Serves both for writing and for the copy in kept, so the two are always in the same form. Each
// code line is escaped and indented by two tabs: a<b is stored as a&lt;b behind them.
QString SnipDlg::toXml() const {
    QString xml = QStringLiteral("<!DOCTYPE ZWQSnippetML>\n<snippet>\r\n\r\n");
    for (int row = 0; row < fields.count(); ++row) {
        const QSnipField *f = fields.at(row);
        xml += QStringLiteral("\t<field ") + attribute("name", f->name) + QLatin1Char(' ') +
               attribute("title", f->title) + QLatin1Char(' ') + attribute("type", f->type()) +
               QLatin1Char(' ') + f->extraAttributes() + QStringLiteral("/>\r\n");
    }
    xml += QStringLiteral("\r\n\t<code>\r\n");
    for (const QString &line : snipEdit->toPlainText().split(QLatin1Char('\n')))
        if (!line.isEmpty()) xml += QStringLiteral("\t\t") + escaped(line) + QStringLiteral("\r\n");
    xml += QStringLiteral("\t</code>\r\n\r\n</snippet>");
    return xml;
}

void SnipDlg::on_saveBut_clicked() {
    QString target = file;
    const bool isNew = target.isEmpty();
    if (isNew) {
        // A new snippet goes where the snippets are listed from, as a file the
        // list can open again: one named without ".xml" gets it.
        const QString folder = snippetManager ? snippetManager->folder() : QString();
        target = askSaveFileName(this, tr("Save code snippet"), folder,
                                 QStringLiteral("Extensible Markup Language (*.xml)"));
        // Cancelling changes nothing, so the snippet still counts as unsaved when the question in
        // reject led here.
        if (target.isEmpty()) return;
        if (!target.endsWith(QLatin1String(".xml"))) target += QStringLiteral(".xml");
    }
    QString why;
    const QString text = toXml();
    if (!writeUtf8(target, text, &why)) {
        promptWarning(tr("Save code snippet"), tr("The snippet could not be saved: %1").arg(why));
        return;
    }
    // Set only after the write succeeded, and from the very text that was written.
    kept = text;
    // a new snippet saved among the snippets: the list shows it from now on
    if (isNew && snippetManager && QFileInfo(target).absoluteDir() == QDir(snippetManager->folder()))
        snippetManager->refresh();
}

void SnipDlg::on_previewBut_clicked() {
    // Shows the state in the dialog, saved or not; a new snippet passes an empty name.
    if (snippetManager) snippetManager->fillSnippet(toXml(), name);
}

void SnipDlg::on_saveTSBut_clicked() {
    const QString target = askSaveFileName(this, tr("Save for translation"), QString(),
                                           QStringLiteral("Qt translation sources (*.ts)"));
    if (target.isEmpty()) return;
    QString why;
    // An export does not touch kept, so it does not count as saving the snippet.
    if (!writeUtf8(target, QSnippetManager::translationSource(toXml(), name), &why))
        promptWarning(tr("Save for translation"),
                      tr("The translation source could not be saved: %1").arg(why));
}

void SnipDlg::on_insertBut_clicked() {
    const int row = selectedRow();
    if (row < 0) return;
    // Puts in a reference to the field, such as @size for one named size, in place of any selected
    // code.
    snipEdit->textCursor().insertText(QLatin1Char('@') + fields.at(row)->name);
}

void SnipDlg::on_add_clicked() {
    SnipFieldDlg dialog(this);
    // field makes a new object on each call, so it is called only after OK and its result goes
    // straight to the model, which owns it from then on.
    if (dialog.exec() == QDialog::Accepted) fields.append(dialog.field());
}

void SnipDlg::on_del_clicked() {
    const int row = selectedRow();
    if (row >= 0) fields.remove(row);
}

void SnipDlg::on_up_clicked() {
    const int row = selectedRow();
    // Covers both the first row and -1 for no selection.
    if (row <= 0) return;
    fields.move(row, row - 1);
    // The moved field stays selected, so pressing the button again carries it further.
    selectRow(row - 1);
}

void SnipDlg::on_down_clicked() {
    const int row = selectedRow();
    if (row < 0 || row + 1 >= fields.count()) return;
    fields.move(row, row + 1);
    selectRow(row + 1);
}

int SnipDlg::selectedRow() const {
    const QModelIndexList selected = snipFields->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void SnipDlg::selectRow(int row) {
    snipFields->selectionModel()->select(fields.index(row), QItemSelectionModel::ClearAndSelect);
    snipFields->setCurrentIndex(fields.index(row));
}

// --- the field dialog ----------------------------------------------------------

SnipFieldDlg::SnipFieldDlg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SnipFieldDlg"));
    setWindowTitle(tr("Add field"));
    resize(211, 350);
    setMinimumWidth(211);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *label = new QLabel(tr("Name:"), this);
    nameLine = new QLineEdit(this);
    nameLine->setObjectName(QStringLiteral("name"));
    auto *label2 = new QLabel(tr("Title:"), this);
    titleLine = new QLineEdit(this);
    titleLine->setObjectName(QStringLiteral("title"));
    auto *label3 = new QLabel(tr("Type:"), this);
    typeCombo = new QComboBox(this);
    typeCombo->setObjectName(QStringLiteral("type"));
    // The order counts: on_type_currentIndexChanged and field take index 3 as the items type, and
    // field looks up the other three by position.
    typeCombo->addItems({tr("String"), tr("Integer"), tr("Float"), tr("Items")});
    valuesLabel = new QLabel(tr("Values:"), this);
    valuesLabel->setObjectName(QStringLiteral("valuesLb"));
    titlesLabel = new QLabel(tr("Values (title):"), this);
    titlesLabel->setObjectName(QStringLiteral("titlesLb"));
    valuesText = new QPlainTextEdit(this);
    valuesText->setObjectName(QStringLiteral("values"));
    titlesText = new QPlainTextEdit(this);
    titlesText->setObjectName(QStringLiteral("titles"));
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    box->setObjectName(QStringLiteral("buttonBox"));
    connect(box, SIGNAL(accepted()), this, SLOT(accept()));
    connect(box, SIGNAL(rejected()), this, SLOT(reject()));
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addWidget(nameLine, 1, 0, 1, 2);
    grid->addWidget(label2, 2, 0, 1, 2);
    grid->addWidget(titleLine, 3, 0, 1, 2);
    grid->addWidget(label3, 4, 0, 1, 2);
    grid->addWidget(typeCombo, 5, 0, 1, 2);
    grid->addWidget(valuesLabel, 6, 0);
    grid->addWidget(titlesLabel, 6, 1);
    grid->addWidget(valuesText, 7, 0);
    grid->addWidget(titlesText, 7, 1);
    grid->addWidget(box, 8, 0, 1, 2);
    QMetaObject::connectSlotsByName(this);
    // The combo box chose its first entry before the slot was connected, so the slot is called
    // once by hand to hide the value boxes.
    on_type_currentIndexChanged(typeCombo->currentIndex());
}

void SnipFieldDlg::on_type_currentIndexChanged(int index) {
    const bool items = index == 3;
    for (QWidget *w : {static_cast<QWidget *>(valuesLabel), static_cast<QWidget *>(titlesLabel),
                       static_cast<QWidget *>(valuesText), static_cast<QWidget *>(titlesText)})
        w->setVisible(items);
    adjustSize();
}

QSnipField *SnipFieldDlg::field() const {
    static const char *const words[] = {"string", "int", "float"};
    QSnipField *made = nullptr;
    const int index = typeCombo->currentIndex();
    if (index == 3) {
        made = new QComboSnipField(valuesText->toPlainText().replace(QLatin1Char('\n'), QLatin1Char(',')),
                                   titlesText->toPlainText().replace(QLatin1Char('\n'), QLatin1Char(',')));
    } else {
        // An index outside 0 to 2, such as -1 for no choice, falls back to "string".
        made = new QRegularSnipField(QLatin1String(words[index >= 0 && index < 3 ? index : 0]));
    }
    made->name = nameLine->text();
    made->title = titleLine->text();
    return made;
}

// --- the workspace's commands --------------------------------------------------

void newCodeSnippet(QWidget *parent, const QString &selectedText) {
    // A selection carries paragraph separators where the lines break.
    SnipDlg dialog(parent, QString(selectedText).replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
    dialog.exec();
}

bool editCodeSnippet(QWidget *parent, int row) {
    // Tested before the dialog is made, because its constructor would open an empty snippet for
    // such a row. A true result means that the editor was shown, not that something was saved.
    if (!snippetManager || snippetManager->snippetFile(row).isEmpty()) return false;
    SnipDlg dialog(parent, snippetManager, row);
    dialog.exec();
    return true;
}

#include "moc_snipdlg.cpp"

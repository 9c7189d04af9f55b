/*
 * Lists snippet files as a flat model and turns one of them into finished code. snippetCode reads
 * a row's file and hands its text to fillSnippet, which gathers the code, builds a form from the
 * fields, runs it and puts the entered values in place of the "@" names; insertSnippetCode then
 * writes such code into an editor. The translation side is tied together by the snippet's name:
 * translationSource writes it as the comment of every message, and translate passes the same name
 * when looking a text up. The list of names is shared by the model and the row functions, so rows
 * are valid only until the next refresh that changes it.
 */
#include "editor/widgets/qsnippetmanager.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

#include "editor/settings/shellhelpers.h"
#include "editor/settings/qkitsavefile.h"

QSnippetManager *snippetManager = nullptr;

namespace {

const char snippetContext[] = "QSnippetManager";
const char cursorMarker[] = "CURSOR";
// The form has ten columns; a field asking for another is put in the nearest.
const int formColumns = 10;

// One input widget of the fill-in form and how to read its value.
QString fieldValue(QWidget *widget) {
    // The text returned goes into the code as it is. A real number has exactly two decimals, so
    // 1.5 becomes "1.50", and a combo box gives the value stored with the item, not the translated
    // title on show.
    if (auto *line = qobject_cast<QLineEdit *>(widget)) return line->text();
    if (auto *spin = qobject_cast<QSpinBox *>(widget)) return QString::number(spin->value());
    if (auto *real = qobject_cast<QDoubleSpinBox *>(widget)) return QString::number(real->value(), 'f', 2);
    if (auto *combo = qobject_cast<QComboBox *>(widget)) return combo->currentData(Qt::UserRole).toString();
    return QString();
}

// The input widget of a field, or null for a field the form does not show
// (an unknown type, an items field whose two lists differ in length).
QWidget *makeFieldWidget(const QDomElement &field, const QString &snippet, QWidget *parent) {
    // A field without a type is a text field.
    const QString type = field.attribute(QStringLiteral("type"), QStringLiteral("string"));
    if (type == QLatin1String("string")) return new QLineEdit(parent);
    if (type == QLatin1String("int")) {
        auto *spin = new QSpinBox(parent);
        // The range has to be set, since a Qt spin box otherwise stops at 0 and 99.
        spin->setRange(-99999999, 99999999);
        spin->setValue(0);
        return spin;
    }
    if (type == QLatin1String("float")) {
        auto *spin = new QDoubleSpinBox(parent);
        // Two decimals, the same number that fieldValue writes out.
        spin->setDecimals(2);
        spin->setRange(-99999999.0, 99999999.0);
        spin->setValue(0.0);
        return spin;
    }
    if (type != QLatin1String("items")) return nullptr;
    // The two lists are paired by position: "1,2" with "One,Two" shows "One" and yields "1".
    // Values and titles therefore cannot contain a comma themselves.
    const QStringList values = field.attribute(QStringLiteral("value")).split(QLatin1Char(','));
    const QStringList titles = field.attribute(QStringLiteral("value_title")).split(QLatin1Char(','));
    if (values.size() != titles.size()) return nullptr;
    auto *combo = new QComboBox(parent);
    for (int i = 0; i < values.size(); ++i)
        combo->addItem(QSnippetManager::translate(titles.at(i), snippet), values.at(i));
    return combo;
}

// Escapes the characters that would end or break an XML text, so a title such as "a < b" keeps the
// file well formed.
QString tsEscaped(const QString &text) {
    return text.toHtmlEscaped();
}

// The comment goes out with the source because Qt tells equal sources apart by it; two snippets
// can so translate the same title differently.
void appendTsMessage(QStringList &lines, const QString &source, const QString &comment) {
    lines << QStringLiteral("\t<message>")
          << QStringLiteral("\t\t<source>") + tsEscaped(source) + QStringLiteral("</source>")
          << QStringLiteral("\t\t<comment>") + tsEscaped(comment) + QStringLiteral("</comment>")
          << QStringLiteral("\t\t<translation type=\"unfinished\"></translation>")
          << QStringLiteral("\t</message>");
}

} // namespace

QSnippetManager::QSnippetManager(QWidget *dialogParent, const QString &folder)
    : folder_(folder), dialogParent(dialogParent) {
    refresh();
}

// Clears the global pointer if it is this manager, so that it does not outlive the object.
QSnippetManager::~QSnippetManager() {
    if (snippetManager == this) snippetManager = nullptr;
}

void QSnippetManager::refresh() {
    QStringList fresh;
    const QFileInfoList entries = QDir(folder_).entryInfoList(
        QDir::Files | QDir::Readable | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    // Only the last suffix is dropped: "loop.for.xml" is listed as "loop.for", and snippetFile
    // adds ".xml" to get the path back.
    for (const QFileInfo &entry : entries)
        fresh.append(entry.completeBaseName());
    // the same list read again (the options applied) keeps the views' selection
    if (fresh == names) return;
    // The names may change only between these two calls; attached views drop their indexes and
    // read the rows afresh.
    beginResetModel();
    names = fresh;
    endResetModel();
}

QString QSnippetManager::snippetName(int row) const {
    return row >= 0 && row < names.size() ? names.at(row) : QString();
}

QString QSnippetManager::snippetFile(int row) const {
    if (row < 0 || row >= names.size()) return QString();
    return folder_ + QLatin1Char('/') + names.at(row) + QStringLiteral(".xml");
}

int QSnippetManager::rowCount(const QModelIndex &) const {
    return names.size();
}

// Gives the translated name, for display only; code that needs the file's name must take it from
// snippetName. The name serves as its own comment, matching the first message that
// translationSource writes.
QVariant QSnippetManager::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole || index.row() < 0 || index.row() >= names.size())
        return QVariant();
    const QString &name = names.at(index.row());
    return translate(name, name);
}

QString QSnippetManager::translate(const QString &text, const QString &snippet) {
    // The byte arrays are named so that the pointers taken from them stay valid during the call.
    // Without a matching translation Qt returns the source text itself.
    const QByteArray source = text.toUtf8();
    const QByteArray comment = snippet.toUtf8();
    return QCoreApplication::translate(snippetContext, source.constData(), comment.constData());
}

QString QSnippetManager::codeText(const QString &text) {
    // "\n  a\n    b\n  " splits into four lines, loses the blank first and last, and becomes
    // "a\nb\n". Blank lines further inside stay as empty lines.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.first().trimmed().isEmpty()) lines.removeFirst();
    // The list is checked again because an empty text has just one line, which the step above has
    // already removed.
    if (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    QString code;
    for (const QString &line : lines) {
        code += line.trimmed();
        code += QLatin1Char('\n');
    }
    return code;
}

QString QSnippetManager::snippetCode(int row) {
    const QString path = snippetFile(row);
    if (path.isEmpty()) return QString();
    QFile file;
    if (!openKitReadFile(file, path)) return QString();
    const QString text = QString::fromUtf8(file.readAll());
    return fillSnippet(text, names.at(row));
}

QString QSnippetManager::fillSnippet(const QString &xml, const QString &title) {
    QString result;
    QDomDocument document;
    if (!loadXmlDocument(document, xml)) return result;
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("snippet")) return result;

    // The form lives on the stack and owns the inputs, so their values must be read before this
    // function returns.
    QDialog form(dialogParent);
    form.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&form);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &form);
    layout->addWidget(buttons);
    QObject::connect(buttons, SIGNAL(accepted()), &form, SLOT(accept()));
    QObject::connect(buttons, SIGNAL(rejected()), &form, SLOT(reject()));

    // The next free grid row of each column. A field takes two rows, label above input, so the
    // second field of a column starts at row 2 whatever the other columns hold.
    int nextRow[formColumns] = {};
    QList<QWidget *> inputs;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("code")) {
            // Several code elements are joined in file order. The "@" names are replaced after the
            // loop, so fields may stand before or after the code that uses them.
            result += codeText(e.text());
        } else if (e.tagName() == QLatin1String("field")) {
            QWidget *input = makeFieldWidget(e, title, &form);
            // A field without an input widget gets no label either, and no value is put in for its
            // name.
            if (!input) continue;
            // A missing or unreadable column counts as 0; 12 is moved to 9 and -1 to 0.
            const int column = std::clamp(e.attribute(QStringLiteral("column")).toInt(), 0, formColumns - 1);
            auto *label = new QLabel(translate(e.attribute(QStringLiteral("title")), title), &form);
            grid->addWidget(label, nextRow[column], column);
            // The object name carries the field's name to the replacement loop below.
            input->setObjectName(e.attribute(QStringLiteral("name")));
            grid->addWidget(input, nextRow[column] + 1, column);
            inputs.append(input);
            nextRow[column] += 2;
        }
    }
    form.adjustSize();
    // A snippet without inputs skips the form and gives its code at once. Cancelling gives empty
    // text, which insertSnippetCode refuses, so the editor stays unchanged.
    if (!inputs.isEmpty() && form.exec() != QDialog::Accepted) return QStringLiteral("");
    // Each occurrence is replaced, not just the first: with 10 entered for the field "n", every
    // "@n" becomes "10".
    for (QWidget *input : inputs)
        result.replace(QLatin1Char('@') + input->objectName(), fieldValue(input));
    return result;
}

QString QSnippetManager::translationSource(const QString &xml, const QString &name) {
    QStringList lines;
    lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") << QStringLiteral("<!DOCTYPE TS>")
          << QStringLiteral("<TS version=\"2.0\">") << QStringLiteral("<context>")
          << QStringLiteral("\t<name>QSnippetManager</name>");
    // The name's message is written before parsing, so text that is no snippet still yields a
    // complete file with this one message.
    appendTsMessage(lines, name, name);
    QDomDocument document;
    if (document.setContent(xml, false)) {
        const QDomElement root = document.documentElement();
        if (root.tagName() == QLatin1String("snippet")) {
            for (QDomElement f = root.firstChildElement(QStringLiteral("field")); !f.isNull();
                 f = f.nextSiblingElement(QStringLiteral("field"))) {
                // Item titles are split at commas just as makeFieldWidget splits them, so each
                // message's source equals the text looked up for the combo box. They come before
                // the field's own title.
                if (f.attribute(QStringLiteral("type")) == QLatin1String("items"))
                    for (const QString &title :
                         f.attribute(QStringLiteral("value_title")).split(QLatin1Char(',')))
                        appendTsMessage(lines, title, name);
                appendTsMessage(lines, f.attribute(QStringLiteral("title")), name);
            }
        }
    }
    lines << QStringLiteral("</context>") << QStringLiteral("</TS>");
    return lines.join(QLatin1Char('\n'));
}

bool insertSnippetCode(QPlainTextEdit *editor, const QString &code) {
    if (!editor || editor->isReadOnly() || !editor->document() || code.isEmpty()) return false;
    const QLatin1String marker(cursorMarker);
    // Taken before the markers are removed; later markers lie behind the first, so removing them
    // does not shift this place.
    const int at = code.indexOf(marker);
    QString text = code;
    if (at >= 0) text.remove(marker);
    editor->insertPlainText(text);
    if (at >= 0) {
        QTextCursor cursor = editor->textCursor();
        // After the insertion the cursor stands at the end of the new text, so it goes back by
        // what follows the marker. "if CURSOR then\n" has the marker at 3 and leaves 9 characters,
        // so the cursor moves back 6. Counting from the end also works when a selection was
        // replaced.
        cursor.setPosition(cursor.position() - (text.length() - at));
        editor->setTextCursor(cursor);
    }
    editor->setFocus();
    return true;
}

#include "moc_qsnippetmanager.cpp"

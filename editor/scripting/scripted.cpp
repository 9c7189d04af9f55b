/*
 * Implements the script editor dialog: a Lua text with its highlighter, a list of scripts by
 * category, and two outputs that a run fills. Choosing a category sets `categFolder` and the list;
 * choosing a script sets `file` and loads it into `script`. Whatever would replace the text first
 * passes confirmDiscard(), which relies on the document's modified flag, so loading and saving
 * must keep that flag right. sRun() runs the text as it stands in the editor, and sTrans() exports
 * its translatable strings as a Qt translation source.
 */
#include "editor/scripting/scripted.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListView>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include "editor/settings/qkitsavefile.h"
#include <QSet>
#include <QStringListModel>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>
#include <QToolBar>
#include <QVBoxLayout>

#include <stdexcept>

#include "editor/language/qluasyntax.h"
#include "editor/language/qsyntaxdefinitions.h"
#include "editor/language/qtarkosyntaxprocessor.h"
#include "editor/language/qtextdoclayout.h"
#include "editor/model/qmessages.h"
#include "editor/project/qproject.h"
#include "editor/scripting/luaconvert.h"
#include "editor/scripting/qscriptmanager.h"
#include "editor/settings/qiconsetmanager.h"
#include "editor/settings/shellhelpers.h"
#include "editor/widgets/qtexteditor.h"

namespace {

// A row's position is its combo box index, and sRun() switches on the same numbers, so reordering
// the table means changing `toolCategory` and that switch too.
struct Category {
    const char *text;
    const char *folder;
};
const Category categoryTable[] = {
    {.text = QT_TRANSLATE_NOOP("ScriptEd", "Common"), .folder = "common"},
    {.text = QT_TRANSLATE_NOOP("ScriptEd", "Project"), .folder = "project"},
    {.text = QT_TRANSLATE_NOOP("ScriptEd", "Code snippet"), .folder = "snippet"},
    {.text = QT_TRANSLATE_NOOP("ScriptEd", "Tool"), .folder = "tool"},
};
const int categoryCount = int(sizeof categoryTable / sizeof *categoryTable);
const int toolCategory = 3;
// The export's action has no text of its own in the UI text table.
const quint32 translateTextId = 345;

// Writes through a cursor of its own on the document, so it works although the output view is
// read-only.
void appendText(QTextDocument *document, const QString &text) {
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.insertText(text);
}

// The document has no parent: the caller owns it and must delete it. Its layout has to be in place
// before a QPlainTextEdit takes the document.
QTextDocument *makeDocument() {
    auto *document = new QTextDocument;
    document->setDefaultFont(textFormatSet()->font());
    document->setDocumentLayout(new QTextDocLayout(document));
    return document;
}

// The comment must equal the name the script is run under, for example "tool/Mirror", because the
// Lua global `translate` looks texts up with that name as comment. Both texts are escaped, so
// "a<b" is written as "a&lt;b".
void appendMessage(QStringList &lines, const QString &source, const QString &comment) {
    lines << QStringLiteral("\t<message>")
          << QStringLiteral("\t\t<source>") + source.toHtmlEscaped() + QStringLiteral("</source>")
          << QStringLiteral("\t\t<translation type=\"unfinished\"></translation>")
          << QStringLiteral("\t\t<comment>") + comment.toHtmlEscaped() + QStringLiteral("</comment>")
          << QStringLiteral("\t</message>");
}

} // namespace

ScriptEd::ScriptEd(QWidget *parent) : QDialog(parent), actions(this) {
    setObjectName(QStringLiteral("ScriptEd"));
    resize(538, 355);
    setWindowTitle(tr("Script Editor"));

    toolBar = new QToolBar(this);

    script = makeDocument();
    if (QLuaSyntaxProperties *lua = luaSyntaxProperties())
        luaHighlighter = new QLuaSyntaxProcessor(script, lua);

    editor = new QTextEditor(this);
    editor->setMinimumSize(550, 300);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setDocument(script);

    messages = new QListView(this);
    messages->setToolTip(tr("Message output"));
    // The message list is the program-wide one that `print` fills; the view shows it without
    // owning it.
    messages->setModel(scriptMessages);

    debug = makeDocument();
    // From here on `debugOutput` of any run writes into this dialog, until the destructor takes
    // the document back.
    scriptDebugDocument = debug;
    if (QTarkoSyntaxProperties *tarko = tarkoSyntaxProperties())
        debugHighlighter = new QTarkoSyntaxProcessor(debug, tarko, false);

    output = new QPlainTextEdit(this);
    output->setToolTip(tr("Text output (debug)"));
    output->setReadOnly(true);
    output->setLineWrapMode(QPlainTextEdit::NoWrap);
    output->setDocument(debug);

    categories = new QComboBox(this);
    for (const Category &c : categoryTable)
        categories->addItem(tr(c.text));
    connect(categories, SIGNAL(currentIndexChanged(int)), this, SLOT(categChanged(int)));

    scriptsView = new QListView(this);
    scriptsModel = new QStringListModel(this);
    scriptsView->setModel(scriptsModel);
    // Has to follow setModel(), which gives the view a new selection model; a connection made
    // earlier would hang on the old one.
    connect(scriptsView->selectionModel(), SIGNAL(currentChanged(QModelIndex, QModelIndex)), this,
            SLOT(currChanged(QModelIndex, QModelIndex)));
    if (scriptManager)
        connect(scriptManager, &QScriptManager::scriptsChanged, this, &ScriptEd::refreshScriptList);

    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    left->addWidget(toolBar);
    left->addWidget(editor, 1);
    left->addWidget(messages);
    left->addWidget(output);
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(categories);
    right->addWidget(scriptsView);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addLayout(left);
    row->addLayout(right);
    setLayout(row);
    editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The two outputs take their height where there is room and give some up on a low screen.
    messages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    output->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    scriptsView->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    adjustSize();

    const struct {
        const char *name;
        quint32 textId;
        const char *slot;
    } toolActions[] = {
        {.name = "script_new", .textId = 340, .slot = SLOT(sNew())},
        {.name = "script_open", .textId = 341, .slot = SLOT(sOpen())},
        {.name = "script_save", .textId = 342, .slot = SLOT(sSave())},
        {.name = "script_saveas", .textId = 343, .slot = SLOT(sSaveAs())},
        {.name = "script_run", .textId = 344, .slot = SLOT(sRun())},
        {.name = "script_translate", .textId = translateTextId, .slot = SLOT(sTrans())},
    };
    for (const auto &a : toolActions)
        toolBar->addAction(
            actions.createAction({7, -1}, QLatin1String(a.name), a.textId, false, this, a.slot));
    if (QIconsetManager *icons = QIconsetManager::instance()) icons->apply(QString(), &actions, false);
    actions.retranslate();
    // Done after retranslate() so that these texts are the last ones written to the action.
    if (QAction *exportAction = actions.findAction(QStringLiteral("script_translate"))) {
        exportAction->setText(tr("Save for translation"));
        exportAction->setToolTip(tr("Save for translation"));
        exportAction->setStatusTip(tr("Save for translation"));
    }

    // Adding the first item put the combo box at 0, so moving to 3 also emits the signal; the
    // direct call fills the list whether or not it does.
    categories->setCurrentIndex(toolCategory);
    categChanged(toolCategory);
}

ScriptEd::~ScriptEd() {
    // The views go before the documents they show, the highlighters before
    // the documents they work on.
    delete editor;
    editor = nullptr;
    delete output;
    output = nullptr;
    delete debugHighlighter;
    // Cleared only if it still points to this dialog's document, so that the document of another
    // editor opened since stays in use.
    if (scriptDebugDocument == debug) scriptDebugDocument = nullptr;
    delete debug;
    delete luaHighlighter;
    delete script;
}

// Changes only the folder and the list, never `file` or the text being edited. Index 3 gives
// "<scripts folder>/tool"; an index outside the table gives an empty list.
void ScriptEd::categChanged(int index) {
    const QString folder =
        index >= 0 && index < categoryCount ? QLatin1String(categoryTable[index].folder) : QString();
    const QString scripts = scriptManager ? scriptManager->scriptsFolder() : QStringLiteral("scripts");
    categFolder = scripts + QLatin1Char('/') + folder;
    scriptsModel->setStringList(scriptManager && !folder.isEmpty() ? scriptManager->scripts(folder)
                                                                   : QStringList());
}

// The scripts folder changed while the editor is open: the list shows it now,
// the script chosen in it staying chosen without being read again.
void ScriptEd::refreshScriptList() {
    const QString chosen = scriptsView->currentIndex().data(Qt::DisplayRole).toString();
    // Setting the list anew and choosing the row again can reach currChanged(), which would ask
    // about unsaved changes and read the file over the edited text; the flag makes it return at
    // once.
    keepingScript = true;
    categChanged(categories->currentIndex());
    // The row is looked up by name because additions and removals shift the rows. If the script is
    // gone the result is -1 and nothing is chosen, while its text stays in the editor.
    const int row = scriptsModel->stringList().indexOf(chosen);
    if (!chosen.isEmpty() && row >= 0)
        scriptsView->selectionModel()->setCurrentIndex(scriptsModel->index(row),
                                                       QItemSelectionModel::ClearAndSelect);
    keepingScript = false;
}

// Answers whether the caller may replace or drop the text; on false it must leave everything as it
// is.
bool ScriptEd::confirmDiscard() {
    if (!script->isModified()) return true;
    return promptSaveChanges(tr("Unsaved changes"),
                             tr("The script has changes that are not saved. Save them first?"), [this] {
                                 // sSave() returns nothing and may end in a cancelled file dialog
                                 // or a failed write, so success is read from the modified flag,
                                 // which only a completed write clears.
                                 sSave();
                                 return !script->isModified();
                             });
}

// QDialog sends Escape and the closing of the window through here as well, so those ways out also
// ask about unsaved changes.
void ScriptEd::reject() {
    if (!confirmDiscard()) return;
    QDialog::reject();
}

void ScriptEd::currChanged(QModelIndex current, QModelIndex previous) {
    // An invalid index means that no script is current, for instance after the list was emptied;
    // the text then stays.
    if (!current.isValid() || keepingScript) return;
    if (!confirmDiscard()) {
        // the list shows the script still edited
        keepingScript = true;
        scriptsView->selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
        keepingScript = false;
        return;
    }
    // A listed name may carry its subfolder: "Group/Mirror" in the tool category gives "<scripts
    // folder>/tool/Group/Mirror.lua".
    file = categFolder + QLatin1Char('/') + current.data(Qt::DisplayRole).toString() + QStringLiteral(".lua");
    // The list also holds scripts whose suffix is written in capitals
    // ("Name.LUA"): take the file of that name in whatever case it has.
    const QFileInfo info(file);
    if (!info.exists()) {
        const QFileInfoList files = QDir(info.path()).entryInfoList(QDir::Files);
        for (const QFileInfo &f : files)
            if (f.fileName().compare(info.fileName(), Qt::CaseInsensitive) == 0) {
                file = f.filePath();
                break;
            }
    }
    readScript(file);
}

// Script files are read and written as UTF-8, the encoding in which the runs
// read them.
bool ScriptEd::readScript(const QString &path) {
    QFile in;
    // Returns before the document is touched, so a file that cannot be opened leaves the current
    // text in place.
    if (!openKitReadFile(in, path)) return false;
    // Can be set only on an open device. It turns "\r\n" into "\n" while reading.
    in.setTextModeEnabled(true);
    QTextStream stream(&in);
    stream.setCodec("UTF-8");
    script->setPlainText(stream.readAll());
    script->setModified(false);
    return true;
}

bool ScriptEd::writeScript(const QString &path) {
    const QString error = writeText(path, script->toPlainText());
    if (!error.isEmpty()) {
        promptCritical(tr("Save script"), tr("The script could not be saved as %1: %2").arg(path, error));
        return false;
    }
    // Reached only after a successful write; after a failed one the text still counts as modified
    // and confirmDiscard() keeps asking.
    script->setModified(false);
    return true;
}

// Returns a null string on success and otherwise the reason, which the caller puts into its own
// message. Both script saving and the translation export write through it.
QString ScriptEd::writeText(const QString &path, const QString &text) {
    const QFileInfo info(path);
    // A path that does not exist yet passes, but an existing folder or device is refused.
    if (info.exists() && !info.isFile()) return tr("it is not a regular file.");
    if (!info.absoluteDir().exists()) return tr("the folder %1 does not exist.").arg(info.absolutePath());
    QKitSaveFile out(path);
    QString refused;
    if (!openSaveFile(out, QIODevice::WriteOnly | QIODevice::Text, &refused)) return refused;
    QTextStream stream(&out);
    stream.setCodec("UTF-8");
    stream << text;
    // The stream buffers its output, so the text must be pushed into `out` before commit(), and
    // only then does the stream's status cover the whole text.
    stream.flush();
    if (stream.status() != QTextStream::Ok || !out.commit()) return out.errorString();
    return QString();
}

void ScriptEd::sNew() {
    if (!confirmDiscard()) return;
    // Without a file name sSave() asks for one and sTrans() refuses to export.
    file.clear();
    script->clear();
    script->setModified(false);
}

void ScriptEd::sOpen() {
    if (!confirmDiscard()) return;
    const QString path =
        askOpenFileName(this, tr("Open script"), QString(), QStringLiteral("Lua Script (*.lua)"));
    if (path.isEmpty()) return;
    if (readScript(path))
        file = path;
    else
        promptCritical(tr("Open script"), tr("The script %1 could not be read.").arg(path));
}

void ScriptEd::sSave() {
    // A script that was removed from disk since it was opened is treated like a new one and asks
    // for a name.
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        sSaveAs();
        return;
    }
    writeScript(file);
}

void ScriptEd::sSaveAs() {
    // The dialog's own overwrite question is off because it would concern the name as typed, and
    // that may still change: "Mirror" and "Mirror." both become "Mirror.lua".
    QString path = askSaveFileName(this, tr("Save script"), categFolder, QStringLiteral("Lua Script (*.lua)"),
                                   QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) return;
    // the lists and the Tools menu take only ".lua" files: a name without a
    // suffix gets it; a file of the name is replaced only after one question
    if (QFileInfo(path).suffix().isEmpty())
        path += path.endsWith(QLatin1Char('.')) ? QStringLiteral("lua") : QStringLiteral(".lua");
    if (QFileInfo::exists(path) &&
        !promptYesNo(tr("Save script"),
                     tr("%1 already exists. Do you want to replace it?").arg(QDir::toNativeSeparators(path))))
        return;
    // `file` changes only after the write succeeded, so after a failure the editor still belongs
    // to its former file.
    if (!writeScript(path)) return;
    file = path;
    // Scans at once instead of waiting for the folder watcher. A direct scan emits no
    // scriptsChanged, so the shown list has to be refreshed by the call below.
    if (scriptManager) scriptManager->scanScripts();
    categChanged(categories->currentIndex());
}

void ScriptEd::sRun() {
    debug->clear();
    if (!scriptManager) return;
    try {
        // its errors name the script's file and line, as a run from the Tools menu does
        scriptManager->runString(script->toPlainText(), file.isEmpty() ? tr("new script") : file);
        lua_State *L = scriptManager->state();
        switch (categories->currentIndex()) {
        // The template gets a temporary project that is destroyed at the end of this case. Its
        // answer is ignored here, while runProjectTemplate() uses it to decide whether the project
        // is kept.
        case 1: {
            QProject project(1, true);
            luabind::call_function<void>(L, "template", &project);
            break;
        }
        case 2:
            // A snippet is the string returned by `codeSnippet`; here it goes to the debug output,
            // after anything the script wrote there itself.
            appendText(debug, luabind::call_function<QString>(L, "codeSnippet"));
            break;
        case 3:
            luabind::call_function<void>(L, "main");
            break;
        // The "Common" category has no entry function: running its top-level code is the whole
        // test.
        default:
            break;
        }
    } catch (const std::exception &e) {
        // The state must still be open here, because failureText() may add the message on top of
        // its stack.
        promptCritical(tr("Script error"), scriptManager->failureText(e));
    }
    // Reached after success and after a caught error alike, so no run leaves its state open.
    scriptManager->close();
}

// For "<folder>/scripts/tool/Group/Mirror.lua", `relative` becomes "tool/Group/Mirror". The first
// message then has the source "Mirror" with the comment "tool/Group/Mirror", the second the source
// "Group" with the comment "tool", and the strings found in the text follow.
QString ScriptEd::translationSource() const {
    QString relative = file;
    const int at = relative.indexOf(QLatin1String("scripts/"));
    if (at >= 0) relative.remove(0, at + int(qstrlen("scripts/")));
    relative.chop(4);

    QStringList lines;
    lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") << QStringLiteral("<!DOCTYPE TS>")
          << QStringLiteral("<TS version=\"2.0\">") << QStringLiteral("<context>")
          << QStringLiteral("\t<name>QScriptManager</name>");
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    // Without a slash lastIndexOf gives -1, so mid(0) takes the whole name. The part before the
    // first dot is used: "Mirror.v2" gives "Mirror".
    const QString baseName = relative.mid(slash + 1).section(QLatin1Char('.'), 0, 0);
    appendMessage(lines, baseName, relative);
    const QStringList folders = relative.left(slash < 0 ? 0 : slash).split(QLatin1Char('/'));
    // Only a script in a subfolder of its category has a folder name to translate; "tool/Mirror"
    // splits into one folder and adds nothing.
    if (slash >= 0 && folders.size() == 2) appendMessage(lines, folders.at(1), folders.at(0));

    // Matches only a double-quoted literal directly after the opening bracket. An escaped quote
    // does not end the text, so translate("say \"hi\" now") is captured up to its last quote.
    static const QRegularExpression pattern(QStringLiteral("translate\\(\"((?:\\\\\"|[^\"])+)"));
    QSet<QString> seen;
    QRegularExpressionMatchIterator it = pattern.globalMatch(script->toPlainText());
    while (it.hasNext()) {
        const QString text = it.next().captured(1);
        // A text used several times would give identical entries, as source and comment are the
        // same, so it is written once, in the order of first use.
        if (seen.contains(text)) continue;
        seen.insert(text);
        appendMessage(lines, text, relative);
    }
    return lines.join(QLatin1Char('\n')) + QStringLiteral("\n</context>\n</TS>");
}

void ScriptEd::sTrans() {
    // The file's path supplies the comment of the entries, so a script without one cannot be
    // exported.
    if (file.isEmpty()) {
        promptCritical(tr("Error!"), tr("You must save the script before use this function."));
        return;
    }
    const QString path = askSaveFileName(this, tr("Save for translation"), QString(),
                                         QStringLiteral("Qt translation sources (*.ts)"));
    if (path.isEmpty()) return;
    // Exports the strings of the text in the editor, including changes not yet saved to the script
    // file.
    const QString error = writeText(path, translationSource());
    if (!error.isEmpty())
        promptCritical(tr("Save for translation"),
                       tr("The translation source could not be saved as %1: %2").arg(path, error));
}

#include "moc_scripted.cpp"

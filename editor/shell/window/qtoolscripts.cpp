/*
 * Fills the tail of the Tools menu with one entry per tool script and runs the chosen one through
 * the shared script manager. Each entry carries its script path as action data, which
 * toolActivated reads back and hands to runTool. The menu is rebuilt from a fresh scan when the
 * manager reports a change and after the script editor closes. Running a script and closing the
 * editor both end by asking the interface to bind the project again.
 */
#include "editor/shell/window/qtoolscripts.h"
#include "editor/settings/qkitsavefile.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMap>
#include <QMenu>
#include <QUrl>

#include <lua.hpp>
#include <stdexcept>

#include "editor/frame/qinterface.h"
#include "editor/project/qproject.h"
#include "editor/editors/tools/exphtmldlg.h"
#include "editor/scripting/qscriptmanager.h"
#include "editor/scripting/scripted.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"

QToolScripts::QToolScripts(QWidget *window, QScriptManager *scripts, QObject *parent)
    : QObject(parent), window(window), scripts(scripts) {
    if (scripts) connect(scripts, &QScriptManager::scriptsChanged, this, &QToolScripts::updateToolsMenu);
}

void QToolScripts::updateToolsMenu() {
    if (!tools) return;
    // Entries are taken from the end, so the first three actions survive; the separator added
    // below counts as an action and goes too.
    while (tools->actions().size() > 3) {
        QAction *last = tools->actions().constLast();
        tools->removeAction(last);
        // A folder's submenu owns its action.
        if (QMenu *sub = last->menu())
            delete sub;
        else
            delete last;
    }
    if (!scripts) return;
    scripts->scanScripts();
    const QStringList names = scripts->scripts(QStringLiteral("tool"));
    if (names.isEmpty()) return;
    tools->addSeparator();

    // An empty list marks a script directly in the category, a filled one a folder. For example,
    // "Export", "Text/Count" and "Text/Trim" give Export with an empty list and Text with Count
    // and Trim. Only the first slash splits a name.
    QMap<QString, QStringList> groups;
    for (const QString &name : names) {
        const int slash = name.indexOf(QLatin1Char('/'));
        if (slash < 0)
            groups[name];
        else
            groups[name.left(slash)].append(name.mid(slash + 1));
    }
    // QMap iterates in key order, so scripts and folders are mixed and sorted by their
    // untranslated names, whatever the labels say.
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        const QString &key = it.key();
        if (it.value().isEmpty()) {
            const QString path = QStringLiteral("tool/") + key;
            QAction *a = tools->addAction(QScriptManager::translate(key, path));
            // The path stays untranslated, so running the script does not depend on the label's
            // language.
            a->setData(path);
            connect(a, SIGNAL(triggered()), this, SLOT(toolActivated()));
            continue;
        }
        QMenu *sub = tools->addMenu(QScriptManager::translate(key, QStringLiteral("tool")));
        for (const QString &name : it.value()) {
            const QString path = QStringLiteral("tool/") + key + QLatin1Char('/') + name;
            QAction *a = sub->addAction(QScriptManager::translate(name, path));
            a->setData(path);
            connect(a, SIGNAL(triggered()), this, SLOT(toolActivated()));
        }
    }
}

void QToolScripts::toolActivated() {
    // sender() is null when this is called directly rather than by a signal, and then nothing
    // runs.
    auto *action = qobject_cast<QAction *>(sender());
    if (action) runTool(action->data().toString());
}

void QToolScripts::runTool(const QString &path) {
    if (!scripts) return;
    try {
        scripts->runFile(path);
        lua_State *L = scripts->state();
        lua_getglobal(L, "main");
        if (scripts->call(0, 0) != LUA_OK) {
            // lua_tostring gives null for an error object that is neither string nor number. The
            // exception copies the text, so it no longer depends on the Lua stack.
            const char *message = lua_tostring(L, -1);
            throw std::runtime_error(message ? message : "(error object is not a string)");
        }
    } catch (const std::exception &e) {
        promptCritical(tr("Tool script error"), scripts->failureText(e));
    }
    // Reached after success and after a caught failure alike; the failure text above is built
    // before the state is closed.
    scripts->close();
    if (QInterface *frame = QInterface::instance()) frame->rebindProject();
}

void QToolScripts::toolsScript() {
    {
        // The inner block destroys the editor before the menu is rebuilt, which also resets the
        // guarded pointer to null.
        ScriptEd editor(window);
        scriptEditor = &editor;
        editor.exec();
    }
    updateToolsMenu();
    if (QInterface *frame = QInterface::instance()) frame->rebindProject();
}

bool QToolScripts::closeScriptEditor() {
    // exec() runs its own event loop, so this can be called while toolsScript is still waiting;
    // with no editor open the answer is true.
    if (!scriptEditor || !scriptEditor->isVisible()) return true;
    return scriptEditor->close();
}

void QToolScripts::toolsExpHtml() {
    QInterface *frame = QInterface::instance();
    QProject *project = frame ? frame->current() : nullptr;
    if (!project) return;
    if (project->type() != QProjectType::Character) {
        QUserPrompt::current()->ask(QUserPrompt::Information, QInterface::uiText(38),
                                    tr("You can export only characters as HTML!"), QUserPrompt::Ok,
                                    QUserPrompt::Ok);
        return;
    }
    ExpHtmlDlg dialog(window, project);
    dialog.exec();
}

void QToolScripts::helpRefDocs() {
    const QString file = QInterface::programFolder() + QStringLiteral("/docs/") +
                         tarkoModel()->settings[QStringLiteral("language")].toString() +
                         QStringLiteral("/index.html");
    const QString title = QInterface::uiText(40);
    if (!QFileInfo(file).isFile()) {
        promptWarning(
            title, tr("The reference documentation cannot be shown: the file %1 does not exist.").arg(file));
        return;
    }
    // The system hands the page to its web browser; without one nothing opens.
    if (!openKitDocument(file))
        promptWarning(title, tr("The reference documentation cannot be shown: no web browser was found to "
                                "open %1. Install a browser, or open the file in one yourself.")
                                 .arg(file));
}

#include "moc_qtoolscripts.cpp"

/*
 * Feeds the throw values to the Lua script as tables and puts the text it returns into the editor.
 * Building the text reports failure by exception, and the insertion turns that into a message box
 * and a false result.
 */
#include "editor/scripting/throwscript.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <exception>

#include "editor/scripting/luaconvert.h"
#include "editor/scripting/qscriptmanager.h"
#include "editor/settings/shellhelpers.h"

QString makeThrowText(QScriptManager *manager, const ThrowValues &values) {
    // The script has to run before the call below, since running it is what defines makeThrow.
    manager->runFile(QStringLiteral("common/Throw"));
    lua_State *L = manager->state();
    luabind::object params = luabind::newtable(L);
    params["StateDef"] = values.stateDef;
    params["P1AnimStart"] = values.p1AnimStart;
    params["P1Anim"] = values.p1Anim;
    params["P2Anim"] = values.p2Anim;
    params["XVelocity"] = values.xVelocity;
    params["YVelocity"] = values.yVelocity;
    params["BindCount"] = values.binds.size();
    luabind::object list = luabind::newtable(L);
    // Lua lists count from 1, so two binds get the keys 1 and 2.
    int key = 1;
    for (const ThrowBind &bind : values.binds) {
        luabind::object entry = luabind::newtable(L);
        entry["X"] = bind.x;
        entry["Y"] = bind.y;
        entry["SprPriority"] = bind.sprPriority;
        list[key++] = entry;
    }
    return luabind::call_function<QString>(L, "makeThrow", params, list);
}

bool insertThrowText(QScriptManager *manager, const ThrowValues &values, QPlainTextEdit *editor) {
    bool inserted = false;
    try {
        const QString text = makeThrowText(manager, values);
        QTextCursor cursor = editor->textCursor();
        cursor.insertText(text);
        // textCursor() hands out a copy, so the editor's own cursor moves only when this one is
        // set back.
        editor->setTextCursor(cursor);
        inserted = true;
    } catch (const std::exception &e) {
        promptCritical(QCoreApplication::translate("QStatesEditor", "Throw script error"),
                       manager->failureText(e));
    }
    // Closing after the catch serves both paths and lets failureText ask the manager while the run
    // is still open.
    manager->close();
    return inserted;
}

#include "editor/scripting/qscriptmanager.h"

#include "editor/frame/qinterface.h"
#include "editor/model/qmessages.h"
#include "editor/project/qproject.h"
#include "editor/scripting/luaconvert.h"
#include "editor/scripting/qluagui.h"
#include "editor/scripting/qluamodel.h"
#include "editor/settings/qkitsavefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCursor>
#include <QTextDocument>

#include <cstring>
#include <stdexcept>

QMessages *scriptMessages = nullptr;
QTextDocument *scriptDebugDocument = nullptr;
QByteArray currentScriptName;
QScriptManager *scriptManager = nullptr;

// The file kind of the script message list.
static const quint32 scriptMessageFile = 6;

QMessages *createScriptMessages() {
    if (!scriptMessages) scriptMessages = new QMessages(scriptMessageFile, nullptr);
    return scriptMessages;
}

void destroyScriptMessages() {
    delete scriptMessages;
    scriptMessages = nullptr;
}

namespace {

bool isLuaFile(const QString &fileName) {
    return fileName.endsWith(QLatin1String(".lua"), Qt::CaseInsensitive);
}

// The Lua globals of every run.

void scriptPrint(const QString &text) {
    if (scriptMessages) scriptMessages->add(2, text, -1, 0);
}

void scriptDebugOutput(const QString &text) {
    if (!scriptDebugDocument) return;
    QTextCursor end(scriptDebugDocument);
    end.movePosition(QTextCursor::End);
    end.insertText(text);
}

QString scriptTranslate(const char *text) {
    if (!text) return QString();
    return QScriptManager::tr(text, currentScriptName.constData());
}

QProject *scriptCurrentProject() {
    return openProjects.project ? openProjects.project(-1) : nullptr;
}

QProject *scriptProject(int index) {
    return openProjects.project ? openProjects.project(index) : nullptr;
}

int scriptProjectCount() {
    return openProjects.count ? openProjects.count() : 0;
}

// The base library's loaders, held as the upvalue of their replacements, are
// always called with the mode "t": a precompiled chunk has no verifier, so
// only source text is loaded. `modeArg` is the position of the mode argument.
int callWithTextMode(lua_State *L, int modeArg) {
    if (lua_gettop(L) < modeArg) lua_settop(L, modeArg);
    lua_pushliteral(L, "t");
    lua_replace(L, modeArg);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int loadText(lua_State *L) {
    return callWithTextMode(L, 3);
} // load(chunk, name, mode, env)

// Loads the script file `name` as source text onto the stack, or its error message: the file is
// read as every file of pm3 is (openKitReadFile: only a regular file, never waited on; at most
// 64 MB) and Lua is handed its bytes, never the name. A byte-order mark and a first line that
// begins with '#' are skipped as Lua skips them, the line kept so that the lines keep their numbers.
int loadScriptFile(lua_State *L, const char *name) {
    const qint64 maxScript = qint64(64) << 20;
    QFile file;
    QString why;
    if (!name) {
        lua_pushliteral(L, "cannot open a script without a file name");
        return LUA_ERRFILE;
    }
    if (!openKitReadFile(file, QFile::decodeName(name), &why)) {
        lua_pushfstring(L, "cannot open %s: %s", name, why.toLocal8Bit().constData());
        return LUA_ERRFILE;
    }
    QByteArray text = file.read(maxScript + 1);
    if (file.error() != QFileDevice::NoError || text.size() > maxScript) {
        lua_pushfstring(L, "cannot read %s: %s", name,
                        text.size() > maxScript ? "more than 64 MB"
                                                : file.errorString().toLocal8Bit().constData());
        return LUA_ERRFILE;
    }
    if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
    if (text.startsWith('#'))
        for (int i = 0; i < text.size() && text[i] != '\n'; ++i)
            text[i] = ' ';
    const QByteArray chunk = QByteArray("@") + name;
    return luaL_loadbufferx(L, text.constData(), size_t(text.size()), chunk.constData(), "t");
}

// loadfile(name, mode, env): source text only, the file read as above.
int loadFileText(lua_State *L) {
    const char *name = luaL_optstring(L, 1, nullptr);
    if (loadScriptFile(L, name) != LUA_OK) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (!lua_isnone(L, 3)) {
        lua_pushvalue(L, 3);
        if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    }
    return 1;
}

int doFileText(lua_State *L) {
    const char *name = luaL_optstring(L, 1, nullptr);
    lua_settop(L, 1);
    if (loadScriptFile(L, name) != LUA_OK) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

void wrapLoader(lua_State *L, const char *name, lua_CFunction wrapper) {
    lua_getglobal(L, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, wrapper, 1);
    lua_setglobal(L, name);
}

void openLibraries(lua_State *L) {
    // Base (with coroutine), table, io, string and math; no os, debug or package.
    const luaL_Reg libraries[] = {{.name = "_G", .func = luaopen_base},
                                  {.name = LUA_COLIBNAME, .func = luaopen_coroutine},
                                  {.name = LUA_TABLIBNAME, .func = luaopen_table},
                                  {.name = LUA_IOLIBNAME, .func = luaopen_io},
                                  {.name = LUA_STRLIBNAME, .func = luaopen_string},
                                  {.name = LUA_MATHLIBNAME, .func = luaopen_math}};
    for (const luaL_Reg &library : libraries) {
        luaL_requiref(L, library.name, library.func, 1);
        lua_pop(L, 1);
    }
    // io.popen would run shell commands.
    lua_getglobal(L, LUA_IOLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "popen");
    lua_pop(L, 1);
    // The io library is reachable through package.loaded only for require,
    // which does not exist here; the io table above is the only one.
    wrapLoader(L, "load", loadText);
    wrapLoader(L, "loadstring", loadText);
    lua_pushcfunction(L, loadFileText);
    lua_setglobal(L, "loadfile");
    lua_pushcfunction(L, doFileText);
    lua_setglobal(L, "dofile");
}

// Whether the first line of a message holds a place as Lua writes it
// ("name:line: ").
bool startsWithPlace(const char *message) {
    for (const char *at = message; *at && *at != '\n'; ++at) {
        if (*at != ':') continue;
        const char *digit = at + 1;
        while (*digit >= '0' && *digit <= '9')
            ++digit;
        if (digit > at + 1 && digit[0] == ':' && digit[1] == ' ') return true;
    }
    return false;
}

// The message handler of every call into a script: an error raised by a bound
// function (a call matching none of its argument lists, an exception) comes
// without a place, and gets that of the script line which made the call.
int addScriptPlace(lua_State *L) {
    const char *message = lua_tostring(L, 1);
    if (!message || startsWithPlace(message)) return 1;
    // Only a bound function's error: Lua's `error` places its message as the
    // script asked (`error(text, 0)` has none).
    lua_Debug raiser;
    if (!lua_getstack(L, 1, &raiser) || !lua_getinfo(L, "Sf", &raiser)) return 1;
    lua_getglobal(L, "error");
    const bool byError = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    if (byError || std::strcmp(raiser.what, "C") != 0) return 1;
    lua_Debug frame;
    for (int level = 2; lua_getstack(L, level, &frame); ++level) {
        if (!lua_getinfo(L, "Sl", &frame) || frame.currentline <= 0) continue;
        lua_pushfstring(L, "%s:%d: %s", frame.short_src, frame.currentline, message);
        return 1;
    }
    return 1;
}

void registerGlobals(lua_State *L) {
    using luabind::def;
    luabind::module(L)[def("print", &scriptPrint), def("debugOutput", &scriptDebugOutput),
                       def("translate", &scriptTranslate), def("project", &scriptCurrentProject),
                       def("project", &scriptProject), def("projectCount", &scriptProjectCount)];
}

} // namespace

QScriptManager::QScriptManager(QObject *owner, const QString &programFolder)
    : ownerWindow(owner), folder(programFolder + QLatin1String("/scripts")) {
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, &QScriptManager::folderChanged);
    scanScripts();
}

void QScriptManager::folderChanged() {
    const QMap<QString, QStringList> before = lists;
    scanScripts();
    if (lists != before) emit scriptsChanged();
}

QScriptManager::~QScriptManager() {
    close();
}

void QScriptManager::scanScripts() {
    lists.clear();
    files.clear();
    // The program folder too, so that a scripts folder made later is seen.
    QStringList watched({QFileInfo(folder).path(), folder});
    const QDir scriptsDir(folder);
    const QFileInfoList categories = scriptsDir.entryInfoList(QDir::Dirs, QDir::Name);
    for (const QFileInfo &categoryInfo : categories) {
        const QString category = categoryInfo.fileName();
        if (category.startsWith(QLatin1Char('.'))) continue;
        watched.append(categoryInfo.filePath());
        const QDir categoryDir(categoryInfo.filePath());
        const QFileInfoList entries = categoryDir.entryInfoList(
            QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::Readable, QDir::Name);
        QStringList names;
        auto add = [&](const QString &listed, const QFileInfo &file) {
            names.append(listed);
            files.insert(category + QLatin1Char('/') + listed, file.filePath());
        };
        for (const QFileInfo &entry : entries) {
            const QString entryName = entry.fileName();
            if (entryName.startsWith(QLatin1Char('.'))) continue;
            if (entry.isDir()) {
                watched.append(entry.filePath());
                const QFileInfoList inner =
                    QDir(entry.filePath())
                        .entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Readable, QDir::Name);
                for (const QFileInfo &file : inner)
                    if (isLuaFile(file.fileName()))
                        add(entryName + QLatin1Char('/') + file.completeBaseName(), file);
            } else if (isLuaFile(entryName)) {
                add(entry.completeBaseName(), entry);
            }
        }
        if (!names.isEmpty()) lists.insert(category, names);
    }
    QStringList existing;
    for (const QString &path : std::as_const(watched))
        if (QFileInfo(path).isDir()) existing.append(path);
    const QStringList stale = watcher.directories();
    QStringList gone;
    for (const QString &path : stale)
        if (!existing.contains(path)) gone.append(path);
    if (!gone.isEmpty()) watcher.removePaths(gone);
    QStringList added;
    for (const QString &path : std::as_const(existing))
        if (!stale.contains(path)) added.append(path);
    if (!added.isEmpty()) watcher.addPaths(added);
}

QStringList QScriptManager::scripts(const QString &category) {
    return lists[category];
}

// The file of a script name: the file the scan found for it (whatever the case
// of its name and suffix), else <name>.lua in the scripts folder.
QString QScriptManager::fileOf(const QString &name) const {
    const auto found = files.constFind(name);
    if (found != files.constEnd()) return found.value();
    for (auto it = files.constBegin(); it != files.constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
    return folder + QLatin1Char('/') + name + QLatin1String(".lua");
}

void QScriptManager::open() {
    // A state the caller left open ends here rather than staying allocated.
    close();
    L = luaL_newstate();
    if (!L) throw std::runtime_error("not enough memory for a Lua state");
    openLibraries(L);
    luabind::open(L);
    luabind::set_pcall_callback(&addScriptPlace);
    registerBindings();
}

void QScriptManager::registerBindings() {
    registerGlobals(L);
    registerGuiBindings(L);
    registerModelBindings(L);
    emit registerBinding();
}

void QScriptManager::runLoaded(int loadStatus) {
    int status = loadStatus;
    if (status == LUA_OK) status = call(0, LUA_MULTRET);
    if (status != LUA_OK) {
        const char *message = lua_tostring(L, -1);
        throw std::runtime_error(message ? message : "(error object is not a string)");
    }
}

int QScriptManager::call(int arguments, int results) {
    const int handler = lua_gettop(L) - arguments;
    lua_pushcfunction(L, &addScriptPlace);
    lua_insert(L, handler);
    const int status = lua_pcall(L, arguments, results, handler);
    lua_remove(L, handler);
    return status;
}

void QScriptManager::runFile(const QString &name) {
    open();
    currentScriptName = scriptBytes(name);
    if (scriptMessages) scriptMessages->clear();
    const QByteArray path = QFile::encodeName(fileOf(name));
    runLoaded(loadScriptFile(L, path.constData()));
}

void QScriptManager::runString(const QString &source, const QString &sourceName) {
    open();
    if (scriptMessages) scriptMessages->clear();
    const QByteArray text = scriptBytes(source);
    // "@name" is how a file's chunk is named: its messages begin "name:line:"
    const QByteArray chunk = sourceName.isEmpty() ? text : '@' + QFile::encodeName(sourceName);
    runLoaded(
        luaL_loadbufferx(L, text.constData(), static_cast<size_t>(text.size()), chunk.constData(), "t"));
}

void QScriptManager::close() {
    if (!L) return;
    lua_State *closing = L;
    L = nullptr;
    lua_close(closing);
}

QString QScriptManager::errorMessage() const {
    if (!L || lua_gettop(L) == 0) return QString();
    const int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return QString();
    size_t length = 0;
    const char *bytes = lua_tolstring(L, -1, &length);
    return scriptText(bytes, length);
}

QString QScriptManager::failureText(const std::exception &e) const {
    const char *what = e.what();
    QString text = scriptText(what, std::strlen(what));
    const QString top = errorMessage();
    if (!top.isEmpty() && !text.contains(top)) text += QLatin1Char(' ') + top;
    return text;
}

QString QScriptManager::translate(const QString &text, const QString &comment) {
    return tr(scriptBytes(text).constData(), scriptBytes(comment).constData());
}

#include "moc_qscriptmanager.cpp"

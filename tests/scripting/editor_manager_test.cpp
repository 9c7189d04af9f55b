// The editor's script manager: the script lists of the scripts folder, script
// runs with their globals and libraries, and the errors callers show.
#include "editor/frame/qinterface.h"
#include "editor/project/qproject.h"
#include "tests/scripting/editor_script_support.h"

#include <QCoreApplication>
#include <QTranslator>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include <unistd.h>

namespace {

// A translator that shows what it was asked: "text|comment" in the script
// manager's context.
class EchoTranslator : public QTranslator {
  public:
    // With no translation file loaded the base class would report itself empty; this one has to
    // count as holding translations.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *comment, int) const override {
        // A null string means "no translation here", so texts from other contexts keep their usual
        // form.
        if (QByteArray(context) != "QScriptManager") return QString();
        return QString::fromUtf8(source) + QLatin1Char('|') + QString::fromUtf8(comment);
    }
};

// Reads a global as raw bytes and leaves the stack as it was.
std::string globalString(lua_State *L, const char *name) {
    lua_getglobal(L, name);
    size_t length = 0;
    const char *bytes = lua_tolstring(L, -1, &length);
    // The length is passed along because the value may hold zero bytes, as dumped chunks do. The
    // copy is made before the pop, after which Lua is free to collect the string.
    std::string value = bytes ? std::string(bytes, length) : std::string("(not a string)");
    lua_pop(L, 1);
    return value;
}

// Files the lists must leave out stand beside those they must hold: hidden names, other suffixes,
// a hidden category folder, and a script two folders below its category.
TEST_F(ScriptTest, ScanListsScriptsByCategoryAsTheFolderHoldsThem) {
    write("tool/A.lua", "");
    write("tool/.hidden.lua", "");
    write("tool/Test.LUA", "");
    write("tool/a.b.lua", "");
    write("tool/notes.txt", "");
    write("tool/Sub/X.lua", "");
    write("tool/Sub/Deep/Y.lua", "");
    write(".git/hook.lua", "");
    write("project/Fighters/Basic.lua", "");
    write("project/Fighters/Basic.png", "");
    tkt::MakeDirs(program + "/scripts/snippet");
    // The target is relative to the link's own folder, so the link does point to A.lua; it still
    // must not be listed.
    ASSERT_EQ(symlink("A.lua", (program + "/scripts/tool/Link.lua").c_str()), 0);

    QScriptManager &manager = scripts();
    // The suffix matches in any case and only the last one is cut, so Test.LUA becomes Test and
    // a.b.lua becomes a.b. Capitals sort before small letters, which puts a.b last.
    EXPECT_EQ(manager.scripts("tool"), QStringList({"A", "Sub/X", "Test", "a.b"}));
    EXPECT_EQ(manager.scripts("project"), QStringList({"Fighters/Basic"}));
    EXPECT_TRUE(manager.scripts(".git").isEmpty());
    EXPECT_TRUE(manager.scripts("snippet").isEmpty());
    EXPECT_TRUE(manager.scripts("common").isEmpty());

    // A rescan sees what was saved since.
    write("common/Throw.lua", "");
    // Still empty although the file now exists: the lists are a snapshot that is renewed by
    // scanScripts, not by asking.
    EXPECT_TRUE(manager.scripts("common").isEmpty());
    manager.scanScripts();
    EXPECT_EQ(manager.scripts("common"), QStringList({"Throw"}));
}

TEST_F(ScriptTest, NoScriptsFolderGivesEmptyLists) {
    // The missing folder must be in place as a condition before the manager is asked, and it
    // counts as empty, not as an error.
    tkt::RemoveTree(program + "/scripts");
    EXPECT_TRUE(scripts().scripts("tool").isEmpty());
}

// A listed script runs from the file it was listed for, whatever the case of
// its suffix; an unlisted name runs <name>.lua.
TEST_F(ScriptTest, RunFileRunsTheListedFile) {
    write("tool/Test.LUA", "ran = 'upper suffix'");
    write("tool/Sub/X.lua", "ran = 'sub folder'");
    write("common/Throw.lua", "ran = 'any case'");
    // The last name differs from Throw.lua in case and must still find it.
    const struct {
        const char *name;
        const char *ran;
    } cases[] = {{"tool/Test", "upper suffix"}, {"tool/Sub/X", "sub folder"}, {"common/throw", "any case"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // runFile reports failure by throwing, so a missing file would end the test here.
        ASSERT_NO_THROW(scripts().runFile(c.name));
        EXPECT_EQ(globalString(scripts().state(), "ran"), c.ran);
        // The name is kept as the caller wrote it: common/throw stays in small letters.
        EXPECT_EQ(currentScriptName, QByteArray(c.name));
        scripts().close();
    }
    // Saved after the manager was used and with no rescan, so the name is not in the lists and its
    // path is built from it.
    write("tool/Late.lua", "ran = 'unlisted'");
    ASSERT_NO_THROW(scripts().runFile("tool/Late"));
    EXPECT_EQ(globalString(scripts().state(), "ran"), "unlisted");
}

TEST_F(ScriptTest, EveryRunHasAFreshState) {
    EXPECT_EQ(run("leftover = 1; print('first')"), "");
    // One print makes one row in the message list.
    EXPECT_EQ(scriptMessages->rowCount(), 1);
    scripts().close();
    EXPECT_EQ(scripts().state(), nullptr);
    EXPECT_EQ(run("assert(leftover == nil)"), "");
    // The next run also empties the message list, so the row from the first print is gone.
    EXPECT_EQ(scriptMessages->rowCount(), 0);
    // A state the caller did not close does not carry over either.
    EXPECT_EQ(run("leftover = 2"), "");
    // The previous run was left open on purpose: run itself has to replace that state.
    EXPECT_EQ(run("assert(leftover == nil)"), "");
}

TEST_F(ScriptTest, OpensExactlyTheListedLibraries) {
    const char *present[] = {"print",       "dofile",     "loadfile",     "load",    "loadstring",
                             "pcall",       "coroutine",  "table.insert", "io.open", "io.write",
                             "string.find", "math.floor", "translate",    "project", "projectCount"};
    // io.popen is missing although io itself is there, so the library is opened without that one
    // function.
    const char *absent[] = {"os", "debug", "package", "require", "bit32", "io.popen"};
    for (const char *name : present) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run(QString("assert(%1 ~= nil)").arg(name)), "");
    }
    for (const char *name : absent) {
        SCOPED_TRACE(name);
        // A dotted name such as io.popen is looked up as a field, so its table has to exist for
        // this check to pass.
        EXPECT_EQ(run(QString("assert(%1 == nil)").arg(name)), "");
    }
}

// Precompiled chunks are never loaded, whatever the loader and the mode asked.
TEST_F(ScriptTest, BytecodeIsRefused) {
    // Put in front of each load below, so every script makes its own compiled chunk.
    const char *dumped = "local chunk = string.dump(function() return 42 end)\n";
    // The mode is left out, set to 'b' or set to 'bt', since asking for binary must not bring it
    // back. dofile raises its error instead of returning it, so it goes through pcall.
    const char *loads[] = {
        "return load(chunk)",
        "return load(chunk, 'x', 'b')",
        "return load(chunk, 'x', 'bt', {})",
        "return loadstring(chunk)",
        "local f = io.open('chunk.out', 'wb'); f:write(chunk); f:close(); return loadfile('chunk.out', 'b')",
        "local f = io.open('chunk.out', 'wb'); f:write(chunk); f:close(); "
        "return pcall(dofile, 'chunk.out')",
    };
    for (const char *load : loads) {
        SCOPED_TRACE(load);
        // The wrapping function lets the snippet use return and puts its two results into globals.
        // A refusing loader gives nil and a message, pcall gives false and a message, so both
        // kinds are checked alike.
        ASSERT_EQ(run(QString("%1 result, message = (function() %2 end)()").arg(dumped, load)), "");
        lua_State *L = scripts().state();
        lua_getglobal(L, "result");
        EXPECT_FALSE(lua_isfunction(L, -1));
        lua_pop(L, 1);
        EXPECT_NE(globalString(L, "message").find("binary chunk"), std::string::npos)
            << globalString(L, "message");
    }
    // Source text still loads through every loader.
    EXPECT_EQ(run("assert(load('return 1')() == 1); assert(loadstring('return 2')() == 2)\n"
                  "local f = io.open('text.lua', 'w'); f:write('return 3'); f:close()\n"
                  "assert(loadfile('text.lua')() == 3); assert(dofile('text.lua') == 3)\n"
                  "assert(load('return x', 'n', 't', {x = 4})() == 4)"),
              "");

    // The script itself: a run of a compiled file or text is refused.
    ASSERT_EQ(run(QString(dumped) + "compiled = chunk"), "");
    const std::string bytes = globalString(scripts().state(), "compiled");
    // The signature that begins every precompiled Lua chunk; without it the refusals below would
    // prove nothing.
    ASSERT_EQ(bytes.substr(0, 4), "\x1bLua");
    write("tool/Compiled.lua", bytes);
    try {
        scripts().runFile("tool/Compiled");
        // Reached only if no exception was thrown.
        ADD_FAILURE() << "a compiled file ran";
    } catch (const std::exception &e) {
        EXPECT_NE(std::string(e.what()).find("binary chunk"), std::string::npos) << e.what();
    }
    // Latin-1 turns each byte into one character, and the explicit size carries the text past zero
    // bytes. The four signature bytes are ASCII, so they survive the conversion and the text is
    // still recognised as compiled.
    EXPECT_NE(run(QString::fromLatin1(bytes.data(), int(bytes.size()))).find("binary chunk"),
              std::string::npos);
}

TEST_F(ScriptTest, PrintAndTranslate) {
    EXPECT_EQ(run("print('one line')"), "");
    ASSERT_EQ(scriptMessages->rowCount(), 1);
    // Printed lines are stored as messages of kind 2, the same number that count takes below.
    EXPECT_EQ(scriptMessages->message(0).kind, 2u);
    EXPECT_EQ(scriptMessages->message(0).text, QString("one line"));
    EXPECT_EQ(scriptMessages->count(2), 1u);

    // print accepts exactly one string here, unlike the standard function, which converts its
    // arguments and takes any number of them.
    for (const char *wrong : {"print(5)", "print(nil)", "print()", "print('a', 'b')"}) {
        SCOPED_TRACE(wrong);
        EXPECT_NE(run(wrong).find("No matching overload found, candidates:"), std::string::npos);
    }

    write("tool/Mirror.lua", "");
    EchoTranslator echo;
    QCoreApplication::installTranslator(&echo);
    // The file is empty; it is run for its name, which becomes the current script and which
    // translate then passes as the comment.
    scripts().runFile("tool/Mirror");
    // nil gives an empty text. The name set by runFile still holds in this run, so 'Mirror' comes
    // back with tool/Mirror behind the bar.
    EXPECT_EQ(run("assert(translate(nil) == '')\n"
                  "assert(translate('Mirror') == 'Mirror|tool/Mirror', translate('Mirror'))\n"
                  "assert(translate('é') == 'é|tool/Mirror')"),
              "");
    // Called from C++, the comment is given by the caller and the current script plays no part.
    EXPECT_EQ(QScriptManager::translate("Sub", "tool"), QString("Sub|tool"));
    QCoreApplication::removeTranslator(&echo);
    // With no translator the source text comes back unchanged.
    EXPECT_EQ(run("assert(translate('Mirror') == 'Mirror')"), "");
    EXPECT_NE(run("translate(5)").find("No matching overload"), std::string::npos);
}

// Texts cross in one codec both ways: what a script reads, it writes back
// unchanged, and its messages read as it wrote them.
TEST_F(ScriptTest, TextsKeepTheirCharacters) {
    const QString accented = QString::fromUtf8("Héroïne ✓");
    EXPECT_EQ(run("print('Héroïne ✓')"), "");
    ASSERT_EQ(scriptMessages->rowCount(), 1);
    EXPECT_EQ(scriptMessages->message(0).text, accented);

    // In Lua # counts bytes, so the last line compares encodings as well as characters: the text
    // with its mark takes 14 bytes in UTF-8, and one read back in another codec would differ.
    EXPECT_EQ(run("local e = TextEdit('Héroïne ✓', nil)\n"
                  "assert(e.text == 'Héroïne ✓', e.text)\n"
                  "e.text = e.text .. '!'\n"
                  "assert(#e.text == #'Héroïne ✓!')"),
              "");

    // Level 0 keeps Lua from putting the script position in front, so the message can be compared
    // whole.
    EXPECT_NE(run("error('Héroïne ✓', 0)"), "");
    EXPECT_EQ(scripts().errorMessage(), accented);
}

TEST_F(ScriptTest, ProjectGlobals) {
    // No project open (no interface in this program).
    EXPECT_EQ(run("assert(project() == nil); assert(project(0) == nil); assert(projectCount() == 0)"), "");
    // openProjects is shared beyond this test, so it is saved here and put back at the end.
    const OpenProjects interfaceProjects = openProjects;

    // Static, so that the lambdas below can use them without capturing anything.
    static QProject *open[2];
    static int current;
    QProject first(0, false), second(0, false);
    open[0] = &first;
    open[1] = &second;
    current = 1;
    openProjects.count = [] { return 2; };
    // An index outside 0 and 1 falls back to the current project: with current at 1, project(99)
    // gives the second one, and project() without a number ends up there too.
    openProjects.project = [](int index) { return open[(index < 0 || index >= 2) ? current : index]; };

    EXPECT_EQ(run("a, b, c, n = project(0), project(99), project(), projectCount()"), "");
    lua_State *L = scripts().state();
    luabind::object globals = luabind::globals(L);
    // Addresses are compared, so the script must hold the project itself and not a copy.
    EXPECT_EQ(luabind::object_cast<QProject *>(globals["a"]), &first);
    EXPECT_EQ(luabind::object_cast<QProject *>(globals["b"]), &second);
    EXPECT_EQ(luabind::object_cast<QProject *>(globals["c"]), &second);
    EXPECT_EQ(luabind::object_cast<int>(globals["n"]), 2);
    EXPECT_NE(run("project('first')").find("No matching overload"), std::string::npos);
    // Closed while the two projects still exist, because they are locals that go away when the
    // test returns.
    scripts().close();
    openProjects = interfaceProjects;
}

// The errors a caller shows: the exception's text and the string on top of the
// state's stack.
TEST_F(ScriptTest, ErrorTexts) {
    write("tool/Syntax.lua", "function main(");
    write("tool/Fails.lua", "error('stopped here')");
    write("tool/NoMain.lua", "x = 1");
    write("tool/Raises.lua", "function main() error('inside main') end");
    write("project/Group/Empty.lua", "function template(project) end");
    write("snippet/Number.lua", "function codeSnippet() return 5 end");

    struct Case {
        const char *script;
        const char *entry; // entry function called after the run, or null
        const char *what;  // the exception's text (a part of it)
        const char *top;   // the string on top of the stack (a part of it)
    };
    // Failures while a file is loaded or run give the same text in both places. When an entry
    // function fails, the exception says only "lua runtime error" and the reason is on the stack.
    // A result that does not convert, such as nothing for bool or 5 for a text, fails in the cast,
    // and no stack text is expected.
    const Case cases[] = {
        {"tool/Missing", nullptr, "cannot open", "cannot open"},
        {"tool/Syntax", nullptr, "Syntax.lua:1:", "Syntax.lua:1:"},
        {"tool/Fails", nullptr, "Fails.lua:1: stopped here", "Fails.lua:1: stopped here"},
        {"tool/NoMain", "main", "lua runtime error", "attempt to call a nil value"},
        {"tool/Raises", "main", "lua runtime error", "Raises.lua:1: inside main"},
        {"project/Group/Empty", "template", "unable to make cast", ""},
        {"snippet/Number", "codeSnippet", "unable to make cast", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        std::string what;
        try {
            scripts().runFile(c.script);
            // The entry functions as their callers call them, each asking for
            // the result it uses.
            if (c.entry == std::string("template")) {
                QProject fresh(0, false);
                const bool keep = luabind::call_function<bool>(scripts().state(), c.entry, &fresh);
                // Reached only if the missing result was accepted as a bool.
                ADD_FAILURE() << "template gave " << keep;
            } else if (c.entry == std::string("codeSnippet")) {
                const QString text = luabind::call_function<QString>(scripts().state(), c.entry);
                ADD_FAILURE() << "codeSnippet gave " << text.toStdString();
            } else if (c.entry) {
                luabind::call_function<void>(scripts().state(), c.entry);
            }
        } catch (const std::exception &e) {
            // If nothing was thrown, what stays empty and the check below fails.
            what = e.what();
        }
        EXPECT_NE(what.find(c.what), std::string::npos) << what;
        if (*c.top) {
            // Read before close, because the message lives on the stack of the state.
            EXPECT_NE(scripts().errorMessage().toStdString().find(c.top), std::string::npos);
        }
        scripts().close();
    }
    // Nothing on the stack that is a text: a null message.
    EXPECT_NE(run("error({})"), "");
    // The error value is a table, so the run fails but there is no text to show.
    EXPECT_TRUE(scripts().errorMessage().isNull());
    scripts().close();
    // With no state at all the message is null as well.
    EXPECT_TRUE(scripts().errorMessage().isNull());
}

TEST_F(ScriptTest, ListenersAddToEveryRun) {
    int registered = 0;
    // The signal comes while a run is being set up: the state already exists and the script has
    // not started, so globals set here are visible to it.
    QObject::connect(&scripts(), &QScriptManager::registerBinding, [&] {
        ++registered;
        lua_pushinteger(scripts().state(), 7);
        lua_setglobal(scripts().state(), "added");
    });
    EXPECT_EQ(run("assert(added == 7)"), "");
    EXPECT_EQ(run("assert(added == 7)"), "");
    // Two runs, two states: the binding has to be added anew each time, and exactly once per run.
    EXPECT_EQ(registered, 2);
}

} // namespace

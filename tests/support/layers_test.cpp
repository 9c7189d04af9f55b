// scripts/check-layers: the tree and its build pass; a copy of the tree with planted wrong-way
// includes fails, and every planted include is named with its file and line; a build with a
// planted upward call between libraries and a shipped program that pulls a stand-in fails, and
// each is named. The picture of the floors is drawn from the table: an arrow for each floor right
// below a folder, and the committed picture is the one the table draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

namespace fs = std::filesystem;

namespace {

const std::string kScript = TK_SOURCE_DIR "/scripts/check-layers";
// The build this test belongs to (the programs' folder is its bin/).
const std::string kBuild = fs::path(TK_BIN_DIR).parent_path().string();

TEST(Layers, TreeAndItsBuildFollowTheTable) {
    tkt::ToolRun r = tkt::RunTool(kScript, {"--build", kBuild, TK_SOURCE_DIR}, tkt::CurrentDir());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("every include goes the allowed way"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("built libraries goes the allowed way"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("no folder touches a name kept from it"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("no shipped program pulls a stand-in"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("linked programs every name has one definition"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("every file a shipped program writes goes through the kit's writer"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("every dialog pm3 asks is placed by its dialog owner"), std::string::npos) << r.out;
    EXPECT_NE(
        r.out.find("the shipped programs open and change files, start programs and load libraries by name "
                   "only through the kit's reader and writer"),
        std::string::npos)
        << r.out;
    // (an optimised build inlines calls, which leave no trace to read: its functions are not checked)
    const std::string cache = tkt::ReadFile(kBuild + "/CMakeCache.txt");
    const bool unoptimised = cache.find("CMAKE_BUILD_TYPE:STRING=Debug\n") != std::string::npos;
    EXPECT_NE(r.out.find(unoptimised
                             ? "every function the kit defines is called, or listed in docs/architecture.md"
                             : "whose inlined calls leave no trace: functions nothing calls not checked"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("cannot be placed"), std::string::npos) << r.out;
    // every program of the build was read from its link line
    EXPECT_EQ(r.out.find("no link line"), std::string::npos) << r.out;
    // the shipped programs of this build wrote their link maps, so the last check read them
    EXPECT_TRUE(fs::exists(std::string(TK_BIN_DIR) + "/tarko.map"));
    EXPECT_EQ(r.out.find("(0 link maps)"), std::string::npos) << r.out;
}

// Appends lines to a file of the copy; the number of the first.
int Append(const std::string &root, const std::string &file, const std::string &lines) {
    const std::string path = root + "/" + file;
    std::string text = tkt::ReadFile(path);
    EXPECT_FALSE(text.empty()) << path;
    if (!text.empty() && text.back() != '\n') text += '\n';
    int count = 0;
    for (char c : text)
        count += c == '\n';
    EXPECT_TRUE(tkt::WriteFile(path, text + lines));
    return count + 1;
}

// A copy of the tree's folders the check reads.
std::string CopyTree() {
    const std::string root = tkt::FreshDir("tree");
    for (const char *top : {"engine", "tools", "plugins", "animedit", "editor", "tests", "bench"})
        fs::copy(std::string(TK_SOURCE_DIR) + "/" + top, root + "/" + top, fs::copy_options::recursive);
    return root;
}

// A case planted in a copy of the tree: the lines appended to one of its files, which of them
// the report names (0: the first), and what the report's line naming it holds (empty: the lines
// pass, and the report names none of them).
struct Planted {
    std::string file;
    std::string lines;
    int named;
    std::string said;
};

// Appends each case's lines to its file of the copy and runs the check on the copy, which
// fails: a case that is said is named by a report line "<file>:<line>: " that holds what it
// says, one that passes is not named. The report.
tkt::ToolRun RunPlanted(const std::string &root, const std::vector<Planted> &cases) {
    std::vector<int> lines;
    for (const Planted &c : cases)
        lines.push_back(Append(root, c.file, c.lines) + c.named);
    tkt::ToolRun r = tkt::RunTool(kScript, {root}, tkt::CurrentDir());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Planted &c = cases[i];
        SCOPED_TRACE(c.file + ": " + c.lines);
        const std::string at = c.file + ":" + std::to_string(lines[i]) + ": ";
        const size_t found = r.out.find(at);
        if (c.said.empty()) {
            EXPECT_EQ(found, std::string::npos) << r.out;
            continue;
        }
        EXPECT_NE(found, std::string::npos) << r.out;
        if (found == std::string::npos) continue;
        const std::string line = r.out.substr(found, r.out.find('\n', found) - found);
        EXPECT_NE(line.find(c.said), std::string::npos) << line;
    }
    return r;
}

TEST(Layers, PlantedWrongWayIncludesFail) {
    const std::string root = CopyTree();
    struct Case {
        const char *file;
        const char *include;
        const char *edge; // what the report says, or null when the include is allowed
    };
    const Case cases[] = {
        {"engine/graphics/video.cpp", "engine/runtime/base/gamevars.h",
         "engine/graphics -> engine/runtime/base"},
        {"engine/support/log.cpp", "engine/graphics/sprite.h", "engine/support -> engine/graphics"},
        {"engine/statelang/expr.cpp", "engine/runtime/base/gamevars.h",
         "engine/statelang -> engine/runtime/base"},
        // the runtime's floors: the console sits below the frame loop, the motif beside the input
        {"engine/runtime/lua/console.cpp", "engine/runtime/loop/frameloop.h",
         "engine/runtime/lua -> engine/runtime/loop"},
        {"engine/runtime/motif/motif.cpp", "engine/runtime/input/input.h",
         "engine/runtime/motif -> engine/runtime/input"},
        {"engine/runtime/loop/frameloop.cpp", "engine/runtime/lua/console.h", nullptr},
        {"tools/tolvek/tolvek.cpp", "../../engine/graphics/sprite.h", "tools/tolvek -> engine/graphics"},
        {"editor/scalers/hqx.cpp", "editor/model/qsprites.h", "editor/scalers -> editor/model"},
        {"engine/runtime/config/config.cpp", "engine/graphics/sprite.h", nullptr},
        {"tests/support/util_test.cpp", "engine/runtime/base/gamevars.h", nullptr},
        // the players sit below their controllers and state runner, which call them
        {"engine/characters/statemachine.cpp", "engine/characters/sctrl/sctrl.h",
         "engine/characters -> engine/characters/sctrl"},
        {"engine/characters/charload.cpp", "sctrl/sctrl_int.h",
         "engine/characters -> engine/characters/sctrl"},
        {"engine/characters/sctrl/staterun.cpp", "engine/match/match.h",
         "engine/characters/sctrl -> engine/match"},
        {"engine/characters/sctrl/sctrl_state.cpp", "engine/characters/player.h", nullptr},
        // the match's state record is the match's own: the runtime goes through match.h
        {"engine/runtime/loop/matchrun.cpp", "engine/match/matchstate.h",
         "engine/runtime/loop -> engine/match/matchstate.h"},
        {"engine/runtime/screens/gameflow.cpp", "../../match/matchstate.h",
         "engine/runtime/screens -> engine/match/matchstate.h"},
        {"tests/support/util_test.cpp", "engine/match/matchstate.h", nullptr},
        // and within the match its top floor's alone: each part is handed the records it works on
        {"engine/match/matchtick.cpp", "engine/match/matchstate.h", nullptr},
        {"engine/match/camera.cpp", "matchstate.h", "engine/match/camera.cpp -> engine/match/matchstate.h"},
        {"engine/match/round.cpp", "engine/match/matchstate.h",
         "engine/match/round.cpp -> engine/match/matchstate.h"},
        // and so are its own functions: the runtime's face is match.h, and the parts reach
        // neither the top floor's functions nor that face, but what a match is made with
        {"engine/runtime/lua/luaengine.cpp", "engine/match/matchown.h",
         "engine/runtime/lua -> engine/match/matchown.h"},
        {"engine/runtime/screens/selectscreen.cpp", "../../match/matchown.h",
         "engine/runtime/screens -> engine/match/matchown.h"},
        {"engine/match/stage.cpp", "matchown.h", "engine/match/stage.cpp -> engine/match/matchown.h"},
        {"engine/match/arcade.h", "engine/match/matchown.h",
         "engine/match/arcade.h -> engine/match/matchown.h"},
        {"engine/match/sides.cpp", "engine/match/match.h", "engine/match/sides.cpp -> engine/match/match.h"},
        {"engine/match/fightdraw.h", "match.h", "engine/match/fightdraw.h -> engine/match/match.h"},
        {"engine/match/roster.cpp", "engine/match/match.h",
         "engine/match/roster.cpp -> engine/match/match.h"},
        {"engine/match/round.cpp", "engine/match/matchconfig.h", nullptr},
        {"engine/match/roster.cpp", "rosterface.h", nullptr},
        {"engine/match/matchplayers.cpp", "engine/match/matchown.h", nullptr},
        {"engine/match/matchtick.cpp", "match.h", nullptr},
        {"tests/match/roster_test.cpp", "engine/match/matchown.h", nullptr},
        // and so are the round machine's
        {"engine/runtime/loop/matchlayer.cpp", "engine/match/round.h",
         "engine/runtime/loop -> engine/match/round.h"},
        {"engine/match/arcade.cpp", "round.h", nullptr},
        // and every other part of the match: the runtime includes match.h alone of it (the host
        // record comes with it), and the scenes below the match
        {"engine/runtime/loop/matchrun.cpp", "engine/match/camera.h",
         "engine/runtime/loop -> engine/match/camera.h"},
        {"engine/runtime/screens/selectscreen.cpp", "../../match/arcade.h",
         "engine/runtime/screens -> engine/match/arcade.h"},
        {"engine/runtime/startup/gamevarsalloc.cpp", "engine/match/matchhost.h",
         "engine/runtime/startup -> engine/match/matchhost.h"},
        {"engine/runtime/motif/motif.cpp", "engine/match/match.h", nullptr},
        {"engine/runtime/loop/frameloop.cpp", "engine/scene/storyboard.h", nullptr},
        {"engine/match/stage.cpp", "engine/match/camera.h", nullptr},
        {"tests/match/bg_test.cpp", "engine/match/stage.h", nullptr},
        // the scenes serve screens with no match: they include none of it
        {"engine/scene/bg.cpp", "engine/match/match.h", "engine/scene -> engine/match"},
    };
    std::vector<Planted> planted;
    for (const Case &c : cases)
        planted.push_back({c.file, "#include \"" + std::string(c.include) + "\"\n", 0,
                           c.edge ? "(" + std::string(c.edge) + " is not allowed)" : ""});
    tkt::MakeDirs(root + "/engine/elsewhere");
    ASSERT_TRUE(tkt::WriteFile(root + "/engine/elsewhere/lost.cpp", "int lost;\n"));

    const tkt::ToolRun r = RunPlanted(root, planted);
    EXPECT_NE(r.out.find("engine/elsewhere/lost.cpp: folder not in the layer table"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("check-layers: 27 wrong-way include(s)"), std::string::npos) << r.out;
}

// The runtime names no global of the match and no member of its fight record, and no header of the
// match the runtime includes declares a global: each planted line of a copy of the tree is named
// with its file and line; the record's functions, comments and the match's own sources pass.
TEST(Layers, PlantedFencedNamesFail) {
    const std::string root = CopyTree();
    struct Case {
        const char *file;
        const char *line;
        const char *named; // what the report names, or null when the line passes
    };
    const Case cases[] = {
        {"engine/runtime/loop/matchlayer.cpp", "void Planted() { Roster_Writable()->order.position += 1; }",
         "engine/runtime names Roster_Writable"},
        {"engine/runtime/screens/titlescreen.cpp", "int Planted() { return Roster_Writable()->count; }",
         "engine/runtime names Roster_Writable"},
        {"engine/runtime/lua/luaplayer.cpp",
         "int Planted(PlayerRec *p) { const FightRec *w = p->fight; return 0; }",
         "engine/runtime names FightRec"},
        {"engine/runtime/lua/luaengine.cpp", "int Planted(PlayerRec *p) { return p->fight->round->roundNo; }",
         "engine/runtime names fight->"},
        {"engine/runtime/loop/frameloop.cpp", "RoundState *Planted();", "engine/runtime names RoundState"},
        {"engine/runtime/screens/matchscreens.cpp",
         "int Planted(MatchState *ms) { return Match_Fight(ms)->specialFlags[0]; }",
         "engine/runtime names Match_Fight(ms)->"},
        {"engine/runtime/lua/luaengine.cpp", "int Planted2() { return FightRec_Neutral()->tick; }",
         "engine/runtime names FightRec_Neutral()->"},
        {"engine/runtime/screens/titlescreen.cpp", "void Planted2() { FightRec_NeutralForPlayers(); }",
         "engine/runtime names FightRec_NeutralForPlayers"},
        {"engine/match/stage.h", "extern int g_PlantedStageCount;",
         "a global of the match in a header the engine around it includes"},
        // targets by hit id: the players' one rule, never a copy in the state language or the
        // controllers
        {"engine/statelang/trigeval.cpp",
         "int Planted(PlayerRec *p) { int n = 0; for (TargetEntry &t : p->targets) n += t.juggle; return n; "
         "}",
         "engine/statelang names TargetEntry &"},
        {"engine/characters/sctrl/sctrl_helper.cpp",
         "int Planted(const TargetEntry &t) { return t.target->ghv.chainid == 5; }",
         "engine/characters/sctrl names ghv.chainid"},
        // partners, enemies, players by id and helpers: the players' rules, never a walk over the
        // table in the state language
        {"engine/statelang/trigeval.cpp",
         "int Planted(PlayerRec *p) { int n = 0; for (int i = 1; i <= 4; i++) n += "
         "p->fight->players->slots[i] "
         "!= nullptr; return n; }",
         "engine/statelang names players->slots"},
        {"engine/statelang/trigger.cpp", "int Planted(const FightRec *f) { return FightRec_PlayerCount(f); }",
         "engine/statelang names FightRec_PlayerCount"},
        // the record's functions, a pointer handed on, comments, the match's own
        {"engine/runtime/screens/selectscreen.cpp", "// Roster_Writable and p->fight->round in a comment",
         nullptr},
        {"engine/runtime/screens/optionsscreen.cpp",
         "int Planted(PlayerRec *p) { return FightRec_RoundNo(p->fight) + "
         "FightRec_RoundNo(FightRec_Neutral()); }",
         nullptr},
        {"engine/runtime/lua/console.cpp",
         "void Planted(MatchState *ms) { Trig_BottomEdge(Match_Fight(ms)); }", nullptr},
        {"engine/match/arcade.cpp", "int Planted() { return Roster_Writable()->count; }", nullptr},
        {"engine/statelang/trigeval.cpp",
         "int Planted(PlayerRec *p) { return p->fight->numTarget ? p->fight->numTarget(p->targets, 5) : 0; }",
         nullptr},
        {"engine/statelang/trigeval.cpp",
         "PlayerRec *Planted(PlayerRec *p) { return p->fight->enemy ? p->fight->enemy(p, 0) : nullptr; }",
         nullptr},
        {"engine/characters/sctrl/staterun.cpp", "void Planted(PlayerRec *p) { p->ghv.chainid = 0; }",
         nullptr},
        {"engine/characters/playerqueries.cpp",
         "int Planted(const TargetEntry &t) { return t.target->ghv.chainid == 5; }", nullptr},
        {"engine/match/matchown.h", "extern int g_PlantedOwn;", nullptr},
        {"tests/match/roster_test.cpp", "int Planted() { return Roster_Writable()->count; }", nullptr},
    };
    std::vector<Planted> planted;
    int named = 0;
    for (const Case &c : cases) {
        planted.push_back({c.file, std::string(c.line) + "\n", 0, c.named ? c.named : ""});
        named += c.named != nullptr;
    }

    const tkt::ToolRun r = RunPlanted(root, planted);
    EXPECT_NE(r.out.find("check-layers: " + std::to_string(named) + " name(s) a folder must not touch"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("every include goes the allowed way"), std::string::npos) << r.out;
}

// Every way of opening a file for writing outside the kit's writer that a shipped program's
// source plants is named with its file and line; reading, the tests' own files and the listed
// exceptions pass; an exception whose write is gone is said.
TEST(Layers, WritesOutsideTheKitsWriterFail) {
    const std::string root = CopyTree();
    struct Case {
        const char *file;
        const char *lines;
        const char *kind; // what the report says, or null when the lines write nothing
    };
    const Case cases[] = {
        {"engine/runtime/loop/matchrun.cpp", "static FILE *Planted() { return std::fopen(\"x\", \"ab\"); }\n",
         "fopen for writing"},
        {"engine/support/util.cpp", "static FILE *Planted(int fd) { return fdopen(fd, \"r+\"); }\n",
         "fopen for writing"},
        {"engine/graphics/font.cpp", "static FILE *Planted() { return fopen(\"x\", \"rb\"); }\n", nullptr},
        // a mode that is an expression may write, whatever literals the line holds after it
        {"engine/graphics/font.cpp",
         "static FILE *PlantedChoice(int fd, bool w) { return fdopen(fd, w ? \"wb\" : \"rb\"); }\n",
         "fopen for writing"},
        {"engine/audio/sound.cpp",
         "static FILE *PlantedName(int fd, const char *m) { return fdopen(fd, m) ? nullptr : fopen(\"x\", "
         "\"rb\"); }\n",
         "fopen for writing"},
        // a plain mode that reads on the call's next line is read as the compiler reads it
        {"engine/audio/sound.cpp",
         "static FILE *PlantedLines(int fd) {\n    return fdopen(fd,\n\"rb\");\n}\n", nullptr},
        {"tools/tolvek/tolvek.cpp", "static std::ofstream planted;\n", "a C++ output file stream"},
        {"animedit/app/commands.cpp",
         "static int Planted() { return open(\"x\", O_WRONLY | O_CREAT, 0644); }\n", "open() for writing"},
        {"animedit/app/views.cpp", "static int Planted() { return creat(\"x\", 0644); }\n", "creat()"},
        {"editor/model/qsprites_file.cpp",
         "static void Planted() {\n    QFile planted(\"x\");\n    planted.open(QIODevice::ReadWrite);\n}\n",
         "a QFile opened for writing"},
        {"editor/settings/shellhelpers.cpp", "static void Planted() { QSaveFile planted(\"x\"); }\n",
         "Qt's save file"},
        {"editor/widgets/snipdlg.cpp", "static void Planted() { QTemporaryFile planted; }\n",
         "a Qt temporary file"},
        {"tests/support/util_test.cpp", "static FILE *Planted() { return fopen(\"x\", \"w\"); }\n", nullptr},
    };
    std::vector<Planted> planted;
    int said = 0;
    for (const Case &c : cases) {
        // (the QFile's open is the third line of its lines, the call over two lines the second)
        planted.push_back({c.file, c.lines,
                           std::strstr(c.lines, "QFile planted")  ? 2
                           : std::strstr(c.lines, "PlantedLines") ? 1
                                                                  : 0,
                           c.kind ? std::string(c.kind) + ", not the kit's writer: " : ""});
        said += c.kind != nullptr;
    }
    // the PNG encoder's second descriptor no longer opened: its exception is said
    const std::string glue = root + "/engine/graphics/pngglue.cpp";
    std::string text = tkt::ReadFile(glue);
    const size_t at = text.find("fdopen(fd, \"wb\")");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen("fdopen(fd, \"wb\")"), "nullptr");
    ASSERT_TRUE(tkt::WriteFile(glue, text));

    const tkt::ToolRun r = RunPlanted(root, planted);
    EXPECT_NE(
        r.out.find("check-layers: engine/graphics/pngglue.cpp has no fopen for writing now: take it off "
                   "the writer's exceptions"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("check-layers: " + std::to_string(said + 1) +
                         " way(s) of writing a file outside the kit's writer"),
              std::string::npos)
        << r.out;
}

// pm3's dialogs are placed by its dialog owner: a file, colour or text question asked past it, a
// box made without dialogOwner() and a window made modal past makeModal() in a source of pm3 are
// named with their file and line; the
// owner's own file, a box made with it over two lines, and the tests pass.
TEST(Layers, DialogsOfPm3PastTheirOwnerFail) {
    const std::string root = CopyTree();
    struct Case {
        const char *file;
        const char *lines;
        const char *kind; // what the report says, or null when the lines pass
    };
    const Case cases[] = {
        {"editor/shell/options.cpp",
         "static QString Planted() { return QFileDialog::getOpenFileName(nullptr, \"x\"); }\n",
         "a QFileDialog asked outside dialogowner.cpp"},
        {"editor/editors/palettes/paleditor.cpp",
         "static QColor Planted() { return QColorDialog::getColor(Qt::red, nullptr); }\n",
         "a QColorDialog asked outside dialogowner.cpp"},
        {"editor/shell/startup/clipdlg.cpp",
         "static int Planted() { return QInputDialog::getInt(nullptr, \"x\", \"y\"); }\n",
         "a QInputDialog asked outside dialogowner.cpp"},
        {"editor/scripting/qluagui.cpp",
         "static void Planted() { QMessageBox::warning(nullptr, \"x\", \"y\"); }\n",
         "a QMessageBox asked outside dialogowner.cpp"},
        {"editor/shell/qmessageboxprompt.cpp",
         "static void Planted() {\n    QMessageBox box(QMessageBox::Warning, \"x\", \"y\");\n}\n",
         "a QMessageBox made without dialogOwner()"},
        {"editor/frame/qinterface.cpp", "static QWidget *Planted() { return new QFileDialog(nullptr); }\n",
         "a QFileDialog made without dialogOwner()"},
        {"editor/editors/image/imgedit.cpp",
         "static void Planted(QWidget *w) { w->setWindowModality(Qt::WindowModal); }\n",
         "a window made modal outside dialogowner.cpp"},
        {"editor/frame/qinterface_menus.cpp",
         "static void Planted() {\n    QMessageBox box(QMessageBox::Warning, \"x\", \"y\",\n                 "
         "   QMessageBox::Ok, dialogOwner());\n}\n",
         nullptr},
        {"editor/settings/dialogowner.cpp",
         "static QString Planted() { return QFileDialog::getSaveFileName(nullptr, \"x\"); }\n", nullptr},
        {"tests/support/util_test.cpp",
         "static QColor Planted() { return QColorDialog::getColor(Qt::red, nullptr); }\n", nullptr},
    };
    std::vector<Planted> planted;
    int said = 0;
    for (const Case &c : cases) {
        // (a box made in a function's body is on the second of its lines)
        planted.push_back({c.file, c.lines,
                           std::strncmp(c.lines, "static void Planted() {\n", 24) == 0 ? 1 : 0,
                           c.kind ? std::string(c.kind) + ": " : ""});
        said += c.kind != nullptr;
    }

    const tkt::ToolRun r = RunPlanted(root, planted);
    EXPECT_NE(r.out.find("check-layers: " + std::to_string(said) +
                         " dialog(s) of pm3 not placed by its "
                         "dialog owner"),
              std::string::npos)
        << r.out;
}

// Compiles one source into an object (its folder is made first); with debug, with debugging
// information (where the definitions come from).
void Compile(const std::string &source, const std::string &text, const std::string &object,
             bool debug = false) {
    tkt::MakeDirs(fs::path(source).parent_path().string());
    tkt::MakeDirs(fs::path(object).parent_path().string());
    if (!text.empty()) {
        ASSERT_TRUE(tkt::WriteFile(source, text));
    }
    std::vector<std::string> args = {"-c", source, "-o", object};
    if (debug) args.push_back("-g");
    tkt::ToolRun r = tkt::RunTool("/usr/bin/c++", args, tkt::CurrentDir());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
}

// How a build keeps its link lines, as CMake's two generators write them: a Makefile build a
// link.txt in each target's <name>.dir (its paths from the target's folder), a Ninja build one
// statement per target in build.ninja (its paths from the build).
enum class Layout { Make, Ninja };

// A path of the build as the build's own files name it: from the build's folder.
std::string FromBuild(const std::string &build, const std::string &path) {
    return fs::relative(path, build).string();
}

// Appends a statement to the build's Ninja file.
void AddNinjaStatement(const std::string &build, const std::string &text) {
    const std::string file = build + "/build.ninja";
    ASSERT_TRUE(tkt::WriteFile(file, tkt::ReadFile(file) + text));
}

// A static library `name` of a folder of the build, laid out as the build lays out its own:
// <folder>/lib<name>.a over <folder>/CMakeFiles/<name>.dir/<source>.o, with the archiver's line.
std::string Library(const std::string &build, const std::string &folder, const std::string &name,
                    const std::vector<std::pair<std::string, std::string>> &sources, bool debug = false,
                    Layout layout = Layout::Make) {
    const std::string lib = build + "/" + folder + "/lib" + name + ".a";
    fs::remove(lib);
    std::vector<std::string> args = {"rcs", lib};
    std::string objects;
    for (const auto &[source, text] : sources) {
        const std::string object = build + "/" + folder + "/CMakeFiles/" + name + ".dir/" + source + ".o";
        Compile(build + "/src/" + folder + "/" + source, text, object, debug);
        args.push_back(object);
        objects += " " + FromBuild(build, object);
    }
    tkt::ToolRun r = tkt::RunTool("/usr/bin/ar", args, tkt::CurrentDir());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    if (layout == Layout::Make) {
        const std::string dir = build + "/" + folder + "/CMakeFiles/" + name + ".dir";
        EXPECT_TRUE(tkt::WriteFile(dir + "/link.txt", "/usr/bin/ar qc lib" + name + ".a" + objects +
                                                          "\n/usr/bin/ranlib lib" + name + ".a\n"));
    } else {
        AddNinjaStatement(build, "build " + FromBuild(build, lib) + ": CXX_STATIC_LIBRARY_LINKER__" + name +
                                     "_Debug" + objects + "\n  OBJECT_DIR = " + folder + "/CMakeFiles/" +
                                     name + ".dir\n  TARGET_FILE = " + FromBuild(build, lib) + "\n\n");
    }
    return lib;
}

// A program linked from its sources and the libraries, with its link map and its link line; the
// objects lie in <build>/CMakeFiles/<name>.dir/, or with a folder (a Makefile build's only) in
// <build>/<folder>/CMakeFiles/<name>.dir/. A source is written under <build>/src/<name>/, or, named
// by its full path, compiled as it is.
void Program(const std::string &build, const std::string &name,
             const std::vector<std::pair<std::string, std::string>> &sources,
             const std::vector<std::string> &libs, bool debug = false, Layout layout = Layout::Make,
             const std::string &folder = "") {
    // (a Makefile build names the paths of a target's link line from the target's folder)
    const std::string dir = folder.empty() ? build : build + "/" + folder;
    std::vector<std::string> args;
    std::string objects, linked;
    for (const auto &[source, text] : sources) {
        const bool given = source[0] == '/';
        const std::string object =
            dir + "/CMakeFiles/" + name + ".dir/" + fs::path(source).filename().string() + ".o";
        Compile(given ? source : build + "/src/" + name + "/" + source, given ? "" : text, object, debug);
        args.push_back(object);
        objects += " " + FromBuild(dir, object);
    }
    for (const std::string &lib : libs)
        linked += " " + FromBuild(dir, lib);
    tkt::MakeDirs(build + "/bin");
    const std::string program = build + "/bin/" + name;
    args.insert(args.end(), {"-o", program, "-Wl,-Map=" + program + ".map"});
    args.insert(args.end(), libs.begin(), libs.end());
    tkt::ToolRun r = tkt::RunTool("/usr/bin/c++", args, tkt::CurrentDir());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    if (layout == Layout::Make) {
        ASSERT_TRUE(
            tkt::WriteFile(dir + "/CMakeFiles/" + name + ".dir/link.txt",
                           "/usr/bin/c++ -g" + objects + " -o " + FromBuild(dir, program) + linked + "\n"));
    } else {
        AddNinjaStatement(build, "build bin/" + name + ": CXX_EXECUTABLE_LINKER__" + name + "_Debug" +
                                     objects + " |" + linked + "\n  FLAGS = -g\n  LINK_LIBRARIES =" + linked +
                                     "\n  OBJECT_DIR = CMakeFiles/" + name + ".dir\n  TARGET_FILE = bin/" +
                                     name + "\n\n");
    }
}
void Program(const std::string &build, const std::string &name, const std::string &mainText,
             const std::vector<std::string> &libs) {
    Program(build, name, {{"main.cpp", mainText}}, libs);
}

// A build of three floors where the state language calls up into the characters, and two
// programs: one that pulls a stand-in compiled from a standins folder of the runtime, one
// that does not. The calls the table allows (characters into the state language, the runtime
// into both) are not reported.
TEST(Layers, PlantedUpwardCallsAndStandInsFail) {
    const std::string root = tkt::FreshDir("tree");
    for (const char *top : {"engine", "tools", "plugins", "animedit", "editor", "tests", "bench"})
        fs::copy(std::string(TK_SOURCE_DIR) + "/" + top, root + "/" + top, fs::copy_options::recursive);
    const std::string build = tkt::FreshDir("build");
    const std::string statelang = Library(build, "engine/statelang", "tk_statelang",
                                          {{"expr.cpp", "int PlayerTurns(int);\n"
                                                        "int EvalTurn(int x) { return PlayerTurns(x) + 1; }\n"
                                                        "int EvalPlain(int x) { return x * 2; }\n"}});
    const std::string characters =
        Library(build, "engine/characters", "tk_characters",
                {{"player.cpp", "int EvalPlain(int);\n"
                                "int PlayerTurns(int x) { return EvalPlain(x); }\n"}});
    const std::string runtime =
        Library(build, "engine/runtime/startup", "tk_runtime_startup",
                {{"startup.cpp", "int EvalTurn(int);\nint TrainingStep(int);\n"
                                 "int StartUp(int x) { return EvalTurn(x) + TrainingStep(x); }\n"},
                 {"quiet.cpp", "int EvalTurn(int);\nint QuietStart(int x) { return EvalTurn(x); }\n"},
                 {"standins/training.cpp", "int TrainingStep(int x) { return -x; }\n"}});
    // (the upward call makes a cycle: the link line names the characters twice)
    Program(build, "tarko", "int StartUp(int);\nint main(int argc, char **) { return StartUp(argc); }\n",
            {runtime, characters, statelang, characters});
    Program(build, "tovrin",
            "int QuietStart(int);\nint main(int argc, char **) { return QuietStart(argc); }\n",
            {runtime, characters, statelang, characters});

    tkt::ToolRun r = tkt::RunTool(kScript, {"--build", build, root}, tkt::CurrentDir());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("engine/statelang/libtk_statelang.a calls PlayerTurns(int) of "
                         "engine/characters/libtk_characters.a (engine/statelang -> engine/characters is not "
                         "allowed)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("check-layers: 1 wrong-way call(s)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tarko pulls the stand-in " + build +
                         "/engine/runtime/startup/libtk_runtime_startup.a(standins/training.cpp.o)"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("tovrin pulls"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("check-layers: 1 stand-in(s) in the shipped programs"), std::string::npos) << r.out;

    // Without the upward call and the stand-in the same build passes. The test programs' working
    // folder is not the build's: a map a test left there (or is removing) is not read.
    Library(build, "engine/statelang", "tk_statelang",
            {{"expr.cpp", "int EvalTurn(int x) { return x + 1; }\n"
                          "int EvalPlain(int x) { return x * 2; }\n"}});
    const std::string testBuild = build + "/testwork/support_scripts_test/scratch/Layers.Planted/build/bin";
    tkt::MakeDirs(testBuild);
    fs::copy_file(build + "/bin/tarko.map", testBuild + "/tarko.map");
    fs::remove(build + "/bin/tarko.map");
    r = tkt::RunTool(kScript, {"--build", build, root}, tkt::CurrentDir());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

// The runtime takes from the match's libraries only the functions match.h (with the headers of the
// match it includes) declares: a match function of its own declared by hand in a runtime file,
// and a global of the match, are named with the libraries; a face function and a call the table
// refuses anyway (reported as such) are not said twice.
TEST(Layers, CallsPastTheMatchsFaceFail) {
    const std::string root = CopyTree();
    const std::string build = tkt::FreshDir("build");
    Library(build, "engine/match", "tk_match",
            {{"match.cpp", "struct MatchState; struct TeamSide; struct FightRec;\n"
                           "const TeamSide *Match_Team(const MatchState *, int) { return nullptr; }\n"
                           "FightRec *Match_FightInForce(MatchState *) { return nullptr; }\n"
                           "int Host_PlantedCount(int x) { return x; }\n"
                           "int g_PlantedRoster = 3;\n"}});
    Library(
        build, "engine/runtime/screens", "tk_runtime_screens",
        {{"select.cpp", "struct MatchState; struct TeamSide; struct FightRec;\n"
                        "const TeamSide *Match_Team(const MatchState *, int);\n"
                        "FightRec *Match_FightInForce(MatchState *);\n"
                        "extern int g_PlantedRoster;\n"
                        "int Planted(MatchState *ms) {\n"
                        "    return (Match_Team(ms, 0) != nullptr) + (Match_FightInForce(ms) != nullptr) +\n"
                        "           g_PlantedRoster;\n}\n"}});
    Library(build, "engine/characters", "tk_characters",
            {{"player.cpp",
              "int Host_PlantedCount(int);\nint PlayerPlanted(int x) { return Host_PlantedCount(x); }\n"}});

    tkt::ToolRun r = tkt::RunTool(kScript, {"--build", build, root}, tkt::CurrentDir());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::string face =
        " of engine/match/libtk_match.a, which the face of engine/match (engine/match/match.h) "
        "does not declare";
    EXPECT_NE(
        r.out.find("engine/runtime/screens/libtk_runtime_screens.a calls Match_FightInForce(MatchState*)" +
                   face),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("engine/runtime/screens/libtk_runtime_screens.a calls g_PlantedRoster" + face),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("calls Match_Team"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("engine/characters/libtk_characters.a calls Host_PlantedCount(int) of "
                         "engine/match/libtk_match.a (engine/characters -> engine/match is not allowed)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("check-layers: 2 call(s) past a folder's face"), std::string::npos) << r.out;

    // The runtime's calls through the face alone pass.
    Library(build, "engine/runtime/screens", "tk_runtime_screens",
            {{"select.cpp", "struct MatchState; struct TeamSide;\n"
                            "const TeamSide *Match_Team(const MatchState *, int);\n"
                            "int Planted(MatchState *ms) { return Match_Team(ms, 0) != nullptr; }\n"}});
    r = tkt::RunTool(kScript, {"--build", build, root}, tkt::CurrentDir());
    EXPECT_NE(r.out.find("check-layers: every call into a folder with a face goes through its face"),
              std::string::npos)
        << r.out;
}

// What the runtime is handed of the match's records through match.h is read only all the way
// down: a source that includes match.h alone, as the runtime's do, compiles when it reads the
// teams, the player table, a player of it and what the player is linked to, the fight in force,
// its round and its players, the roster (its entries, arcade list, stage list and select cells),
// and each write through any of them is refused by the compiler at the line that makes it (so that no other
// fault of the source passes for the refusal).
TEST(Layers, TheRuntimeCannotWriteTheMatchsRecords) {
    const std::string dir = tkt::FreshDir("views");
    // The reads every write below goes the way of, through the headers the runtime's sources
    // include: they compile.
    const std::string head =
        "#include \"engine/match/match.h\"\n"
        "#include \"engine/characters/playerhits.h\"\n"
        "#include \"engine/graphics/anim.h\"\n"
        "#include \"engine/records/playerrec.h\"\n"
        "int Reads(const MatchState *ms) {\n"
        "    const PlayerTable *t = Match_Players(ms);\n"
        "    const FightRec *f = Match_Fight(ms);\n"
        "    const PlayerRec *p = t->slots[2], *q = p->parent;\n"
        "    return Match_Team(ms, 1)->records[0].members[0].palette + t->activeCount + f->specialFlags[0] "
        "+\n"
        "           (t->slots[1] != nullptr) + f->round->roundTimer + f->players->slots[2]->life +\n"
        "           t->leaders[0]->ctrl + p->life + p->fight->round->roundNo + q->life + p->root->ctrl +\n"
        "           *p->power + p->targets[0].target->life + p->p2->life + p->ghv.lastAttacker->life +\n"
        "           p->animInst->clock + FightRec_SlotPlayer(f, 1)->life + (FightRec_Explods(f) != nullptr) "
        "+\n"
        "           f->hitScratch->partCount + (f->host != nullptr) + f->matchIsOver(f) +\n"
        "           FightRec_Neutral()->round->roundNo + Roster_Table()->entries[0].order +\n"
        "           Roster_Table()->order.entries[0] + Roster_Table()->stages[0].includeStage +\n"
        "           Roster_Table()->cells[0].rosterIndex;\n"
        "}\n";
    struct Case {
        const char *name;
        const char *body; // one line: the write (none for the reads alone)
    } cases[] = {
        {"the reads", ""},
        {"a team member", "void F(MatchState *ms) { Match_Team(ms, 1)->records[0].members[0].palette = 2; }"},
        {"a whole team", "void F(MatchState *ms, const TeamSide &t) { *Match_Team(ms, 0) = t; }"},
        {"the player table", "void F(MatchState *ms) { Match_Players(ms)->slots[1] = nullptr; }"},
        {"a player of the table", "void F(MatchState *ms) { Match_Players(ms)->slots[2]->life = 0; }"},
        {"a team leader", "void F(MatchState *ms) { Match_Players(ms)->leaders[0]->ctrl = 1; }"},
        {"the fight", "void F(MatchState *ms) { Match_Fight(ms)->specialFlags[0] = 1; }"},
        {"the fight's round", "void F(MatchState *ms) { Match_Fight(ms)->round->roundTimer = 0; }"},
        {"the fight's players", "void F(MatchState *ms) { Match_Fight(ms)->players->slots[2]->life = 0; }"},
        {"the fight's player of a slot",
         "void F(MatchState *ms) { FightRec_SlotPlayer(Match_Fight(ms), 1)->life = 0; }"},
        {"the hit scratch", "void F(MatchState *ms) { Match_Fight(ms)->hitScratch->partCount = 0; }"},
        {"the fight's owner", "void *F(MatchState *ms) { return Match_Fight(ms)->host; }"},
        {"the explods", "ExplodList *F(MatchState *ms) { return FightRec_Explods(Match_Fight(ms)); }"},
        {"a player's fight",
         "void F(MatchState *ms) { Match_Players(ms)->slots[1]->fight->round->roundTimer = 0; }"},
        {"a player's parent", "void F(MatchState *ms) { Match_Players(ms)->slots[5]->parent->life = 0; }"},
        {"a player's root", "void F(MatchState *ms) { Match_Players(ms)->slots[5]->root->ctrl = 0; }"},
        {"a player's power", "void F(MatchState *ms) { *Match_Players(ms)->slots[1]->power = 0; }"},
        {"a player's target",
         "void F(MatchState *ms) { Match_Players(ms)->slots[1]->targets[0].target->life = 0; }"},
        {"a player's p2", "void F(MatchState *ms) { Match_Players(ms)->slots[1]->p2->life = 0; }"},
        {"a player's attacker",
         "void F(MatchState *ms) { Match_Players(ms)->slots[1]->ghv.lastAttacker->life = 0; }"},
        {"a player's animation",
         "void F(MatchState *ms) { Match_Players(ms)->slots[1]->animInst->clock = 0; }"},
        {"a copy of a link",
         "void F(MatchState *ms) { auto q = Match_Players(ms)->slots[1]->parent; q->life = 0; }"},
        {"a hook that changes the match",
         "int F(MatchState *ms) { return Match_Fight(ms)->rand(Match_Fight(ms)); }"},
        {"the neutral fight's round", "void F() { FightRec_Neutral()->round->roundTimer = 0; }"},
        {"a roster entry", "void F() { Roster_Table()->entries[0].availablePalettes = 0; }"},
        {"the arcade list", "void F() { Roster_Table()->order.entries[0] = -1; }"},
        {"a stage of the list", "void F() { Roster_Table()->stages[0].includeStage = 0; }"},
        {"a select cell", "void F() { Roster_Table()->cells[0].rosterIndex = 0; }"},
    };
    const int line = 1 + (int)std::count(head.begin(), head.end(), '\n'); // the write's line
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir + "/planted.cpp";
        ASSERT_TRUE(tkt::WriteFile(source, head + c.body + "\n"));
        const tkt::ToolRun r = tkt::RunTool(
            "/usr/bin/c++", {"-std=c++17", "-fsyntax-only", "-I", TK_SOURCE_DIR, source}, tkt::CurrentDir());
        if (!*c.body) {
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            continue;
        }
        EXPECT_NE(r.exitCode, 0) << "the write compiled";
        // Every error is the write's: its line, and no other.
        const std::string at = "planted.cpp:" + std::to_string(line) + ":";
        EXPECT_NE(r.err.find(at), std::string::npos) << r.err;
        for (size_t e = r.err.find(": error: "); e != std::string::npos; e = r.err.find(": error: ", e + 1)) {
            const size_t start = r.err.rfind('\n', e) + 1;
            EXPECT_NE(r.err.substr(start, e - start).find(at), std::string::npos)
                << r.err.substr(start, r.err.find('\n', e) - start);
        }
    }
}

// The match's sources stand in floors: two of its sources that call each other (here through a
// third) are named with the calls that close the circle; a source that only calls down, and a
// circle among another folder's sources, pass.
TEST(Layers, CirclesAmongTheMatchsSourcesFail) {
    const std::string root = CopyTree();
    const std::string build = tkt::FreshDir("build");
    Library(build, "engine/match", "tk_match",
            {{"round.cpp", "int TeamsReset(int);\nint RoundStart(int x) { return TeamsReset(x) + 1; }\n"
                           "int RoundNumber(int x) { return x; }\n"},
             {"teams.cpp", "int MatchRand(int);\nint TeamsReset(int x) { return MatchRand(x); }\n"},
             {"match.cpp", "int RoundStart(int);\nint MatchRand(int x) { return x * 7; }\n"
                           "int MatchBegin(int x) { return RoundStart(x); }\n"},
             {"tick.cpp", "int RoundNumber(int);\nint MatchTick(int x) { return RoundNumber(x); }\n"}});
    Library(build, "engine/characters", "tk_characters",
            {{"a.cpp", "int PlayerB(int);\nint PlayerA(int x) { return x ? PlayerB(x - 1) : 0; }\n"},
             {"b.cpp", "int PlayerA(int);\nint PlayerB(int x) { return PlayerA(x); }\n"}});

    tkt::ToolRun r = tkt::RunTool(kScript, {"--build", build, root}, tkt::CurrentDir());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(
        r.out.find("engine/match/libtk_match.a: a circle of calls among match.cpp, round.cpp, teams.cpp:\n"
                   "  match.cpp calls RoundStart(int) of round.cpp\n"
                   "  round.cpp calls TeamsReset(int) of teams.cpp\n"
                   "  teams.cpp calls MatchRand(int) of match.cpp\n"),
        std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("tick.cpp calls"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("libtk_characters.a: a circle"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("check-layers: 1 circle(s) of calls within a folder that stands in floors"),
              std::string::npos)
        << r.out;

    // With the generator below the round machine the same sources stand in floors.
    Library(build, "engine/match", "tk_match",
            {{"round.cpp", "int TeamsReset(int);\nint RoundStart(int x) { return TeamsReset(x) + 1; }\n"
                           "int RoundNumber(int x) { return x; }\n"},
             {"teams.cpp", "int MatchRand(int);\nint TeamsReset(int x) { return MatchRand(x); }\n"},
             {"rng.cpp", "int MatchRand(int x) { return x * 7; }\n"},
             {"match.cpp", "int RoundStart(int);\nint MatchBegin(int x) { return RoundStart(x); }\n"},
             {"tick.cpp", "int RoundNumber(int);\nint MatchTick(int x) { return RoundNumber(x); }\n"}});
    r = tkt::RunTool(kScript, {"--build", build, root}, tkt::CurrentDir());
    EXPECT_NE(r.out.find("check-layers: the sources of engine/match call each other without a circle"),
              std::string::npos)
        << r.out;
}

// Libraries are placed by their sources, wherever the build puts them: a library of the tools'
// build folder built from one tool's sources (one by one, or in a batch that includes them) is
// that tool's, and its call up into the characters is reported; one with a source outside every
// folder of the table, or with sources of two floors, cannot be placed.
TEST(Layers, LibrariesArePlacedByTheirSources) {
    const std::string root = CopyTree();
    const std::string build = tkt::FreshDir("build");
    Library(build, "engine/characters", "tk_characters",
            {{"player.cpp", "int PlayerTurns(int x) { return x; }\n"}});
    Library(
        build, "tools", "tk_extractor",
        {{"dravik/extract.cpp", "int PlayerTurns(int);\nint Extract(int x) { return PlayerTurns(x); }\n"}});
    Library(build, "tools", "tk_lost", {{"elsewhere/lost.cpp", "int Lost(int x) { return x; }\n"}});
    Library(build, "tools", "tk_mixed",
            {{"dravik/a.cpp", "int MixedA(int x) { return x; }\n"},
             {"kelbin2/b.cpp", "int MixedB(int x) { return x; }\n"}});
    // a batch of sources, as the build compiles them: a file that includes each by its full path
    ASSERT_TRUE(tkt::WriteFile(root + "/tools/gen/drawn.cpp", "int Drawn(int x) { return x; }\n"));
    const std::string batch = build + "/tools/CMakeFiles/tk_drawn.dir/Unity/unity_0_cxx.cxx";
    tkt::MakeDirs(fs::path(batch).parent_path().string());
    ASSERT_TRUE(tkt::WriteFile(batch, "/* generated */\n#include \"" + root + "/tools/gen/drawn.cpp\"\n"));
    Compile(batch, "", batch + ".o");
    tkt::ToolRun r =
        tkt::RunTool("/usr/bin/ar", {"rcs", build + "/tools/libtk_drawn.a", batch + ".o"}, tkt::CurrentDir());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    r = tkt::RunTool(kScript, {"--build", build, root}, tkt::CurrentDir());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const char *const expected[] = {
        "tools/libtk_extractor.a calls PlayerTurns(int) of engine/characters/libtk_characters.a "
        "(tools/dravik -> "
        "engine/characters is not allowed)",
        "tools/libtk_lost.a cannot be placed in the table: its source tools/elsewhere/lost.cpp lies in no "
        "folder "
        "of the table",
        "tools/libtk_mixed.a cannot be placed in the table: its sources lie in tools/dravik and "
        "tools/kelbin2, two "
        "floors",
        "check-layers: 2 built libraries not in the table",
        "check-layers: 1 wrong-way call(s)",
    };
    for (const char *line : expected)
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.out.find("libtk_drawn.a cannot"), std::string::npos) << r.out;

    // A build that lists the targets it has: the libraries of targets it no longer has (left in
    // the tree after a target was renamed, removed or became another kind of library) are not
    // read; the ones it has still are.
    std::string listed;
    for (const char *dir : {"/engine/characters/CMakeFiles/tk_characters.dir",
                            "/tools/CMakeFiles/tk_extractor.dir", "/tools/CMakeFiles/tk_drawn.dir"})
        listed += build + dir + "\n";
    ASSERT_TRUE(tkt::WriteFile(build + "/CMakeFiles/TargetDirectories.txt", listed));
    r = tkt::RunTool(kScript, {"--build", build, root}, tkt::CurrentDir());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(expected[0]), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("cannot be placed"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("not in the table"), std::string::npos) << r.out;
}

// Within one program, a name that two of its libraries define, or a library and the program's
// own object, is reported with where each definition comes from and the program it clashes in;
// separate programs that each define a name (a helper compiled into each, a name of each one's
// own, with or without debugging information), a library listed twice on one link line, libraries
// defining the same name that no program links together, and each program's main are no clash.
// Both ways a build keeps its link lines are read. A name on the pending list is reported without
// failing.
TEST(Layers, NamesDefinedTwiceWithinAProgramFail) {
    struct Case {
        Layout layout;
        bool debug;
    };
    const Case cases[] = {
        {Layout::Make, true}, {Layout::Make, false}, {Layout::Ninja, true}, {Layout::Ninja, false}};
    // the tree's sources are not what this reads: an empty tree
    const std::string root = tkt::FreshDir("tree");
    std::string build;
    for (const Case &c : cases) {
        SCOPED_TRACE(
            std::string(c.layout == Layout::Make ? "Makefile" : "Ninja") +
            (c.debug ? " build with debugging information" : " build without debugging information"));
        build = tkt::FreshDir("build");
        const std::string engine = Library(build, "engine/graphics", "tk_render",
                                           {{"draw.cpp", "int SineTable_Build(int x) { return x + 1; }\n"
                                                         "int Platform_Tick(int x) { return x; }\n"}},
                                           c.debug, c.layout);
        const std::string tovrin = Library(
            build, "animedit", "tovrin_gfx",
            {{"gfx/gfx.cpp", "float SineTable_Build(int x) { return x * 2.0f; }\n"}}, c.debug, c.layout);
        const std::string lonely =
            Library(build, "tools/kelbin2", "tk_kelbin2",
                    {{"tick.cpp", "int Platform_Tick(int x) { return x - 2; }\n"}}, c.debug, c.layout);
        // one helper source that two programs compile
        const std::string helper = build + "/src/common/helper.cpp";
        tkt::MakeDirs(build + "/src/common");
        ASSERT_TRUE(tkt::WriteFile(helper, "int HelperStep(int x) { return x - 1; }\n"));
        Program(build, "tarko",
                {{"main.cpp",
                  "int SineTable_Build(int);\nint HelperStep(int);\n"
                  "int main(int argc, char **) { return SineTable_Build(argc) + HelperStep(argc); }\n"},
                 {helper, ""}},
                {engine}, c.debug, c.layout);
        // the program compiles the library's source again: its own Platform_Tick shadows the
        // library's; the second graphics library defines SineTable_Build again (and the link line
        // names the first library twice)
        Program(
            build, "tovrin",
            {{"main.cpp", "int Platform_Tick(int x) { return x * 3; }\nint HelperStep(int);\n"
                          "int main(int argc, char **) { return Platform_Tick(argc) + HelperStep(argc); }\n"},
             {helper, ""}},
            {engine, tovrin, engine}, c.debug, c.layout);
        // names the other programs and their libraries define, each once in this program
        Program(
            build, "kelbin2",
            {{"main.cpp", "int SineTable_Build(int x) { return x; }\nint HelperStep(int x) { return x; }\n"
                          "int Platform_Tick(int);\n"
                          "int main(int argc, char **) {\n"
                          "  return SineTable_Build(argc) + HelperStep(argc) + Platform_Tick(argc);\n}\n"}},
            {lonely}, c.debug, c.layout);

        tkt::ToolRun r = tkt::RunTool(kScript, {"--build", build, root}, tkt::CurrentDir());
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        const char *const reported[] = {
            "SineTable_Build(int) is defined more than once in bin/tovrin: ",
            "animedit/gfx/gfx.cpp (animedit/libtovrin_gfx.a)",
            "engine/graphics/draw.cpp (engine/graphics/libtk_render.a)",
            "Platform_Tick(int) is defined more than once in bin/tovrin: ",
            "main.cpp (bin/tovrin)",
            "check-layers: 2 name(s) defined more than once within a program",
        };
        for (const char *line : reported)
            EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
        for (const char *never : {"HelperStep", "main is defined", "in bin/tarko", "bin/kelbin2",
                                  "libtk_kelbin2", "no link line"})
            EXPECT_EQ(r.out.find(never), std::string::npos) << never << "\n" << r.out;
        // the source that debugging information names, else the object's own
        EXPECT_EQ(r.out.find("src/tovrin/main.cpp (bin/tovrin)") != std::string::npos, c.debug) << r.out;
    }

    // On the pending list, a name defined twice is said and does not fail; a listed name that is
    // defined once is said, to be taken off the list.
    std::string script = tkt::ReadFile(kScript);
    const std::string pending = "my $PENDING_CLASHES = <<'END';\n";
    const size_t at = script.find(pending);
    ASSERT_NE(at, std::string::npos) << "the pending names of the script";
    script.insert(at + pending.size(), "SineTable_Build(int)\nPlatform_Tick(int)\nGone_Name()\n");
    const std::string copy = tkt::FreshDir("script") + "/check-layers";
    ASSERT_TRUE(tkt::WriteFile(copy, script));
    tkt::ToolRun r = tkt::RunTool("/usr/bin/perl", {copy, "--build", build, root}, tkt::CurrentDir());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("SineTable_Build(int) is defined more than once (pending) in bin/tovrin: "),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("check-layers: Gone_Name() is defined once now: take it off the pending names"),
              std::string::npos)
        << r.out;
}

// The built code of the shipped programs opens a file only in the kit's reader and writer: a
// reference to a call that opens a file or takes a file's name (TTF_OpenFont, QImage::load by
// name, QFile::open with a mode, a standard file stream, dlopen, fopen) from a library of any other
// module, or from a shipped program's own object, is reported with the library or object, the call
// and the line that makes it; the same calls in the kit's modules (the engine's support layer,
// pm3's qkitsavefile.cpp), in a library that only a program that is not shipped links (it writes no
// link map), and the calls that take an open file (fdopen, QFile::open of a descriptor, QImage::save
// to a device) pass. A pending reference is said without failing; one no longer made is said, and
// fails until it is taken off the list.
TEST(Layers, CallsThatOpenAFileOutsideTheKitsReaderAndWriterFail) {
    // the tree's sources are not what this reads: an empty tree
    const std::string root = tkt::FreshDir("tree");
    const std::string build = tkt::FreshDir("build");
    // Qt's classes as far as their names go (the names of the calls are what the check reads)
    const std::string qt =
        "template <class E> class QFlags { int i; };\n"
        "class QString;\nclass QIODevice { public: enum OpenModeFlag { ReadOnly = 1 }; };\n"
        "class QFile { public: bool open(QFlags<QIODevice::OpenModeFlag>);\n"
        "  bool open(int, QFlags<QIODevice::OpenModeFlag>); };\n"
        "class QImage { public: bool load(const QString &, const char *);\n"
        "  bool save(const QString &, const char *, int) const;\n"
        "  bool save(QIODevice *, const char *, int) const; };\n";
    const std::string support =
        Library(build, "engine/support", "tk_support",
                {{"platform.cpp", "#include <cstdio>\n#include <fcntl.h>\n"
                                  "FILE *Reader(const char *p) { return fopen(p, \"rb\"); }\n"
                                  "int Writer(const char *p) { return open(p, O_WRONLY | O_CREAT, 0600); }\n"
                                  "FILE *Handed(int fd) { return fdopen(fd, \"rb\"); }\n"}},
                true);
    const std::string kitFiles =
        Library(build, "editor/settings", "pm3_kitfiles",
                {{"qkitsavefile.cpp",
                  qt + "bool Saved(const QImage &i, const QString &p) { return i.save(p, 0, -1); }\n"}},
                true);
    auto render = [&](bool planted) {
        return Library(
            build, "engine/graphics", "tk_render",
            {{"font.cpp",
              std::string("struct TTF_Font;\nextern \"C\" TTF_Font *TTF_OpenFont(const char *, int);\n") +
                  (planted ? "TTF_Font *Font(const char *p) { return TTF_OpenFont(p, 12); }\n"
                           : "int Font(int x) { return x; }\n")}},
            true);
    };
    auto model = [&](bool planted) {
        return Library(
            build, "editor/model", "pm3_model",
            {{"pcximage.cpp",
              qt +
                  "#include <fstream>\n"
                  "bool ToDevice(const QImage &i, QIODevice *d) { return i.save(d, \"PNG\", -1); }\n"
                  "bool FromHandle(QFile &f, int fd) { return f.open(fd, QFlags<QIODevice::OpenModeFlag>()); "
                  "}\n" +
                  (planted ? "bool ByName(QImage &i, const QString &p) { return i.load(p, 0); }\n"
                             "bool Opened(QFile &f) { return f.open(QFlags<QIODevice::OpenModeFlag>()); }\n"
                             "int Streamed(const char *p) { std::ifstream in(p); return in.get(); }\n"
                           : "")}},
            true);
    };
    auto music = [&](bool loads, bool planted) {
        return Library(
            build, "engine/audio", "tk_music",
            {{"bgm.cpp",
              std::string("extern \"C\" void *Mix_LoadMUS(const char *);\n"
                          "#include <dlfcn.h>\n") +
                  (loads ? "void *Track(const char *p) { return Mix_LoadMUS(p); }\n" : "") +
                  (planted ? "void *Plugin(const char *p) { return dlopen(p, RTLD_NOW); }\n" : "")}},
            true);
    };
    const std::string gen = Library(
        build, "tools/gen", "tk_gen",
        {{"genfiles.cpp", "#include <cstdio>\nFILE *Out(const char *p) { return fopen(p, \"wb\"); }\n"}},
        true);
    auto programs = [&](bool planted) {
        const std::vector<std::string> libs = {render(planted), model(planted), music(true, planted),
                                               kitFiles, support};
        Program(build, "tarko", "int main() { return 0; }\n", libs);
        Program(
            build, "kelbin2",
            {{"main.cpp",
              planted
                  ? "#include <cstdio>\nint main(int, char **argv) { return fopen(argv[0], \"w\") != 0; }\n"
                  : "int main() { return 0; }\n"}},
            {support}, true);
        // a program of the build, not shipped: no link map
        Program(build, "gamegen", "int main() { return 0; }\n", {gen});
        fs::remove(build + "/bin/gamegen.map");
    };
    programs(true);
    tkt::ToolRun r = tkt::RunTool(kScript, {"--build", build, root}, tkt::CurrentDir());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const char *const reported[] = {
        "engine/graphics/libtk_render.a (",
        "font.cpp:3) calls TTF_OpenFont, which opens a file: only the kit's "
        "reader and writer may (engine/support/, editor/settings/qkitsavefile.cpp)\n",
        "editor/model/libpm3_model.a (",
        "calls QImage::load(QString const&, char const*), which opens a file",
        "calls QFile::open(QFlags<QIODevice::OpenModeFlag>), which opens a file",
        "calls std::basic_ifstream<char, std::char_traits<char> >::basic_ifstream(char const*, "
        "std::_Ios_Openmode), "
        "which opens a file",
        "engine/audio/libtk_music.a (",
        "bgm.cpp:3) calls Mix_LoadMUS, which opens a file",
        "bgm.cpp:4) calls dlopen, which loads a library: only the kit's reader and writer may "
        "(engine/support/)",
        "CMakeFiles/kelbin2.dir/main.cpp.o (",
        "main.cpp:2) calls fopen, which opens a file",
        "check-layers: 7 call(s) that open or change a file, start a program or load a library by name "
        "outside "
        "the kit's reader and writer\n",
    };
    for (const char *line : reported)
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    for (const char *never :
         {"libtk_support.a (", "libpm3_kitfiles", "libtk_gen", "QImage::save", "QFile::open(int", "fdopen"})
        EXPECT_EQ(r.out.find(never), std::string::npos) << never << "\n" << r.out;

    // Without the planted calls the build passes, with the music library's call on the pending
    // list (of a copy of the script): said, not failing.
    programs(false);
    std::string script = tkt::ReadFile(kScript);
    const std::string list = "my %OPENER_PENDING = (\n";
    const size_t at = script.find(list);
    ASSERT_NE(at, std::string::npos) << "the pending calls of the script";
    script.insert(at + list.size(), "    'tk_music : Mix_LoadMUS' => 'a call the test lists',\n");
    const std::string copy = tkt::FreshDir("script") + "/check-layers";
    ASSERT_TRUE(tkt::WriteFile(copy, script));
    r = tkt::RunTool("/usr/bin/perl", {copy, "--build", build, root}, tkt::CurrentDir());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("engine/audio/libtk_music.a calls Mix_LoadMUS (pending: a call the test lists)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("check-layers: the shipped programs open and change files, start programs and load "
                         "libraries by name only through the kit's reader and writer"),
              std::string::npos)
        << r.out;
    // A pending call no longer made is said, and fails until it is taken off the list.
    music(false, false);
    r = tkt::RunTool("/usr/bin/perl", {copy, "--build", build, root}, tkt::CurrentDir());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("check-layers: tk_music : Mix_LoadMUS is no longer called: take it off the pending "
                         "calls by name"),
              std::string::npos)
        << r.out;
}

// A sound is converted through the kit's one conversion: SDL's conversion of samples (which
// changes a rate only by doublings and halvings: pm3's Play once played a 48000 Hz sound a twelfth
// low through it) is referred to by the built code of the shipped programs only in the library of
// the engine's WAV loader, whose SDL method takes it where it is exact; anywhere else it is reported
// with the library or object and the call.
TEST(Layers, SdlsConversionOfSamplesOutsideTheEnginesWavLoaderFails) {
    const std::string root = tkt::FreshDir("tree");
    const std::string build = tkt::FreshDir("build");
    const std::string sdl =
        "struct SDL_AudioCVT;\n"
        "extern \"C\" int SDL_BuildAudioCVT(SDL_AudioCVT *, unsigned short, unsigned char, "
        "int, unsigned short, unsigned char, int);\n"
        "extern \"C\" int SDL_ConvertAudio(SDL_AudioCVT *);\n";
    const std::string sfx =
        Library(build, "engine/audio", "tk_sfx",
                {{"sndload.cpp",
                  sdl + "int Loaded(SDL_AudioCVT *c) { return SDL_BuildAudioCVT(c, 8, 1, 22050, 16, 2, "
                        "44100) + SDL_ConvertAudio(c); }\n"},
                 {"sound.cpp", "int Slot(int x) { return x; }\n"}});
    const std::string support =
        Library(build, "engine/support", "tk_pcm", {{"pcm.cpp", "int Converted(int x) { return x; }\n"}});
    auto shell = [&](bool planted) {
        return Library(build, "editor/shell", "pm3_shell",
                       {{"qsdlsoundplayback.cpp",
                         sdl + (planted ? "int Played(SDL_AudioCVT *c) { return SDL_BuildAudioCVT(c, 8, 1, "
                                          "48000, 16, 2, 44100) + SDL_ConvertAudio(c); }\n"
                                        : "int Played(int x) { return x; }\n")}});
    };
    for (bool planted : {true, false}) {
        SCOPED_TRACE(planted ? "planted" : "clean");
        Program(build, "tarko", "int main() { return 0; }\n", {sfx, support});
        Program(build, "pm3", "int main() { return 0; }\n", {shell(planted), support});
        const tkt::ToolRun r = tkt::RunTool(kScript, {"--build", build, root}, tkt::CurrentDir());
        if (planted) {
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            for (const char *call : {"SDL_BuildAudioCVT", "SDL_ConvertAudio"})
                EXPECT_NE(
                    r.out.find(std::string("editor/shell/libpm3_shell.a calls ") + call +
                               ", SDL's conversion of samples: a sound converts through the kit's one "
                               "conversion (engine/support/pcm.h), SDL's only in engine/audio/sndload.cpp\n"),
                    std::string::npos)
                    << call << "\n"
                    << r.out;
            EXPECT_NE(
                r.out.find("check-layers: 2 call(s) of SDL's conversion of samples outside the engine's "
                           "WAV loader\n"),
                std::string::npos)
                << r.out;
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            EXPECT_NE(r.out.find("check-layers: the shipped programs convert sounds through the kit's one "
                                 "conversion\n"),
                      std::string::npos)
                << r.out;
        }
        EXPECT_EQ(r.out.find("libtk_sfx.a calls"), std::string::npos) << r.out;
    }
}

// Every call that renames, removes, truncates or changes the permissions of a file by its name, starts
// another program or loads a library, planted in a library of an ordinary module of a shipped
// program, is named with its line and what it does; the same calls in the kit's modules pass, but
// a library is loaded by the engine's support layer alone. A QFile given a name outside them is
// named too: a call through its device opens it where no symbol shows the open.
TEST(Layers, CallsByNameOutsideTheKitsModulesFail) {
    const std::string root = tkt::FreshDir("tree");
    const std::string build = tkt::FreshDir("build");
    // Qt's classes as far as their names go
    const std::string qt =
        "template <class E> class QFlags { int i; };\n"
        "class QString; class QStringList; class QObject; class QByteArray; class QUrl;\n"
        "class QIODevice { public: enum OpenModeFlag { ReadOnly = 1 }; };\n"
        "class QFileDevice { public: enum Permission { ReadOwner = 0x4000 }; };\n"
        "class QFile { public: QFile(const QString &); void setFileName(const QString &);\n"
        "  bool rename(const QString &); static bool rename(const QString &, const QString &);\n"
        "  bool remove(); static bool remove(const QString &); bool resize(long long);\n"
        "  static bool setPermissions(const QString &, QFlags<QFileDevice::Permission>); };\n"
        "class QDir { public: QDir(); bool remove(const QString &); bool rename(const QString &, const "
        "QString &);\n"
        "  bool rmdir(const QString &) const; bool removeRecursively(); };\n"
        "class QSettings { public: enum Format { NativeFormat }; QSettings(const QString &, Format); };\n"
        "class QTextDocumentWriter { public: QTextDocumentWriter(const QString &, const QByteArray &); };\n"
        "class QLockFile { public: QLockFile(const QString &); };\n"
        "class QProcess { public: QProcess(QObject *); void start(const QString &, const QStringList &,\n"
        "  QFlags<QIODevice::OpenModeFlag>); static int execute(const QString &, const QStringList &); };\n"
        "class QDesktopServices { public: static bool openUrl(const QUrl &); };\n"
        "class QTemporaryDir { public: QTemporaryDir(const QString &); };\n";
    const std::string c = "#include <cstdio>\n#include <cstdlib>\n#include <spawn.h>\n#include <unistd.h>\n"
                          "#include <sys/stat.h>\n#include <dlfcn.h>\n#include <filesystem>\n"
                          "extern \"C\" int renameat2(int, const char *, int, const char *, unsigned);\n"
                          "extern \"C\" void *SDL_LoadObject(const char *);\n";
    const struct Case {
        const char *call;  // the line that makes it, in a function of its own
        const char *named; // the call as the report names it (its beginning)
        const char *what;
    } cases[] = {
        {"return rename(a, b);", "rename,", "changes a file by its name"},
        {"return renameat2(-100, a, -100, b, 1);", "renameat2,", "changes a file by its name"},
        {"return unlink(a);", "unlink,", "changes a file by its name"},
        {"return remove(a);", "remove,", "changes a file by its name"},
        {"return truncate(a, 0);", "truncate,", "changes a file by its name"},
        {"return chmod(a, 0600);", "chmod,", "changes a file by its name"},
        {"return std::filesystem::copy_file(a, b, std::filesystem::copy_options::none);",
         "std::filesystem::copy_file(", "changes a file by its name"},
        {"std::filesystem::rename(a, b); return 0;", "std::filesystem::rename(",
         "changes a file by its name"},
        {"return std::filesystem::remove(a);", "std::filesystem::remove(", "changes a file by its name"},
        {"return (int)std::filesystem::remove_all(a);", "std::filesystem::remove_all(",
         "changes a file by its name"},
        {"return QFile::rename(*q, *q);", "QFile::rename(QString const&, QString const&)",
         "changes a file by its name"},
        {"return QFile::remove(*q);", "QFile::remove(QString const&)", "changes a file by its name"},
        {"return f->resize(0);", "QFile::resize(long long)", "changes a file by its name"},
        {"return QFile::setPermissions(*q, QFlags<QFileDevice::Permission>());", "QFile::setPermissions(",
         "changes a file by its name"},
        {"return d->remove(*q);", "QDir::remove(QString const&)", "changes a file by its name"},
        {"return d->rename(*q, *q);", "QDir::rename(", "changes a file by its name"},
        {"return d->rmdir(*q);", "QDir::rmdir(", "changes a file by its name"},
        {"return d->removeRecursively();", "QDir::removeRecursively()", "changes a file by its name"},
        {"return new QTemporaryDir(*q) != nullptr;", "QTemporaryDir::QTemporaryDir(",
         "changes a file by its name"},
        {"return new QSettings(*q, QSettings::NativeFormat) != nullptr;", "QSettings::QSettings(",
         "opens a file"},
        {"return new QTextDocumentWriter(*q, *bytes) != nullptr;",
         "QTextDocumentWriter::QTextDocumentWriter(", "opens a file"},
        {"return new QLockFile(*q) != nullptr;", "QLockFile::QLockFile(", "opens a file"},
        // a QFile a factory names, which a caller opens through its device
        {"return new QFile(*q) != nullptr;", "QFile::QFile(QString const&)", "opens a file"},
        {"f->setFileName(*q); return 0;", "QFile::setFileName(", "opens a file"},
        {"return popen(a, \"r\") != nullptr;", "popen,", "starts another program"},
        {"return system(a);", "system,", "starts another program"},
        {"pid_t pid; return posix_spawnp(&pid, a, nullptr, nullptr, nullptr, nullptr);", "posix_spawnp,",
         "starts another program"},
        {"char *v[] = {nullptr}; return execvp(a, v);", "execvp,", "starts another program"},
        {"return execl(a, a, (char *)nullptr);", "execl,", "starts another program"},
        {"return new QProcess(nullptr) != nullptr;", "QProcess::QProcess(", "starts another program"},
        {"p->start(*q, *list, QFlags<QIODevice::OpenModeFlag>()); return 0;", "QProcess::start(",
         "starts another program"},
        {"return QProcess::execute(*q, *list);", "QProcess::execute(", "starts another program"},
        {"return QDesktopServices::openUrl(*url);", "QDesktopServices::openUrl(", "starts another program"},
        {"return SDL_LoadObject(a) != nullptr;", "SDL_LoadObject,", "loads a library"},
        {"return dlopen(a, RTLD_NOW) != nullptr;", "dlopen,", "loads a library"},
    };
    // one source, each call in a function of its own, on a line of its own
    const std::string args =
        "(const char *a, const char *b, const QString *q, QFile *f, QDir *d,\n"
        "  const QByteArray *bytes, QProcess *p, const QStringList *list, const QUrl *url) {\n";
    std::string text = c + qt;
    std::vector<int> lineOf;
    auto lines = [](const std::string &t) { return (int)std::count(t.begin(), t.end(), '\n'); };
    for (size_t i = 0; i < std::size(cases); i++) {
        text += "int Call" + std::to_string(i) + args;
        lineOf.push_back(lines(text) + 1);
        text += "    " + std::string(cases[i].call) + "\n}\n";
    }
    const std::string model = Library(build, "editor/model", "pm3_model", {{"calls.cpp", text}}, true);
    // the kit's modules: the support layer may make every call; pm3's may not load a library
    const std::string support = Library(
        build, "engine/support", "tk_support",
        {{"platform.cpp", c + "int Kept(const char *a, const char *b) { return rename(a, b) + unlink(a) +\n"
                              "  system(a) + (dlopen(a, RTLD_NOW) != nullptr) + chmod(a, 0600); }\n"}},
        true);
    const std::string kitFiles = Library(
        build, "editor/settings", "pm3_kitfiles",
        {{"qkitsavefile.cpp", c + qt +
                                  "int Kit(const char *a, const QString *q, QProcess *p, const QStringList "
                                  "*list) {\n  p->start(*q, *list, QFlags<QIODevice::OpenModeFlag>());\n"
                                  "  return QFile::remove(*q) + rename(a, a) +\n"
                                  "  (dlopen(a, RTLD_NOW) != nullptr); }\n"}},
        true);
    Program(build, "pm3", "int main() { return 0; }\n", {model, kitFiles, support});
    tkt::ToolRun r = tkt::RunTool(kScript, {"--build", build, root}, tkt::CurrentDir());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case &k = cases[i];
        SCOPED_TRACE(k.call);
        const std::string at = "/calls.cpp:" + std::to_string(lineOf[i]) + ") calls " + k.named;
        const size_t found = r.out.find(at);
        EXPECT_NE(found, std::string::npos) << at << "\n" << r.out;
        if (found == std::string::npos) continue;
        const size_t start = r.out.rfind('\n', found) + 1;
        const std::string line = r.out.substr(start, r.out.find('\n', found) - start);
        EXPECT_EQ(line.rfind("editor/model/libpm3_model.a (", 0), 0u) << line;
        EXPECT_NE(line.find(std::string(", which ") + k.what + ": only the kit's reader and writer may ("),
                  std::string::npos)
            << line;
    }
    // the kit's modules: only pm3's load of a library is named
    EXPECT_EQ(r.out.find("libtk_support.a ("), std::string::npos) << r.out;
    const size_t kit = r.out.find("editor/settings/libpm3_kitfiles.a (");
    ASSERT_NE(kit, std::string::npos) << r.out;
    const std::string kitLine = r.out.substr(kit, r.out.find('\n', kit) - kit);
    EXPECT_NE(kitLine.find("qkitsavefile.cpp:"), std::string::npos) << kitLine;
    EXPECT_NE(kitLine.find(") calls dlopen, which loads a library: only the kit's reader and writer may "
                           "(engine/support/)"),
              std::string::npos)
        << kitLine;
    EXPECT_EQ(r.out.find("libpm3_kitfiles.a (", kit + kitLine.size()), std::string::npos) << r.out;
    EXPECT_NE(
        r.out.find("check-layers: " + std::to_string(std::size(cases) + 1) + " call(s) that open or change"),
        std::string::npos)
        << r.out;
}

// Objects of a target whose link line the build does not hold are said: their names are not
// checked.
TEST(Layers, ObjectsNoLinkLineNamesAreSaid) {
    const std::string root = tkt::FreshDir("tree");
    const std::string build = tkt::FreshDir("build");
    const std::string engine = Library(build, "engine/graphics", "tk_render",
                                       {{"draw.cpp", "int Platform_Tick(int x) { return x; }\n"}});
    Program(build, "tarko",
            "int Platform_Tick(int);\nint main(int argc, char **) { return Platform_Tick(argc); }\n",
            {engine});
    Compile(build + "/src/gone/main.cpp", "int Platform_Tick(int x) { return x; }\n",
            build + "/tools/CMakeFiles/gone.dir/main.cpp.o");
    tkt::ToolRun r = tkt::RunTool(kScript, {"--build", build, root}, tkt::CurrentDir());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("check-layers: no link line names the objects of tools/CMakeFiles/gone.dir: their "
                         "names are not checked"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("within each of the 1 linked programs every name has one definition"),
              std::string::npos)
        << r.out;
    // The build lists the targets it has: the objects of one it no longer has (renamed or removed
    // since they were compiled) are leftovers linked into nothing, passed over without a word;
    // those of a target it has are still said.
    const std::string listed = build + "/CMakeFiles/TargetDirectories.txt";
    ASSERT_TRUE(tkt::WriteFile(listed, build + "/CMakeFiles/tarko.dir\n" + build +
                                           "/engine/graphics/CMakeFiles/tk_render.dir\n"));
    r = tkt::RunTool(kScript, {"--build", build, root}, tkt::CurrentDir());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("no link line"), std::string::npos) << r.out;
    ASSERT_TRUE(tkt::WriteFile(listed, build + "/CMakeFiles/tarko.dir\n" + build +
                                           "/engine/graphics/CMakeFiles/tk_render.dir\n" + build +
                                           "/tools/CMakeFiles/gone.dir\n"));
    r = tkt::RunTool(kScript, {"--build", build, root}, tkt::CurrentDir());
    EXPECT_NE(r.out.find("no link line names the objects of tools/CMakeFiles/gone.dir"), std::string::npos)
        << r.out;
}

// The kit's functions that nothing calls: a library's function no program of the kit refers to,
// one only a test program calls, fails unless the architecture document lists it; a listed one
// that a program now calls, or that nothing defines any more, fails too. A call within one object,
// a call through a table of virtual functions and the functions the compiler makes of a template
// or an inline function count as they are, and a build without the document is not checked. A
// function the script keeps for the tests passes while only tests call it, and fails once the kit
// calls it.
TEST(Layers, FunctionsNothingCallsAreRemovedOrListed) {
    const std::string doc = "docs/architecture.md";
    const std::string listHead = "# Architecture\n\n"
                                 "## Interfaces nothing here calls\n\n"
                                 "| Function | File | What it is for | Why nothing here calls it |\n"
                                 "|---|---|---|---|\n";
    const int listLine = 7; // the first row's line
    const std::string listTail = "\n## Where a new piece goes\n\n| `Sprite_Unlisted` | elsewhere |\n";
    const std::string kept = "int Sprite_Rotate(int x) { return x * 3; }\n";
    const std::string draws = "int Sprite_Blend(int x) { return x + 2; }\n"
                              "int Sprite_Draw(int x) { return Sprite_Blend(x); }\n"
                              "static int Clipped(int x) { return x; }\n"
                              "template <class T> T Twice(T v) { return v + v; }\n"
                              "inline int Halved(int x) { return x / 2; }\n"
                              "int Sprite_Size(int x) { return Twice(x) + Halved(x) + Clipped(x); }\n"
                              "struct Pen { virtual ~Pen(); virtual int stroke(int x); };\n"
                              "Pen::~Pen() {}\n"
                              "int Pen::stroke(int x) { return x; }\n"
                              "Pen *Pen_Make() { return new Pen; }\n";
    const std::string main = "int Sprite_Draw(int);\nint Sprite_Size(int);\n"
                             "struct Pen { virtual ~Pen(); virtual int stroke(int x); };\nPen *Pen_Make();\n"
                             "int main(int argc, char **) {\n"
                             "    Pen *p = Pen_Make();\n"
                             "    int r = Sprite_Draw(argc) + Sprite_Size(argc) + p->stroke(argc);\n"
                             "    delete p;\n"
                             "    return r;\n"
                             "}\n";
    struct Case {
        const char *name;
        std::string library; // draw.cpp of the engine's library besides `draws`
        std::string call;    // a line of the program's main besides its own
        std::string listed;  // the rows of the list
        std::string said;    // what the report says (empty: the build passes)
    };
    const Case cases[] = {
        {"listed and called by a test only", kept, "",
         "| `Sprite_Rotate` | draw.cpp | turning | none yet |\n", ""},
        {"called by a test only and not listed", kept, "", "",
         "engine/graphics/libtk_draw.a(draw.cpp.o): Sprite_Rotate(int) is called by nothing of the kit"},
        {"uncalled among the listed", kept + "int Sprite_Stray(int x) { return x; }\n", "",
         "| `Sprite_Rotate` | draw.cpp | turning | none yet |\n",
         "engine/graphics/libtk_draw.a(draw.cpp.o): Sprite_Stray(int) is called by nothing of the kit"},
        {"a listed one called", kept,
         "int Sprite_Rotate(int);\nint Turned(int x) { return Sprite_Rotate(x); }\n",
         "| `Sprite_Rotate` | draw.cpp | turning | none yet |\n",
         doc + ":" + std::to_string(listLine) + ": lists Sprite_Rotate as called by nothing, but "},
        {"a listed one gone", kept, "",
         "| `Sprite_Rotate`, `Sprite_Gone` | draw.cpp | turning | none yet |\n",
         doc + ":" + std::to_string(listLine) +
             ": lists Sprite_Gone as called by nothing, but no library or program of the kit defines it"},
        {"a member uncalled",
         kept + "struct Ink { int width(int x); };\nint Ink::width(int x) { return x; }\n", "",
         "| `Sprite_Rotate` | draw.cpp | turning | none yet |\n",
         "engine/graphics/libtk_draw.a(draw.cpp.o): Ink::width(int) is called by nothing of the kit"},
        {"a member listed", kept + "struct Ink { int width(int x); };\nint Ink::width(int x) { return x; }\n",
         "", "| `Sprite_Rotate`, `Ink::width` | draw.cpp | turning, ink | none yet |\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = tkt::FreshDir("tree");
        const std::string build = tkt::FreshDir("build");
        const std::string engine =
            Library(build, "engine/graphics", "tk_draw", {{"draw.cpp", draws + c.library}});
        // (the program calls what it declares: Turned calls the listed function)
        std::string program = main;
        if (!c.call.empty())
            program = c.call + main.substr(0, main.find("int main")) +
                      "int main(int argc, char **) { return Turned(argc) + " +
                      "Sprite_Draw(argc) + Sprite_Size(argc) + Pen_Make()->stroke(argc); }\n";
        Program(build, "tarko", program, {engine});
        Program(build, "graphics_tests",
                {{"rotate_test.cpp", "int Sprite_Rotate(int);\nint main(int argc, char **) "
                                     "{ return Sprite_Rotate(argc); }\n"}},
                {engine}, false, Layout::Make, "tests/graphics");

        // without the document nothing is checked
        tkt::ToolRun r = tkt::RunTool(kScript, {"--build", build, root}, tkt::CurrentDir());
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("has no section \"Interfaces nothing here calls\": functions nothing calls not "
                             "checked"),
                  std::string::npos)
            << r.out;

        tkt::MakeDirs(root + "/docs");
        ASSERT_TRUE(tkt::WriteFile(root + "/" + doc, listHead + c.listed + listTail));
        r = tkt::RunTool(kScript, {"--build", build, root}, tkt::CurrentDir());
        if (c.said.empty()) {
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            EXPECT_NE(r.out.find("every function the kit defines is called, or listed in " + doc),
                      std::string::npos)
                << r.out;
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("check-layers: 1 function(s) called by nothing of the kit and not listed, or "
                             "listed and called"),
                  std::string::npos)
            << r.out;
    }

    // A function the script keeps for the tests (its library is built) passes while the kit does
    // not call it; once a program calls it, it fails until it is taken off.
    for (bool called : {false, true}) {
        SCOPED_TRACE(called ? "kept for the tests and called" : "kept for the tests");
        const std::string root = tkt::FreshDir("tree");
        const std::string build = tkt::FreshDir("build");
        tkt::MakeDirs(root + "/docs");
        ASSERT_TRUE(tkt::WriteFile(root + "/" + doc, listHead + listTail));
        const std::string music = Library(build, "engine/audio", "tk_music",
                                          {{"bgm.cpp", "double BGMGetMasterVolume() { return 1.0; }\n"}});
        Program(build, "tarko",
                called ? "double BGMGetMasterVolume();\nint main() { return (int)BGMGetMasterVolume(); }\n"
                       : "int main() { return 0; }\n",
                {music});
        const tkt::ToolRun r = tkt::RunTool(kScript, {"--build", build, root}, tkt::CurrentDir());
        EXPECT_EQ(r.exitCode, called ? 1 : 0) << r.out << r.err;
        EXPECT_EQ(r.out.find("BGMGetMasterVolume() is called by nothing"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("check-layers: BGMGetMasterVolume is called by CMakeFiles/tarko.dir/main.cpp.o: "
                             "take it off the functions kept for the tests") != std::string::npos,
                  called)
            << r.out;
    }
}

// The arrows of a graph that check-layers --dot printed, "from -> to" each.
std::set<std::string> Arrows(const std::string &dot) {
    std::set<std::string> out;
    std::istringstream in(dot);
    std::string line;
    while (std::getline(in, line)) {
        const size_t arrow = line.find("\" -> \"");
        if (arrow == std::string::npos) continue;
        const size_t from = line.find('"'), end = line.rfind('"');
        out.insert(line.substr(from + 1, arrow - from - 1) + " -> " +
                   line.substr(arrow + 6, end - arrow - 6));
    }
    return out;
}

// The table of a copy of the script gets planted lines; what the graph draws of them.
TEST(Layers, ThePictureDrawsTheFloorsRightBelowEachFolder) {
    std::string script = tkt::ReadFile(kScript);
    const std::string tableEnd = "tests                   : *\n";
    const size_t at = script.find(tableEnd);
    ASSERT_NE(at, std::string::npos) << "the layer table's tests line";
    script.insert(at, "engine/newfloor : engine/match engine/characters engine/support\n"
                      "engine/loop : engine/loop2\n"
                      "engine/loop2 : engine/loop\n");
    const std::string copy = tkt::FreshDir("script") + "/check-layers";
    ASSERT_TRUE(tkt::WriteFile(copy, script));
    tkt::ToolRun r = tkt::RunTool("/usr/bin/perl", {copy, "--dot"}, tkt::CurrentDir());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::set<std::string> arrows = Arrows(r.out);
    struct Case {
        const char *arrow;
        bool drawn;
    };
    const Case cases[] = {
        // the chain of the engine: each floor points at the one right below it
        {"engine/runtime/base -> engine/match", true},
        {"engine/runtime/startup -> engine/runtime/screens", true},
        {"engine/runtime/loop -> engine/runtime/lua", true},
        {"engine/runtime/loop -> engine/runtime/config", true},
        {"engine/match -> engine/characters/sctrl", true},
        {"engine/characters/sctrl -> engine/characters", true},
        {"engine/statelang -> engine/records", true},
        {"engine/characters -> engine/audio", true},
        {"engine/graphics -> engine/support", true},
        // what a floor reaches through another is not drawn again
        {"engine/runtime/startup -> engine/support", false},
        {"engine/runtime/screens -> engine/runtime/base", false},
        {"engine/runtime/loop -> engine/runtime/input", false},
        {"engine/runtime/base -> engine/characters", false},
        {"engine/match -> engine/characters", false},
        {"engine/match -> engine/scene", true},
        {"engine/scene -> engine/audio", true},
        {"engine/runtime/base -> engine/scene", false},
        {"engine/newfloor -> engine/match", true},
        {"engine/newfloor -> engine/characters", false},
        {"engine/newfloor -> engine/support", false},
        // the editor's floors, and its model's use of the engine's readers
        {"editor/shell -> editor/scripting", true},
        {"editor/scripting -> editor/editors/sprites", true},
        {"editor/editors/sprites -> editor/editors/canvas", true},
        {"editor/editors/sprites -> editor/editors/common", false},
        {"editor/widgets -> editor/language", true},
        {"editor/widgets -> editor/project", false},
        {"editor/model -> engine/graphics", true},
        // a table with a cycle still draws (check-layers reports the includes)
        {"engine/loop -> engine/loop2", true},
        {"engine/loop2 -> engine/loop", true},
        // the tests and benchmarks may use anything and are not drawn
        {"tests -> engine/runtime/startup", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(arrows.count(c.arrow), c.drawn ? 1u : 0u) << c.arrow << "\n" << r.out;
    for (const char *folder : {"engine/newfloor", "editor/settings", "tools/gen", "plugins/wavmusic"})
        EXPECT_NE(r.out.find(std::string("\"") + folder + "\" [label="), std::string::npos) << folder;
    EXPECT_EQ(r.out.find("\"tests\""), std::string::npos);
}

// The picture in docs/ is the one the table draws now (scripts/draw-layers redraws it).
TEST(Layers, TheCommittedPictureIsTheTablesOwn) {
    const std::string drawn = tkt::FreshDir("picture") + "/architecture.svg";
    tkt::ToolRun r = tkt::RunTool(TK_SOURCE_DIR "/scripts/draw-layers", {drawn}, tkt::CurrentDir());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // the line that names the Graphviz version is not the picture
    auto picture = [](std::string svg) {
        const size_t from = svg.find("<!-- Generated by");
        if (from != std::string::npos) svg.erase(from, svg.find("-->", from) - from);
        return svg;
    };
    const std::string committed = tkt::ReadFile(TK_SOURCE_DIR "/docs/architecture.svg");
    ASSERT_FALSE(committed.empty());
    EXPECT_TRUE(picture(tkt::ReadFile(drawn)) == picture(committed))
        << "docs/architecture.svg is not what the layer table draws: run scripts/draw-layers";
}

} // namespace

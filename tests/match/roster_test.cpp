// The roster reader over select definitions, characters (folders and zip archives) and stages
// written by the tests: the name forms, the option keys (and those that stop the engine), the
// order and stage rules, palettes, display names, the grid's limits and the small sprites.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/sprite.h"
#include "engine/match/matchhost.h"
#include "engine/match/matchown.h"
#include "engine/match/roster.h"
#include "engine/support/log.h"
#include "tests/common/files.h"
#include "tests/common/zip_writer.h"
#include "tests/common/testmatch.h"
#include "tests/match/match_fixture.h"

namespace {

std::string RingText(const TextRing *ring) {
    static char buffer[1 << 16];
    buffer[0] = 0;
    if (ring) TextRing_CopyTail((int)sizeof buffer, -1, ring, buffer);
    return buffer;
}

// A character definition: its [Info] lines, its [Files] lines and any further groups.
std::string Def(const std::string &info, const std::string &files, const std::string &more = "") {
    return "[Info]\n" + info + "\n[Files]\n" + files + "\n" + more;
}

std::string SmallSprites() {
    const std::string path = "small.sff";
    EXPECT_TRUE(mt::WriteSff(path, {mt::Solid(9000, 0, 4, 4, 0, 0, 1), mt::Solid(9000, 1, 8, 8, 0, 0, 2),
                                    mt::Solid(9000, 2, 2, 2, 0, 0, 3), mt::Solid(0, 0, 30, 30, 0, 0, 4)}));
    std::string bytes = tkt::ReadFile(path);
    std::remove(path.c_str());
    return bytes;
}

class RosterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!StatusLog_Get()) StatusLog_Open();
        errors = TextRing_Create(64, 2048);
        Log_SetErrorRing(errors);
        host.values.motifLocalWidth = &motifWidth;
        host.Install();
        ASSERT_EQ(Roster_Init(tkt::Match().imports.host), 1);
        ASSERT_EQ(Roster_MakeGrid(2, 6), 1);
        TakeLog();
    }
    void TearDown() override {
        Roster_FreeGrid();
        CharInfo_Free();
        Log_SetErrorRing(nullptr);
        TextRing_Free(errors);
    }

    // A character folder with a definition and its sprite archive.
    void Character(const std::string &folder, const std::string &file, const std::string &def) {
        ASSERT_TRUE(tkt::WriteFile(folder + "/" + file, def));
        ASSERT_TRUE(tkt::WriteFile(folder + "/c.sff", SmallSprites()));
    }
    void Plain(const std::string &name, const std::string &display = "Fighter") {
        Character("chars/" + name, name + ".def", Def("name = \"" + display + "\"", "sprite = c.sff"));
    }
    void Stage(const std::string &path, const std::string &info) {
        ASSERT_TRUE(tkt::WriteFile(path, "[Info]\n" + info + "\n[StageInfo]\nzoffset = 200\n"));
    }
    // Reads the select text: Roster_Read's result.
    int Read(const std::string &text) {
        EXPECT_TRUE(tkt::WriteFile("select.def", text));
        if (!Select_LoadDef("select.def")) return -1;
        return Roster_Read(tkt::Match().imports.host);
    }
    std::string TakeLog() {
        std::string text = RingText(StatusLog_Ring());
        TextRing_SetPrintf("%s", StatusLog_Ring(), "");
        return text;
    }
    std::string Errors() { return RingText(errors); }
    const SelectCell &Cell(int i) { return Roster_Writable()->cells[i]; }

    mt::TestHost host;
    double motifWidth = 320;
    TextRing *errors = nullptr;
};

const char kOptions[] = "[Options]\narcade.maxmatches = 6,1,1\nteam.maxmatches = 4, 2\n";

// All forms of a roster name: a folder under chars/, a file in such a folder (with or without
// ".def"), a zip archive under chars/ holding name.def, a member of an archive, and names that
// keep their own folder or archive (a slash, a backslash, a drive letter).
TEST_F(RosterTest, NameForms) {
    const std::string abs = tkt::CurrentDir();
    std::string backslashed = abs + "/back/bzo.def";
    for (char &c : backslashed)
        if (c == '/') c = '\\';
    const std::string def = Def("name = \"Bzo\"", "sprite = c.sff");
    Character("chars/bzo", "bzo.def", def);
    Character("chars/bzo", "alt.def", Def("name = \"Alt\"", "sprite = c.sff"));
    Character(abs + "/own", "bzo.def", def);
    Character(abs + "/back", "bzo.def", def);
    const std::string sff = SmallSprites();
    ASSERT_TRUE(tkt::WriteZip("chars/zbo.zip",
                              {{"zbo.def", Def("name = \"Zbo\"", "sprite = z.sff")}, {"z.sff", sff}}));
    ASSERT_TRUE(tkt::WriteZip("chars/pack.zip",
                              {{"one.def", Def("name = \"One\"", "sprite = one.sff")}, {"one.sff", sff}}));
    ASSERT_TRUE(tkt::WriteZip(abs + "/abs.zip",
                              {{"a.def", Def("name = \"Abs\"", "sprite = a.sff")}, {"a.sff", sff}}));
    struct Case {
        std::string name, folder, defName, display;
        int zip;
    } cases[] = {
        {"bzo", "chars/bzo/", "bzo.def", "Bzo", 0},
        {"bzo/alt.def", "chars/bzo/", "alt.def", "Alt", 0},
        {"bzo/alt", "chars/bzo/", "alt.def", "Alt", 0},
        {"zbo.zip", "chars/zbo.zip", "zbo.def", "Zbo", 1},
        {"pack.zip:one.def", "chars/pack.zip", "one.def", "One", 1},
        {abs + "/own/bzo.def", abs + "/own/", "bzo.def", "Bzo", 0},
        {backslashed, backslashed.substr(0, backslashed.size() - 7), "bzo.def", "Bzo", 0},
        {abs + "/abs.zip:a.def", abs + "/abs.zip", "a.def", "Abs", 1},
    };
    std::string select = "[Characters]\n";
    for (const Case &c : cases)
        select += c.name + "\n";
    ASSERT_EQ(Read(select + kOptions), 1) << Errors() << TakeLog();
    ASSERT_EQ(Roster_Writable()->count, (int)(sizeof cases / sizeof cases[0])) << TakeLog();
    for (int i = 0; i < Roster_Writable()->count; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cell(i).rosterIndex, i);
        EXPECT_EQ(Cell(i).folder, c.folder);
        EXPECT_EQ(Cell(i).defName, c.defName);
        EXPECT_STREQ(Cell(i).name, c.display.c_str());
        EXPECT_EQ(Cell(i).zip, c.zip);
        EXPECT_STREQ(Roster_Writable()->entries[i].folder, c.folder.c_str());
        EXPECT_STREQ(Roster_Writable()->entries[i].defName, c.defName.c_str());
        EXPECT_EQ(Roster_Writable()->entries[i].cell, i);
        // The three small sprites, and nothing else of the archive.
        ASSERT_NE(Cell(i).sprites, nullptr);
        for (int n = 0; n < 3; ++n)
            EXPECT_GE(SprSet_FindSprite(Cell(i).sprites, 9000, n), 0) << n;
        EXPECT_LT(SprSet_FindSprite(Cell(i).sprites, 0, 0), 0);
    }
}

// Characters that cannot be opened leave their cell empty and the reading goes on; a drive
// letter keeps its folder (its path is the one reported).
TEST_F(RosterTest, UnreadableCharactersLeaveTheirCellsEmpty) {
    Plain("good");
    ASSERT_TRUE(tkt::WriteZip("chars/pack.zip", {{"x.def", Def("name = x", "sprite = x.sff")}}));
    ASSERT_TRUE(tkt::WriteFile("chars/broken.zip", "not a zip archive"));
    ASSERT_EQ(Read("[Characters]\nmissing\nc:/games/bzo/bzo.def\npack.zip:none.def\nbroken.zip\ngood\n" +
                   std::string(kOptions)),
              1)
        << Errors();
    const std::string log = TakeLog();
    for (const char *message : {"\n  Error reading character file: chars/missing/missing.def\n",
                                "\n  Error reading character file: c:/games/bzo/bzo.def\n",
                                "\n  Could not open none.def in zip file: chars/pack.zip\n",
                                "\n  Error opening zip file: chars/broken.zip\n"})
        EXPECT_NE(log.find(message), std::string::npos) << message << log;
    ASSERT_EQ(Roster_Writable()->count, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Cell(i).rosterIndex, CELL_EMPTY) << i;
        EXPECT_STREQ(Cell(i).name, "") << i;
        EXPECT_EQ(Cell(i).sprites, nullptr) << i;
    }
    EXPECT_EQ(Cell(4).rosterIndex, 0) << "failed characters take their cells";
    EXPECT_EQ(Roster_Writable()->entries[0].cell, 4);
}

// The options of a line, the stage token and the order and boss values.
TEST_F(RosterTest, LineOptions) {
    Plain("a");
    Stage("stages/s1.def", "name = \"One\"");
    struct Case {
        const char *line;
        const char *stage;
        int includeStage, order, boss;
        const char *music;
    } cases[] = {
        {"a", "", 0, 0, -1, ""},
        {"a, stages/s1.def", "stages/s1.def", 3, 0, -1, ""},
        {"a,stages/s1.def,order=3", "stages/s1.def", 3, 2, -1, ""},
        {"a, random", "random", 0, 0, -1, ""},
        {"a, RANDOM, includestage = 1", "", 3, 0, -1, ""}, // no such stage file: cleared
        {"a, stages/s1.def, includestage=0", "stages/s1.def", 0, 0, -1, ""},
        {"a, , order = 0", "", 0, -1, -1, ""},
        {"a, , order = 45", "", 0, 29, -1, ""},
        {"a, , order = 1, boss = 2, music = Sound/Boss.MP3", "", 0, 0, 1, "sound/boss.mp3"},
        {"a, , Order=7 , BOSS=1", "", 0, 6, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(Roster_Init(tkt::Match().imports.host), 1);
        ASSERT_EQ(Read(std::string("[Characters]\n") + c.line + "\n" + kOptions), 1) << Errors();
        ASSERT_EQ(Roster_Writable()->count, 1);
        const RosterEntry &e = Roster_Writable()->entries[0];
        EXPECT_STREQ(e.stage, c.stage);
        EXPECT_EQ(e.includeStage, c.includeStage);
        EXPECT_EQ(e.order, c.order);
        EXPECT_EQ(e.boss, c.boss);
        EXPECT_STREQ(e.music, c.music);
    }
}

// The option keys that stop the engine, each with its message.
TEST_F(RosterTest, BadOptionsStopTheEngine) {
    Plain("a");
    struct Case {
        const char *line, *message;
    } cases[] = {
        {"a, , colour = 2", "\n[Characters]: On line: a, , colour = 2\n-- Unknown flag: colour"},
        {"a, , music", "\n[Characters]: On line: a, , music\n-- Param music missing '='"},
        {"a, , order 3", "\n[Characters]: On line: a, , order 3\n-- Param order missing '='"},
        {"a, , order = x", "Order parameter must be a numeric value: a, , order = x\n"},
        {"a, , order = -1", "Order parameter must be a numeric value: a, , order = -1\n"},
        {"a, , boss = yes", "Boss parameter must be a numeric value: a, , boss = yes\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        TextRing_SetPrintf("%s", errors, "");
        ASSERT_EQ(Roster_Init(tkt::Match().imports.host), 1);
        EXPECT_EQ(Read(std::string("[Characters]\n") + c.line + "\n" + kOptions), 0);
        EXPECT_NE(Errors().find(c.message), std::string::npos) << Errors();
    }
}

// The engine stops at start-up on a roster it refuses: the message, then the one that names the
// roster file.
TEST_F(RosterTest, StartUpEndsOnARefusedRoster) {
    Plain("a");
    ASSERT_TRUE(tkt::WriteFile("select.def", "[Characters]\na, , order = first\n" + std::string(kOptions)));
    const char path[] = "select.def";
    host.values.selectPath = path;
    host.Install();
    EXPECT_EXIT(
        Select_InitCharInfo(&host.host), ::testing::ExitedWithCode(1),
        "Order parameter must be a numeric value: a, , order = first\n+Error finding characters/stages "
        "in select.def");
    host.values.selectPath = "nothere.def";
    host.Install();
    EXPECT_EXIT(Select_InitCharInfo(&host.host), ::testing::ExitedWithCode(1),
                "Couldn't find file for selection screen: nothere.def\n+Cannot load char select data in "
                "nothere.def");
    // A match set up from the command line reads no roster.
    int quick = 1;
    host.values.quickMatch = &quick;
    host.Install();
    EXPECT_EQ(Select_InitCharInfo(&host.host), 1);
    EXPECT_EQ(Roster_Writable()->count, 0);
    host.values.quickMatch = nullptr;
    host.values.selectPath = nullptr;
    host.Install();
}

// The groups and definition parts a roster needs.
TEST_F(RosterTest, MissingPartsStopTheEngine) {
    Character("chars/nofiles", "nofiles.def", "[Info]\nname = x\n");
    Character("chars/nosprite", "nosprite.def", Def("name = x", "cns = x.cns"));
    struct Case {
        const char *text, *message;
    } cases[] = {
        {"[Characters]\n", "Could not locate Options group.\n"},
        {"[Options]\n", "Could not locate Characters group.\n"},
        {"[Characters]\nnofiles\n[Options]\n", "Missing [Files] section in chars/nofiles/nofiles.def\n"},
        {"[Characters]\nnosprite\n[Options]\n", "Missing sprite parameter in chars/nosprite/nosprite.def\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        TextRing_SetPrintf("%s", errors, "");
        ASSERT_EQ(Roster_Init(tkt::Match().imports.host), 1);
        EXPECT_EQ(Read(c.text), 0);
        EXPECT_NE(Errors().find(c.message), std::string::npos) << Errors();
    }
}

// Match counts: a comma-separated list per key, at most 30; an empty [Options] leaves them 0.
TEST_F(RosterTest, MatchCounts) {
    ASSERT_EQ(Read("[Characters]\n[Options]\n"), 1);
    for (int g = 0; g < ROSTER_ORDER_GROUPS; ++g) {
        EXPECT_EQ(Roster_Writable()->arcadeMaxMatches[g], 0);
        EXPECT_EQ(Roster_Writable()->teamMaxMatches[g], 0);
    }
    std::string many = "arcade.maxmatches = ";
    for (int i = 1; i <= 35; ++i)
        many += std::to_string(i) + (i < 35 ? ", " : "\n");
    ASSERT_EQ(Roster_Init(tkt::Match().imports.host), 1);
    ASSERT_EQ(Read("[Characters]\n[Options]\n" + many + "team.maxmatches = 4,,2,x,7\n"), 1);
    EXPECT_EQ(Roster_Writable()->arcadeMaxMatches[0], 1);
    EXPECT_EQ(Roster_Writable()->arcadeMaxMatches[29], 30);
    const int team[6] = {4, 0, 2, 0, 7, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Roster_Writable()->teamMaxMatches[i], team[i]) << i;
}

// The grid: random cells take a cell and no entry; lines past the last cell are not read; the
// roster grows past its first capacity of 32 with the arcade list beside it.
TEST_F(RosterTest, GridCellsAndGrowth) {
    Plain("a");
    ASSERT_EQ(Read("[Characters]\nrandomselect\na\nRandomSelect\n" + std::string(kOptions)), 1);
    EXPECT_EQ(Cell(0).rosterIndex, CELL_RANDOM);
    EXPECT_EQ(Cell(1).rosterIndex, 0);
    EXPECT_EQ(Cell(2).rosterIndex, CELL_RANDOM);
    EXPECT_EQ(Cell(3).rosterIndex, CELL_EMPTY);
    EXPECT_EQ(Roster_Writable()->count, 1);

    // Two rows of six cells: the thirteenth line is not read.
    std::string lines = "[Characters]\n";
    for (int i = 0; i < 13; ++i)
        lines += "a\n";
    ASSERT_EQ(Roster_Init(tkt::Match().imports.host), 1);
    ASSERT_EQ(Read(lines + kOptions), 1);
    EXPECT_EQ(Roster_Writable()->count, 12);
    EXPECT_EQ(Roster_Writable()->entries[11].cell, 11);

    ASSERT_EQ(Roster_MakeGrid(7, 7), 1);
    lines = "[Characters]\n";
    for (int i = 0; i < 45; ++i)
        lines += "a\n";
    ASSERT_EQ(Roster_Init(tkt::Match().imports.host), 1);
    EXPECT_EQ(Roster_Writable()->capacity, 32);
    ASSERT_EQ(Read(lines + kOptions), 1);
    EXPECT_EQ(Roster_Writable()->count, 45);
    EXPECT_EQ(Roster_Writable()->capacity, 48);
    EXPECT_EQ(Roster_Writable()->entries[44].cell, 44);
    EXPECT_STREQ(Roster_Writable()->entries[44].defName, "a.def");
    // The arcade list grew with the roster: its last entry can be written.
    Roster_Writable()->order.entries[Roster_Writable()->capacity + ROSTER_ORDER_EXTRA - 1] = -1;
}

// The select grid is refused below one row or column and above its cell limit, with a message.
TEST_F(RosterTest, GridSizesAreChecked) {
    struct Case {
        int rows, columns;
        const char *message;
    } cases[] = {
        {0, 6, "Select grid needs at least one row and one column (rows = 0, columns = 6)\n"},
        {2, 0, "Select grid needs at least one row and one column (rows = 2, columns = 0)\n"},
        {-3, -3, "Select grid needs at least one row and one column (rows = -3, columns = -3)\n"},
        {1000, 1000, "Select grid of 1000 x 1000 cells is too large (at most 10000 cells)\n"},
        {2147483647, 2, "Select grid of 2147483647 x 2 cells is too large (at most 10000 cells)\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        TextRing_SetPrintf("%s", errors, "");
        EXPECT_EQ(Roster_MakeGrid(c.rows, c.columns), 0);
        EXPECT_EQ(Roster_Writable()->cells, nullptr);
        EXPECT_NE(Errors().find(c.message), std::string::npos) << Errors();
    }
    ASSERT_EQ(Roster_MakeGrid(100, 100), 1);
    EXPECT_EQ(Roster_Writable()->rows * Roster_Writable()->columns, 10000);
    EXPECT_EQ(Roster_Writable()->cells[9999].rosterIndex, CELL_EMPTY);
}

// A roster read without cells (a grid of no rows) touches no cell and reads no character.
TEST_F(RosterTest, NoCellIsWrittenWithoutRows) {
    Plain("a");
    Roster_FreeGrid();
    Roster_Writable()->cells = (SelectCell *)calloc(1, 1); // a grid of no cells
    Roster_Writable()->rows = 0;
    Roster_Writable()->columns = 6;
    ASSERT_EQ(Read("[Characters]\na\nrandomselect\n" + std::string(kOptions)), 1);
    EXPECT_EQ(Roster_Writable()->count, 0);
}

// Stages: a character's stage and the extra stages, each once; a character's flags win over an
// extra stage's; "random" and includestage = 0 stay out; an unreadable stage is dropped and is no
// one's stage; the display name is displayname, else name, else the path.
TEST_F(RosterTest, StageList) {
    Plain("a");
    Stage("stages/one.def", "name = \"Stage One\"\ndisplayname = \"The First\"");
    Stage("stages/two.def", "name = \"Second\"");
    Stage("stages/three.def", "author = nobody");
    Stage("stages/long.def", "name = \"" + std::string(100, 'x') + "\"");
    ASSERT_EQ(Read("[Characters]\n"
                   "a, stages/one.def\n"
                   "a, stages/one.def\n"
                   "a, random\n"
                   "a, stages/gone.def\n"
                   "a, stages/two.def, includestage = 0\n"
                   "a, stages/long.def\n"
                   "[ExtraStages]\n"
                   "stages/two.def\n"
                   "stages/one.def\n"
                   "stages/three.def\n"
                   "stages/none.def\n" +
                   std::string(kOptions)),
              1)
        << Errors();
    struct Want {
        const char *path;
        std::string name;
        int flags;
    } want[] = {{"stages/one.def", "The First", 3},
                {"stages/long.def", std::string(76, 'x'), 3}, // 78 characters, quotes included
                {"stages/two.def", "Second", 0},
                {"stages/three.def", "stages/three.def", 0}};
    ASSERT_EQ(Roster_Writable()->stageCount, 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(want[i].path);
        EXPECT_STREQ(Roster_Writable()->stages[i].path, want[i].path);
        EXPECT_EQ(Roster_Writable()->stages[i].name, want[i].name);
        EXPECT_EQ(Roster_Writable()->stages[i].includeStage, want[i].flags);
    }
    EXPECT_STREQ(Roster_Writable()->entries[2].stage, "random");
    EXPECT_STREQ(Roster_Writable()->entries[3].stage, "") << "a stage that cannot be read is cleared";
    EXPECT_STREQ(Roster_Writable()->entries[4].stage, "stages/two.def");
}

// Palettes: with [Palette keymap] only the mapped palettes count (a key without a value maps to
// 1, values held to 1..12); without it the "palN" keys of [Files] decide. pal.defaults outside
// 1..12 fall back to their place.
TEST_F(RosterTest, Palettes) {
    Character("chars/map", "map.def",
              Def("name = m\npal.defaults = 3, 0, 13, 12", "sprite = c.sff\npal1 = a.act\npal2 = b.act",
                  "[Palette keymap]\na = 2\nb = 5\nc = 40\nx = -3\nz2 = 7\n"));
    Character("chars/files", "files.def",
              Def("name = f", "sprite = c.sff\npal1 = a.act\npal3 = c.act\npal12 = l.act"));
    Character("chars/none", "none.def", Def("name = n", "sprite = c.sff"));
    ASSERT_EQ(Read("[Characters]\nmap\nfiles\nnone\n" + std::string(kOptions)), 1) << Errors();
    const RosterEntry &map = Roster_Writable()->entries[0], &files = Roster_Writable()->entries[1],
                      &none = Roster_Writable()->entries[2];
    const int keys[12] = {2, 5, 12, 1, 1, 1, 1, 1, 1, 1, 1, 7};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(map.paletteKeys[i], keys[i]) << i;
    EXPECT_EQ(map.paletteMask, (1u << 1) | (1u << 4) | (1u << 11) | (1u << 0) | (1u << 6));
    EXPECT_EQ(map.availablePalettes, map.paletteMask);
    const int defaults[4] = {3, 2, 3, 12};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(map.defaultPalettes[i], defaults[i]) << i;
    EXPECT_EQ(files.paletteMask, (1u << 0) | (1u << 2) | (1u << 11));
    EXPECT_EQ(files.availablePalettes, files.paletteMask);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(files.paletteKeys[i], i + 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(files.defaultPalettes[i], i + 1);
    EXPECT_EQ(none.paletteMask, 0u);
}

// Display names (displayname, else name, cut at 46 characters keeping a closing quote), the
// cell's scale from the local coordinates, and the arcade storyboards.
TEST_F(RosterTest, NamesScalesAndStoryboards) {
    const std::string longName(60, 'n');
    Character("chars/d", "d.def",
              Def("name = \"Plain\"\ndisplayname = \"Shown\"\nlocalcoord = 640,480", "sprite = c.sff",
                  "[Arcade]\nintro.storyboard = intro.def\nending.storyboard = end.def\n"));
    Character("chars/q", "q.def", Def("name = \"" + longName + "\"", "sprite = c.sff"));
    Character("chars/u", "u.def", Def("name = " + longName, "sprite = c.sff"));
    Character("chars/z", "z.def", Def("name = Zero\nlocalcoord = 0,0", "sprite = c.sff"));
    Character("chars/n", "n.def", Def("author = x", "sprite = c.sff"));
    motifWidth = 427;
    ASSERT_EQ(Read("[Characters]\nd\nq\nu\nz\nn\n" + std::string(kOptions)), 1) << Errors();
    EXPECT_STREQ(Cell(0).name, "Shown");
    EXPECT_FLOAT_EQ(Cell(0).scale, 427.0f / 640.0f);
    EXPECT_STREQ(Roster_Writable()->entries[0].introStoryboard, "intro.def");
    EXPECT_STREQ(Roster_Writable()->entries[0].endingStoryboard, "end.def");
    EXPECT_EQ(std::string(Cell(1).name), std::string(44, 'n')) << "46 characters, quotes included";
    EXPECT_EQ(std::string(Cell(2).name), std::string(46, 'n'));
    EXPECT_FLOAT_EQ(Cell(2).scale, 427.0f / 320.0f);
    EXPECT_FLOAT_EQ(Cell(3).scale, 1.0f);
    EXPECT_STREQ(Cell(4).name, "");
    EXPECT_EQ(Select_GetCharInfo(0), nullptr);
    EXPECT_EQ(Select_GetCharInfo(-1), nullptr);
    EXPECT_EQ(Select_GetCharInfo(5), nullptr);
}

// Over-long names, stage tokens and values are cut at the buffers' size.
TEST_F(RosterTest, LongFieldsAreCut) {
    Plain("a");
    const std::string stage(700, 's'), music(700, 'm');
    ASSERT_EQ(Read("[Characters]\na, " + stage + ", includestage = 0, music = " + music + "\n" +
                   std::string(700, 'q') + "\n" + kOptions),
              1)
        << Errors();
    EXPECT_EQ(std::string(Roster_Writable()->entries[0].stage), stage.substr(0, 511));
    EXPECT_EQ(std::string(Roster_Writable()->entries[0].music), music.substr(0, 511));
    EXPECT_EQ(Roster_Writable()->count, 1);
    EXPECT_EQ(Cell(1).rosterIndex, CELL_EMPTY);
}

} // namespace

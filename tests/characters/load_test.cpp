// Character definition loader: the generated character from its folder and its zip, the
// status log, every failure's message, the [Info] and [Files] edge cases, the AI hints file
// name, and the box scale of a load on another thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/sound.h"
#include "engine/characters/aihints.h"
#include "engine/characters/charload.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/clsn.h"
#include "engine/graphics/sprarchive.h"
#include "engine/graphics/sprite.h"
#include "engine/statelang/statedef.h"
#include "engine/support/log.h"
#include "engine/support/slotarray.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"
#include "engine/support/version.h"
#include "tests/characters/kitchar_fixture.h"
#include "tests/common/files.h"
#include "tools/gen/chargen.h"
#include "tools/gen/genfiles.h"

using chartest::Capture;

namespace {

// Loads characters with Char_Load from the working folder and checks the resulting data, the
// wording of the status log and the errors reported. Before each CharLoad test, SetUp puts the
// generated character in chars/basic and applies the load settings again, so a test that changes
// the settings does not affect the next one. A test usually edits the copied files first, then
// opens a Capture, loads, checks and frees the character. Tables whose cases edit files copy the
// character again for each case, because chartest::Replace fails when the text it looks for is
// already gone.
class CharLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        chartest::CopyBasic();
        // 320.0 is the game width that box coordinates are scaled to:
        // BoxScaleBelongsToTheLoadThatReadsIt counts on a character of width 640 getting its boxes
        // halved.
        CharLoadSettings s{320.0, 0, 0};
        Char_SetLoadSettings(&s);
    }
};

// What the engine requires of every character (player creation checks the same lists).
const int kRequiredActions[] = {0,    10,   11,   12,   20,   21,   40,   41,   42,   43,   47,   100,
                                105,  120,  121,  122,  130,  131,  132,  140,  141,  142,  150,  151,
                                152,  5000, 5001, 5002, 5005, 5006, 5007, 5010, 5011, 5012, 5015, 5016,
                                5017, 5020, 5021, 5022, 5025, 5026, 5027, 5030, 5040, 5050, 5070, 5080,
                                5090, 5100, 5160, 5170, 5110, 5120, 5200, 5210, 5300};

// Builds 63 group and number pairs. The numbers go up in tens, but how far differs by group: 5060
// to 5062 stop at 10, 5030 to 5032 run to 50, and the others stop at 20.
std::vector<std::pair<int, int>> RequiredSprites() {
    std::vector<std::pair<int, int>> v;
    for (int g : {5000, 5001, 5002, 5010, 5011, 5012})
        for (int n : {0, 10, 20})
            v.push_back({g, n});
    for (int n : {0, 10, 20})
        v.push_back({5020, n});
    for (int g : {5030, 5031, 5032})
        for (int n : {0, 10, 20, 30, 40, 50})
            v.push_back({g, n});
    for (int g : {5040, 5041, 5042})
        for (int n : {0, 10, 20})
            v.push_back({g, n});
    for (int g : {5060, 5061, 5062})
        for (int n : {0, 10})
            v.push_back({g, n});
    for (int g : {5070, 5071, 5072})
        for (int n : {0, 10, 20})
            v.push_back({g, n});
    return v;
}

// Checks a load of the unedited character, whatever it was loaded from. The null check at the top
// leaves only this helper, as fatal assertions do, so the callers test the pointer again before
// they use it.
void ExpectComplete(CharData *c) {
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "basic");
    EXPECT_STREQ(c->displayname, "Basic");
    EXPECT_STREQ(c->author, "Tarko kit");
    EXPECT_EQ(c->tarkoversion, TK_VERSION_1_1);
    EXPECT_EQ(c->versiondate, (int32_t)ParseTarkoVersion("2026,12,01"));
    EXPECT_EQ(c->localcoordW, 320);
    // The half sizes expected in these tests fit (size - 1) / 2 rounded down: a height of 240
    // gives 119, not 120.
    EXPECT_EQ(c->localcoordHalfH, 119);
    EXPECT_EQ(c->consts.v[CONST_DATA_LIFE].i, 1000);
    EXPECT_EQ(c->quoteCount, 4);
    EXPECT_GE(c->commands.count, 15);
    EXPECT_EQ(c->cmdCount, c->commands.count);
    for (int s : {-1, 0, 5900, 200, 1000, 5150})
        EXPECT_NE(State_Find(c->states, s), nullptr) << "state " << s;
    for (int a : kRequiredActions)
        EXPECT_NE(AnimSet_FindAction(c->anims, a), nullptr) << "action " << a;
    for (auto [g, n] : RequiredSprites())
        EXPECT_GE(SprSet_FindSprite(c->sprites, g, n), 0) << "sprite " << g << "," << n;
    EXPECT_GE(SprSet_FindSprite(c->sprites, 9000, 0), 0);
    EXPECT_GE(SprSet_FindSprite(c->sprites, 9000, 1), 0);
    for (int n = 1; n <= 6; ++n)
        EXPECT_NE(SprSet_FindPalette(c->sprites, 1, n), nullptr) << "palette " << n;
    EXPECT_GT(c->exprCount, c->trigExprCount);
    EXPECT_GT(c->trigExprCount, 100);
    EXPECT_STREQ(c->aiFileName, "basic.aib");
}

// Builds the whole log of a successful load so that tests can compare it exactly. The expression
// counts are taken from c, which must not be null, so the text still fits when the generated
// states change. defName has to be spelled as the caller passed it to Char_Load, as the last line
// repeats that spelling.
std::string ExpectedLog(const std::string &first, const CharData *c, const std::string &defName, bool sound) {
    return first +
           "  Loading info...OK\n"
           "  Loading cmd command set basic.cmd...OK\n"
           "  Loading cns basic.cns...OK\n"
           "  Loading cmd state entry basic.cmd...OK\n"
           "  Loading common states common.cns...OK\n"
           "  Loading sff basic.sff...OK\n"
           "  Loading anim basic.air...OK\n" +
           (sound ? "  Loading snd basic.snd...OK\n" : "") +
           "  Loading pals...(1,2)(1,3)(1,4)(1,5)(1,6)OK\n"
           "  Loading learned AI basic.aib...OK\n"
           "  " +
           std::to_string(c->exprCount) + " expressions (" + std::to_string(c->trigExprCount) +
           " on trigger lines)\nCharacter " + defName + " loaded OK\n";
}

TEST_F(CharLoad, FromItsFolderWithTheStatusLogLines) {
    Capture cap;
    CharData *c = Char_Load("chars/basic", "basic.def");
    ExpectComplete(c);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->sounds, nullptr); // no sound output here
    EXPECT_EQ(cap.Log(), ExpectedLog("Loading character chars/basic/basic.def...\n", c, "basic.def", false));
    EXPECT_EQ(cap.Errors(), "");
    // The log is remembered before the free, so that cutting off its length leaves just what
    // CharData_Free wrote. That line names SND too, although no sounds were loaded here.
    std::string before = cap.Log();
    CharData_Free(c);
    EXPECT_EQ(cap.Log().substr(before.size()),
              "Freeing player RC basic...CMD...CNS...SFF...AIR...SND...Misc...OK\n");
}

TEST_F(CharLoad, FromItsZipWithMemberNamesInAnyCase) {
    chartest::ZipBasic("chars/basic.zip");
    Capture cap;
    CharData *c = Char_Load("chars/basic.zip", "BASIC.DEF");
    ExpectComplete(c);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(cap.Log(),
              ExpectedLog("Loading zipped character chars/basic.zip:BASIC.DEF...\n", c, "BASIC.DEF", false));
    CharData_Free(c);
}

TEST_F(CharLoad, WithSoundTheSoundArchiveLoads) {
    // SDL's dummy driver opens audio without a sound device. The variable is read when audio
    // starts, so it has to be set before Sound_Init.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(Sound_Init(8, 22050, 1, 0, 10, 1, 16), 1);
    {
        Capture cap;
        CharData *c = Char_Load("chars/basic", "basic.def");
        ASSERT_NE(c, nullptr) << cap.Errors();
        ASSERT_NE(c->sounds, nullptr);
        for (auto [g, n] : {std::pair{0, 0}, {1, 0}, {2, 0}, {11, 0}})
            EXPECT_GE(SlotArray_FindIndex(c->sounds->sounds, g, n), 0) << g << "," << n;
        EXPECT_EQ(cap.Log(),
                  ExpectedLog("Loading character chars/basic/basic.def...\n", c, "basic.def", true));
        CharData_Free(c);
    }
    Sound_Shutdown();
}

TEST_F(CharLoad, CommonStatesMissingFromTheArchiveAreFoundOnDisk) {
    // The zip is packed without common.cns and data/common.cns is supplied instead. The failure
    // table's "common states nowhere" case covers the opposite, where the file is removed and the
    // load must fail.
    chartest::ZipBasic("chars/basic.zip", "common.cns");
    chartest::CopyDataCommon();
    Capture cap;
    CharData *c = Char_Load("chars/basic.zip", "basic.def");
    ASSERT_NE(c, nullptr) << cap.Errors();
    EXPECT_NE(State_Find(c->states, 5900), nullptr);
    CharData_Free(c);
}

// Each failure: the message that names it and says why in the error ring, no character,
// nothing leaked.
TEST_F(CharLoad, EveryFailureGivesItsMessage) {
    // A row is one edit and the error it must cause. from also selects the kind of edit: an empty
    // text removes the file, a leading star replaces every occurrence, and "3 GB" and "ldata
    // length" are markers that are not searched for in the file. Rows for pal3.act with a
    // non-empty from cut the file short, whatever that text is.
    struct Case {
        const char *what;
        const char *file; // edited file, relative to chars/basic
        const char *from; // replaced text ("" : the file is removed)
        const char *to;
        const char *message;
    } cases[] = {
        {"no [Info]", "basic.def", "[Info]", "[About]", "Can't access [Info]\n"},
        {"no name", "basic.def", "name = \"basic\"", "", "Cannot find parameter: name"},
        {"no [Files]", "basic.def", "[Files]", "[Filez]", "Can't access [Files]\n"},
        {"no cmd", "basic.def", "cmd = basic.cmd", "", "Cannot find parameter: cmd\n"},
        {"empty cns", "basic.def", "cns = basic.cns", "cns =", "Cannot find parameter: cns\n"},
        {"no st", "basic.def", "st = basic.cns", "", "Cannot find parameter: st\n"},
        {"no sprite", "basic.def", "sprite = basic.sff", "", "Cannot find parameter: sprite\n"},
        {"no anim", "basic.def", "anim = basic.air", "", "Cannot find parameter: anim\n"},
        {"missing cmd file", "basic.cmd", "", "", "Can't read file basic.cmd: No such file or directory\n"},
        {"no commands", "basic.cmd", "*[Command]", "[Komand]",
         "Need at least 1 command\nError in basic.cmd\n"},
        {"missing cns file", "basic.cns", "", "", "Can't read file: basic.cns: No such file or directory\n"},
        {"cns a device", "basic.def", "cns = basic.cns", "cns = /dev/null",
         "Can't read file: /dev/null: not a regular file (character device)\n"},
        {"no [Data]", "basic.cns", "[Data]", "[Dada]", "Can't access [Data]\nError in basic.cns\n"},
        {"no yaccel", "basic.cns", "yaccel = 0.44", "",
         "Can't load movement constants\nError in basic.cns\n"},
        {"bad state", "basic.cns", "type = PlaySnd", "type = NoSuchController", "Error in basic.cns\n"},
        {"missing st file", "basic.def", "st = basic.cns", "st = other.st",
         "\nCould not open file: other.st: No such file or directory\n"},
        {"st a device", "basic.def", "st = basic.cns", "st = /dev/zero",
         "\nCould not open file: /dev/zero: not a regular file (character device)\n"},
        {"st a folder", "basic.def", "st = basic.cns", "st = .",
         "\nCould not open file: .: not a regular file (folder)\n"},
        {"missing st0 file", "basic.def", "stcommon", "st0 = more.st\nstcommon",
         "\nCould not open file: more.st: No such file or directory\n"},
        {"cmd without states", "basic.cmd", "[Statedef -1]", "[Notes]", "Error in basic.cmd\n"},
        {"common states nowhere", "common.cns", "", "", "Can't find file common.cns"},
        {"bad common states", "common.cns", "type = ChangeAnim", "type = Unheard", "Error in common.cns\n"},
        {"missing sff", "basic.sff", "", "", "Can't load basic.sff: No such file or directory\n"},
        {"bad sff", "basic.sff", "Vandelor", "Nothing!", "Can't load basic.sff: not a sprite archive\n"},
        {"huge sff", "basic.sff", "3 GB", "",
         "Can't load basic.sff: too large: 3221225472 bytes, more than the 1024 MB a file read whole may "
         "hold\n"},
        {"damaged sff", "basic.sff", "ldata length", "",
         "Can't load basic.sff: data areas do not fit in the file\n"},
        {"missing air", "basic.air", "", "", "Could not open file: basic.air: No such file or directory\n"},
        {"bad air", "basic.air", "200,1, 0,0, 4", "200,1", "Error in basic.air\n"},
        {"missing palette", "pal3.act", "", "", "Can't open pal3.act: No such file or directory\n"},
        {"short palette", "pal3.act", "\x01", "",
         "Can't load pal3.act: shorter than the 768 bytes of a palette\n"},
        {"palette a device", "basic.def", "pal3 = pal3.act", "pal3 = /dev/zero",
         "Can't open /dev/zero: not a regular file (character device)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tkt::RemoveTree("chars/basic");
        chartest::CopyBasic();
        const std::string path = std::string("chars/basic/") + c.file;
        // The order of these tests matters. Both palette file cases name pal3.act, and the empty
        // from must be seen first so that "missing palette" deletes the file; the other one falls
        // through to the cut.
        if (!*c.from) {
            std::remove(path.c_str());
        } else if (std::string(c.file) == "pal3.act") {
            chartest::WriteText(path, chartest::ReadText(path).substr(0, 700));
        } else if (std::string(c.from) == "3 GB") {
            // read whole, as the shipped configuration reads archives (a sparse file: no disk used)
            ASSERT_EQ(truncate(path.c_str(), 3LL << 30), 0);
        } else if (std::string(c.from) == "ldata length") {
            std::string bytes = chartest::ReadText(path);
            // Read as a little-endian number, the four bytes at offset 56 become 2147483647, a
            // length that the loader is expected to reject because the data areas no longer fit in
            // the file.
            bytes.replace(56, 4, "\xff\xff\xff\x7f", 4);
            chartest::WriteText(path, bytes);
        } else if (c.from[0] == '*') { // every occurrence
            std::string text = chartest::ReadText(path);
            // from + 1 steps over the star. The loop ends because the replacement "[Komand]" does
            // not contain "[Command]"; a replacement that held the searched text would be found
            // again forever.
            for (size_t at; (at = text.find(c.from + 1)) != std::string::npos;)
                text.replace(at, std::strlen(c.from + 1), c.to);
            chartest::WriteText(path, text);
        } else {
            chartest::Replace(path, c.from, c.to);
        }
        // Opened after the edits and once per case, so a message left by an earlier load cannot
        // satisfy the checks.
        Capture cap;
        // Whole-file reading has to be on for the "huge sff" case, whose message is about the size
        // limit of such reads: 3 << 30 bytes is the 3221225472 it quotes. It is switched off right
        // after the load so that later tests do not inherit it.
        SFF_SetBufferedRead(1);
        CharData *chr = Char_Load("chars/basic", "basic.def");
        SFF_SetBufferedRead(0);
        EXPECT_EQ(chr, nullptr);
        CharData_Free(chr);
        EXPECT_NE(cap.Errors().find(c.message), std::string::npos) << cap.Errors();
        EXPECT_NE(cap.Log().find("Character basic.def failed to load\n"), std::string::npos) << cap.Log();
    }
}

TEST_F(CharLoad, MissingDefinitionAndVersionNotes) {
    {
        Capture cap;
        EXPECT_EQ(Char_Load("chars/basic", "nothere.def"), nullptr);
        EXPECT_EQ(cap.Errors(), "Can't open nothere.def: No such file or directory\n");
        EXPECT_EQ(Char_Load("chars/nothere.zip", "basic.def"), nullptr);
    }
    struct Case {
        const char *version;
        const char *note;
    } cases[] = {{"1.0", "Character tarkoversion is older than this version of T.A.R.K.O.\n"},
                 {"1.2", "Character tarkoversion is newer than this version of T.A.R.K.O.\n"},
                 {"1.1", nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        tkt::RemoveTree("chars/basic");
        chartest::CopyBasic();
        chartest::Replace("chars/basic/basic.def", "tarkoversion = 1.1",
                          std::string("tarkoversion = ") + c.version);
        // The unknown controller makes all three loads fail, even with the matching version 1.1.
        // What the cases compare is whether a version note comes with that failure.
        chartest::Replace("chars/basic/basic.cns", "type = PlaySnd", "type = NoSuchController");
        Capture cap;
        EXPECT_EQ(Char_Load("chars/basic", "basic.def"), nullptr);
        const std::string errors = cap.Errors();
        // Both sides are truth values, so a note that is present but unwanted fails as well:
        // version 1.0 must give "older" and not "newer", and 1.1 must give neither.
        EXPECT_EQ(errors.find("older") != std::string::npos,
                  c.note && std::string(c.note).find("older") != std::string::npos);
        EXPECT_EQ(errors.find("newer") != std::string::npos,
                  c.note && std::string(c.note).find("newer") != std::string::npos);
        if (c.note) {
            EXPECT_NE(errors.find(c.note), std::string::npos) << errors;
        }
    }
}

TEST_F(CharLoad, RawLinesNameTheLineOfAnError) {
    // With the second setting at 1 the file name in the error is followed by a colon. The failure
    // table runs with it at 0 and expects the line to end right after "basic.cmd".
    CharLoadSettings s{320.0, 1, 0};
    Char_SetLoadSettings(&s);
    chartest::Replace("chars/basic/basic.cmd", "[Command]\nname = \"FF\"", "[Command]\nnome = \"FF\"");
    Capture cap;
    EXPECT_EQ(Char_Load("chars/basic", "basic.def"), nullptr);
    EXPECT_NE(cap.Errors().find("Command 2 missing name parameter\nError in basic.cmd:"), std::string::npos)
        << cap.Errors();
}

TEST_F(CharLoad, InfoEdgeCases) {
    // Each row changes one line of basic.def and lists what the loaded character must then hold. A
    // localcoord of 0,-5 is raised to 1,1, which makes both halves 0; without the line the size is
    // 320,240.
    struct Case {
        const char *what;
        const char *from, *to;
        // A missing displayname falls back to the name. The long name has 60 characters and is cut
        // to its first 47.
        const char *name, *displayname;
        double w, h, halfW, halfH;
        // True for a date such as 2002,04,14 and for no version at all; 1.0 itself does not count
        // as older.
        bool preOne;
    } cases[] = {
        {"no displayname", "displayname = \"Basic\"", "", "basic", "basic", 320, 240, 159, 119, false},
        {"long name", "name = \"basic\"",
         "name = \"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzABCDEFGH\"",
         "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstu", "Basic", 320, 240, 159, 119, false},
        {"localcoord 0,-5", "localcoord = 320,240", "localcoord = 0,-5", "basic", "Basic", 1, 1, 0, 0, false},
        {"no localcoord", "localcoord = 320,240", "", "basic", "Basic", 320, 240, 159, 119, false},
        {"localcoord 640", "localcoord = 320,240", "localcoord = 640,480", "basic", "Basic", 640, 480, 319,
         239, false},
        {"date version", "tarkoversion = 1.1", "tarkoversion = 2002,04,14", "basic", "Basic", 320, 240, 159,
         119, true},
        {"no version", "tarkoversion = 1.1", "", "basic", "Basic", 320, 240, 159, 119, true},
        {"version 1.0", "tarkoversion = 1.1", "tarkoversion = 1.0", "basic", "Basic", 320, 240, 159, 119,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tkt::RemoveTree("chars/basic");
        chartest::CopyBasic();
        chartest::Replace("chars/basic/basic.def", c.from, c.to);
        Capture cap;
        CharData *chr = Char_Load("chars/basic", "basic.def");
        ASSERT_NE(chr, nullptr) << cap.Errors();
        EXPECT_STREQ(chr->name, c.name);
        EXPECT_STREQ(chr->displayname, c.displayname);
        EXPECT_EQ(chr->localcoordW, c.w);
        EXPECT_EQ(chr->localcoordH, c.h);
        EXPECT_EQ(chr->localcoordHalfW, c.halfW);
        EXPECT_EQ(chr->localcoordHalfH, c.halfH);
        // The note breaks into the line of the info step, so the step's OK lands on a line of its
        // own. It is searched for in every case, as it must be absent wherever preOne is false.
        const std::string note = std::string("  Loading info...Info: ") + c.displayname +
                                 " loading in pre-1.0 compatible mode\nOK\n";
        EXPECT_EQ(cap.Log().find(note) != std::string::npos, c.preOne) << cap.Log();
        CharData_Free(chr);
    }
}

TEST_F(CharLoad, StateFilesByKey) {
    // st naming its own file; st3 without st0 (only st3 is read); states of the st file and
    // of st3 are there, the constants file's own states are not.
    chartest::WriteText("chars/basic/moves.st", chartest::ReadText("chars/basic/basic.cns"));
    chartest::WriteText("chars/basic/extra.st",
                        "[Statedef 4321]\ntype = S\n\n[State 4321, 1]\ntype = CtrlSet\n"
                        "trigger1 = 1\nvalue = 1\n");
    // This must come after moves.st was copied from basic.cns. The copy keeps state 200 while the
    // constants file now has 7777, so the two lookups below tell which of the files the states
    // were read from.
    chartest::Replace("chars/basic/basic.cns", "[Statedef 200]", "[Statedef 7777]");
    chartest::Replace("chars/basic/basic.def", "st = basic.cns", "st = moves.st\nst3 = extra.st");
    Capture cap;
    CharData *c = Char_Load("chars/basic", "basic.def");
    ASSERT_NE(c, nullptr) << cap.Errors();
    EXPECT_NE(State_Find(c->states, 200), nullptr);
    EXPECT_EQ(State_Find(c->states, 7777), nullptr);
    EXPECT_NE(State_Find(c->states, 4321), nullptr);
    // The st file has no log line of its own: the line for basic.cns is followed directly by the
    // one for extra.st.
    EXPECT_NE(cap.Log().find("  Loading cns basic.cns...OK\n  Loading cns extra.st...OK\n"),
              std::string::npos)
        << cap.Log();
    CharData_Free(c);
}

TEST_F(CharLoad, AIHintsFileOfTheCharacter) {
    // A valid file is read; an invalid one is named and ignored; a missing one says nothing.
    AIHints h{};
    ASSERT_EQ(AIHints_Init(&h), 1);
    AIRecord r{};
    r.stateno = 200;
    r.labels[0] = -1;
    SlotArray_Add(h.lists[0], &r, 0, 200);
    // Writing through AIHints_Write gives a file in the engine's own format without the test
    // spelling out its bytes.
    ASSERT_EQ(AIHints_Write("chars/basic/basic.aib", &h), 1);
    AIHints_Free(&h);
    {
        Capture cap;
        CharData *c = Char_Load("chars/basic", "basic.def");
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->aiHints.lists[0], nullptr);
        EXPECT_EQ(c->aiHints.lists[0]->usedCount, 1);
        EXPECT_EQ(cap.Log().find("Ignoring"), std::string::npos);
        CharData_Free(c);
    }
    chartest::WriteText("chars/basic/basic.aib", "not hints");
    {
        Capture cap;
        CharData *c = Char_Load("chars/basic", "basic.def");
        ASSERT_NE(c, nullptr);
        // A bad hints file does not fail the load: the list exists but stays empty, and the
        // trouble is reported in both the status log and the error ring.
        EXPECT_EQ(c->aiHints.lists[0]->usedCount, 0);
        // the message stands on a line of its own, the step's line ended before it
        EXPECT_NE(
            cap.Log().find("\n  Loading learned AI basic.aib...\nIgnoring invalid AI file: basic.aib\nOK\n"),
            std::string::npos)
            << cap.Log();
        EXPECT_NE(cap.Errors().find("Error reading file header\n"), std::string::npos);
        CharData_Free(c);
    }
}

// The hints are written back only inside the character's folder: an absolute name, a ".."
// component or a zipped character gives no path and writes nothing; reading is unchanged.
TEST_F(CharLoad, AIHintsAreOnlyWrittenInsideTheCharacterFolder) {
    // The rows mark the border between accepted and refused names. ".." counts only as a whole
    // path component, so ..x.aib is accepted; a backslash separates components like a slash; and a
    // drive letter is refused like a leading slash. A zip as the base is refused even with a plain
    // name.
    struct Case {
        const char *base;
        const char *ai;
        const char *path; // null: refused
    } cases[] = {
        {"chars/basic", "basic.aib", "chars/basic/basic.aib"},
        {"chars/basic", "ai/learned.aib", "chars/basic/ai/learned.aib"},
        {"chars/basic", "..x.aib", "chars/basic/..x.aib"},
        {"chars/basic", "../evil.aib", nullptr},
        {"chars/basic", "ai\\..\\..\\evil.aib", nullptr},
        {"chars/basic", "/tmp/evil.aib", nullptr},
        {"chars/basic", "\\evil.aib", nullptr},
        {"chars/basic", "c:evil.aib", nullptr},
        {"chars/basic.zip", "basic.aib", nullptr},
        {"chars/basic", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ai);
        CharData chr{};
        snprintf(chr.aiFileName, sizeof chr.aiFileName, "%s", c.ai);
        char out[TK_PATH_MAX] = "";
        EXPECT_EQ(Char_AIWritePath(c.base, &chr, out), c.path ? 1 : 0);
        if (c.path) {
            EXPECT_STREQ(out, c.path);
        }
    }
    // A loaded character whose ai name climbs out: read from there as written, never written.
    tkt::MakeDirs("outside");
    // From chars/basic the name leads to outside/evil.aib in the working folder. The outside
    // folder was made first, so that the file's absence later comes from the refusal and not from
    // a folder that does not exist.
    chartest::Replace("chars/basic/basic.def", "ai = basic.aib", "ai = ../../outside/evil.aib");
    Capture cap;
    CharData *c = Char_Load("chars/basic", "basic.def");
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->aiFileName, "../../outside/evil.aib");
    ASSERT_NE(c->aiHints.lists[0], nullptr);
    EXPECT_EQ(Char_SaveAIHints("chars/basic", c), 0);
    EXPECT_FALSE(tkt::FileExists("outside/evil.aib"));
    // The same character is saved again under a plain name. Success here shows that the name
    // caused the refusal, not the data.
    snprintf(c->aiFileName, sizeof c->aiFileName, "%s", "basic.aib");
    EXPECT_EQ(Char_SaveAIHints("chars/basic", c), 1);
    EXPECT_TRUE(tkt::FileExists("chars/basic/basic.aib"));
    CharData_Free(c);
}

// Learned data goes only to an AI file: an ai name that is also another file of the
// character (in any letter case, with a backslash or "./") is never written, and neither is an
// existing file that does not read as AI data; a new name or an AI file is.
TEST_F(CharLoad, AIHintsNeverReplaceAnotherFile) {
    // The length 12 keeps the NUL after the 11 letters, which would otherwise end the string. The
    // text carries the marker of an AI file but no valid contents, so the load ignores it and the
    // save may still replace it.
    const std::string aiFile = std::string("VandelorAIB\0", 12) + "of an older engine";
    struct Case {
        const char *ai;
        bool write; // the test writes `existing` there first (else: a file of the character or none)
        std::string existing; // what the file holds before
        bool saved;
        const char *log; // in the status log of the load and the save
    } cases[] = {
        {"basic.cns", false, "", false, "The AI file basic.cns is the character's cns file too"},
        {"BASIC.CMD", false, "", false, "The AI file BASIC.CMD is the character's cmd file too"},
        {".\\basic.sff", false, "", false, "the character's sprite file too"},
        {"pal1.act", false, "", false, "the character's pal1 file too"},
        // neither is there yet: the same path in another letter case and with a backslash
        {"LATER\\plan.AIB\nnotes = later/Plan.aib", false, "", false, "the character's notes file too"},
        {"basic.def", false, "", false,
         "Not saving learned AI to chars/basic/basic.def: the file there is no AI file"},
        {"notes.txt", true, "the user's notes\n", false,
         "Not saving learned AI to chars/basic/notes.txt: the file there is no AI file"},
        {"short.aib", true, "Vandelor", false, "the file there is no AI file"},
        {"fresh.aib", false, "", true, "Loading learned AI fresh.aib...OK"},
        {"old.aib", true, aiFile, true, "Ignoring invalid AI file: old.aib"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ai);
        // Restores basic.def, whose ai line the previous case changed. Files such as notes.txt
        // stay from earlier cases, which does no harm as each case uses a name of its own.
        chartest::CopyBasic();
        chartest::Replace("chars/basic/basic.def", "ai = basic.aib", std::string("ai = ") + c.ai);
        std::string path = std::string("chars/basic/") + c.ai;
        // The engine accepts backslashes in the name, but the test opens the file itself and needs
        // slashes.
        for (char &ch : path)
            if (ch == '\\') ch = '/';
        if (c.write) tkt::WriteFile(path, c.existing);
        const std::string before = tkt::ReadFile(path);
        Capture cap;
        CharData *chr = Char_Load("chars/basic", "basic.def");
        ASSERT_NE(chr, nullptr) << cap.Errors();
        // saved as the cache lets the character go while another one loads
        StatusLog_Printf("Loading character chars/other/other.def...");
        // The line printed just before has no line break, so a message from this save has to start
        // a new line first to pass the check below.
        EXPECT_EQ(Char_SaveAIHints("chars/basic", chr), c.saved ? 1 : 0);
        const std::string log = cap.Log();
        const size_t at = log.find(c.log);
        ASSERT_NE(at, std::string::npos) << log;
        // each message is a line of its own, never the end of the loading step's line
        const size_t lineStart = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
        const std::string line = log.substr(lineStart, log.find('\n', at) - lineStart);
        bool own = line == std::string("  Loading learned AI ") + c.ai + "...OK";
        for (const char *start : {"The AI file ", "Not saving learned AI to ", "Ignoring invalid AI file: "})
            own = own || line.compare(0, strlen(start), start) == 0;
        EXPECT_TRUE(own) << line;
        if (c.saved) {
            EXPECT_EQ(AIHints_FileKind(path.c_str()), 1);
            EXPECT_NE(tkt::ReadFile(path), before);
        } else {
            EXPECT_EQ(tkt::ReadFile(path), before) << "the file stays as it was";
        }
        CharData_Free(chr);
    }
}

// Boxes of a character with localcoord 640 in a 320-wide game are halved as they are read,
// and a load on another thread leaves the boxes that this thread reads at the same time as
// written.
TEST_F(CharLoad, BoxScaleBelongsToTheLoadThatReadsIt) {
    chartest::Replace("chars/basic/basic.def", "localcoord = 320,240", "localcoord = 640,480");
    Capture cap;
    CharData *c = Char_Load("chars/basic", "basic.def");
    ASSERT_NE(c, nullptr) << cap.Errors();
    AnimAction *stand = AnimSet_FindAction(c->anims, 0);
    ASSERT_NE(stand, nullptr);
    AnimElem *e = (AnimElem *)SlotArray_Find(stand->elements, 0, 0);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->clsn2, nullptr);
    // Written as -13, -92, 14, 0.
    EXPECT_EQ(e->clsn2->boxes[0].x1, -6);
    EXPECT_EQ(e->clsn2->boxes[0].y1, -46);
    EXPECT_EQ(e->clsn2->boxes[0].x2, 7);
    CharData_Free(c);

    // Every box of every action, as this thread reads the text.
    const std::string air = chartest::ReadText("chars/basic/basic.air");
    // Parses the text on the calling thread, outside of any character load, and reduces all boxes
    // to one number. Multiplying by 31 at each step makes the order count, and the weights 1, 7,
    // 13 and 17 keep the four coordinates apart, so boxes scaled by mistake show up as another
    // result. Overflow just wraps, as the sum is unsigned.
    auto boxSum = [&air]() {
        Stream *s = Stream_OpenMemory(air.data(), (long)air.size());
        TxtParse *tp = TP_Load(s, TP_MODE_PLAIN);
        Stream_Close(s);
        AnimSet *set = AIR_Parse(tp);
        TP_Free(tp);
        uint64_t sum = 0;
        for (int i = 0; set && i < set->actions->capacity; ++i) {
            if (!set->actions->slots[i].used) continue;
            AnimAction *a = (AnimAction *)SlotArray_At(set->actions, i);
            for (int k = 0; k < a->elementCount; ++k) {
                AnimElem *el = (AnimElem *)SlotArray_Find(a->elements, 0, k);
                for (ClsnList *l : {el->clsn1, el->clsn2})
                    for (int b = 0; l && b < l->filled; ++b)
                        sum = sum * 31 + (uint64_t)(l->boxes[b].x1 + 7 * l->boxes[b].y1 +
                                                    13 * l->boxes[b].x2 + 17 * l->boxes[b].y2);
            }
        }
        AnimSet_Free(set);
        return sum;
    };
    // Taken before the other thread exists, so no load can be running while the reference value is
    // computed.
    const uint64_t written = boxSum();
    const int kLoads = 30;
    std::atomic<bool> done{false};
    std::atomic<int> loads{0};
    std::thread loader([&] {
        for (int i = 0; i < kLoads; ++i) {
            CharData *d = Char_Load("chars/basic", "basic.def");
            if (d) ++loads;
            CharData_Free(d);
        }
        done = true;
    });
    int parses = 0, wrong = 0;
    // parses == 0 forces one comparison even if the loader has finished before the loop begins.
    while (!done || parses == 0) {
        // Differences are counted and not asserted in the loop: leaving the test early would
        // destroy a thread that is still joinable, which ends the program.
        if (boxSum() != written) ++wrong;
        ++parses;
    }
    loader.join();
    EXPECT_EQ(loads, kLoads);
    EXPECT_EQ(wrong, 0) << "of " << parses << " reads";
}

// The generator writes characters for tests too: another localcoord and a large state file.
TEST(CharGen, WritesALoadableCharacterWithFillerStates) {
    // This test does not use the CharLoad fixture and loads from chars/big alone. The output root
    // has to be set first, as the relative folder given to WriteCharacter is taken from there.
    gen::SetOutputRoot(tkt::CurrentDir());
    gen::CharOptions o;
    o.name = "big";
    o.extraStateBytes = 60000;
    gen::WriteCharacter("chars/big", o);
    ASSERT_FALSE(gen::OutputFailed());
    const std::string basic = std::string(TK_GAME_DIR) + "/chars/basic/";
    // A load needs a sprite archive, so the archives of the basic character are copied in under
    // the new character's name.
    tkt::WriteFile("chars/big/big.sff", tkt::ReadFile(basic + "basic.sff"));
    tkt::WriteFile("chars/big/big.snd", tkt::ReadFile(basic + "basic.snd"));
    EXPECT_GE(chartest::ReadText("chars/big/big.cns").size(), 60000u);
    Capture cap;
    CharData *c = Char_Load("chars/big", "big.def");
    ASSERT_NE(c, nullptr) << cap.Errors();
    EXPECT_NE(State_Find(c->states, 3000), nullptr);
    EXPECT_NE(State_Find(c->states, 3040), nullptr);
    CharData_Free(c);
}

} // namespace

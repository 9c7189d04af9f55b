// The fight screen: its definition's reader (values, defaults, the mirrored combo, every
// "Missing ... info" message, the bounds of what the file gives), the texts it formats, the
// life, power and combo arithmetic, the win icons, and the kit's fight screen drawn with fixed
// values of two fighters.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/sndload.h"
#include "engine/audio/sound.h"
#include "engine/graphics/decomppool.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprarchive.h"
#include "engine/graphics/sprite.h"
#include "engine/match/fightdraw.h"
#include "engine/match/fightscreen.h"
#include "engine/match/round.h"
#include "engine/characters/explod.h"
#include "engine/characters/gamesnd.h"
#include "engine/match/match.h"
#include "engine/characters/sctrl/sctrl.h"
#include "engine/support/log.h"
#include "tests/common/testfight.h"
#include "tests/common/files.h"
#include "tests/common/render_fixture.h"
#include "tests/common/sound_fixtures.h"
#include "engine/support/stream.h"
#include "tests/match/fight_fixture.h"
#include "tests/match/name_letters.h"
#include "tests/match/match_fixture.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace {

// Error ring, hosts and the fixture's files; the fight screen and the match records are reset
// before and after each test.
class FightTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!StatusLog_Get()) StatusLog_Open();
        errors = TextRing_Create(32, 1024);
        Log_SetErrorRing(errors);
        ASSERT_TRUE(ft::WriteFightFiles());
        Reset();
        // The video size that centres the round texts and mirrors the combo.
        video = g_Video;
        g_Video.gameWidth = 320;
        g_Video.gameHeight = 240;
    }
    void TearDown() override {
        MatchState *ms = &tkt::Match();
        Fight_Free(ms);
        Reset();
        Log_SetErrorRing(nullptr);
        TextRing_Free(errors);
        g_Video = video;
    }
    static void Reset() {
        MatchState *ms = &tkt::Match();
        std::memset(&ms->round, 0, sizeof ms->round);
        std::memset(ms->teams.side, 0, sizeof(TeamSide) * 2);
        ft::ClearTable();
    }
    int Read(const std::string &text, const char *path = "fd.def") {
        MatchState *ms = &tkt::Match();
        TextRing_SetPrintf("%s", errors, "");
        tkt::WriteFile(path, text);
        int ok = Fight_ReadDef(ms, path);
        errorText = ft::RingText(errors);
        return ok;
    }
    mt::TestHost host{320, 240};
    ft::TestFightHost fightHost;
    TextRing *errors = nullptr;
    std::string errorText;
    VideoState video{};
};

TEST_F(FightTest, ReadsTheDefinition) {
    MatchState *ms = &tkt::Match();
    ASSERT_EQ(Read(ft::FightText()), 1) << errorText;
    const FightScreen &f = ms->fightScreen.screen;
    EXPECT_EQ(ms->fightScreen.loaded, 1);
    EXPECT_NE(f.sprites, nullptr);
    EXPECT_NE(f.fxSprites, nullptr);
    EXPECT_NE(f.fxAnims, nullptr);
    EXPECT_EQ(f.sounds, nullptr) << "the sound system is closed";
    EXPECT_NE(f.fonts[1], nullptr);
    EXPECT_FLOAT_EQ(f.fxScale, 0.5f);
    EXPECT_EQ(f.lifeSingle[0].posX, 150);
    EXPECT_EQ(f.lifeSingle[0].rangeEnd, -100);
    EXPECT_EQ(f.lifeSingle[0].front.kind, ELEM_SPRITE);
    EXPECT_EQ(f.lifeSingle[0].front.facing, -1);
    EXPECT_EQ(f.lifeSimul[3].posY, 20);
    EXPECT_EQ(f.levelSnd[0].group, -1);
    EXPECT_EQ(f.levelSnd[2].group, 5);
    EXPECT_EQ(f.levelSnd[3].number, 3);
    // "p1.bg" names a sprite: it takes bg0's place; facings default by player.
    EXPECT_EQ(f.faceSingle[0].bg[0].kind, ELEM_SPRITE);
    EXPECT_EQ(f.faceSingle[0].bg[0].group, 5);
    EXPECT_EQ(f.faceSingle[0].facing, 1);
    EXPECT_EQ(f.faceSingle[1].facing, -1);
    EXPECT_EQ(f.faceSimul[2].facing, 1);
    EXPECT_EQ(f.faceSimul[3].facing, -1);
    EXPECT_EQ(f.faceTurns[1].facing, 1) << "p2.teammate.facing sets the face's facing";
    EXPECT_EQ(f.faceTurns[0].teammateSpacingX, 10);
    EXPECT_EQ(f.time.framesPerCount, 30);
    // One combo description for both sides: side 2 mirrored.
    EXPECT_EQ(f.combo[0].posX, 20);
    EXPECT_EQ(f.combo[0].startX, -30);
    EXPECT_EQ(f.combo[1].posX, 319 - 20);
    EXPECT_EQ(f.combo[1].startX, 320 + 30 - 1);
    EXPECT_EQ(f.combo[0].displayTime, 90);
    EXPECT_EQ(f.combo[1].counterShake, 1);
    // Side 2's texts are right-aligned, not mirrored.
    EXPECT_EQ(f.combo[0].counter.alignment, 1);
    EXPECT_EQ(f.combo[1].counter.alignment, -1);
    EXPECT_EQ(f.combo[1].text.alignment, -1);
    EXPECT_EQ(f.combo[1].counter.facing, 0);
    EXPECT_EQ(f.combo[1].text.facing, 0);
    EXPECT_STREQ(f.combo[0].counterFormat, "%i");
    EXPECT_STREQ(f.combo[1].textFormat, "%i hits");
    // [Round]: given values, defaults, KO times 10 later, offsets.
    const FightRound &r = f.round;
    EXPECT_EQ(r.matchWins, 3);
    EXPECT_EQ(r.maxDrawGames, 1);
    EXPECT_EQ(r.startWaitTime, 30);
    EXPECT_EQ(r.introTime, 70);
    EXPECT_EQ(r.winTime, 60);
    EXPECT_EQ(r.slowTime, 60);
    EXPECT_EQ(r.overHitTime, 10);
    EXPECT_EQ(r.overWinTime, 45);
    EXPECT_EQ(r.overTime, 150);
    EXPECT_EQ(r.koTime, 15);
    EXPECT_EQ(r.koSndTime, 15);
    EXPECT_EQ(r.fightSnd.group, -1);
    EXPECT_STREQ(r.roundDefaultFormat, "Round %i");
    EXPECT_STREQ(r.fight.text, "Fight!");
    EXPECT_STREQ(r.ko.text, "K.O");
    EXPECT_FLOAT_EQ(r.fight.offsetX, 4);
    EXPECT_FLOAT_EQ(r.fight.offsetY, 5);
    EXPECT_FLOAT_EQ(r.ko.offsetX, 160) << "half the video width";
    EXPECT_FLOAT_EQ(r.ko.offsetY, 120);
    EXPECT_EQ(f.useIconUpTo, 3);
    EXPECT_EQ(f.winIcon[0].icons[WINICON_NORMAL].kind, ELEM_SPRITE);
    EXPECT_EQ(f.winIcon[0].iconOffsetX, -8);
    ASSERT_NE(ms->fightScreen.playerExplods, nullptr);
    ASSERT_NE(ms->fightScreen.sysExplods, nullptr);
    EXPECT_EQ(ms->fightScreen.playerExplods->capacity, 64);
    EXPECT_EQ(ms->fightScreen.sysExplods->capacity, 64);
    // Reading again replaces the first (the sanitizer build checks that nothing leaks).
    ASSERT_EQ(Read(ft::FightText("Files", "")), 1);
    Fight_Free(ms);
    EXPECT_EQ(ms->fightScreen.loaded, 0);
    EXPECT_EQ(ms->fightScreen.sysExplods, nullptr);
    Fight_Free(ms);
}

TEST_F(FightTest, MissingPartsGiveTheirMessage) {
    MatchState *ms = &tkt::Match();
    struct Case {
        std::string from, to;
        const char *message;
    } cases[] = {
        {"[Files]", "[NoFiles]", "Missing files info\n"},
        {"sff = fd.sff\n", "", "Can't read Files|sff\n"},
        {"snd = fd.snd\n", "", "Can't read Files|snd\n"},
        {"fightfx.sff = fx.sff\n", "", "Can't read Files|fightfx.sff\n"},
        {"fightfx.air = fx.air\n", "", "Can't read Files|fightfx.air\n"},
        {"common.snd = common.snd\n", "", "Can't read Files|common.snd\n"},
        {"sff = fd.sff", "sff = none.sff", "Can't find file none.sff"},
        {"sff = fd.sff", "sff = fx.air", "fx.air: not a sprite archive\n"},
        {"fightfx.air = fx.air", "fightfx.air = fd.sff", "Can't load "},
        {"[Lifebar]", "[NoLifebar]", "Missing lifebar info\n"},
        {"[Turns Lifebar]", "[NoTurnsLifebar]", "Missing turns lifebar info\n"},
        {"[Simul Lifebar]", "[NoSimulLifebar]", "Missing simul lifebar info\n"},
        {"[Powerbar]", "[NoPowerbar]", "Missing Powerbar info\n"},
        {"[Face]", "[NoFace]", "Missing face info\n"},
        {"[Simul Face]", "[NoSimulFace]", "Missing simul face info\n"},
        {"[Turns Face]", "[NoTurnsFace]", "Missing turns face info\n"},
        {"[Name]", "[NoName]", "Missing name info\n"},
        {"[Simul Name]", "[NoSimulName]", "Missing simul name info\n"},
        {"[Turns Name]", "[NoTurnsName]", "Missing turns name info\n"},
        {"[Time]", "[NoTime]", "Missing time info\n"},
        {"[Combo]", "[NoCombo]", "Missing combo info\n"},
        {"[Round]", "[NoRound]", "Missing round info\n"},
        {"[WinIcon]", "[NoWinIcon]", "Missing winicon info\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        std::string text = ft::FightText();
        size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        EXPECT_EQ(Read(text), 0);
        EXPECT_NE(errorText.find(c.message), std::string::npos) << errorText;
        // A failed read leaves nothing loaded.
        EXPECT_EQ(ms->fightScreen.loaded, 0);
        EXPECT_EQ(ms->fightScreen.screen.sprites, nullptr);
        EXPECT_EQ(ms->fightScreen.sysExplods, nullptr);
    }
    EXPECT_EQ(Fight_ReadDef(ms, "nothing.def"), 0);
    EXPECT_NE(ft::RingText(errors).find("Can't open nothing.def: No such file or directory\n"),
              std::string::npos);
}

TEST_F(FightTest, CountsFromTheFileAreBounded) {
    MatchState *ms = &tkt::Match();
    struct Case {
        const char *group, *key, *value;
        int framesPerCount, useIconUpTo;
    } cases[] = {
        {"Time", "framespercount", "0", 1, 3},  {"Time", "framespercount", "-60", 1, 3},
        {"Time", "framespercount", "1", 1, 3},  {"WinIcon", "useiconupto", "50", 30, 9},
        {"WinIcon", "useiconupto", "9", 30, 9}, {"WinIcon", "useiconupto", "-4", 30, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        // The case's line replaces the fixture's own.
        std::string text = ft::FightText();
        size_t at = text.find(std::string(c.key) + " = ");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, text.find('\n', at) - at, std::string(c.key) + " = " + c.value);
        ASSERT_EQ(Read(text), 1) << errorText;
        EXPECT_EQ(ms->fightScreen.screen.time.framesPerCount, c.framesPerCount);
        EXPECT_EQ(ms->fightScreen.screen.useIconUpTo, c.useIconUpTo);
    }
}

TEST(FightFormat, TextsOfTheDefinitionAreNeverFormats) {
    const FightFormatArg n7{0, 7, nullptr}, name{1, 0, "Basic"}, other{1, 0, "Kit"};
    struct Case {
        const char *format;
        std::vector<FightFormatArg> args;
        const char *out;
    } cases[] = {
        {"Round %i", {n7}, "Round 7"},
        {"%03d hits", {n7}, "007 hits"},
        {"%i%% done", {n7}, "7% done"},
        {"%s wins", {name}, "Basic wins"},
        {"%s and %s win", {name, other}, "Basic and Kit win"},
        {"%-6s|", {name}, "Basic |"},
        {"%c", {FightFormatArg{0, 111, nullptr}}, "o"},
        {"%ld", {n7}, "7"},
        // What does not match the value, or has none, stays as written.
        {"%s wins", {n7}, "%s wins"},
        {"%i hits", {name}, "%i hits"},
        {"%s and %s win", {name}, "Basic and %s win"},
        {"%n%p%f", {n7}, "%n%p%f"},
        {"100%", {n7}, "100%"},
        {"no conversion", {n7}, "no conversion"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        char out[64];
        Fight_FormatText(out, sizeof out, c.format, c.args.data(), (int)c.args.size());
        EXPECT_STREQ(out, c.out);
    }
    char small[6];
    Fight_FormatText(small, sizeof small, "%s wins", &name, 1);
    EXPECT_STREQ(small, "Basic");
}

// ---- life, power and combo arithmetic ------------------------------------------------

TEST(FightBars, WidthsOfTheRedAndShownParts) {
    struct Case {
        int red, shown, max, width, redWidth, shownWidth;
    } cases[] = {
        {1000, 1000, 1000, 117, 117, 117}, // the + 1 never passes the red part
        {850, 700, 1000, 117, 99, 82},
        {1000, 1, 1000, 100, 100, 1},
        {500, 0, 1000, 100, 50, 0},
        {0, 0, 1000, 100, 0, 0},
        {1, 1, 1, 100, 100, 100},
        // A maximum of 0 counts as 1 (no division by zero).
        {0, 0, 0, 100, 0, 0},
        {2, 1, 0, 50, 100, 51},
        // Values near the integer limit do not overflow.
        {2000000000, 2000000000, 2000000000, 300, 300, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.red) + "/" + std::to_string(c.shown) + "/" + std::to_string(c.max));
        int redW = -1, shownW = -1;
        Fight_BarWidths(c.red, c.shown, c.max, c.width, &redW, &shownW);
        EXPECT_EQ(redW, c.redWidth);
        EXPECT_EQ(shownW, c.shownWidth);
    }
}

TEST_F(FightTest, LifeCountsDownAndTheRedPartFollows) {
    MatchState *ms = &tkt::Match();
    ASSERT_EQ(Read(ft::FightText()), 1) << errorText;
    ft::TestPlayer p(1, "One", 700, 1000);
    ft::SeatPlayers({&p});
    FightBarValues &v = ms->fightScreen.bars[0];
    v.shownLife = v.redLife = 1000;
    // While hit: the shown life falls by a tenth of the gap + max x 9 / 1000, the red part waits.
    p.rec.moveType = MoveType::Hit;
    const int shown[] = {961, 925, 893, 864, 838, 815, 794, 775, 758, 743, 729, 717, 706, 700, 700};
    for (int want : shown) {
        Fight_UpdateBars(Match_FightDrawing(ms));
        EXPECT_EQ(v.shownLife, want);
        EXPECT_EQ(v.redLife, 1000);
    }
    // Lying down for more than 60 ticks counts as not being hit: the red part follows.
    p.rec.stateno = 5150;
    p.rec.stateTime = 61;
    const int red[] = {970, 943, 918, 896, 876};
    for (int want : red) {
        Fight_UpdateBars(Match_FightDrawing(ms));
        EXPECT_EQ(v.redLife, want);
    }
    // Paused or in slow motion nothing moves.
    p.rec.life = 300;
    host.paused = 1;
    Fight_UpdateBars(Match_FightDrawing(ms));
    EXPECT_EQ(v.shownLife, 700);
    host.paused = 0;
    ms->round.slowRate = 500;
    Fight_UpdateBars(Match_FightDrawing(ms));
    EXPECT_EQ(v.shownLife, 700);
    ms->round.slowRate = 0;
    // Rising life climbs by at most max x 40 / 1000 a frame; the red part comes along.
    p.rec.life = 1000;
    v.shownLife = v.redLife = 900;
    Fight_UpdateBars(Match_FightDrawing(ms));
    EXPECT_EQ(v.shownLife, 940);
    Fight_UpdateBars(Match_FightDrawing(ms));
    Fight_UpdateBars(Match_FightDrawing(ms));
    EXPECT_EQ(v.shownLife, 1000);
    EXPECT_EQ(v.redLife, 1000);
}

TEST_F(FightTest, ALifeMaximumOfZeroDividesNothing) {
    MatchState *ms = &tkt::Match();
    ASSERT_EQ(Read(ft::FightText()), 1) << errorText;
    ft::TestPlayer p(1, "Zero", 0, 0);
    ft::TestPlayer q(2, "Neg", 5, -3);
    ft::SeatPlayers({&p, &q});
    ms->fightScreen.bars[0] = FightBarValues{3, 5, 0, 0};
    ms->fightScreen.bars[1] = FightBarValues{9, 9, 0, 0};
    for (int i = 0; i < 10; ++i)
        Fight_UpdateBars(Match_FightDrawing(ms));
    EXPECT_EQ(ms->fightScreen.bars[0].shownLife, 0) << "a and b count as 1";
    EXPECT_EQ(ms->fightScreen.bars[0].redLife, 0);
    EXPECT_EQ(ms->fightScreen.bars[1].shownLife, 5);
    Fight_DrawBars(Match_FightDrawing(ms), -1); // widths with a maximum of 1: no division by zero
}

// A round's start is the one place the bars are reset: the life bars at the players' life, a
// power bar at the last power set outright before it, the other power bar running on.
TEST_F(FightTest, TheRoundsStartResetsTheBars) {
    MatchState *ms = &tkt::Match();
    ASSERT_EQ(Read(ft::FightText()), 1) << errorText;
    ft::TestPlayer p(1, "One", 700, 1000);
    ft::TestPlayer q(2, "Two", 400, 1000);
    ft::SeatPlayers({&p, &q});
    FightBarValues &v = ms->fightScreen.bars[0], &w = ms->fightScreen.bars[1];
    v = FightBarValues{1000, 1000, 500, 0};
    w = FightBarValues{1000, 1000, 1200, 1};
    p.power = 2500;
    q.power = 1800;
    Fight_ShowPower(&ms->fightScreen, 1, 0);
    Fight_ShowPower(&ms->fightScreen, 1, 2500);
    Fight_ShowPower(&ms->fightScreen, 9, 3000); // no root player's slot: nothing
    EXPECT_EQ(v.shownPower, 500) << "shown from the round's start";
    Fight_ResetRound(&ms->fightScreen, &ms->players);
    EXPECT_EQ(v.shownLife, 700);
    EXPECT_EQ(v.redLife, 700);
    EXPECT_EQ(w.shownLife, 400);
    EXPECT_EQ(v.shownPower, 2500);
    EXPECT_EQ(v.powerLevel, 2);
    EXPECT_EQ(w.shownPower, 1200) << "no power set outright: the bar runs on";
    EXPECT_EQ(w.powerLevel, 1);
    // The power set outright counts for that start only.
    v.shownPower = 2000;
    Fight_ResetRound(&ms->fightScreen, &ms->players);
    EXPECT_EQ(v.shownPower, 2000);
}

TEST_F(FightTest, PowerRisesAndEachNewLevelSoundsOnce) {
    MatchState *ms = &tkt::Match();
    ASSERT_EQ(Read(ft::FightText()), 1) << errorText;
    // The level sounds through the mixer on the dummy driver: each level its own chunk, and
    // what starts is read from the mixer's slots.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(Sound_Init(8, 22050, 1, 0, 10, 2, 16), 1);
    Mix_Chunk *chunks[4] = {};
    SoundSet *set = SoundSet_Create(4);
    for (int level = 2; level <= 3; ++level) { // level 1 has no sound
        sfxtest::Bytes wav =
            sfxtest::MakeWav(22050, 8, 1, sfxtest::SineU8(4 * 22050, 22050, 220 * level, 20));
        Stream *s = Stream_OpenMemory(wav.data(), (long)wav.size());
        int st = 0;
        chunks[level] = Sound_LoadWav(s, &st);
        Stream_Close(s);
        SoundSet_Add(set, 5, level, chunks[level]);
    }
    // The fight screen sounds by the match's rules: sound on at full volume.
    const MatchRules savedRules = ms->config.rules;
    MatchRules_InitNeutral(&ms->config.rules);
    SoundSet *savedSounds = ms->fightScreen.screen.sounds;
    ms->fightScreen.screen.sounds = set;
    std::vector<std::string> sounds;
    // Records the sounds started since the last call, then stops them.
    auto collect = [&] {
        for (int i = 0; i < g_SoundMixer.slotCount; i++) {
            const SoundSlot &slot = g_SoundMixer.slots[i];
            if (!slot.chunk || slot.channel < 0 || !Mix_Playing(slot.channel)) continue;
            for (int level = 2; level <= 3; ++level)
                if (slot.chunk == chunks[level])
                    sounds.push_back("5," + std::to_string(level) + " at " +
                                     std::to_string(Mix_Volume(slot.channel, -1) * 100 / MIX_MAX_VOLUME));
        }
        Sound_Stop(-1);
        Sound_ReleaseFinished();
    };
    ft::TestPlayer p(1, "One", 1000, 1000);
    ft::SeatPlayers({&p});
    FightBarValues &v = ms->fightScreen.bars[0];
    p.power = 900;
    v.shownPower = 900;
    Fight_UpdateBars(Match_FightDrawing(ms));
    collect();
    EXPECT_EQ(v.powerLevel, 0);
    EXPECT_TRUE(sounds.empty());
    // 900 to 3100 within one frame: only the level 3 sound.
    p.power = 3100;
    Fight_UpdateBars(Match_FightDrawing(ms));
    collect();
    EXPECT_EQ(sounds, std::vector<std::string>{"5,3 at 100"});
    EXPECT_EQ(v.powerLevel, 3);
    EXPECT_EQ(v.shownPower, 900 + 2200 / 20 + 15);
    // The shown power climbs by (power - shown) / 20 + 15 and never passes the power.
    int last = v.shownPower;
    for (int i = 0; i < 200; ++i) {
        Fight_UpdateBars(Match_FightDrawing(ms));
        collect();
        EXPECT_GE(v.shownPower, last);
        last = v.shownPower;
    }
    EXPECT_EQ(v.shownPower, 3100);
    // Falling levels are silent, also onto a level that has a sound; climbing again plays the new
    // level's sound (level 1 has none).
    p.power = 2500;
    Fight_UpdateBars(Match_FightDrawing(ms));
    collect();
    EXPECT_EQ(v.powerLevel, 2);
    EXPECT_EQ(sounds, std::vector<std::string>{"5,3 at 100"}) << "falling to level 2";
    p.power = 1500;
    Fight_UpdateBars(Match_FightDrawing(ms));
    collect();
    EXPECT_EQ(v.shownPower, 1500);
    EXPECT_EQ(v.powerLevel, 1);
    p.power = 2000;
    Fight_UpdateBars(Match_FightDrawing(ms));
    collect();
    EXPECT_EQ(sounds, (std::vector<std::string>{"5,3 at 100", "5,2 at 100"}));
    ms->fightScreen.screen.sounds = savedSounds;
    ms->config.rules = savedRules;
    Sound_Shutdown();
    SoundSet_Free(set);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST_F(FightTest, ComboCountsShowsAndSlides) {
    MatchState *ms = &tkt::Match();
    ASSERT_EQ(Read(ft::FightText()), 1) << errorText;
    FightComboState &c = ms->fightScreen.combos[0];
    // One hit never shows.
    Fight_ComboAdd(Match_FightDrawing(ms), 1, 1);
    EXPECT_EQ(c.hits, 1);
    EXPECT_EQ(c.shown, 0);
    EXPECT_EQ(c.displayTimer, 0);
    // The second starts the display from start.x; it slides toward pos by an eighth + 1.
    Fight_ComboAdd(Match_FightDrawing(ms), 1, 1);
    EXPECT_EQ(c.shown, 2);
    EXPECT_EQ(c.x, -30);
    EXPECT_EQ(c.displayTimer, 90);
    const int xs[] = {-23, -17, -12, -7, -3, 0, 3, 6, 8, 10, 12, 14, 15, 16, 17, 18, 19, 20, 20};
    for (int want : xs) {
        c.continuing = 1;
        Fight_ComboUpdate(Match_FightDrawing(ms), 1);
        EXPECT_EQ(c.x, want);
    }
    // 1000 hits show 999.
    Fight_ComboAdd(Match_FightDrawing(ms), 1, 998);
    EXPECT_EQ(c.hits, 1000);
    EXPECT_EQ(c.shown, 999);
    // A combo not marked continuing loses its hits; the display stays until its time runs out,
    // then slides back by 3 a frame (game width 320) and hides on reaching start.x.
    Fight_ComboUpdate(Match_FightDrawing(ms), 1);
    EXPECT_EQ(c.hits, 0);
    EXPECT_EQ(c.shown, 999);
    while (c.displayTimer > 0)
        Fight_ComboUpdate(Match_FightDrawing(ms), 1);
    EXPECT_EQ(c.x, 20);
    Fight_ComboUpdate(Match_FightDrawing(ms), 1);
    EXPECT_EQ(c.x, 17);
    int frames = 1;
    while (c.shown != 0 && frames < 100) {
        Fight_ComboUpdate(Match_FightDrawing(ms), 1);
        ++frames;
    }
    EXPECT_EQ(c.x, -30);
    EXPECT_EQ(frames, 17) << "50 units at 3 a frame";
    // Side 2 (mirrored by the single description) slides in from the right.
    FightComboState &d = ms->fightScreen.combos[1];
    Fight_ComboAdd(Match_FightDrawing(ms), 2, 3);
    EXPECT_EQ(d.x, 349);
    d.continuing = 1;
    Fight_ComboUpdate(Match_FightDrawing(ms), 2);
    EXPECT_EQ(d.x, 342);
    // Other teams are ignored.
    Fight_ComboAdd(Match_FightDrawing(ms), 0, 5);
    Fight_ComboAdd(Match_FightDrawing(ms), 3, 5);
}

TEST_F(FightTest, ComboTrackingKeepsACombosWhileItsTargetIsHit) {
    MatchState *ms = &tkt::Match();
    ASSERT_EQ(Read(ft::FightText()), 1) << errorText;
    ft::TestPlayer a(1, "A", 1000, 1000), d(2, "D", 1000, 1000);
    ft::SeatPlayers({&a, &d});
    a.rec.targets[0].target = &d.rec;
    struct Case {
        int attackerMove, targetMove, targetState, targetStateTime;
        bool continuing;
    } cases[] = {
        {0, 2, 5000, 3, true},  // the target is being hit
        {1, 0, 0, 0, true},     // the attack goes on
        {0, 2, 5150, 0, true},  // lying down, but not yet
        {0, 2, 5150, 4, false}, // lying down: the combo is over
        {0, 0, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.targetState) + "/" + std::to_string(c.targetStateTime));
        ms->fightScreen.combos[0].continuing = 0;
        a.rec.targets[0].target = &d.rec;
        a.rec.moveType = (MoveType)(c.attackerMove);
        d.rec.moveType = (MoveType)(c.targetMove);
        d.rec.stateno = c.targetState;
        d.rec.stateTime = c.targetStateTime;
        Fight_ComboTrack(Match_FightDrawing(ms), &a.rec);
        EXPECT_EQ(ms->fightScreen.combos[0].continuing, c.continuing ? 1 : 0);
        EXPECT_EQ(a.rec.targets[0].target, c.continuing ? &d.rec : nullptr)
            << "an ended combo lets its targets go";
    }
}

TEST_F(FightTest, RoundAnnouncementsAtTheirTimes) {
    MatchState *ms = &tkt::Match();
    ASSERT_EQ(Read(ft::FightText()), 1) << errorText;
    ft::TestPlayer one(1, "One", 1000, 1000), two(2, "Two", 0, 1000), three(3, "Three", 1000, 1000);
    ExplodList *list = ms->fightScreen.sysExplods;
    auto texts = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < list->capacity; ++i)
            if (list->items[i].active) out.push_back(list->items[i].text);
        Explod_ClearList(list);
        return out;
    };
    RoundState &rs = ms->round;
    struct Case {
        const char *what;
        int state, roundNo, intro, timer, overMark, winner, winType, third, demo;
        std::vector<std::string> texts;
    } cases[] = {
        {"round 2", 1, 2, 2, 0, 0, 0, 0, 0, 0, {"Two", "Round 2"}},
        {"round 12", 1, 12, 2, 0, 0, 0, 0, 0, 0, {"Round 12"}},
        {"not yet", 1, 2, 1, 0, 0, 0, 0, 0, 0, {}},
        {"a demo calls no round", 1, 2, 2, 0, 0, 0, 0, 0, 1, {}},
        {"fight", 2, 1, 0, 1, 0, 0, 0, 0, 0, {"Fight!"}},
        {"a demo calls no fight", 2, 1, 0, 1, 0, 0, 0, 0, 1, {}},
        {"KO ten ticks later", 3, 1, 0, 16, 0, 1, 1, 0, 0, {"K.O"}},
        {"KO time not reached", 3, 1, 0, 6, 0, 1, 1, 0, 0, {}},
        {"time over after the over mark", 4, 1, 0, 6, 10, 0, 3, 0, 0, {"Time"}},
        {"winner 2", 4, 1, 0, 61, 0, 2, 1, 0, 0, {"Two wins"}},
        {"a team of two wins", 4, 1, 0, 61, 0, 1, 1, 1, 0, {"One and Three win"}},
        {"a time-over draw", 4, 1, 0, 61, 0, 0, 3, 0, 0, {"Draw with Two"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.third)
            ft::SeatPlayers({&one, &two, &three});
        else
            ft::SeatPlayers({&one, &two});
        rs = RoundState{};
        rs.state = (RoundPhase)(c.state);
        rs.roundNo = c.roundNo;
        rs.introCounter = c.intro;
        rs.stateTimer = c.timer;
        rs.overMark = c.overMark;
        rs.winner = c.winner;
        rs.winType = (WinType)(c.winType);
        host.demoMode = c.demo;
        Fight_Update(Match_FightDrawing(ms));
        EXPECT_EQ(texts(), c.texts);
    }
    // The announcements sit at the [Round] position plus their own offset.
    rs = RoundState{};
    rs.state = RoundPhase::Fight;
    rs.stateTimer = 1;
    host.demoMode = 0;
    Fight_Update(Match_FightDrawing(ms));
    int slot = Explod_FindIndex(list, ms->fightScreen.screen.round.fight.serial, 0);
    ASSERT_GE(slot, 0);
    EXPECT_DOUBLE_EQ(list->items[slot].pos.x, 0 + 4);
    EXPECT_DOUBLE_EQ(list->items[slot].pos.y, 0 + 5);
}

// ---- win icons -------------------------------------------------------------------------

TEST_F(FightTest, WinIconTypesFromTheKnockOut) {
    MatchState *ms = &tkt::Match();
    ft::TestPlayer a(1, "A", 1000, 1000), b(2, "B", 400, 1000);
    ft::SeatPlayers({&a, &b});
    ms->round.state = RoundPhase::Fight;
    struct Case {
        int type, attributes, want;
    } cases[] = {
        {-1, 0, WINICON_NORMAL},
        // the other bits keep the normal icon: a normal attack or projectile, the state bits
        {-1, 0x08, WINICON_NORMAL},
        {-1, 0x200, WINICON_NORMAL},
        {-1, 0x07 | 0x08 | 0x200, WINICON_NORMAL},
        {-1, 0x40, WINICON_THROW},
        {-1, 0x100, WINICON_HYPER}, // a throw bit that hyper shares
        {-1, 0x80, WINICON_SPECIAL},
        {-1, 0x10, WINICON_SPECIAL},
        {-1, 0x400, WINICON_SPECIAL},
        {-1, 0x20, WINICON_HYPER},
        {-1, 0x800, WINICON_HYPER},
        {-1, 0x40 | 0x20, WINICON_HYPER}, // special and hyper replace throw
        {-1, 0x80 | 0x10, WINICON_SPECIAL},
        {-1, 0x10 | 0x20, WINICON_SPECIAL},
        {WINICON_TIME, 0x20, WINICON_TIME},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.attributes));
        ms->round.wins[1] = 0;
        Round_SetWinIcon(Match_RoundMachine(ms), 1, c.type, c.attributes);
        EXPECT_EQ(ms->round.winIcons[0][0], c.want);
        EXPECT_EQ(ms->round.perfect[0][0], WINICON_PERFECT) << "side 1 is at full life";
    }
    // Side 2 is not at full life; its icon goes to its next win.
    ms->round.wins[2] = 3;
    Round_SetWinIcon(Match_RoundMachine(ms), 2, -1, 0);
    EXPECT_EQ(ms->round.winIcons[1][3], WINICON_NORMAL);
    EXPECT_EQ(ms->round.perfect[1][3], -1);
    EXPECT_EQ(Match_TeamAtFullLife(&tkt::Match().players, 1), 1);
    EXPECT_EQ(Match_TeamAtFullLife(&tkt::Match().players, 2), 0);
    // Nothing in round state 3, nor beyond the ten entries.
    ms->round.winIcons[0][0] = -1;
    ms->round.wins[1] = 0;
    ms->round.state = RoundPhase::PreOver;
    Round_SetWinIcon(Match_RoundMachine(ms), 1, 2, 0);
    EXPECT_EQ(ms->round.winIcons[0][0], -1);
    ms->round.state = RoundPhase::Fight;
    ms->round.wins[1] = 10;
    Round_SetWinIcon(Match_RoundMachine(ms), 1, 2, 0);
    // A knock-out by a teammate gives the other side the teammate icon.
    ms->round.wins[1] = 0;
    ms->round.wins[2] = 0;
    Round_AddWinIcon(Match_RoundMachine(ms), 1, 1, 0x20);
    EXPECT_EQ(ms->round.winIcons[1][0], WINICON_TEAMMATE);
    Round_AddWinIcon(Match_RoundMachine(ms), 2, 1, 0x20);
    EXPECT_EQ(ms->round.winIcons[1][0], WINICON_HYPER);
}

// ---- what is drawn ------------------------------------------------------------------------

class FightDrawTest : public rt::RenderEnv {
  protected:
    void SetUp() override {
        MatchState *ms = &tkt::Match();
        rt::RenderEnv::SetUp();
        if (!StatusLog_Get()) StatusLog_Open();
        errors = TextRing_Create(32, 1024);
        Log_SetErrorRing(errors);
        std::memset(&ms->round, 0, sizeof ms->round);
        std::memset(ms->teams.side, 0, sizeof(TeamSide) * 2);
        ft::ClearTable();
    }
    void TearDown() override {
        MatchState *ms = &tkt::Match();
        Fight_Free(ms);
        std::memset(&ms->round, 0, sizeof ms->round);
        std::memset(ms->teams.side, 0, sizeof(TeamSide) * 2);
        ft::ClearTable();
        if (kitSprites) SprSet_Free(kitSprites);
        if (ownPool) {
            DecompPool_Free(g_DecompPool);
            g_DecompPool = kitPool;
        }
        Log_SetErrorRing(nullptr);
        TextRing_Free(errors);
        rt::RenderEnv::TearDown();
    }
    // The live text explods of the system list.
    std::vector<std::string> Texts() {
        MatchState *ms = &tkt::Match();
        std::vector<std::string> out;
        ExplodList *list = ms->fightScreen.sysExplods;
        for (int i = 0; list && i < list->capacity; ++i)
            if (list->items[i].active && list->items[i].kind == 3) out.push_back(list->items[i].text);
        return out;
    }
    // Reads the kit's fight screen (data/fight.def of the game folder) and the default
    // character's sprites into kitSprites, kept compressed and decoded through a pool of the
    // test's own (the engine's is put back at the end).
    void ReadKit() {
        kitPool = g_DecompPool;
        g_DecompPool = DecompPool_Create(1 << 22);
        ownPool = true;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(TK_GAME_DIR), 0);
        int ok = Fight_ReadDef(&tkt::Match(), "data/fight.def");
        kitSprites = SFF_Load("chars/basic/basic.sff");
        ASSERT_EQ(chdir(cwd), 0);
        ASSERT_EQ(ok, 1) << ft::RingText(errors);
        ASSERT_NE(kitSprites, nullptr);
    }
    mt::TestHost host{320, 240};
    ft::TestFightHost fightHost;
    TextRing *errors = nullptr;
    SprSet *kitSprites = nullptr;
    DecompPool *kitPool = nullptr; // the engine's pool while the test's own is in place
    bool ownPool = false;
};

TEST_F(FightDrawTest, TheTimerCountsInFramesPerCountAndShowsOWithoutALimit) {
    MatchState *ms = &tkt::Match();
    ASSERT_TRUE(ft::WriteFightFiles());
    tkt::WriteFile("fd.def", ft::FightText("Time", "counter.font = 1,0,0\ncounter.displaytime = 5\n"));
    ASSERT_EQ(Fight_ReadDef(ms, "fd.def"), 1) << ft::RingText(errors);
    struct Case {
        int timer;
        const char *text;
    } cases[] = {{-1, "o"}, {3000, "100"}, {29, "0"}, {30, "1"}, {0, "0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.timer);
        Explod_ClearList(ms->fightScreen.sysExplods);
        ms->round.roundTimer = c.timer;
        Fight_DrawBars(Match_FightDrawing(ms), -1);
        EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
    }
}

TEST_F(FightDrawTest, MoreWinsThanIconsShowTheCounter) {
    MatchState *ms = &tkt::Match();
    ASSERT_TRUE(ft::WriteFightFiles());
    tkt::WriteFile("fd.def",
                   ft::FightText("WinIcon", "p1.counter.font = 1,0,0\np1.counter.displaytime = 5\n"));
    ASSERT_EQ(Fight_ReadDef(ms, "fd.def"), 1) << ft::RingText(errors);
    ms->round.roundTimer = -1;
    ms->teams.side[0].winsNeeded = 2;
    for (int k = 0; k < 10; ++k)
        ms->round.winIcons[0][k] = WINICON_NORMAL, ms->round.perfect[0][k] = -1;
    const uint16_t icon = mt::Colour565(20);
    struct Case {
        int wins;
        bool counter;
        int icons;
    } cases[] = {{5, true, 0}, {4, true, 0}, {3, false, 3}, {2, false, 2}, {0, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wins);
        fillTarget(0);
        Explod_ClearList(ms->fightScreen.sysExplods);
        ms->round.wins[1] = c.wins;
        Fight_DrawBars(Match_FightDrawing(ms), -1);
        std::vector<std::string> texts = Texts();
        texts.erase(std::remove(texts.begin(), texts.end(), std::string("o")), texts.end());
        EXPECT_EQ(texts,
                  c.counter ? std::vector<std::string>{std::to_string(c.wins)} : std::vector<std::string>{});
        int pixels = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                pixels += px(x, y) == icon;
        EXPECT_EQ(pixels, c.icons * 49) << "7 x 7 icons";
    }
}

// A turns team of three waits with its other members' faces in a row (from 2, 30, 10 apart), and
// those already beaten carry the KO mark (the 7 x 7 icon of colour 20 centred on the face's
// place): none while the first fights, the first while the second fights, the first two while the
// last fights.
TEST_F(FightDrawTest, ATurnsTeamMarksItsBeatenMembersKnockedOut) {
    MatchState *ms = &tkt::Match();
    ASSERT_TRUE(ft::WriteFightFiles());
    tkt::WriteFile("fd.def", ft::FightText("Turns Face", "p1.teammate.ko.spr = 4,0\n"));
    ASSERT_EQ(Fight_ReadDef(ms, "fd.def"), 1) << ft::RingText(errors);
    ms->round.roundTimer = -1;
    ms->teams.side[0].count = 3;
    const uint16_t icon = mt::Colour565(20);
    // The icon pixels over the k-th place of the row.
    auto marks = [&](int k) {
        int n = 0;
        for (int y = 20; y < 40; ++y)
            for (int x = 2 + 10 * k - 4; x < 2 + 10 * k + 5; ++x)
                n += x >= 0 && px(x, y) == icon;
        return n;
    };
    const struct Case {
        int current;
        int marked[2];                                      // icon pixels at the row's two places
    } cases[] = {{0, {0, 0}}, {1, {42, 0}}, {2, {42, 49}}}; // the first icon's left column is off the screen
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current);
        ms->teams.side[0].current = c.current;
        fillTarget(0);
        Explod_ClearList(ms->fightScreen.sysExplods);
        Fight_DrawBars(Match_FightDrawing(ms), -1);
        EXPECT_EQ(marks(0), c.marked[0]);
        EXPECT_EQ(marks(1), c.marked[1]);
    }
}

// With counter.shake, the combo counter jumps outward for a moment right after a hit: two
// ticks after it (the display timer 2 below its time) side 1's counter is drawn 2 pixels to the
// right, side 2's 2 pixels to the left; four ticks after it it is back in place.
TEST_F(FightDrawTest, TheComboCounterShakesOutward) {
    MatchState *ms = &tkt::Match();
    ASSERT_TRUE(ft::WriteFightFiles());
    tkt::WriteFile("fd.def", ft::FightText("Combo", "counter.font = 1,0,1\n"));
    ASSERT_EQ(Fight_ReadDef(ms, "fd.def"), 1) << ft::RingText(errors);
    for (int team = 1; team <= 2; ++team) {
        SCOPED_TRACE(team);
        const FightCombo &d = ms->fightScreen.screen.combo[team - 1];
        FightComboState &c = ms->fightScreen.combos[team - 1];
        c.shown = c.hits = 5;
        c.x = d.posX;
        // The left edge of what is drawn with the display timer this far below its time.
        auto left = [&](int below) {
            c.displayTimer = d.displayTime - below;
            fillTarget(0);
            Fight_DrawCombo(Match_FightDrawing(ms), team);
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            EXPECT_TRUE(bounds(0, x1, y1, x2, y2)) << "the combo is drawn";
            return x1;
        };
        const int still = left(0);
        EXPECT_EQ(left(2) - still, team == 1 ? 2 : -2);
        EXPECT_EQ(left(4), still);
        c = FightComboState{};
    }
}

// The kit's fight screen (data/fight.def of the game folder) with two fighters of the default
// character: side 1 hit down to 620 with 850 still red, 2600 power and one special win with a
// perfect; side 2 at full life with 800 power; 45 seconds left; a 5-hit combo of side 1.
TEST_F(FightDrawTest, TheKitsFightScreen) {
    MatchState *ms = &tkt::Match();
    ASSERT_NO_FATAL_FAILURE(ReadKit());
    SprSet *basic = kitSprites;
    ft::TestPlayer one(1, "Basic", 620, 1000), two(2, "Basic Two", 1000, 1000);
    for (ft::TestPlayer *p : {&one, &two})
        p->rec.sprites = p->chr.sprites = basic;
    one.power = 2600;
    two.power = 800;
    ft::SeatPlayers({&one, &two});
    ms->fightScreen.bars[0] = FightBarValues{620, 850, 2600, 2};
    ms->fightScreen.bars[1] = FightBarValues{1000, 1000, 800, 0};
    ms->round.roundTimer = 45 * 60 + 30;
    ms->round.wins[1] = 1;
    ms->round.winIcons[0][0] = WINICON_SPECIAL;
    ms->round.perfect[0][0] = WINICON_PERFECT;
    for (int s = 0; s < 2; ++s)
        ms->teams.side[s].winsNeeded = 2;
    FightComboState &combo = ms->fightScreen.combos[0];
    combo.shown = combo.hits = 5;
    combo.x = ms->fightScreen.screen.combo[0].posX;
    fillTarget(rt::rgb(3, 10, 8));
    for (int layer = 0; layer < 3; ++layer)
        Fight_DrawBars(Match_FightDrawing(ms), layer);
    Fight_DrawCombo(Match_FightDrawing(ms), 1);
    Fight_DrawCombo(Match_FightDrawing(ms), 2); // nothing: side 2 has no combo
    rt::expectGolden("fight_default", surface, "match/golden");
    EXPECT_EQ(ms->fightScreen.sysExplods->count, 0) << "every element lived one frame";
}

// The kit's fight screen in each team mode: every name and each side's win icons drawn (the
// box, the rectangle around their pixels) lie clear of the bars, the faces and each other. A
// name's or a side's icons' pixels are the difference they make to the frame; the rest of the
// frame is drawn with no names, no name plates (a plate lies under its own name) and no win icons
// or their slots. The frames with everything are written to fight_names_<mode>.png in the working
// folder (kept when the test fails).
TEST_F(FightDrawTest, TheKitsNamesCoverNothingInAnyTeamMode) {
    MatchState *ms = &tkt::Match();
    ASSERT_NO_FATAL_FAILURE(ReadKit());
    SprSet *basic = kitSprites;
    FightScreen &f = ms->fightScreen.screen;
    for (FightName *names : {f.nameSingle, f.nameSimul, f.nameTurns})
        for (int i = 0; i < 4; ++i)
            names[i].bg.kind = ELEM_EMPTY;
    const uint16_t background = rt::rgb(3, 10, 8);
    struct Box {
        int x1, y1, x2, y2;
    };
    const struct Mode {
        const char *name;
        int players;   // seated in slots 1..players
        int teamCount; // members of each side
    } modes[] = {{"single", 2, 1}, {"simul", 4, 2}, {"turns", 2, 2}};
    for (const Mode &mode : modes) {
        SCOPED_TRACE(mode.name);
        std::vector<std::unique_ptr<ft::TestPlayer>> players;
        std::vector<ft::TestPlayer *> seated;
        for (int slot = 1; slot <= mode.players; ++slot) {
            players.push_back(std::make_unique<ft::TestPlayer>(slot, "", 620, 1000));
            players.back()->rec.sprites = players.back()->chr.sprites = basic;
            players.back()->power = 1500;
            seated.push_back(players.back().get());
        }
        ft::SeatPlayers(seated);
        for (int s = 0; s < 2; ++s)
            ms->teams.side[s].count = mode.teamCount;
        ms->round.roundTimer = 45 * 60;
        ms->round.winIcons[0][0] = ms->round.winIcons[1][0] = WINICON_NORMAL;
        for (int i = 0; i < 4; ++i)
            ms->fightScreen.bars[i] = FightBarValues{620, 850, 1500, 1};
        constexpr int everyone = -1, nobody = -2;
        // The frame with the players' names set to `named` (the others blank) and the win icons
        // of side `icons` (a match of two won rounds, one won by the side with a perfect; none for
        // the others).
        auto frame = [&](int named, int icons) {
            static const char *const texts[] = {"BASIC", "SECOND", "THIRD", "FOURTH"};
            for (int k = 0; k < mode.players; ++k) {
                const char *text = named == everyone || named == k ? texts[k] : "";
                std::snprintf(players[k]->chr.displayname, sizeof players[k]->chr.displayname, "%s", text);
                std::snprintf(players[k]->rec.name, sizeof players[k]->rec.name, "%s", text);
            }
            for (int s = 0; s < 2; ++s) {
                const bool shown = icons == everyone || icons == s;
                ms->teams.side[s].winsNeeded = shown ? 2 : 0;
                ms->round.wins[s + 1] = shown ? 1 : 0;
                ms->round.perfect[s][0] = shown ? WINICON_PERFECT : -1;
            }
            Explod_ClearList(ms->fightScreen.sysExplods);
            fillTarget(background);
            for (int layer = 0; layer < 3; ++layer)
                Fight_DrawBars(Match_FightDrawing(ms), layer);
            std::vector<uint16_t> out;
            for (int y = 0; y < surface->h; ++y)
                for (int x = 0; x < surface->w; ++x)
                    out.push_back(px(x, y));
            return out;
        };
        frame(everyone, everyone);
        rt::writePng565(std::string("fight_names_") + mode.name + ".png", surface);
        const std::vector<uint16_t> rest = frame(nobody, nobody);
        const int w = surface->w, h = surface->h;
        std::vector<std::pair<std::string, Box>> boxes;
        // Checks what `one` draws beyond the rest; false when it draws nothing.
        auto check = [&](const std::string &what, const std::vector<uint16_t> &one) {
            Box b{w, h, -1, -1};
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (one[y * w + x] != rest[y * w + x]) {
                        b.x1 = std::min(b.x1, x);
                        b.y1 = std::min(b.y1, y);
                        b.x2 = std::max(b.x2, x);
                        b.y2 = std::max(b.y2, y);
                    }
            if (b.x2 < 0) return false;
            int covered = 0, firstX = -1, firstY = -1;
            for (int y = b.y1; y <= b.y2; ++y)
                for (int x = b.x1; x <= b.x2; ++x)
                    if (rest[y * w + x] != background && covered++ == 0) firstX = x, firstY = y;
            EXPECT_EQ(covered, 0) << what << " (" << b.x1 << "," << b.y1 << ")-(" << b.x2 << "," << b.y2
                                  << ") covers the screen's parts, first at " << firstX << "," << firstY;
            for (const auto &[earlier, o] : boxes)
                EXPECT_TRUE(b.x2 < o.x1 || o.x2 < b.x1 || b.y2 < o.y1 || o.y2 < b.y1)
                    << what << " (" << b.x1 << "," << b.y1 << ")-(" << b.x2 << "," << b.y2 << ") touches "
                    << earlier << " (" << o.x1 << "," << o.y1 << ")-(" << o.x2 << "," << o.y2 << ")";
            boxes.emplace_back(what, b);
            return true;
        };
        int names = 0;
        // A name of a team's member beyond the one fighting is not drawn in turns.
        for (int k = 0; k < mode.players; ++k)
            names += check("name " + std::to_string(k + 1), frame(k, nobody));
        EXPECT_EQ(names, mode.players == 4 ? 4 : 2) << "every fighting player's name is drawn";
        for (int s = 0; s < 2; ++s)
            EXPECT_TRUE(check("side " + std::to_string(s + 1) + "'s win icons", frame(nobody, s)))
                << "side " << s + 1 << "'s win icons are drawn";
        ft::ClearTable();
    }
}

// The kit's fight screen in each team mode lays every face and name inside the screen, on both
// sides: the fighters' faces and names, and in turns the faces of the members waiting (two a side,
// of a team of three). What an element draws is the difference it makes to the frame; it must keep
// clear of the screen's edges (one cut by an edge reaches it). The frames are written to
// fight_faces_<mode>.png.
TEST_F(FightDrawTest, EveryFaceAndNameLiesInsideTheScreenInEveryTeamMode) {
    MatchState *ms = &tkt::Match();
    ASSERT_NO_FATAL_FAILURE(ReadKit());
    const struct Mode {
        const char *name;
        int players;   // seated in slots 1..players
        int teamCount; // records of each side
    } modes[] = {{"single", 2, 1}, {"simul", 4, 2}, {"turns", 2, 3}};
    const int w = surface->w, h = surface->h;
    for (const Mode &mode : modes) {
        SCOPED_TRACE(mode.name);
        std::vector<std::unique_ptr<ft::TestPlayer>> players;
        std::vector<ft::TestPlayer *> seated;
        for (int slot = 1; slot <= mode.players; ++slot) {
            players.push_back(std::make_unique<ft::TestPlayer>(slot, "", 1000, 1000));
            seated.push_back(players.back().get());
        }
        ft::SeatPlayers(seated);
        const bool turns = mode.teamCount > 2;
        for (int s = 0; s < 2; ++s) {
            ms->teams.side[s].count = mode.teamCount;
            ms->teams.side[s].current = 0;
            for (int r = 0; r < TEAM_RECORDS; ++r) {
                ms->teammateFaces[s].sets[r] = turns && r > 0 && r < mode.teamCount ? kitSprites : nullptr;
                ms->teammateFaces[s].scale[r] = 1.0f;
            }
        }
        ms->round.roundTimer = 45 * 60;
        for (int i = 0; i < 4; ++i)
            ms->fightScreen.bars[i] = FightBarValues{1000, 1000, 0, 0};
        // The frame with the elements `shown` picks: a fighter's face (0..3), its name (4..7), a
        // waiting member's face (8 + 4 * side + record).
        constexpr int kEvery = -1, kNone = -2;
        auto frame = [&](int shown) {
            for (int k = 0; k < mode.players; ++k) {
                const bool face = shown == kEvery || shown == k, name = shown == kEvery || shown == 4 + k;
                players[k]->rec.sprites = players[k]->chr.sprites = face ? kitSprites : nullptr;
                std::snprintf(players[k]->chr.displayname, sizeof players[k]->chr.displayname, "%s",
                              name ? "NAME" : "");
            }
            TeammateFaces kept[2];
            for (int s = 0; s < 2; ++s) {
                kept[s] = ms->teammateFaces[s];
                for (int r = 0; r < TEAM_RECORDS; ++r)
                    if (shown != kEvery && shown != 8 + 4 * s + r) ms->teammateFaces[s].sets[r] = nullptr;
            }
            Explod_ClearList(ms->fightScreen.sysExplods);
            fillTarget(rt::rgb(3, 10, 8));
            for (int layer = 0; layer < 3; ++layer)
                Fight_DrawBars(Match_FightDrawing(ms), layer);
            for (int s = 0; s < 2; ++s)
                ms->teammateFaces[s] = kept[s];
            std::vector<uint16_t> out;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    out.push_back(px(x, y));
            return out;
        };
        frame(kEvery);
        rt::writePng565(std::string("fight_faces_") + mode.name + ".png", surface);
        const std::vector<uint16_t> none = frame(kNone);
        std::vector<std::pair<std::string, int>> elements;
        for (int k = 0; k < mode.players; ++k) {
            elements.emplace_back("the face of player " + std::to_string(k + 1), k);
            elements.emplace_back("the name of player " + std::to_string(k + 1), 4 + k);
        }
        for (int s = 0; turns && s < 2; ++s)
            for (int r = 1; r < mode.teamCount; ++r)
                elements.emplace_back("side " + std::to_string(s + 1) + "'s waiting member " +
                                          std::to_string(r),
                                      8 + 4 * s + r);
        for (const auto &[what, shown] : elements) {
            const std::vector<uint16_t> one = frame(shown);
            int x1 = w, y1 = h, x2 = -1, y2 = -1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (one[y * w + x] != none[y * w + x])
                        x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x),
                        y2 = std::max(y2, y);
            if (x2 < 0) {
                ADD_FAILURE() << what << " is not drawn";
                continue;
            }
            EXPECT_TRUE(x1 > 0 && y1 > 0 && x2 < w - 1 && y2 < h - 1)
                << what << " (" << x1 << "," << y1 << ")-(" << x2 << "," << y2
                << ") reaches the screen's edge";
        }
        for (int s = 0; s < 2; ++s)
            ms->teammateFaces[s] = TeammateFaces{};
        ft::ClearTable();
    }
}

// The kit's fight screen with one fighter a side, each side single or taking turns (a team of
// two): every name lies on a plate, the same plate on both sides, whatever the layouts. A plate's
// pixels are the difference the name plates make to the frame without names; a name's, the
// difference its text makes to the frame with the plates. The frames are written to
// fight_plates_<mode>.png.
TEST_F(FightDrawTest, EveryNameLiesOnItsPlateSingleOrTakingTurns) {
    MatchState *ms = &tkt::Match();
    ASSERT_NO_FATAL_FAILURE(ReadKit());
    FightScreen &f = ms->fightScreen.screen;
    ft::TestPlayer one(1, "", 1000, 1000), two(2, "", 1000, 1000);
    for (ft::TestPlayer *p : {&one, &two})
        p->rec.sprites = p->chr.sprites = kitSprites;
    ft::SeatPlayers({&one, &two});
    ms->round.roundTimer = 45 * 60;
    for (int i = 0; i < 2; ++i)
        ms->fightScreen.bars[i] = FightBarValues{1000, 1000, 0, 0};
    const struct Mode {
        const char *name;
        int members[2]; // the team records of each side: 1 single, 2 taking turns
    } modes[] = {{"single", {1, 1}}, {"turns", {2, 2}}, {"turns_single", {2, 1}}, {"single_turns", {1, 2}}};
    const int w = surface->w, h = surface->h;
    for (const Mode &mode : modes) {
        SCOPED_TRACE(mode.name);
        for (int s = 0; s < 2; ++s)
            ms->teams.side[s].count = mode.members[s];
        auto frame = [&](bool named, bool plates) {
            std::snprintf(one.chr.displayname, sizeof one.chr.displayname, "%s", named ? "BASIC" : "");
            std::snprintf(two.chr.displayname, sizeof two.chr.displayname, "%s", named ? "SECOND" : "");
            FightName kept[3][4];
            FightName *sets[3] = {f.nameSingle, f.nameSimul, f.nameTurns};
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 4; ++i) {
                    kept[k][i] = sets[k][i];
                    if (!plates) sets[k][i].bg.kind = ELEM_EMPTY;
                }
            Explod_ClearList(ms->fightScreen.sysExplods);
            fillTarget(rt::rgb(3, 10, 8));
            for (int layer = 0; layer < 3; ++layer)
                Fight_DrawBars(Match_FightDrawing(ms), layer);
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 4; ++i)
                    sets[k][i] = kept[k][i];
            std::vector<uint16_t> out;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    out.push_back(px(x, y));
            return out;
        };
        const std::vector<uint16_t> all = frame(true, true);
        rt::writePng565(std::string("fight_plates_") + mode.name + ".png", surface);
        const std::vector<uint16_t> plates = frame(false, true), none = frame(false, false);
        int plateWidth[2] = {0, 0};
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE("side " + std::to_string(side + 1));
            // The rectangle where two frames differ on the side's half of the screen.
            auto box = [&](const std::vector<uint16_t> &a, const std::vector<uint16_t> &b) {
                std::array<int, 4> r{w, h, -1, -1};
                for (int y = 0; y < h; ++y)
                    for (int x = side * w / 2; x < (side + 1) * w / 2; ++x)
                        if (a[y * w + x] != b[y * w + x]) {
                            r[0] = std::min(r[0], x);
                            r[1] = std::min(r[1], y);
                            r[2] = std::max(r[2], x);
                            r[3] = std::max(r[3], y);
                        }
                return r;
            };
            const std::array<int, 4> name = box(all, plates), plate = box(plates, none);
            EXPECT_GE(name[2], 0) << "the name is drawn";
            EXPECT_GE(plate[2], 0) << "no plate under the name (" << name[0] << "," << name[1] << ")-("
                                   << name[2] << "," << name[3] << ")";
            if (name[2] < 0 || plate[2] < 0) continue;
            EXPECT_TRUE(plate[0] <= name[0] && plate[1] <= name[1] && name[2] <= plate[2] &&
                        name[3] <= plate[3])
                << "the name (" << name[0] << "," << name[1] << ")-(" << name[2] << "," << name[3]
                << ") lies beyond its plate (" << plate[0] << "," << plate[1] << ")-(" << plate[2] << ","
                << plate[3] << ")";
            plateWidth[side] = plate[2] - plate[0];
        }
        EXPECT_EQ(plateWidth[0], plateWidth[1]) << "the sides' plates are alike";
    }
    ft::ClearTable();
}

// A display name with letters beyond ASCII, in UTF-8 or in Latin-1, is drawn by its letters on
// the fight screen's plates, in capitals as every name there: "Élodie Ñandú Ω" shows as
// "ÉLODIE ÑANDÚ" and a blank (Ω, which the kit's fonts lack), the same in either writing and as
// the name written in capitals. Player 2's name, right-aligned, ends where it is aligned and lies on
// its plate. The frame is written to fight_name_letters.png.
TEST_F(FightDrawTest, ANameInUtf8OrLatin1IsDrawnByItsLettersInCapitals) {
    MatchState *ms = &tkt::Match();
    ASSERT_NO_FATAL_FAILURE(ReadKit());
    ft::TestPlayer one(1, "Basic", 1000, 1000), two(2, "", 1000, 1000);
    for (ft::TestPlayer *p : {&one, &two})
        p->rec.sprites = p->chr.sprites = kitSprites;
    ft::SeatPlayers({&one, &two});
    ms->round.roundTimer = 45 * 60;
    for (int i = 0; i < 2; ++i)
        ms->fightScreen.bars[i] = FightBarValues{1000, 1000, 0, 0};
    ms->teams.side[0].count = ms->teams.side[1].count = 1;
    FightName &plate = ms->fightScreen.screen.nameSingle[1];
    const int w = surface->w, h = surface->h;
    auto frame = [&](const std::string &name, bool plates = true, const char *png = nullptr) {
        std::snprintf(two.chr.displayname, sizeof two.chr.displayname, "%s", name.c_str());
        const FightName kept = plate;
        if (!plates) plate.bg.kind = ELEM_EMPTY;
        Explod_ClearList(ms->fightScreen.sysExplods);
        fillTarget(rt::rgb(3, 10, 8));
        for (int layer = 0; layer < 3; ++layer)
            Fight_DrawBars(Match_FightDrawing(ms), layer);
        plate = kept;
        if (png) rt::writePng565(png, surface);
        std::vector<uint16_t> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(px(x, y));
        return out;
    };
    nameletters::ExpectDrawnByItsLetters([&](const std::string &name) { return frame(name); });
    EXPECT_TRUE(frame("\xC9LODIE \xD1"
                      "AND\xDA  ") == frame(nameletters::kUtf8))
        << "drawn otherwise than the name in capitals";
    // the name without the blank at its end, which ends with a letter
    const std::vector<uint16_t> named = frame("\xC3\x89lodie \xC3\x91"
                                              "and\xC3\xBA",
                                              true, "fight_name_letters.png");
    const std::vector<uint16_t> none = frame(""), bare = frame("", false);
    std::array<int, 4> name{w, h, -1, -1}, back{w, h, -1, -1};
    auto grow = [](std::array<int, 4> &b, int x, int y) {
        b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
    };
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x) {
            if (named[y * w + x] != none[y * w + x]) grow(name, x, y);
            if (none[y * w + x] != bare[y * w + x]) grow(back, x, y);
        }
    ASSERT_GE(name[2], 0) << "player 2's name is drawn";
    ASSERT_GE(back[2], 0) << "player 2's plate is drawn";
    EXPECT_EQ(name[2], plate.posX) << "the name ends where it is aligned";
    EXPECT_TRUE(back[0] <= name[0] && back[1] <= name[1] && name[2] <= back[2] && name[3] <= back[3])
        << "the name (" << name[0] << "," << name[1] << ")-(" << name[2] << "," << name[3]
        << ") lies beyond its plate (" << back[0] << "," << back[1] << ")-(" << back[2] << "," << back[3]
        << ")";
    ft::ClearTable();
}

} // namespace

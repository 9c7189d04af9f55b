// State definitions: the reader's errors (each with its exact text, one small state file per
// point), duplicated statedefs, the entry settings and their order, persistent counters,
// hit pause, special states, custom states, and the message texts of the clipboard.
#include <cstring>
#include <string>
#include <vector>

#include "engine/support/slotarray.h"
#include "engine/support/txtparse.h"
#include "engine/statelang/params.h"
#include "tests/statelang/statelang_fixture.h"

namespace {

// True when the ring text holds msg as a whole line.
bool HasLine(const std::string &ring, const std::string &msg) {
    // The newline added in front lets the first line of the ring match, and the ones around msg
    // refuse a message that is only part of a longer line.
    return ("\n" + ring).find("\n" + msg + "\n") != std::string::npos;
}

// Puts the lines in the fixture's default controller, which the messages below name as "State 200,
// c".
std::string C(const std::string &lines) {
    return SlTest::OneController(lines);
}

// One faulty state text with the messages it must leave. The ring may hold further lines, and the
// order of the messages is not checked.
struct ReadCase {
    const char *what;
    std::string text;
    std::vector<std::string> messages; // whole lines of the error ring
    // Version of the character that reads the text, since some faults exist only on one side of a
    // version limit.
    uint32_t version;
};

// Reading must return null for every row, and the ring must name the cause. Inner faults are often
// followed by messages of the enclosing levels, such as the controller and then the statedef, so
// several rows list more than one line.
TEST_F(SlTest, ReaderRefusesEachFaultWithItsMessage) {
    // Zoom is refused at v10, VictoryQuote at dated. The third velset value is refused at v10, but
    // accepted at the dated version in a test further down.
    const uint32_t v11 = TK_VERSION_1_1, v10 = TK_VERSION_1_0, dated = 0x00090000u;
    // One controller more than the limit of 512; the next test reads exactly 512.
    std::string many;
    for (int i = 0; i < 513; i++)
        many += "[State 200, " + std::to_string(i) + "]\ntrigger1 = 1\ntype = Null\n";
    // Long names are cut in the messages. "Statedef 200 " has 13 characters, so 51 more make 64,
    // one too many, and the message repeats the first 63 (13 + 50) before the dots. A controller
    // type name is repeated up to 40 characters.
    const ReadCase cases[] = {
        {"no statedef", "[Data]\nlife = 1000\n", {"Need at least one statedef"}, v11},
        {"statedef without controllers",
         "[Statedef 200]\n[Statedef 201]\n[State 201, a]\ntrigger1 = 1\ntype = Null\n",
         {"Need at least one state controller", "Error in Statedef 200"},
         v11},
        {"state type",
         OneController("type = Null", 200, "type = X"),
         {"Invalid state type: X", "Error in Statedef 200"},
         v11},
        {"movetype", OneController("type = Null", 200, "movetype = Q"), {"Invalid state movetype: Q"}, v11},
        {"physics", OneController("type = Null", 200, "physics = Z"), {"Invalid state physics: Z"}, v11},
        {"velset with a third value from 1.0 on",
         OneController("type = Null", 200, "velset = 1, 2, 3"),
         {"Error in Statedef 200"},
         v10},
        {"statedef expression",
         OneController("type = Null", 200, "juggle = 1 +"),
         {"Error in Statedef 200"},
         v11},
        {"triggerall without trigger1",
         "[Statedef 200]\n[State 200, a]\ntriggerall = 1\ntype = Null\n",
         {"Need at least 1 trigger", "Error parsing State 200, a", "Error in Statedef 200"},
         v11},
        {"trigger line",
         C("trigger2 = 1\ntrigger2 = time >\ntype = Null"),
         {"Error parsing trigger2, 2"},
         v11},
        {"triggerall line", C("triggerall = )\ntype = Null"), {"Error parsing triggerall"}, v11},
        {"no type", C("value = 1"), {"Error parsing State 200, c"}, v11},
        {"type name", C("type = Change State"), {"Not a valid elem type: change state"}, v11},
        {"Zoom before 1.1",
         C("type = Zoom"),
         {"Controller not valid for tarkoversion of character: zoom"},
         v10},
        {"VictoryQuote before 1.0",
         C("type = VictoryQuote"),
         {"Controller not valid for tarkoversion of character: victoryquote"},
         dated},
        {"required value", C("type = ChangeState"), {"Error parsing State 200, c"}, v11},
        {"VarRangeSet without a value",
         C("type = VarRangeSet\nfirst = 2"),
         {"VarRangeSet value not specified."},
         v11},
        {"VarSet line without =", C("type = VarSet\nvar(3) 5"), {"Error parsing State 200, c"}, v11},
        {"clipboard text",
         C("type = DisplayToClipboard"),
         {"Text not specified for displaytoclipboard."},
         v11},
        {"clipboard params",
         C("type = AppendToClipboard\ntext = \"%d %d\"\nparams = 1"),
         {"Error parsing State 200, c"},
         v11},
        {"StateTypeSet statetype",
         C("type = StateTypeSet\nstatetype = Q"),
         {"State type \"Q\" not valid"},
         v11},
        {"StateTypeSet movetype",
         C("type = StateTypeSet\nmovetype = X"),
         {"State movetype \"X\" not valid"},
         v11},
        {"StateTypeSet physics",
         C("type = StateTypeSet\nphysics = Z"),
         {"State physics \"Z\" not valid"},
         v11},
        {"AssertSpecial flag", C("type = AssertSpecial"), {"AssertSpecial flag parameter missing"}, v11},
        {"AssertSpecial name",
         C("type = AssertSpecial\nflag = foo"),
         {"AssertSpecial flag \"foo\" not valid"},
         v11},
        {"AssertSpecial flag2",
         C("type = AssertSpecial\nflag = nobg\nflag2 = bar"),
         {"AssertSpecial flag2 \"bar\" not valid"},
         v11},
        {"AssertSpecial flag3",
         C("type = AssertSpecial\nflag = nobg\nflag3 = baz"),
         {"AssertSpecial flag3 \"baz\" not valid"},
         v11},
        {"trans", C("type = Trans\ntrans = glow"), {"Invalid trans type: glow"}, v11},
        {"HitBy without value", C("type = HitBy\ntime = 3"), {"Error parsing State 200, c"}, v11},
        {"affectteam",
         C("type = HitDef\naffectteam = X"),
         {"Invalid affectteam value: X", "Error parsing Hitdef"},
         v11},
        {"animtype", C("type = HitDef\nanimtype = Q"), {"Invalid animtype: Q", "Error parsing Hitdef"}, v11},
        {"air.animtype", C("type = HitDef\nair.animtype = Q"), {"Invalid air.animtype: Q"}, v11},
        {"fall.animtype", C("type = HitDef\nfall.animtype = Q"), {"Invalid fall.animtype Q"}, v11},
        {"ground.type", C("type = HitDef\nground.type = Q"), {"Invalid ground.type: Q"}, v11},
        {"air.type", C("type = HitDef\nair.type = Q"), {"Invalid air.type: Q"}, v11},
        {"attr", C("type = HitDef\nattr = SX"), {"Error parsing Hitdef"}, v11},
        {"priority word", C("type = HitDef\npriority = 4, Quick"), {"Error parsing Hitdef"}, v11},
        {"list with extra text", C("type = HitDef\ndamage = 1, 2, 3"), {"Error parsing Hitdef"}, v11},
        {"reversal.attr missing", C("type = ReversalDef"), {"Missing reversal.attr parameter"}, v11},
        {"reversal.attr", C("type = ReversalDef\nreversal.attr = SX"), {"Invalid reversal.attr: SX"}, v11},
        {"ReversalDef parameters",
         C("type = ReversalDef\nreversal.attr = SCA\nanimtype = Q"),
         {"Invalid animtype: Q", "Error parsing Reversaldef"},
         v11},
        {"HitOverride attr",
         C("type = HitOverride\nattr = SX"),
         {"Invalid attr: SX", "Error parsing HitOverride"},
         v11},
        {"projectile postype", C("type = Projectile\npostype = X"), {"Illegal postype: X"}, v11},
        {"projectile hit", C("type = Projectile\nanimtype = Q"), {"Error parsing Hitdef of projectile"}, v11},
        {"projectile afterimage",
         C("type = Projectile\nafterimage.time = 5\nafterimage.length = 1 +"),
         {"Error parsing Afterimage of projectile"},
         v11},
        {"helper type",
         C("type = Helper\nhelpertype = boss"),
         {"Illegal helper type: boss", "Error parsing Helper"},
         v11},
        {"helper postype",
         C("type = Helper\npostype = X"),
         {"Illegal postype: X", "Error parsing Helper"},
         v11},
        {"bind position", C("type = BindToTarget\npos = 0, 0, Knee"), {"Invalid bind position: Knee"}, v11},
        {"explod postype", C("type = Explod\npostype = X"), {"Illegal postype: X"}, v11},
        {"afterimage", C("type = AfterImage\nlength = ("), {"Error parsing AfterImage"}, v11},
        {"envshake", C("type = EnvShake\ntime = ("), {"Error parsing EnvShake"}, v11},
        {"envcolor value", C("type = EnvColor\nvalue = 1, 2"), {"Error parsing State 200, c"}, v11},
        {"pause", C("type = Pause\ntime = ("), {"Error parsing Pause"}, v11},
        {"superpause", C("type = SuperPause\nanim = S("), {"Error parsing SuperPause"}, v11},
        {"playsnd value", C("type = PlaySnd\nchannel = 1"), {"Error parsing PlaySnd"}, v11},
        {"stopsnd channel", C("type = StopSnd"), {"Missing channel parameter"}, v11},
        {"sndpan channel", C("type = SndPan\npan = 3"), {"Missing channel parameter"}, v11},
        {"palfx list", C("type = PalFX\nmul = 256, 0"), {"Error parsing State 200, c"}, v11},
        {"remappal dest", C("type = RemapPal\nsource = 1, 1"), {"Error parsing State 200, c"}, v11},
        // Names and counts beyond the reader's limits are refused when the file is read.
        {"statedef name of 64 characters",
         "[Statedef 200 " + std::string(51, 'x') + "]\n[State 200, a]\ntrigger1 = 1\ntype = Null\n",
         {"Statedef name longer than 63 characters: Statedef 200 " + std::string(50, 'x') + "..."},
         v11},
        {"513 controllers",
         "[Statedef 200]\n" + many,
         {"State 200 can only have max of 512 controllers", "Error in Statedef 200"},
         v11},
        {"type name of 256 characters",
         C("type = " + std::string(256, 'q')),
         {"Controller type name longer than 255 characters: " + std::string(40, 'q') + "..."},
         v11},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this a message left by an earlier row could satisfy the check of a later one.
        ClearRings();
        CharData *chr = NewChar(c.version);
        EXPECT_EQ(LoadStates(c.text, chr), nullptr);
        // Each message is checked with EXPECT, so one run reports all that are absent, with the
        // whole ring beside them.
        for (const std::string &m : c.messages)
            EXPECT_TRUE(HasLine(Errors(), m)) << "want: " << m << "\nring:\n" << Errors();
    }
}

// Counterpart of the refusals above: the largest permitted name and count must still be read.
TEST_F(SlTest, LimitsOfNamesAndCountsAreInclusive) {
    std::string many;
    for (int i = 0; i < 512; i++)
        many += "[State 200, " + std::to_string(i) + "]\ntrigger1 = 1\ntype = Null\n";
    CharData *chr = NewChar();
    StateTable *t = LoadStates("[Statedef 200 " + std::string(50, 'x') + "]\n" + many, chr); // 63 characters
    ASSERT_NE(t, nullptr) << Errors();
    // Every one of the 512 controllers has its place in the array of the state.
    EXPECT_EQ(State_Find(t, 200)->controllers->capacity, 512);
    ClearRings();
    // 254 letters and the X make 255 characters, which passes the length check. The name then
    // fails only as an unknown type, and the message shows it in full and in lower case.
    EXPECT_EQ(LoadStates(C("type = " + std::string(254, 'q') + "X"), chr), nullptr);
    EXPECT_TRUE(HasLine(Errors(), "Not a valid elem type: " + std::string(254, 'q') + "x")) << Errors();
}

// The same velset line that a 1.0 character refuses is read here, and its first two values become
// the velocity.
TEST_F(SlTest, VelsetTakesAThirdValueOnlyBeforeOneZero) {
    CharData *old = NewChar(0x00090000u);
    StateTable *t = LoadStates(OneController("type = Null", 200, "velset = 1, 2, 3"), old);
    ASSERT_NE(t, nullptr) << Errors();
    PlayerRec *p = NewFighter(old, 1, 1, 1);
    // The player needs both a table and a state number before a tick can run anything; the tests
    // below repeat this setup.
    p->ownStates = t;
    p->stateno = 200;
    RunTick(p);
    EXPECT_DOUBLE_EQ(p->vel.x, 1.0);
    EXPECT_DOUBLE_EQ(p->vel.y, 2.0);
}

// State 200 is defined three times, with var(0) set to 1, 2 and 3. The value 1 at the end shows
// that neither the repeat in the same file nor the later file replaced the first definition, while
// state 201 was added.
TEST_F(SlTest, FirstDefinitionOfAStateWinsAndLaterFilesOnlyAdd) {
    CharData *chr = NewChar();
    StateTable *t =
        LoadStates("[Statedef 200]\n[State 200, own]\ntrigger1 = 1\ntype = VarSet\nvar(0) = 1\n"
                   "[Statedef 200]\n[State 200, again]\ntrigger1 = 1\ntype = VarSet\nvar(0) = 2\n",
                   chr);
    ASSERT_NE(t, nullptr) << Errors();
    TxtParse *common =
        OpenText("[Statedef 200]\n[State 200, common]\ntrigger1 = 1\ntype = VarSet\nvar(0) = 3\n"
                 "[Statedef 201]\n[State 201, common]\ntrigger1 = 1\ntype = VarSet\nvar(1) = 5\n",
                 "common.cns");
    ASSERT_EQ(State_ReadMore(common, t, chr), 1) << Errors();
    TxtParse *none = OpenText("[Data]\nlife = 1\n", "nostates.cns");
    // Empties the ring so that the comparison with "" concerns only the next call.
    ClearRings();
    // As a first file, text without statedefs is an error with a message. As a further file it
    // only returns 0.
    EXPECT_EQ(State_ReadMore(none, t, chr), 0);
    EXPECT_EQ(Errors(), "") << "a further file without statedefs fails silently";
    PlayerRec *p = NewFighter(chr, 1, 1, 1);
    p->ownStates = t;
    p->stateno = 200;
    RunTick(p);
    EXPECT_EQ(p->var[0], 1);
    p->stateno = 201;
    // The earlier tick moved the state time on. Setting it to 0 makes state 201 start as a newly
    // entered state.
    p->stateTime = 0;
    RunTick(p);
    EXPECT_EQ(p->var[1], 5);
}

// Each expression has the form (var := var * 10 + n) * 0 + value. The assignment leaves the digit
// n as a trace, the product with 0 removes it from the result, and the last term is the value the
// setting receives.
TEST_F(SlTest, EntrySettingsAreAppliedInTheirOrder) {
    // Each setting appends its position to var(0) or var(1) as it is evaluated.
    const std::string settings =
        "hitcountpersist = (var(0) := var(0) * 10 + 1) * 0\n"
        "movehitpersist = (var(0) := var(0) * 10 + 2) * 0\n"
        "hitdefpersist = (var(0) := var(0) * 10 + 3) * 0\n"
        "sprpriority = (var(0) := var(0) * 10 + 4) * 0 + 7\n"
        "facep2 = (var(0) := var(0) * 10 + 5) * 0 + 1\n"
        "juggle = (var(0) := var(0) * 10 + 6) * 0 + 4\n"
        "velset = (var(1) := var(1) * 10 + 1) * 0 + 3, (var(1) := var(1) * 10 + 2) * 0\n"
        "anim = (var(1) := var(1) * 10 + 3) * 0 + 42\n"
        "ctrl = (var(1) := var(1) * 10 + 4) * 0\n"
        "poweradd = (var(1) := var(1) * 10 + 5) * 0 + 50\n";
    CharData *chr = NewChar();
    // No setting names the guard distance, so finding 160 in the hit definition shows that it came
    // from this constant.
    chr->consts.v[CONST_SIZE_ATTACK_DIST].i = 160;
    StateTable *t = LoadStates(OneController("type = Null", 200, settings), chr);
    ASSERT_NE(t, nullptr) << Errors();
    PlayerRec *p = NewFighter(chr, 1, 1, 1);
    PlayerRec *p2 = NewFighter(chr, 2, 2, 2);
    // facep2 needs an opponent to turn to.
    p->p2 = p2;
    p2->pos.x = -50; // behind a player facing right
    p->ownStates = t;
    p->stateno = 200;
    // The counters, the contact and the active hit definition start out set, so that the three
    // persist settings, which all evaluate to 0, have something to clear.
    p->hitCount = p->uniqHitCount = 3;
    p->moveContact = 2;
    p->hitDef.active = 1;
    p->ctrl = 1;
    RunTick(p);
    // The digits stand in the order of evaluation. There are two variables because the eleven
    // digits together would not fit in a 32-bit integer.
    EXPECT_EQ(p->var[0], 123456);
    EXPECT_EQ(p->var[1], 12345);
    EXPECT_EQ(p->hitCount, 0);
    EXPECT_EQ(p->uniqHitCount, 0);
    EXPECT_EQ(p->moveContact, 0);
    EXPECT_EQ(p->hitDef.active, 0);
    EXPECT_EQ(p->sprPriority, 7);
    // facep2 gave 1 and the opponent stands behind, so the player turned. This comes before
    // velset, which is why the speed of 3 below ends as -3.
    EXPECT_EQ(p->facing, -1);
    EXPECT_EQ(p->hitDef.juggle, 4);
    EXPECT_EQ(p->hitDef.guardDist, 160);
    EXPECT_DOUBLE_EQ(p->vel.x, -3.0); // local units times the new facing
    EXPECT_DOUBLE_EQ(p->vel.y, 0.0);
    EXPECT_EQ(p->ctrl, 0);
    EXPECT_EQ(*p->power, 50);
    EXPECT_EQ(PlayingAction(p), 42);
    EXPECT_EQ(p->input.mirrored, 1) << "the input follows the new facing";
}

// One set of settings and the player's condition after the first tick. The player starts from the
// same values in every row, so a column that equals the starting value means it was kept.
struct EntryCase {
    const char *settings;
    // Numeric values of the enumerations, compared through casts. Type 3, move type 2 and physics
    // 3 are the air, hit and air values that the player starts with.
    int type, moveType, physics, ctrl;
    double velX, velY;
    const char *warning; // a player warning, or ""
    // True when action 0 must be playing afterwards, false when the earlier action 7 must go on.
    bool animChange;
};

// Leaving out type, movetype and physics does not keep the old ones: the first row ends at 1, 0
// and 0. The letter u in either case keeps them. ctrl, velset and anim work the other way and
// change nothing when absent. A single velset value sets x only, so "velset = 0" gives 0 and 8.
// The value -1 is silent for ctrl and anim, while -2 brings a warning.
TEST_F(SlTest, EntrySettingsKeepReplaceOrWarn) {
    const EntryCase cases[] = {
        {"", 1, 0, 0, 1, 7.0, 8.0, "", false},
        {"type = u\nmovetype = U\nphysics = u", 3, 2, 3, 1, 7.0, 8.0, "", false},
        {"type = C\nmovetype = a\nphysics = n", 2, 1, 0, 1, 7.0, 8.0, "", false},
        {"ctrl = 2", 1, 0, 0, 1, 7.0, 8.0, "ctrl in statedef should be 1 or 0", false},
        {"ctrl = -2", 1, 0, 0, 1, 7.0, 8.0, "ctrl in statedef should be 1 or 0", false},
        {"ctrl = -1", 1, 0, 0, 1, 7.0, 8.0, "", false},
        {"ctrl = 0", 1, 0, 0, 0, 7.0, 8.0, "", false},
        {"anim = -1", 1, 0, 0, 1, 7.0, 8.0, "", false},
        {"anim = -2", 1, 0, 0, 1, 7.0, 8.0, "illegal anim number", false},
        {"anim = 0", 1, 0, 0, 1, 7.0, 8.0, "", true},
        {"velset = 0", 1, 0, 0, 1, 0.0, 8.0, "", false},
        {"velset = 2, -1", 1, 0, 0, 1, 2.0, -1.0, "", false},
        {"juggle = -2", 1, 0, 0, 1, 7.0, 8.0, "Illegal juggle points", false},
    };
    CharData *chr = NewChar();
    for (const EntryCase &c : cases) {
        SCOPED_TRACE(c.settings);
        ClearRings();
        // Clears what the fixture recorded for the previous row, as the ring is cleared above.
        ClearCalls();
        StateTable *t = LoadStates(OneController("type = Null", 200, c.settings), chr);
        ASSERT_NE(t, nullptr) << Errors();
        PlayerRec *p = NewFighter(chr, 1, 1, 1);
        p->ownStates = t;
        p->stateno = 200;
        p->stateType = StateType::Air;
        p->moveType = MoveType::Hit;
        p->physics = Physics::Air;
        p->ctrl = 1;
        p->vel.x = 7;
        p->vel.y = 8;
        // Action 7 is in no row's settings, so an unchanged animation can be told from action 0.
        Player_ChangeAnim(p, 7);
        RunTick(p);
        EXPECT_EQ((int)p->stateType, c.type);
        EXPECT_EQ((int)p->moveType, c.moveType);
        EXPECT_EQ((int)p->physics, c.physics);
        EXPECT_EQ(p->ctrl, c.ctrl);
        EXPECT_DOUBLE_EQ(p->vel.x, c.velX);
        EXPECT_DOUBLE_EQ(p->vel.y, c.velY);
        // A row without a warning demands an empty message log, so an unexpected warning fails
        // too.
        if (*c.warning)
            EXPECT_NE(Messages().find("Warning: Player Tester (1) in state 200: " + std::string(c.warning)),
                      std::string::npos)
                << Messages();
        else
            EXPECT_EQ(Messages(), "");
        EXPECT_EQ(PlayingAction(p), c.animChange ? 0 : 7);
    }
}

// After the first tick the test changes both values by hand. They survive the second tick, so the
// settings were not applied again.
TEST_F(SlTest, EntrySettingsRunOnlyOnTheFirstTickOfAState) {
    CharData *chr = NewChar();
    StateTable *t = LoadStates(OneController("type = Null", 200, "ctrl = 0\nsprpriority = 2"), chr);
    ASSERT_NE(t, nullptr);
    PlayerRec *p = NewFighter(chr, 1, 1, 1);
    p->ownStates = t;
    p->stateno = 200;
    p->ctrl = 1;
    RunTick(p);
    EXPECT_EQ(p->ctrl, 0);
    p->ctrl = 1;
    p->sprPriority = 9;
    RunTick(p);
    EXPECT_EQ(p->ctrl, 1);
    EXPECT_EQ(p->sprPriority, 9);
}

// Runs a state whose one controller adds 1 to var(0) on every tick its triggers hold; the
// ticks (state time) on which it ran.
std::vector<int> FiringTicks(PlayerRec *p, int ticks) {
    // The caller's state must change var(0) whenever its controller runs, since that change is the
    // only sign of a run that is looked at.
    std::vector<int> fired;
    for (int i = 0; i < ticks; i++) {
        int before = p->var[0];
        // Taken before the run, because the recorded tick is the state time the triggers saw.
        int time = p->stateTime;
        State_RunCurrent(p);
        // State_RunCurrent is called directly here, so the loop moves the state time on itself.
        // Without this every pass would count as a new entry.
        p->stateTime++;
        if (p->var[0] != before) fired.push_back(time);
    }
    return fired;
}

struct PersistCase {
    int persistent;
    int ticks;
    std::vector<int> fired;
};

// A value n runs the controller on tick 0 and then on every nth tick; 0 and negative values run it
// once per entry.
TEST_F(SlTest, PersistentCountersRunEveryNthTick) {
    std::vector<int> all8 = {0, 1, 2, 3, 4, 5, 6, 7};
    // The value is kept in one byte, so 259 becomes 259 - 256 = 3 and fires on 0, 3 and 6. The -4
    // is handled before that: as a byte it would be 252 and run on every tick, yet it runs once.
    // The row for 128 needs 260 ticks to show two full waits.
    const PersistCase cases[] = {
        {1, 8, all8},        {0, 8, {0}},       {-4, 8, {0}},
        {3, 8, {0, 3, 6}},   {2, 5, {0, 2, 4}}, {128, 260, {0, 128, 256}}, // a stored 128 waits 128 ticks
        {129, 8, all8},                                                    // stored 129 .. 255 behave as 1
        {200, 8, all8},      {255, 8, all8},    {256, 8, all8},            // stored as 0, which behaves as 1
        {259, 8, {0, 3, 6}},
    };
    CharData *chr = NewChar();
    for (const PersistCase &c : cases) {
        SCOPED_TRACE(c.persistent);
        StateTable *t = LoadStates(
            OneController("type = VarAdd\nvar(0) = 1\npersistent = " + std::to_string(c.persistent)), chr);
        ASSERT_NE(t, nullptr) << Errors();
        // A new player for each row, so that var(0) and the state time start at 0.
        PlayerRec *p = NewFighter(chr, 1, 1, 1);
        p->ownStates = t;
        p->stateno = 200;
        EXPECT_EQ(FiringTicks(p, c.ticks), c.fired);
    }
}

// With persistent = 0 the controller runs once in three ticks. Setting the state time back to 0
// rearms it, so var(0), which is not reset, goes from 1 to 2.
TEST_F(SlTest, PersistentCountersStartAfreshOnEveryEntry) {
    CharData *chr = NewChar();
    StateTable *t = LoadStates(OneController("type = VarAdd\nvar(0) = 1\npersistent = 0"), chr);
    PlayerRec *p = NewFighter(chr, 1, 1, 1);
    p->ownStates = t;
    p->stateno = 200;
    FiringTicks(p, 3);
    EXPECT_EQ(p->var[0], 1);
    p->stateTime = 0; // entered again
    FiringTicks(p, 3);
    EXPECT_EQ(p->var[0], 2);
}

// The first controller may not run in a hit pause and the second may. Both variables count runs,
// so each call below shows which of the two were allowed, and ctrl shows whether the entry was
// applied.
TEST_F(SlTest, HitPauseRunsOnlyIgnoreHitPauseControllersAndSkipsTheEntry) {
    CharData *chr = NewChar();
    StateTable *t =
        LoadStates("[Statedef 200]\nctrl = 0\n"
                   "[State 200, held]\ntrigger1 = 1\ntype = VarAdd\nvar(0) = 1\npersistent = 2\n"
                   "[State 200, runs]\ntrigger1 = 1\ntype = VarAdd\nvar(1) = 1\nignorehitpause = 1\n",
                   chr);
    ASSERT_NE(t, nullptr) << Errors();
    PlayerRec *p = NewFighter(chr, 1, 1, 1);
    p->ownStates = t;
    p->stateno = 200;
    p->ctrl = 1;
    // The test sets and ends the pause by hand, calling State_RunCurrent directly so that the
    // state time also stays under its control.
    p->hitPauseTime = 2;
    State_RunCurrent(p);
    EXPECT_EQ(p->var[0], 0);
    EXPECT_EQ(p->var[1], 1);
    EXPECT_EQ(p->ctrl, 1) << "the entry settings wait for the end of the hit pause";
    // The state does not count as existing until its entry has been applied.
    EXPECT_EQ(p->stateExists, 0);
    State_RunCurrent(p);
    EXPECT_EQ(p->var[1], 2);
    p->hitPauseTime = 0;
    State_RunCurrent(p); // state time still 0: now the entry applies
    EXPECT_EQ(p->ctrl, 0);
    EXPECT_EQ(p->stateExists, 1);
    EXPECT_EQ(p->var[0], 1);
    // Leaves the first tick behind. At state time 0 the next calls would apply the entry again and
    // restart the persistent counter.
    p->stateTime = 1;
    p->hitPauseTime = 5;
    State_RunCurrent(p); // the persistent counter of "held" is not counted down in hit pause
    p->hitPauseTime = 0;
    // "held" has persistent = 2 and ran on the entry, so it must sit out one call. Had the paused
    // call been counted, it would run here and var(0) would already be 2.
    State_RunCurrent(p);
    EXPECT_EQ(p->var[0], 1);
    State_RunCurrent(p);
    EXPECT_EQ(p->var[0], 2);
}

// State 999 is not in the table. The fields are given nonzero values first, so the zeros
// afterwards show that they were cleared although no controller ran.
TEST_F(SlTest, AMissingStateClearsTheHitInformationOnItsFirstTick) {
    CharData *chr = NewChar();
    StateTable *t = LoadStates(C("type = Null"), chr);
    PlayerRec *p = NewFighter(chr, 1, 1, 1);
    p->ownStates = t;
    p->stateno = 999;
    p->stateExists = 1;
    p->hitCount = 4;
    p->moveContact = 1;
    p->moveContactTime = 3;
    p->hitDef.attr = 9;
    EXPECT_EQ(State_RunCurrent(p), 0);
    EXPECT_EQ(p->stateExists, 0);
    EXPECT_EQ(p->hitCount, 0);
    EXPECT_EQ(p->moveContact, 0);
    EXPECT_EQ(p->moveContactTime, 0);
    EXPECT_EQ(p->hitDef.attr, 0);
    // The view of the hit definition is cleared together with the definition itself.
    EXPECT_EQ(p->hitDefView.attr, 0);
}

// One tick covers both states. var(0) stays 0 because the controller after ChangeState is skipped,
// and var(1) holds 200 because state 201 already runs in the same tick and sees where it came
// from.
TEST_F(SlTest, AStateChangeStopsTheListAndTheNewStateRuns) {
    CharData *chr = NewChar();
    StateTable *t = LoadStates("[Statedef 200]\n"
                               "[State 200, go]\ntrigger1 = 1\ntype = ChangeState\nvalue = 201\n"
                               "[State 200, skipped]\ntrigger1 = 1\ntype = VarSet\nvar(0) = 9\n"
                               "[Statedef 201]\n"
                               "[State 201, here]\ntrigger1 = 1\ntype = VarSet\nvar(1) = prevstateno\n",
                               chr);
    ASSERT_NE(t, nullptr) << Errors();
    PlayerRec *p = NewFighter(chr, 1, 1, 1);
    p->ownStates = t;
    p->stateno = 200;
    RunTick(p);
    EXPECT_EQ(p->stateno, 201);
    EXPECT_EQ(p->var[0], 0);
    EXPECT_EQ(p->var[1], 200);
}

// The last argument is a sum of flags: 1 takes the state from the player's own table, 2 permits
// the run outside a custom state and 4 permits it inside one. Each table writes to its own
// variables, so the result tells which table was used.
TEST_F(SlTest, SpecialStatesRunByTheirFlags) {
    CharData *own = NewChar(TK_VERSION_1_1, 320, "Own");
    CharData *other = NewChar(TK_VERSION_1_1, 320, "Other");
    StateTable *mine = LoadStates("[Statedef -2]\n[State -2, a]\ntrigger1 = 1\ntype = VarAdd\nvar(0) = 1\n"
                                  "[Statedef -3]\n[State -3, a]\ntrigger1 = 1\ntype = VarAdd\nvar(1) = 1\n"
                                  "[State -3, b]\ntrigger1 = 1\ntype = VarAdd\nvar(1) = 10\npersistent = 0\n",
                                  own);
    StateTable *theirs =
        LoadStates("[Statedef -2]\n[State -2, a]\ntrigger1 = 1\ntype = VarAdd\nvar(2) = 1\n", other);
    ASSERT_TRUE(mine && theirs) << Errors();
    PlayerRec *p = NewFighter(own, 1, 1, 1);
    p->ownStates = mine;
    State_RunSpecial(p, -3, 3);
    State_RunSpecial(p, -3, 3);
    // Each run adds 1 and 10, which makes 22 after two runs. If persistent = 0 were obeyed, the 10
    // would be added once and the sum would be 12.
    EXPECT_EQ(p->var[1], 22) << "no persistent counters in special states";
    // Player number, state table and character of the owner whose states the player is put into.
    StateOwner o{5, theirs, other, nullptr};
    Player_SetCustomState(p, &o);
    State_RunSpecial(p, -3, 3); // flag 4 missing: not run in a custom state
    EXPECT_EQ(p->var[1], 22);
    State_RunSpecial(p, -2, 7); // flag 1: from its own table
    EXPECT_EQ(p->var[0], 1);
    EXPECT_EQ(p->var[2], 0);
    // 6 is 2 + 4. Without flag 1 the table comes from the custom owner, but the controller still
    // acts on p, so it is p's var(2) that grows.
    State_RunSpecial(p, -2, 6); // the custom owner's table
    EXPECT_EQ(p->var[2], 1);
    Player_ClearCustomState(p);
    State_RunSpecial(p, -2, 4); // flag 2 missing: not run outside a custom state
    EXPECT_EQ(p->var[0], 1);
}

// The flags belong to the character in hitFlagsChar. When the owner of the states changes, in
// either direction, that field follows and the flags are cleared.
TEST_F(SlTest, CustomStatesSwitchTablesAndClearTheAlreadyHitFlags) {
    CharData *own = NewChar(TK_VERSION_1_1, 320, "Own");
    CharData *other = NewChar(TK_VERSION_1_1, 320, "Other");
    StateTable *mine = LoadStates(C("type = Null"), own);
    StateTable *theirs = LoadStates(C("type = Null"), other);
    PlayerRec *p = NewFighter(own, 1, 1, 1);
    p->ownStates = mine;
    p->hitFlagsChar = own;
    p->alreadyHit[3] = 1;
    StateOwner o{7, theirs, other, nullptr};
    Player_SetCustomState(p, &o);
    EXPECT_EQ(Player_StateTable(p), theirs);
    EXPECT_EQ(p->alreadyHit[3], 0);
    EXPECT_EQ(p->hitFlagsChar, other);
    StateOwner got{};
    // Inside a custom state the reported owner is the one that was set; after the return it is the
    // player's own table.
    Player_GetStateOwner(p, &got);
    EXPECT_EQ(got.playerNo, 7);
    EXPECT_EQ(got.chr, other);
    p->alreadyHit[4] = 1;
    Player_ClearCustomState(p);
    EXPECT_EQ(Player_StateTable(p), mine);
    // -1 marks a player who is in no custom state.
    EXPECT_EQ(p->customOwner, -1);
    EXPECT_EQ(p->alreadyHit[4], 0);
    EXPECT_EQ(p->hitFlagsChar, own);
    Player_GetStateOwner(p, &got);
    EXPECT_EQ(got.states, mine);
}

TEST_F(SlTest, StatedefsAndControllersKeepTheLineOfTheirHeader) {
    CharData *chr = NewChar();
    StateTable *t = LoadStates("; states\n\n[Statedef 200]\ntype = S\n\n[State 200, a]\ntrigger1 = 1\n"
                               "type = ChangeState\nvalue = -1\n",
                               chr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(State_Find(t, 200)->debugInfo->line, 3);
    EXPECT_EQ(Controller(t, 200)->source->line, 6);
    // ChangeState to -1 is refused with a warning, which serves here to show that the stored line
    // reaches the message.
    PlayerRec *p = NewFighter(chr, 1, 1, 1);
    p->ownStates = t;
    p->stateno = 200;
    RunTick(p);
    EXPECT_NE(Messages().find("Player Tester (1) in state 200 (line 6): attempted change to negative state"),
              std::string::npos)
        << Messages();
    // From here on states are read without line information. The pointers are then null, so code
    // that prints a line has to allow for that.
    State_SetKeepLineNumbers(0);
    StateTable *bare = LoadStates(C("type = Null"), chr);
    EXPECT_EQ(State_Find(bare, 200)->debugInfo, nullptr);
    EXPECT_EQ(Controller(bare, 200)->source, nullptr);
}

// ---------------------------------------------------------------- message texts

struct FmtCase {
    const char *text;
    int params;
    const char *error; // whole error-ring line with %s as the text, or null
};

// Text and parameter types are checked when the state is read: a star for the precision, an
// unknown conversion, a seventh parameter and faulty quoting are all refused there.
TEST_F(SlTest, MessageTextsParseOrFailWithTheirMessage) {
    const FmtCase cases[] = {
        {"\"Life %d of %d\"", 2, nullptr},
        {"\"%5.2f%%\"", 1, nullptr},
        {"\"%+-#8.3e %i\"", 2, nullptr},
        {"\"tab\\tquote\\\" slash\\\\\"", 0, nullptr},
        {"\"%.*d\"", 0, "Invalid format specifier in %s"},
        {"\"%s\"", 0, "Invalid format specifier in %s"},
        {"\"%d%d%d%d%d%d%d\"", 0, "More than 6 parameters in %s"},
        {"Life", 0, "Message text not quote-delimited."},
        {"\"open", 0, "Message text not quote-delimited: %s"},
        {"\"a\" b", 0, "Trailing non-delimited text detected: %s"},
    };
    for (const FmtCase &c : cases) {
        SCOPED_TRACE(c.text);
        ClearRings();
        MsgFormat *f = MsgFmt_Parse(c.text);
        if (c.error) {
            EXPECT_EQ(f, nullptr);
            std::string want = c.error;
            size_t at = want.find("%s");
            // The raw text, quotes included, replaces the placeholder. Plain string replacement is
            // used because the text itself holds percent signs, which a printf call would take as
            // conversions. One expected message has no placeholder and is compared as it is.
            if (at != std::string::npos) want.replace(at, 2, c.text);
            EXPECT_TRUE(HasLine(Errors(), want)) << Errors();
        } else {
            ASSERT_NE(f, nullptr) << Errors();
            EXPECT_EQ(f->count, c.params);
            // A parsed format is a single block, so one free releases it.
            free(f);
        }
    }
    MsgFormat *f = MsgFmt_Parse("\"a\\tb\\\"c%%d\"");
    ASSERT_NE(f, nullptr);
    // Escapes are resolved and "%%" becomes one percent sign while parsing. The "%d" left in the
    // stored text is therefore plain text and not a parameter, as the count of 0 shows.
    EXPECT_STREQ(f->text, "a\tb\"c%d");
    EXPECT_EQ(f->count, 0);
    free(f);
    int len = 0;
    // The result is the kind of specifier: 1 for an integer, 2 for a float, 3 for a percent sign
    // and 0 for one that is refused. len receives its length with the percent sign, 6 for
    // "%-7.2f".
    EXPECT_EQ(MsgFmt_ParseSpec("%-7.2f", &len), 2);
    EXPECT_EQ(len, 6);
    EXPECT_EQ(MsgFmt_ParseSpec("%%", &len), 3);
    EXPECT_EQ(MsgFmt_ParseSpec("%i", &len), 1);
    EXPECT_EQ(MsgFmt_ParseSpec("%x", &len), 0);
}

// Width and precision are capped at 1024, so "%99999d|" gives 1024 + 1 characters and "%.99999f"
// gives 2 + 1024. Six fields of 1000 would need 6000, and the output is cut at 4095. The value
// decides over the specifier where they differ: 2.5 under %d prints as 2.5. A value that cannot be
// computed, such as 1/0, prints as (bottom).
TEST_F(SlTest, MessageRenderingStaysWithinItsBuffer) {
    PlayerRec *p = NewFighter(NewChar(), 1, 1, 1);
    struct Case {
        const char *text;
        const char *params[6];
        size_t length; // of the rendered text
        const char *starts;
    } cases[] = {
        {"\"%99999d|\"", {"7"}, 1025, "      "}, // width capped while parsing
        {"\"%.99999f\"", {"1.5"}, 1026, "1.5000"},
        {"\"%1000d%1000d%1000d%1000d%1000d%1000d\"", {"1", "2", "3", "4", "5", "6"}, 4095, "    "},
        {"\"%d and %f\"", {"2.5", "3"}, 16, "2.5 and 3.000000"},
        {"\"[%d]\"", {"1/0"}, 10, "[(bottom)]"},
        {"\"%05d\"", {"7"}, 5, "00007"},
        {"\"%0d\"", {"42"}, 2, "42"},
        {"\"%++-5d|\"", {"7"}, 6, "+7   |"},
        {"\"%.d|%.f\"", {"0", "2.5"}, 2, "|2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        MsgFormat *f = MsgFmt_Parse(c.text);
        ASSERT_NE(f, nullptr) << Errors();
        // All six are zeroed, but only the first count entries are compiled; the row has null
        // texts for the others.
        Expr params[6] = {};
        for (int i = 0; i < f->count; i++)
            params[i] = Compile(c.params[i]);
        // 64 spare bytes filled with Z follow the permitted size, so an overrun lands inside the
        // vector and can be seen.
        std::vector<char> out(MSGFMT_RENDER_SIZE + 64, 'Z');
        MsgFmt_Render(f, p, params, out.data());
        EXPECT_EQ(strlen(out.data()), c.length);
        // Only the beginning is compared; together with the length this is enough for texts of
        // thousands of characters.
        EXPECT_EQ(std::string(out.data()).compare(0, strlen(c.starts), c.starts), 0) << out.data();
        EXPECT_EQ(out[MSGFMT_RENDER_SIZE], 'Z') << "written beyond the buffer";
        free(f);
    }
}

} // namespace

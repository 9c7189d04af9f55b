// State controllers: the type table (every row's names read, run and release through it),
// the reading of triggers and options, the run wrapper, and the state, animation, variable,
// clipboard, position, velocity, drawing and attribute controllers on fake players.
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/characters/ai.h"
#include "engine/characters/aihints.h"
#include "engine/support/slotarray.h"
#include "engine/support/txtparse.h"
#include "engine/statelang/params.h"
#include "tests/common/sctrl_params.h"
#include "tests/common/standins/calls.h"
#include "tests/statelang/statelang_fixture.h"

namespace {

// The state language's fake players and loaders, for the controllers.
class ControllerTest : public SlTest {};

// What running a type on a root player gives (DestroySelf: on a helper) when it is not 0.
struct RunResult {
    // Compared exactly with SCtrl_TypeName's spelling, so an entry has to use the case the table
    // itself returns.
    const char *name;
    int result;
} const kResults[] = {{"changestate", 5}, {"selfstate", 5}, {"tag", 5}, {"destroyself", 2}};

// Walks the type table by index, so a new row is covered without a change here. Each name is
// loaded in three spellings, and each load is checked for its type code and then run.
TEST_F(ControllerTest, EveryRowOfTheTypeTableReadsRunsAndReleasesItsControllers) {
    CharData *chr = NewChar();
    PlayerRec *p = NewFighter(chr, 1, 1, 1);
    PlayerRec *p2 = NewFighter(chr, 2, 2, 2);
    PlayerRec *partner = NewFighter(chr, 3, 1, 3);
    PlayerRec *helper = NewFighter(chr, 4, 1, 0, PlayerKind::Helper);
    helper->parent = helper->root = p;
    helper->parentId = p->id;
    p->p2 = p2;
    (void)partner;
    // An empty table would let the loop below pass without checking a single type.
    ASSERT_GT(SCtrl_TypeNameCount(), 0);
    for (int i = 0; i < SCtrl_TypeNameCount(); i++) {
        const std::string name = SCtrl_TypeName(i);
        SCOPED_TRACE(name);
        // The name goes back through the lookup, so the two directions of the table are checked
        // against each other. An unknown name gives -1, which the next line stops on.
        const int code = SCtrl_TypeCode(name.c_str());
        ASSERT_GE(code, 0);
        int expected = 0;
        for (const RunResult &r : kResults)
            if (name == r.name) expected = r.result;
        // Lower, upper and mixed case name the same type.
        std::string upper = name, mixed = name;
        for (char &ch : upper)
            ch = (char)toupper((unsigned char)ch);
        // Only the first letter is raised, so "changestate" gives "Changestate", a spelling that
        // is neither wholly lower nor wholly upper case.
        mixed[0] = (char)toupper((unsigned char)mixed[0]);
        // the lines its reader needs, from the readers' parameter table the tests share
        const auto entry = tkt::ControllerParamTable().find(name);
        // A type without an entry ends the whole test at this point, so the rows after it are not
        // checked until the shared parameter table has its lines.
        ASSERT_NE(entry, tkt::ControllerParamTable().end()) << "no entry in tests/common/sctrl_params.cpp";
        std::string base;
        for (const std::string &line : entry->second.base)
            base += line + "\n";
        // The three spellings share the same parameter lines, so a difference in the result can
        // come only from how the type name is read.
        for (const std::string &spelling : {name, upper, mixed}) {
            StateTable *t = LoadStates(OneController("type = " + spelling + "\n" + base), chr);
            ASSERT_NE(t, nullptr) << Errors();
            StateController *ctrl = Controller(t, 200);
            ASSERT_NE(ctrl, nullptr);
            EXPECT_EQ(ctrl->type, code);
            // The slot array files a controller under its type code as the group key, so the key
            // and the record's type field have to agree.
            EXPECT_EQ(SlotArray_KeyGroup(State_Find(t, 200)->controllers, 0), code);
            // DestroySelf is run on the helper and the other types on the root player; the 2
            // expected for it holds for a helper.
            PlayerRec *who = name == "destroyself" ? helper : p;
            PlayerRelations rel;
            // The relations belong to the player that runs the controller, so they are built again
            // from whichever player was picked above.
            Player_BuildRelations(&rel, who);
            EXPECT_EQ(SCtrl_Run(who, ctrl, &rel), expected);
        }
    }
    // One past the last row gives null, not a read beyond the table. The two lookups after it show
    // that a blank inside a name is not skipped and that a handler without a type name cannot be
    // reached by text.
    EXPECT_EQ(SCtrl_TypeName(SCtrl_TypeNameCount()), nullptr);
    EXPECT_EQ(SCtrl_TypeCode("change state"), -1);
    EXPECT_EQ(SCtrl_TypeCode("taginhandler"), -1);
}

// Runs the tag-in handler through the reader, then the tag-out handler through a record altered by
// hand, and last the branch for an unknown type, which ends the process.
TEST_F(ControllerTest, TheTagHandlersRunAndNothingElseEndsTheEngine) {
    CharData *chr = NewChar();
    PlayerRec *p = NewFighter(chr, 1, 1, 1);
    PlayerRec *partner = NewFighter(chr, 3, 1, 3);
    // The partner starts turned left and tagged out, so the checks after the tag show that the
    // handler changed both fields and did not merely find them right.
    partner->facing = -1;
    partner->taggedOut = 1;
    // Tag runs the tag-in handler: its parameters are that handler's.
    EXPECT_EQ(RunOne(p, "type = Tag\nvalue = 200\npartnerstateno = 210"), 5);
    EXPECT_EQ(p->stateno, 200);
    EXPECT_EQ(partner->stateno, 210);
    EXPECT_EQ(partner->facing, 1);
    EXPECT_EQ(partner->taggedOut, 0);
    // Both players were in state 0 before the tag, and each records its own previous state.
    EXPECT_EQ(p->prevstateno, 0);
    EXPECT_EQ(partner->prevstateno, 0);
    EXPECT_EQ(partner->input.mirrored, 0) << "the partner's input follows its turn";
    // Without a partner only the own state changes; a negative partner state warns.
    ClearCalls();
    EXPECT_EQ(RunOne(partner, "type = Tag\nvalue = -1\npartnerstateno = -3"), 5);
    EXPECT_NE(Messages().find("Player Tester (3) in state 210 (line 3): attempted change to negative anim"),
              std::string::npos)
        << Messages();
    // Still the 200 from the first tag: the second one, run by the partner, did not reach back to
    // this player.
    EXPECT_EQ(p->stateno, 200);
    // The tag-out handler, which no type name reads to, marks the player tagged out.
    StateTable *t = LoadStates(OneController("type = Tag\nvalue = 0"), chr);
    // A copy, so changing the type leaves the loaded record alone. Pointers inside it, such as the
    // trigger array, are still those of the loaded table, which has to stay alive while the copy
    // is used.
    StateController c = *Controller(t, 200);
    c.type = SCT_TAGOUT;
    PlayerRelations rel;
    Player_BuildRelations(&rel, p);
    // The handler is called directly, not through the run wrapper, and gives the same result 5 as
    // the tag-in handler.
    EXPECT_EQ(PlayerSCtrlApplyElem(p, &c, &rel), 5);
    EXPECT_EQ(p->taggedOut, 1);
    c.type = 999; // only a corrupted record reaches the internal error
    // The death test runs the statement in a child process, so the exit does not end the test
    // program. The text is matched against what the child writes to its error stream.
    EXPECT_EXIT(PlayerSCtrlApplyElem(p, &c, &rel), ::testing::ExitedWithCode(1),
                "PlayerSCtrlApplyElem not recognised");
}

// Checks first how the lines are stored (groups, slots, options) and then how the stored groups
// are evaluated.
TEST_F(ControllerTest, TriggerLinesGroupsAndOptionsAreRead) {
    CharData *chr = NewChar();
    StateTable *t = LoadStates("[Statedef 200]\n[State 200, a]\n"
                               "triggerall = var(9) = 0\ntrigger1 = var(1)\ntrigger1 = var(2)\n"
                               "trigger3 = 1\ntriggerall = 1\n"
                               "type = VarAdd\nvar(0) = 1\npersistent = 4\nignorehitpause = 1\n",
                               chr);
    ASSERT_NE(t, nullptr) << Errors();
    StateController *c = Controller(t, 200);
    EXPECT_EQ(c->groupCount, 1) << "trigger3 after a missing trigger2 is not read";
    // Two triggerall lines and two trigger1 lines make four slots; the trigger3 line takes none.
    EXPECT_EQ(c->triggers->capacity, 4);
    // Triggerall lines are filed under group -1 and trigger1 under group 0, so trigger<k> has key
    // k - 1. The last argument counts lines from 0, so 1 asks for the second line of the group.
    EXPECT_NE(SlotArray_Find(c->triggers, -1, 1), nullptr);
    EXPECT_NE(SlotArray_Find(c->triggers, 0, 1), nullptr);
    EXPECT_EQ(c->persistent, 4);
    EXPECT_EQ(c->ignorehitpause, 1);
    // The character counts the trigger expressions it holds. This is its first load, so the count
    // equals the slots of this one controller.
    EXPECT_EQ(chr->trigExprCount, 4);
    PlayerRec *p = NewFighter(chr, 1, 1, 1);
    struct Case {
        // The variables the trigger lines read: var(1) and var(2) are the two trigger1 lines,
        // var(9) the first triggerall line.
        int v1, v2, v9;
        bool runs;
    } cases[] = {{1, 1, 0, true}, {1, 0, 0, false}, {0, 1, 0, false}, {1, 1, 1, false}};
    for (const Case &k : cases) {
        p->var[1] = k.v1;
        p->var[2] = k.v2;
        p->var[9] = k.v9;
        // Lines of one group are joined by "and". With var(1) = 1 and var(2) = 0 the group fails,
        // and with var(9) = 1 the triggerall line fails although trigger1 holds.
        EXPECT_EQ(TrigGroups_Test(c->triggers, p, c->groupCount), k.runs ? 1 : 0);
    }
}

// Lines of several groups mixed in the file are tested as the groups say: the triggerall lines
// first, then trigger1's, then trigger2's, each in the order of the file, a false line ending its
// group. Each line appends its digit to var(8).
TEST_F(ControllerTest, TriggerLinesMixedInTheFileAreTestedGroupByGroup) {
    CharData *chr = NewChar();
    // Builds a line whose evaluation leaves a trace: the assignment appends the digit and the
    // comparison decides the outcome. With var(8) = 16 and digit 2 the line stores 162, and "162 >
    // 0" holds while "162 < 0" does not.
    auto line = [](const char *key, int digit, bool holds) {
        return std::string(key) + " = (var(8) := var(8) * 10 + " + std::to_string(digit) + ") " +
               (holds ? ">" : "<") + " 0\n";
    };
    StateTable *t =
        LoadStates("[Statedef 200]\n[State 200, a]\n" + line("trigger2", 4, true) +
                       line("triggerall", 1, true) + line("trigger1", 2, true) + line("trigger2", 5, true) +
                       line("trigger1", 3, false) + line("triggerall", 6, true) + "type = Null\n",
                   chr);
    ASSERT_NE(t, nullptr) << Errors();
    StateController *c = Controller(t, 200);
    EXPECT_EQ(c->groupCount, 2);
    PlayerRec *p = NewFighter(chr, 1, 1, 1);
    // The result is 1 although trigger1 fails at its second line, because trigger2 holds and one
    // numbered group is enough. This call is also the single evaluation that fills var(8).
    EXPECT_EQ(TrigGroups_Test(c->triggers, p, c->groupCount), 1);
    // The file order of the digits is 4, 1, 2, 5, 3, 6. Triggerall gives 1 and 6, trigger1 gives 2
    // and then the false 3, and trigger2 gives 4 and 5. Testing in file order, or testing a line
    // twice, would leave another number.
    EXPECT_EQ(p->var[8], 162345);
}

TEST_F(ControllerTest, TriggerKeysAreReadInAnyCase) {
    CharData *chr = NewChar();
    struct Case {
        const char *lines;
        // Groups counts the numbered groups alone, while triggers counts triggerall lines too: the
        // second row has one group and three lines.
        int groups, triggers;
    } cases[] = {
        {"Trigger1 = 1\nTRIGGER2 = 1\n", 2, 2},
        {"TriggerAll = 1\ntrigger1 = 1\nTRIGGER1 = 0\n", 1, 3},
        {"TRIGGERALL = 1\nTrigger1 = 1\ntRIGGER3 = 1\n", 1, 2}, // trigger3 after a missing trigger2
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.lines);
        StateTable *t =
            LoadStates(std::string("[Statedef 200]\n[State 200, a]\n") + k.lines + "type = Null\n", chr);
        ASSERT_NE(t, nullptr) << Errors();
        StateController *c = Controller(t, 200);
        EXPECT_EQ(c->groupCount, k.groups);
        // Capacity is the number of lines kept, so a key missed because of its case would show
        // here as a smaller number.
        EXPECT_EQ(c->triggers->capacity, k.triggers);
    }
}

// A trigger line is found as any key is: "triggerall" or "trigger<k>" with k written as the number
// prints, followed by a blank, a tab or "=" (the value is what follows the "="). Of lines that do
// not compile, the numbered groups are read first, trigger1 on, then triggerall. var(1) = 1.
TEST_F(ControllerTest, TriggerKeysAreMatchedWholeAndTheNumberedGroupsAreReadFirst) {
    CharData *chr = NewChar();
    PlayerRec *p = NewFighter(chr, 1, 1, 1);
    // Makes "var(1) = 2" false. The row with "trigger1 then = var(1) = 2" relies on it: if that
    // line were not taken as a trigger1 line, the controller would run.
    p->var[1] = 1;
    struct Case {
        const char *lines;
        // These show whether an odd key was taken as a trigger. If "trigger02" counted as
        // trigger2, its row would give two groups and would run, instead of one group that is
        // false. Rows with an error hold zeros that are not compared.
        int groups, triggers;
        bool runs;
        const char *error; // the reader's message when the controller is refused
    } cases[] = {
        {"trigger1 = 0\ntrigger02 = 1\n", 1, 1, false, nullptr},
        {"trigger01 = 1\n", 0, 0, false, "Need at least 1 trigger"},
        {"trigger1 = 0\ntrigger2= 1\n", 2, 2, true, nullptr},
        {"trigger1 = 0\ntrigger2\t= 1\n", 2, 2, true, nullptr},
        {"trigger1 = 0\ntrigger+2 = 1\ntrigger 2 = 1\ntrigger2x = 1\n", 1, 1, false, nullptr},
        {"triggerall1 = 0\ntriggerallx = 0\ntrigger1 = 1\n", 1, 1, true, nullptr},
        {"trigger1 = 1\ntriggerall = 0\n", 1, 2, false, nullptr},
        // a key followed by a blank is that key whatever comes before the "="
        {"trigger1 = 1\ntrigger1 then = var(1) = 2\n", 1, 2, false, nullptr},
        {"triggerall = )\ntrigger1 = (\n", 0, 0, false, "Error parsing trigger1, 1"},
        {"triggerall = )\ntrigger2 = 1\ntrigger1 = 1\ntrigger2 = time >\n", 0, 0, false,
         "Error parsing trigger2, 2"},
        {"triggerall = )\ntrigger1 = var(1)\n", 0, 0, false, "Error parsing triggerall"},
    };
    // The error rows depend on reading order. In the one with two trigger2 lines, triggerall comes
    // first in the file and does not compile, yet "trigger2, 2" is named: trigger1 compiles, then
    // the second trigger2 line fails before triggerall is reached.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.lines);
        // The messages of earlier rows would otherwise be found again by the searches below.
        ClearRings();
        StateTable *t =
            LoadStates(std::string("[Statedef 200]\n[State 200, a]\n") + k.lines + "type = Null\n", chr);
        // One line that does not compile, or no usable trigger at all, makes the whole load return
        // null; there is no table to inspect, so the row ends here.
        if (k.error) {
            EXPECT_EQ(t, nullptr);
            const std::string errors = Errors();
            // The newline is part of the search, so "trigger1, 1" does not also match a message
            // about a line such as "trigger1, 12".
            EXPECT_NE(errors.find(std::string(k.error) + "\n"), std::string::npos) << errors;
            // The inner search finds the first message and the outer one starts just past its
            // beginning. If there is no such message, npos + 1 wraps to 0 and the outer search
            // covers the whole text, so the "Need at least 1 trigger" row also shows that no parse
            // error was reported.
            EXPECT_EQ(errors.find("Error parsing trigger", errors.find("Error parsing trigger") + 1),
                      std::string::npos)
                << "only the first line that fails is named: " << errors;
            continue;
        }
        ASSERT_NE(t, nullptr) << Errors();
        StateController *c = Controller(t, 200);
        EXPECT_EQ(c->groupCount, k.groups);
        EXPECT_EQ(c->triggers->capacity, k.triggers);
        // Run on the stored groups, which tells "read and false" from "not read", something the
        // counts alone do not show for a single line.
        EXPECT_EQ(TrigGroups_Test(c->triggers, p, c->groupCount), k.runs ? 1 : 0);
    }
}

// The reader takes the type line as it walks the group for the trigger lines: it must find the
// line and the value the text parser's own lookup of "type" gives (the key in any case, ended by
// a blank, a tab, a carriage return or "=", the first such line of the group; the value past
// the first "=" and the blanks after it), and refuse the group when that names no type.
TEST_F(ControllerTest, TheTypeLineIsFoundAsTheParsersLookupFindsIt) {
    CharData *chr = NewChar();
    // Each entry is the body of one controller. Some give a type and others are refused, and which
    // is which is not written down here: it is worked out below by the parser's lookup.
    const char *const cases[] = {
        "type = Null",
        "Type=ChangeAnim\nvalue = 1",
        "TYPE\t=\tnull",
        "tYpE   =   ctrlset\nvalue = 1",
        "type\r= null",
        "type = null\ntype = turn",
        "value = 1\ntype = CtrlSet\ntype = null",
        "types = null",
        "typ = null",
        "ty pe = null",
        "type: null",
        "type null",
        "type",
        "type =",
        "type == null",
        "type = null, 2",
        "type = change anim",
        "types = changeanim\ntype = null",
        "trigger2 = 1\ntype = null",
        "typeall = null\nTYPE= Null",
    };
    for (const char *lines : cases) {
        SCOPED_TRACE(lines);
        const std::string text = OneController(lines);
        // the type the parser's lookup names (-1: none)
        TxtParse *tp = OpenText(text, "lookup.cns");
        ASSERT_NE(tp, nullptr);
        // The lookup searches the selected group, so the controller's group has to be selected
        // before the value is asked for.
        ASSERT_GE(TP_SelectGroup(tp, 1), 0);
        const char *value = TP_GetValue(tp, "type");
        // A missing key gives a null value, and a std::string must not be built from null, so an
        // empty name stands in for it.
        std::string name = value ? value : "";
        // The value may be in any case, as in "Type=ChangeAnim", so it is lowered before the table
        // is asked.
        for (char &ch : name)
            ch = (char)tolower((unsigned char)ch);
        // A missing type line and a value that names no type both become -1, as the reader has to
        // refuse the group in either case.
        const int want = value ? SCtrl_TypeCode(name.c_str()) : -1;
        ClearRings();
        StateTable *t = LoadStates(text, chr);
        if (want < 0) {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_NE(t, nullptr) << Errors();
        EXPECT_EQ(Controller(t, 200)->type, want);
    }
}

// Follows one command-driven change from the trigger to the AI's record, then shows two changes
// that leave the AI untouched.
TEST_F(ControllerTest, ACommandDrivenStateChangeIsHandedToTheAI) {
    CharData *chr = NewChar();
    // A tick other than 0, so the entry tick checked further down cannot be a field that was left
    // unset.
    fight.tick = 77;
    PlayerRec *p = NewFighter(chr, 1, 1, 1);
    // The hints are reached through the player, so the AI is enabled first and the hints are set
    // up after it. At the end the two are undone in the opposite order.
    ASSERT_EQ(AI_Enable(p), 1);
    ASSERT_EQ(AIHints_Init(AI_PlayerHints(p)), 1);
    p->cmdActive[10] = 1; // "hadouken"
    StateTable *t = LoadStates("[Statedef 200]\n[State 200, a]\ntrigger1 = command = \"hadouken\"\n"
                               "type = ChangeState\nvalue = 300\n",
                               chr);
    ASSERT_NE(t, nullptr) << Errors();
    p->ownStates = t;
    p->stateno = 200;
    p->stateTime = 1; // past the entry settings
    // State type, move type and control get values that the checks below expect in the "before"
    // record, which is the player's situation when the change began.
    p->stateType = StateType::Air;
    p->moveType = MoveType::Attack;
    p->ctrl = 1;
    // Goes through the whole state run and not RunOne, because the list of matched commands comes
    // from testing the command trigger.
    EXPECT_EQ(State_RunCurrent(p), 1);
    // State 200 and not 300: the snapshot is taken before the change is applied.
    EXPECT_EQ(p->before.stateno, 200);
    EXPECT_EQ(p->before.stateType, StateType::Air);
    EXPECT_EQ(p->before.moveType, MoveType::Attack);
    EXPECT_EQ(p->before.ctrl, 1);
    // The list of matched commands ends with -1, so one match is the pair 10, -1.
    EXPECT_EQ(p->aiEnterCmds[0], 10);
    EXPECT_EQ(p->aiEnterCmds[1], -1);
    EXPECT_EQ(p->aiEnterTick, 77);
    // The AI learns the state and posts that it was entered.
    EXPECT_EQ(p->ai->learning.phase, 1);
    // The record describes the state that was entered (300), its label is the command that led
    // there, and its link names the state it came from (200).
    EXPECT_EQ(p->ai->learning.record.stateno, 300);
    EXPECT_EQ(p->ai->learning.record.labels[0], 10);
    EXPECT_EQ(p->ai->learning.record.links[0].stateno, 200);
    EXPECT_EQ(p->ai->posted, 1);
    AIHints_Free(AI_PlayerHints(p));
    AI_Release(p);
    // Without a matched command, or in a custom state, the AI hears nothing.
    PlayerRec *q = NewFighter(chr, 2, 2, 2);
    ASSERT_EQ(AI_Enable(q), 1);
    ASSERT_EQ(AIHints_Init(AI_PlayerHints(q)), 1);
    // This run has no command trigger, so the change goes through with nothing matched, which is
    // the first case in which the AI is left out.
    EXPECT_EQ(RunOne(q, "type = ChangeState\nvalue = 300"), 5);
    StateOwner o{0, t, chr, nullptr};
    Player_SetCustomState(q, &o);
    // The matched list is filled by hand in the form seen above, so the custom state is the one
    // thing left that can keep the change from the AI.
    q->matchedCmds[0] = 10;
    q->matchedCmds[1] = -1;
    EXPECT_EQ(RunOne(q, "type = ChangeState\nvalue = 300"), 5);
    // Checked once after both runs: a phase still at 0 and nothing posted means that neither of
    // them reached the AI.
    EXPECT_EQ(q->ai->learning.phase, 0);
    EXPECT_EQ(q->ai->posted, 0);
    AIHints_Free(AI_PlayerHints(q));
    AI_Release(q);
}

// ---------------------------------------------------------------- state and animation

TEST_F(ControllerTest, ChangeStateAndSelfState) {
    CharData *chr = NewChar();
    PlayerRec *p = NewFighter(chr, 1, 1, 1);
    PlayerRec *p2 = NewFighter(chr, 2, 2, 2);
    p->p2 = p2;
    p->stateno = 20;
    EXPECT_EQ(RunOne(p, "type = ChangeState\nvalue = -5"), 5);
    // A negative state number is replaced by 0 and the change still happens, with 20 recorded as
    // the previous state.
    EXPECT_EQ(p->stateno, 0);
    EXPECT_EQ(p->prevstateno, 20);
    EXPECT_NE(Messages().find("Player Tester (1) in state 20 (line 3): attempted change to negative state"),
              std::string::npos)
        << Messages();
    struct Case {
        const char *lines;
        // Control after the change is 0 or 1: "ctrl = 5" is stored as 1, and a row without ctrl
        // keeps what the player had.
        int ctrlBefore, ctrlAfter;
        int anim; // the action afterwards (the player plays 20 before)
        const char *warning;
    } cases[] = {
        {"value = 10\nanim = -1", 1, 1, 20, "changed to invalid state 10"},
        {"value = 10\nanim = -2", 1, 1, 0, "attempted change to negative anim"},
        {"value = 10\nanim = 7\nctrl = 5", 0, 1, 7, "changed to invalid state 10"},
        {"value = 10\nctrl = 0", 1, 0, 20, "changed to invalid state 10"},
    };
    // State 10 does not exist here, yet its number is set and the player is only warned. For anim,
    // -1 keeps the playing action without a warning about it, while -2 warns and plays action 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        ClearRings();
        // Each row starts from action 20, state 20 and its own control value, since the row before
        // has changed them.
        Player_ChangeAnim(p, 20);
        p->stateno = 20;
        p->ctrl = c.ctrlBefore;
        EXPECT_EQ(RunOne(p, std::string("type = ChangeState\n") + c.lines), 5);
        EXPECT_EQ(p->stateno, 10);
        EXPECT_EQ(p->prevstateno, 20);
        EXPECT_EQ(p->ctrl, c.ctrlAfter);
        EXPECT_EQ(PlayingAction(p), c.anim);
        EXPECT_NE(Messages().find(c.warning), std::string::npos) << Messages();
    }
    // Automatic turning: a root player with control, standing or crouching, the switch on.
    // With the enemy behind it the player turns and shows its crouching turn.
    fight.autoTurn = 1;
    p->ctrl = 1;
    p->stateType = StateType::Crouch;
    // Facing right at x = 0 with the enemy at x = -50 puts the enemy behind the player.
    p->facing = 1;
    p->pos.x = 0;
    p2->pos.x = -50;
    RunOne(p, "type = ChangeState\nvalue = 0");
    EXPECT_EQ(p->facing, -1);
    EXPECT_EQ(PlayingAction(p), 6);
    // The turn above left the player facing left, so it is set back to give the next change a
    // reason to turn. The enemy stays at -50 for the remaining cases.
    p->facing = 1;
    p->stateType = StateType::Air;
    RunOne(p, "type = ChangeState\nvalue = 0");
    EXPECT_EQ(p->facing, 1) << "not in the air";
    // With this flag set neither controller turns the player, although standing, control and the
    // enemy behind it would all call for it.
    fight.playersPosed = 1;
    p->stateType = StateType::Stand;
    RunOne(p, "type = ChangeState\nvalue = 0");
    RunOne(p, "type = SelfState\nvalue = 0");
    EXPECT_EQ(p->facing, 1) << "not after the match";
    // SelfState leaves a custom state first.
    StateOwner o{1, nullptr, chr, nullptr};
    Player_SetCustomState(p2, &o);
    ClearRings();
    EXPECT_EQ(RunOne(p2, "type = SelfState\nvalue = -1"), 5);
    // A customOwner of -1 means that the player is in no one's custom state. It is cleared even
    // though the requested state was negative and became 0.
    EXPECT_EQ(p2->customOwner, -1);
    EXPECT_EQ(p2->stateno, 0);
    EXPECT_NE(Messages().find("attempted to selfstate to negative state"), std::string::npos);
}

TEST_F(ControllerTest, ChangeAnimTakesItsElementAndItsAnimationSet) {
    PlayerRec *p = NewFighter(NewChar(), 1, 1, 1);
    struct Case {
        // The parameter elem counts from 1 and the stored index from 0, so "elem = 3" gives index
        // 2. An elem of 0 gives the first element silently, and a negative one gives it with a
        // warning.
        const char *lines;
        int action, element; // what plays afterwards (element from 0)
        int anim2;
        const char *warning;
    } cases[] = {
        {"type = ChangeAnim\nvalue = 20", 20, 0, 0, nullptr},
        {"type = ChangeAnim\nvalue = 20\nelem = 0", 20, 0, 0, nullptr},
        {"type = ChangeAnim\nvalue = 20\nelem = 3", 20, 2, 0, nullptr},
        {"type = ChangeAnim\nvalue = 20\nelem = -3", 20, 0, 0, "changed to negative animelem"},
        {"type = ChangeAnim\nvalue = -20", 0, 0, 0, "attempted change to negative anim"},
        {"type = ChangeAnim2\nvalue = 20", 20, 0, 1, "used Anim2 outside of custom state"},
        {"type = ChangeAnim2\nvalue = 20\nelem = 2", 20, 1, 1, "used Anim2 outside of custom state"},
        {"type = ChangeAnim\nvalue = 21", 21, 0, 0, "Changed to invalid action 21"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        ClearRings();
        // Action 7 is requested by none of the rows, so finding it afterwards means that the
        // change did not take place.
        Player_ChangeAnim(p, 7);
        EXPECT_EQ(RunOne(p, c.lines), 0);
        // Action 21 is not in the animation set: the player goes on playing 7 and invalidAnim
        // records the failure. A negative action behaves differently and falls back to action 0.
        EXPECT_EQ(PlayingAction(p), c.action == 21 ? 7 : c.action);
        EXPECT_EQ(p->animInst->curIndex, c.element);
        // ChangeAnim2 sets the flag even outside a custom state, where it also warns; a plain
        // ChangeAnim leaves it at 0.
        EXPECT_EQ(p->anim2, c.anim2);
        EXPECT_EQ(p->invalidAnim, c.action == 21 ? 1 : 0);
        if (c.warning) {
            EXPECT_NE(Messages().find(c.warning), std::string::npos) << Messages();
        } else {
            EXPECT_EQ(Messages(), "");
        }
    }
    EXPECT_EQ(RunOne(p, "type = Turn"), 0);
    EXPECT_EQ(p->facing, -1);
    EXPECT_EQ(RunOne(p, "type = CtrlSet\nvalue = 4"), 0);
    // The value is stored as a switch, so 4 becomes 1.
    EXPECT_EQ(p->ctrl, 1);
}

// ---------------------------------------------------------------- variables

TEST_F(ControllerTest, VarSetAndVarAddWriteInRangeAndWarnOutside) {
    PlayerRec *p = NewFighter(NewChar(), 1, 1, 1);
    struct Case {
        const char *lines;
        const char *warning;
        // A row sets one of the two pointers to name the variable to check. Rows that expect a
        // warning set neither, as their target lies outside the arrays. The pointers lead into
        // this player, so it has to exist before the table.
        int32_t *ivar;
        float *fvar;
        double want;
    } cases[] = {
        {"type = VarSet\nvar(59) = 1", nullptr, &p->var[59], nullptr, 1},
        {"type = VarSet\nvar(60) = 1", "set var out of range (60)", nullptr, nullptr, 0},
        {"type = VarSet\nvar(-1) = 1", "set var out of range (-1)", nullptr, nullptr, 0},
        {"type = VarSet\nsysvar(4) = 3", nullptr, &p->sysvar[4], nullptr, 3},
        {"type = VarSet\nsysvar(5) = 3", "set sysvar out of range (5)", nullptr, nullptr, 0},
        {"type = VarSet\nfvar(39) = 1.25", nullptr, nullptr, &p->fvar[39], 1.25},
        {"type = VarSet\nfvar(40) = 1.25", "set var out of range (40)", nullptr, nullptr, 0},
        {"type = VarSet\nsysfvar(2) = -2.5", nullptr, nullptr, &p->sysfvar[2], -2.5},
        {"type = VarSet\nvalue = 3\nfv = 2", nullptr, nullptr, &p->fvar[2], 3.0},
        {"type = VarSet\nvalue = 7\nv = 8", nullptr, &p->var[8], nullptr, 7},
        {"type = VarSet\nvalue = 7", nullptr, &p->var[0], nullptr, 0}, // neither v nor fv: var(0) with 0
        {"type = VarSet\nvar (5) = 2 + 2", nullptr, &p->var[5], nullptr, 4},
        {"type = VarAdd\nvar(59) = 2", nullptr, &p->var[59], nullptr, 3},
        {"type = VarAdd\nfvar(39) = 0.5", nullptr, nullptr, &p->fvar[39], 1.75},
        {"type = VarAdd\nsysvar(4) = -1", nullptr, &p->sysvar[4], nullptr, 2},
    };
    // A value other than 0, so the row with neither v nor fv proves that var(0) was written with 0
    // and did not just hold it already.
    p->var[0] = 99;
    // The rows share one player and their order matters, because the VarAdd rows build on earlier
    // VarSet rows: var(59) goes 1 + 2 = 3, fvar(39) goes 1.25 + 0.5 = 1.75 and sysvar(4) goes 3 -
    // 1 = 2.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        ClearRings();
        EXPECT_EQ(RunOne(p, c.lines), 0);
        if (c.warning) {
            EXPECT_NE(Messages().find(c.warning), std::string::npos) << Messages();
        } else {
            EXPECT_EQ(Messages(), "");
            if (c.ivar) {
                EXPECT_EQ(*c.ivar, (int32_t)c.want);
            }
            if (c.fvar) {
                EXPECT_FLOAT_EQ(*c.fvar, (float)c.want);
            }
        }
    }
    p->var[7] = INT_MAX; // adds wrap around
    RunOne(p, "type = VarAdd\nvar(7) = 1");
    EXPECT_EQ(p->var[7], INT_MIN);
}

TEST_F(ControllerTest, VarRangeSetFillsARangeOrWarns) {
    PlayerRec *p = NewFighter(NewChar(), 1, 1, 1);
    // Without first and last the whole array is filled: 40 floats here, and 60 integers in the
    // call with "value = 9" below.
    EXPECT_EQ(RunOne(p, "type = VarRangeSet\nfvalue = 1.5"), 0);
    for (int i = 0; i < 40; i++)
        EXPECT_FLOAT_EQ(p->fvar[i], 1.5f) << i;
    // Both ends belong to the range, so 10, 11 and 12 are written while the neighbours 9 and 13
    // keep 0.
    RunOne(p, "type = VarRangeSet\nvalue = 4\nfirst = 10\nlast = 12");
    EXPECT_EQ(p->var[9], 0);
    EXPECT_EQ(p->var[10], 4);
    EXPECT_EQ(p->var[12], 4);
    EXPECT_EQ(p->var[13], 0);
    RunOne(p, "type = VarRangeSet\nvalue = 9");
    EXPECT_EQ(p->var[0], 9);
    EXPECT_EQ(p->var[59], 9);
    // A reversed range, a start below 0 and an end past the last variable, 59.
    for (const char *bad : {"first = 5\nlast = 4", "first = -1", "last = 60"}) {
        ClearRings();
        // var(5) is the start of the reversed range and lies inside the other two, so a fill that
        // began before the range was refused would overwrite this 1.
        p->var[5] = 1;
        RunOne(p, std::string("type = VarRangeSet\nvalue = 2\n") + bad);
        EXPECT_EQ(p->var[5], 1);
        EXPECT_NE(Messages().find("set illegal var range ("), std::string::npos) << bad;
    }
    ClearRings();
    // The limit follows the array that is filled: 40 would do for integers but is one past the
    // last float variable. The missing first is reported as 0.
    RunOne(p, "type = VarRangeSet\nfvalue = 2\nlast = 40");
    EXPECT_NE(Messages().find("set illegal var range (0-40)"), std::string::npos) << Messages();
}

// The next raw draw. NextRand receives nothing but the fight record, so the value reaches it
// through this global.
int g_rand = 0;
int NextRand(FightRec *) {
    return g_rand;
}

TEST_F(ControllerTest, VarRandomDrawsWithinItsRange) {
    // Replaces the fight's random source, which makes each draw known in advance.
    fight.rand = NextRand;
    PlayerRec *p = NewFighter(NewChar(), 1, 1, 1);
    struct Case {
        const char *range;
        // The raw draw handed out by NextRand, before it is brought into the range.
        int rand;
        int want;
    } cases[] = {
        {"", 0, 0},
        {"", 1000, 1000},
        {"", 1001, 0},
        {"range = 10", 7, 7},
        {"range = 10", 11, 0},
        {"range = 20, 10", 0, 10},
        {"range = 20, 10", 10, 20},
        {"range = 10, 20", 2147483647, 10 + 2147483647 % 11},
        {"range = -5, -5", 123, -5},
        // The span of the whole int range does not fit in an int.
        {"range = -2147483647 - 1, 2147483647", 5, -2147483643},
        {"range = -2147483647 - 1, 2147483647", 2147483647, -1},
    };
    // The result is low + draw % (high - low + 1). The default range is 0 to 1000, so a draw of
    // 1001 gives 0. One number is the upper end with 0 below it, and reversed ends are swapped:
    // "20, 10" with a draw of 10 gives 10 + 10 % 11 = 20. The whole int range has a span of 2^32,
    // so a draw of 5 gives the lowest int plus 5.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.range);
        g_rand = c.rand;
        EXPECT_EQ(RunOne(p, std::string("type = VarRandom\nv = 4\n") + c.range), 0);
        EXPECT_EQ(p->var[4], c.want);
    }
    ClearRings();
    // The last integer variable is 59, so 60 is the first index refused.
    RunOne(p, "type = VarRandom\nv = 60");
    EXPECT_NE(Messages().find("randomized var out of range (60)"), std::string::npos);
}

TEST_F(ControllerTest, ParentVarsActOnTheParentOfAHelperOnly) {
    CharData *chr = NewChar();
    PlayerRec *root = NewFighter(chr, 1, 1, 1);
    PlayerRec *h = NewFighter(chr, 5, 1, 0, PlayerKind::Helper);
    // The helper needs both the pointers and the recorded id: the id is what tells whether the
    // parent is still the one it was created by.
    h->parent = h->root = root;
    h->parentId = root->id;
    // On a root player the controller does nothing and says nothing: its own var(3) stays 0 and no
    // message appears.
    EXPECT_EQ(RunOne(root, "type = ParentVarSet\nvar(3) = 5"), 0);
    EXPECT_EQ(root->var[3], 0);
    EXPECT_EQ(Messages(), "");
    RunOne(h, "type = ParentVarSet\nvar(3) = 5");
    RunOne(h, "type = ParentVarAdd\nfvar(2) = 0.5");
    RunOne(h, "type = ParentVarAdd\nvalue = 2\nv = 3");
    // 5 from the set and 2 from the add written with v and value. The helper's own var(3) stays 0,
    // so the writes went to the parent alone.
    EXPECT_EQ(root->var[3], 7);
    EXPECT_FLOAT_EQ(root->fvar[2], 0.5f);
    EXPECT_EQ(h->var[3], 0);
    RunOne(h, "type = ParentVarSet\nfvar(40) = 1");
    EXPECT_NE(Messages().find("set parentvar out of range"), std::string::npos);
    ClearRings();
    h->parentId = 99; // the parent recorded at creation is gone
    RunOne(h, "type = ParentVarAdd\nvar(3) = 1");
    EXPECT_NE(Messages().find("no parent for parentvaradd"), std::string::npos);
    // The parent pointer still leads to the root, but the id no longer matches, so nothing is
    // added and the 7 remains.
    EXPECT_EQ(root->var[3], 7);
    ClearRings();
    // Refused while reading, so no table comes back, unlike an index out of range, which loads and
    // warns when it runs.
    EXPECT_EQ(LoadStates(OneController("type = ParentVarSet\nsysvar(1) = 2"), chr), nullptr)
        << "only var and fvar";
}

TEST_F(ControllerTest, VictoryQuoteAndClipboard) {
    PlayerRec *p = NewFighter(NewChar(), 1, 1, 3);
    RunOne(p, "type = VictoryQuote\nvalue = 4");
    // The quote is stored under the fighter's own index, the 3 it was made with above.
    EXPECT_EQ(fight.victoryQuote[3], 4);
    RunOne(p, "type = DisplayToClipboard\ntext = \"first %d\"\nparams = 1");
    // The value's own type wins over the format letter: 2.5 under %d prints as 2.5, and the
    // integer 3 under %5.1f is converted and padded to "  3.0". A doubled percent sign prints one.
    RunOne(p, "type = AppendToClipboard\ntext = \"%d then %5.1f%%\"\nparams = 2.5, 3");
    // The buffer starts as zeros, so the copied text is ended for c_str however short it is. It is
    // cleared again before each later copy so that no older text shows through.
    std::string clip(4096, '\0');
    TextRing_CopyTail((int)clip.size(), -1, p->clipboard, &clip[0]);
    EXPECT_STREQ(clip.c_str(), "first 1\n2.5 then   3.0%");
    // Display replaces what the clipboard held, while Append above added a line below it.
    RunOne(p, "type = DisplayToClipboard\ntext = \"only %i\"\nparams = var(0)");
    clip.assign(4096, '\0');
    TextRing_CopyTail((int)clip.size(), -1, p->clipboard, &clip[0]);
    EXPECT_STREQ(clip.c_str(), "only 0");
    RunOne(p, "type = ClearClipboard");
    clip.assign(4096, '\0');
    TextRing_CopyTail((int)clip.size(), -1, p->clipboard, &clip[0]);
    EXPECT_STREQ(clip.c_str(), "");
}

// ---------------------------------------------------------------- position, velocity, drawing

TEST_F(ControllerTest, PositionAndVelocityControllersConvertAndFollowTheFacing) {
    CharData *chr = NewChar(TK_VERSION_1_1, 640); // local units are half game units
    // PosSet's x is measured from the camera centre, so "x = 10" becomes 100 + 10 / 2 = 105. A
    // centre other than 0 makes that visible.
    fight.cameraCentreX = 100;
    PlayerRec *p = NewFighter(chr, 1, 1, 1);
    struct Case {
        const char *lines;
        // The facing mirrors some of the x values: PosAdd, VelSet and VelAdd change sign with it,
        // while VelMul and Offset do not.
        int facing;
        double x, y, vx, vy, ox, oy; // after, from (0, 0) and velocity (4, 6)
    } cases[] = {
        {"type = PosSet\nx = 10", 1, 105, 0, 4, 6, 0, 0},
        {"type = PosSet\ny = -20", 1, 0, -10, 4, 6, 0, 0},
        {"type = PosAdd\nx = 10", -1, -5, 0, 4, 6, 0, 0},
        {"type = PosAdd\nx = 10\ny = 4", 1, 5, 2, 4, 6, 0, 0},
        {"type = VelSet\ny = -5", 1, 0, 0, 4, -2.5, 0, 0},
        {"type = VelSet\nx = 2", -1, 0, 0, -1, 6, 0, 0},
        {"type = VelAdd\nx = 2\ny = 2", -1, 0, 0, 3, 7, 0, 0},
        {"type = VelMul\nx = 0.5", -1, 0, 0, 2, 6, 0, 0},
        {"type = VelMul\ny = -1", 1, 0, 0, 4, -6, 0, 0},
        {"type = Offset\nx = 8\ny = -4", -1, 0, 0, 4, 6, 4, -2},
        {"type = VelSet", 1, 0, 0, 4, 6, 0, 0},
    };
    // Taking the rows facing left: PosAdd x = 10 gives -(10 / 2) = -5, and VelAdd 2, 2 gives 4 - 1
    // = 3 and 6 + 1 = 7. VelMul is a plain factor, neither halved nor mirrored, and Offset x = 8
    // is halved to 4. An axis that is not given keeps its value, so "PosSet y" does not move x to
    // the camera.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        p->facing = c.facing;
        // Position, velocity and offset are set back for each row because the add and multiply
        // controllers build on what is there.
        p->pos.x = p->pos.y = 0;
        p->vel.x = 4;
        p->vel.y = 6;
        p->drawOffset.x = p->drawOffset.y = 0;
        EXPECT_EQ(RunOne(p, c.lines), 0);
        EXPECT_DOUBLE_EQ(p->pos.x, c.x);
        EXPECT_DOUBLE_EQ(p->pos.y, c.y);
        EXPECT_DOUBLE_EQ(p->vel.x, c.vx);
        EXPECT_DOUBLE_EQ(p->vel.y, c.vy);
        EXPECT_DOUBLE_EQ(p->drawOffset.x, c.ox);
        EXPECT_DOUBLE_EQ(p->drawOffset.y, c.oy);
    }
    // The constant is in local units too, so 0.8 adds 0.4 to the velocity: 1 + 0.4 = 1.4. The
    // comparison is a near one because 0.8f is not exact.
    p->consts.v[CONST_MOVEMENT_YACCEL].f = 0.8f;
    p->vel.y = 1;
    RunOne(p, "type = Gravity");
    EXPECT_NEAR(p->vel.y, 1.4, 1e-6);
}

TEST_F(ControllerTest, DrawingControllersChangeTheDrawParameters) {
    PlayerRec *p = NewFighter(NewChar(), 1, 1, 1);
    DrawParams *d = p->drawParams;
    RunOne(p, "type = AngleDraw\nvalue = 30\nscale = 2, 0.5");
    // Scales multiply up over the two calls: x is 2 * 2 = 4 and y is 0.5 * 2 = 1. Without a value
    // the angle of 30 from the first call stays.
    RunOne(p, "type = AngleDraw\nscale = 2, 2");
    EXPECT_FLOAT_EQ(d->angle, 30);
    EXPECT_FLOAT_EQ(d->scaleX, 4);
    EXPECT_FLOAT_EQ(d->scaleY, 1);
    EXPECT_EQ(d->partMask & (DP_SCALE | DP_ANGLE), DP_SCALE | DP_ANGLE);
    RunOne(p, "type = AngleAdd\nvalue = 15");
    EXPECT_FLOAT_EQ(d->angle, 45);
    RunOne(p, "type = AngleMul\nvalue = 2");
    EXPECT_FLOAT_EQ(d->angle, 90);
    // Set replaces the angle, where Add and Mul before it worked on the current one: 30 + 15 = 45,
    // then 45 * 2 = 90.
    RunOne(p, "type = AngleSet\nvalue = -10");
    EXPECT_FLOAT_EQ(d->angle, -10);
    struct Case {
        const char *lines;
        // The expected factors are alpha / 256 after limiting alpha to 0 through 256: 128 gives
        // 0.5 and 64 gives 0.25, while 300 gives 1 and -20 gives 0.
        float src, dst;
        int op;
    } cases[] = {
        {"trans = addalpha\nalpha = 300, -20", 1.0f, 0.0f, BLENDOP_ADD},
        {"trans = addalpha\nalpha = 128, 64", 0.5f, 0.25f, BLENDOP_ADD},
        {"trans = addalpha\nalpha = -5, 999", 0.0f, 1.0f, BLENDOP_ADD},
        {"trans = add", 1.0f, 1.0f, BLENDOP_ADD},
        {"trans = sub", 1.0f, 1.0f, BLENDOP_SUB},
        {"trans = none", 1.0f, 0.0f, BLENDOP_NONE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        // Reset for each row, so the blend bit and the factors checked below come from this row's
        // run.
        DrawParams_Init(d);
        RunOne(p, std::string("type = Trans\n") + c.lines);
        EXPECT_FLOAT_EQ(d->srcFactor, c.src);
        EXPECT_FLOAT_EQ(d->dstFactor, c.dst);
        EXPECT_EQ(d->blendOp, c.op);
        EXPECT_TRUE(d->partMask & DP_BLEND);
    }
    // Loaded but not run, to look at what the reader stored. The second expression still gives
    // 300, so alpha is limited when the controller runs and not when it is read.
    StateTable *t = LoadStates(OneController("type = Trans\nalpha = 300, -20"), p->chr);
    StateController *c = Controller(t, 200);
    EXPECT_EQ(Expr_EvalInt(p, &c->e[0], 0), -1) << "no trans: the default kind";
    EXPECT_EQ(Expr_EvalInt(p, &c->e[1], 0), 300);
}

TEST_F(ControllerTest, AttributeControllersSetTheirFields) {
    CharData *chr = NewChar();
    // Set on the character before the fighter is made, since a fighter carries constants of its
    // own.
    chr->consts.v[CONST_DATA_ATTACK].i = 150;
    chr->consts.v[CONST_DATA_DEFENCE].i = 200;
    PlayerRec *p = NewFighter(chr, 1, 1, 1);
    RunOne(p, "type = Width\nvalue = 5, 6");
    EXPECT_EQ(p->edgeWidthFront, 5);
    EXPECT_EQ(p->edgeWidthBack, 6);
    EXPECT_EQ(p->bodyWidthFront, 5);
    EXPECT_EQ(p->bodyWidthBack, 6);
    // With player alone the body widths change and the edge widths go to 0; the 5 and 6 set before
    // do not stay.
    RunOne(p, "type = Width\nplayer = 7, 8");
    EXPECT_EQ(p->edgeWidthFront, 0);
    EXPECT_EQ(p->bodyWidthFront, 7);
    EXPECT_EQ(p->bodyWidthBack, 8);
    EXPECT_EQ(LoadStates(OneController("type = Width"), chr), nullptr)
        << "value is required without edge or player";
    // All three start at 1, so the zeros below are the work of the controller. Without a value
    // ScreenBound sets screenBound to 0.
    p->screenBound = p->moveCameraX = p->moveCameraY = 1;
    RunOne(p, "type = ScreenBound\nmovecamera = 1, 0");
    EXPECT_EQ(p->screenBound, 0);
    EXPECT_EQ(p->moveCameraX, 1);
    EXPECT_EQ(p->moveCameraY, 0);
    RunOne(p, "type = PosFreeze");
    EXPECT_EQ(p->posFreeze, 1);
    RunOne(p, "type = SprPriority\nvalue = 3");
    EXPECT_EQ(p->sprPriority, 3);
    RunOne(p, "type = AttackDist\nvalue = 77");
    EXPECT_EQ(p->hitDef.guardDist, 77);
    // The guard distance is written both to the player's hit definition and to the second copy in
    // hitDefView, and the two have to agree.
    EXPECT_EQ(p->hitDefView.guardDist, 77);
    RunOne(p, "type = PlayerPush\nvalue = 0");
    EXPECT_EQ(p->playerPush, 0);
    RunOne(p, "type = AttackMulSet\nvalue = 2");
    // The attack constant multiplies and the defence constant divides, both as percentages: 2 *
    // 150 / 100 = 3 here, and 2 / (200 / 100) = 1 for the defence below.
    EXPECT_FLOAT_EQ(p->attackMul, 3.0f);
    RunOne(p, "type = DefenceMulSet\nvalue = 2");
    EXPECT_FLOAT_EQ(p->defenceMul, 1.0f);
    p->stateType = StateType::Stand;
    p->moveType = MoveType::Idle;
    p->physics = Physics::Stand;
    // A part that is not named keeps its value, so the move type stays idle. In the next call
    // "value" serves as another key for the state type, and its letter may be lower case.
    RunOne(p, "type = StateTypeSet\nstatetype = L");
    EXPECT_EQ(p->stateType, StateType::LieDown);
    EXPECT_EQ(p->moveType, MoveType::Idle);
    RunOne(p, "type = StateTypeSet\nvalue = a\nmovetype = H\nphysics = N");
    EXPECT_EQ(p->stateType, StateType::Air);
    EXPECT_EQ(p->moveType, MoveType::Hit);
    EXPECT_EQ(p->physics, Physics::None);
    RunOne(p, "type = NotHitBy\nvalue = SCA\ntime = 5");
    EXPECT_EQ(p->ghv.hitByAttr[0], 4088) << "every attack class, none of the state letters";
    EXPECT_EQ(p->ghv.hitByTime[0], 5);
    RunOne(p, "type = HitBy\nvalue2 = S, NA");
    // 9 is 1 for the state letter S plus 8 for the class NA: the state letters use the lowest
    // three bits, so the 4088 above is 4095 - 7. The parameter value2 fills the second slot, and a
    // missing time counts as 1.
    EXPECT_EQ(p->ghv.hitByAttr[1], 9);
    EXPECT_EQ(p->ghv.hitByTime[1], 1);
    p->moveContact = 2;
    RunOne(p, "type = MoveHitReset");
    EXPECT_EQ(p->moveContact, 0);
}

TEST_F(ControllerTest, LifePowerAndHitControllers) {
    CharData *chr = NewChar();
    PlayerRec *leader = NewFighter(chr, 1, 1, 1);
    // On the same side as the leader but in a later slot, so its power changes go to the leader's
    // store.
    PlayerRec *mate = NewFighter(chr, 3, 1, 3);
    *leader->power = 100;
    RunOne(mate, "type = PowerAdd\nvalue = 50");
    EXPECT_EQ(*leader->power, 150) << "the power owner of a side is the player of its first slot";
    EXPECT_EQ(*mate->power, 0);
    // With this set the mate's own store is written, and it is cleared again for the rest of the
    // test.
    fight.gameTypeM = 1;
    RunOne(mate, "type = PowerSet\nvalue = 70");
    EXPECT_EQ(*mate->power, 70);
    fight.gameTypeM = 0;
    RunOne(leader, "type = LifeSet\nvalue = 5000");
    // Life is limited to the maximum of 1000.
    EXPECT_EQ(leader->life, 1000);
    // LifeAdd hands its value to the players as given (a positive value heals).
    RunOne(leader, "type = LifeSet\nvalue = 500");
    RunOne(leader, "type = LifeAdd\nvalue = 40\nkill = 0\nabsolute = 1");
    EXPECT_EQ(leader->life, 540);
    leader->defenceMul = 0.5f;
    RunOne(leader, "type = LifeAdd\nvalue = -41");
    EXPECT_EQ(leader->life, 519) << "through the defence: trunc(0.5 x -41 - 0.5)";
    // The smallest int, written as an expression because its positive form does not fit in an int.
    // Scaling and adding such a value must not overflow into a gain of life.
    RunOne(leader, "type = LifeAdd\nvalue = -2147483647 - 1\nkill = 0");
    EXPECT_EQ(leader->life, 1) << "kill = 0 keeps one point of life";
    // Absolute leaves the defence out of it, and without "kill = 0" the life may reach 0.
    RunOne(leader, "type = LifeAdd\nvalue = -2147483647 - 1\nabsolute = 1");
    EXPECT_EQ(leader->life, 0);
    leader->defenceMul = 1.0f;
    leader->ghv.fall = 0;
    RunOne(leader, "type = HitFallSet\nvalue = 1\nvelocity = 3, 4");
    EXPECT_EQ(leader->ghv.fall, 1);
    EXPECT_FLOAT_EQ(leader->ghv.fallXvel, 3);
    EXPECT_FLOAT_EQ(leader->ghv.fallYvel, 4);
    // Parts that are not given keep their values: fall stays 1 and the y velocity stays 4.
    RunOne(leader, "type = HitFallSet\nvelocity = 5");
    EXPECT_EQ(leader->ghv.fall, 1);
    EXPECT_FLOAT_EQ(leader->ghv.fallXvel, 5);
    EXPECT_FLOAT_EQ(leader->ghv.fallYvel, 4);
    leader->facing = -1;
    RunOne(leader, "type = HitFallVel");
    // The stored fall velocity is relative to the facing, so 5 becomes -5 for a player facing
    // left; y is copied as it is.
    EXPECT_DOUBLE_EQ(leader->vel.x, -5);
    EXPECT_DOUBLE_EQ(leader->vel.y, 4);
    // Marks the x velocity as not given, so HitFallVel has to leave the 9 set on the next line.
    leader->ghv.fallXvel = PARAM_NOVALUE_FLOAT;
    leader->vel.x = 9;
    RunOne(leader, "type = HitFallVel");
    EXPECT_DOUBLE_EQ(leader->vel.x, 9);
    leader->ghv.fallDamage = 30;
    leader->life = 500;
    RunOne(leader, "type = HitFallDamage");
    EXPECT_EQ(leader->life, 470);
    // The damage is cleared once it is taken (500 - 30 = 470), so running the controller again
    // does not take it twice.
    EXPECT_EQ(leader->ghv.fallDamage, 0);
    leader->ghv.xvel = 2;
    leader->ghv.xveladd = 1;
    leader->ghv.yvel = -3;
    leader->vel.y = 0;
    RunOne(leader, "type = HitVelSet\nx = 1");
    // The sum of xvel and xveladd, 2 + 1 = 3, not mirrored although the player still faces left,
    // unlike HitFallVel above. Since y was not asked for, the stored -3 is not applied.
    EXPECT_DOUBLE_EQ(leader->vel.x, 3);
    EXPECT_DOUBLE_EQ(leader->vel.y, 0);
    ClearCalls();
    RunOne(leader, "type = HitAdd\nvalue = 2");
    EXPECT_EQ(leader->hitCount, 2);
    EXPECT_EQ(leader->uniqHitCount, 2);
    EXPECT_EQ(leader->comboHits, 2);
    // The whole list is compared, so the combo has to be reported to the fight exactly once.
    EXPECT_EQ(Calls("Fight_"), std::vector<std::string>{"Fight_ComboAdd(1, 2)"});
}

TEST_F(ControllerTest, AssertSpecialAndZoom) {
    PlayerRec *p = NewFighter(NewChar(TK_VERSION_1_1, 640), 1, 1, 1);
    RunOne(p, "type = AssertSpecial\nflag = Invisible\nflag2 = NoBG\nflag3 = noautoturn");
    // Each flag goes to its own place: Invisible and NoAutoTurn to the player, NoBG to the fight.
    // The names are taken in any case.
    EXPECT_EQ(p->specialFlags[ASSERT_INVISIBLE], 1);
    EXPECT_EQ(fight.specialFlags[ASSERT_NOBG], 1);
    EXPECT_EQ(p->specialFlags[ASSERT_NOAUTOTURN], 1);
    EXPECT_EQ(fight.specialFlags[ASSERT_NOKOSND], 0);
    struct Case {
        const char *lines;
        // The values expected after limiting: scale is at least 1 and lag lies between 0 and 1. A
        // parameter left out gives scale 1 and lag 0.
        float scale, lag;
        const char *warning;
    } cases[] = {
        {"scale = 2\nlag = 0.5", 2, 0.5f, nullptr},
        {"scale = 0.5", 1, 0, "clamping value zoom.scale 0.500000 to minimum allowed 1.000000"},
        {"lag = 1.5", 1, 1, "clamping value zoom.lag 1.500000 to maximum allowed 1.000000"},
        {"lag = -1", 1, 0, "clamping value zoom.lag -1.000000 to minimum allowed 0.000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        ClearRings();
        // Starts from an empty request, so a scale or lag from the row before cannot pass as this
        // row's result.
        fight.zoom = ZoomRequest{};
        RunOne(p, std::string("type = Zoom\npos = 20, -10\n") + c.lines);
        EXPECT_FLOAT_EQ(fight.zoom.active, 1);
        EXPECT_FLOAT_EQ(fight.zoom.scale, c.scale);
        EXPECT_FLOAT_EQ(fight.zoom.lag, c.lag);
        // The position is in local units of the 640 wide character, so 20, -10 is halved to 10,
        // -5.
        EXPECT_FLOAT_EQ(fight.zoom.x, 10);
        EXPECT_FLOAT_EQ(fight.zoom.y, -5);
        if (c.warning) {
            EXPECT_NE(Messages().find(c.warning), std::string::npos) << Messages();
        } else {
            EXPECT_EQ(Messages(), "");
        }
    }
}

} // namespace

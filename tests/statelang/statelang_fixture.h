// Test fixture for the state language: rings that catch messages, characters
// and players made by code, a match fight record, and compile/evaluate helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/anim.h"
#include "engine/graphics/drawparams.h"
#include "engine/records/playerrec.h"
#include "engine/support/log.h"
#include "engine/statelang/expr.h"
#include "engine/characters/sctrl/sctrl.h"
#include "engine/characters/player.h"
#include "engine/characters/playerdraw.h"
#include "engine/characters/playerhits.h"
#include "engine/characters/playerqueries.h"
#include "engine/statelang/statedef.h"

struct TxtParse;

// Installs fresh message and error rings and sets up a fight record for each test.
class SlTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Everything written to the message ring / error ring since the last Clear().
    std::string Messages() const;
    std::string Errors() const;
    std::string LibError() const { return LibError_Text(); }
    void ClearRings();

    // A character of the given packed version and localcoord width.
    CharData *NewChar(uint32_t version = TK_VERSION_1_1, double localcoord = 320.0,
                      const char *name = "Tester");
    // An enabled root player (or helper) of chr.
    PlayerRec *NewPlayer(CharData *chr, int id, int side, int slot, PlayerKind kind = PlayerKind::Root);
    // Adds p to the fight's player table.
    void AddToTable(PlayerRec *p);

    // Compiles text for chr (the first character when null); fails the test on error.
    Expr Compile(const char *text, int kind = EXPR_KIND_ANY, CharData *chr = nullptr);
    // Compile expecting failure; returns 1 when it failed.
    bool CompileFails(const char *text, int kind = EXPR_KIND_ANY, CharData *chr = nullptr);

    struct Value {
        int type; // 1 int, 2 float, 3 bottom
        int32_t i;
        float f;
    };
    Value Eval(PlayerRec *p, const char *text, CharData *chr = nullptr);

    // ---- state files and controllers

    // A state file written into the test's folder and opened with its line numbers kept.
    TxtParse *OpenText(const std::string &text, const std::string &name = "states.cns");
    // State_ReadAll of a written file for chr (the first character when null); null when the
    // reader refused it (its reasons are in Errors()). Freed at the end of the test.
    StateTable *LoadStates(const std::string &text, CharData *chr = nullptr);

  public:
    // "[Statedef <state>]" (with the settings) and one controller "[State <state>, c]" that
    // has trigger1 = 1 and the given lines.
    static std::string OneController(const std::string &lines, int state = 200,
                                     const std::string &settings = "");
    // The controller at position i of a state of the table.
    static StateController *Controller(StateTable *t, int state, int i = 0);

  protected:
    // Loads OneController(lines) for p's character and runs its controller once for p (with
    // p's relations); the result bits. Fails the test when the file is refused.
    int RunOne(PlayerRec *p, const std::string &lines);

    // A fighter: NewPlayer, then life 1000 of 1000, its own power 0 of 3000 as the power it
    // shows, draw parameters, a clipboard, its table index (the position in the table),
    // a slot mask and the guard distance of its attack.
    PlayerRec *NewFighter(CharData *chr, int id, int side, int slot, PlayerKind kind = PlayerKind::Root);
    // One tick of p's state machine: states -3 and -2 (flags 3 and 7), -1 (flags 3), the
    // current state while it changes, then the state time goes up.
    void RunTick(PlayerRec *p);
    // The calls the stand-ins recorded since the test began (or the last ClearCalls()), and
    // those beginning with prefix.
    std::vector<std::string> Calls(const std::string &prefix = "") const;
    void ClearCalls();
    // The action p's animation instance plays (players of NewPlayer have one over a small
    // set with the actions 0, 5, 6, 7, 20 (three elements) and 42), or -1.
    static int PlayingAction(const PlayerRec *p);

    // The match the tests play in: the fight record (handed to each player a test makes) and the round,
    // teams and player table it points at (and the camera, which it points at only when a test
    // sets it: without one the players see a view of the game width centred on x 0). Players of
    // a match slot 1..4 sit at that index of the table, the others from index 5 on in the order
    // they were added.
    FightRec fight{};
    MatchRules rules{}; // the neutral rules for each test
    RoundState round{};
    CameraVars camera{};
    TeamRec teams[2]{};
    PlayerTable ptable{};
    AnimSet *anims = nullptr;
    std::vector<std::unique_ptr<AnimInst>> animInsts;

    std::vector<PlayerRec *> table;
    std::vector<std::unique_ptr<CharData>> chars;
    std::vector<PlayerRec *> players;
    std::vector<Expr> exprs;
    TextRing *msgRing = nullptr;
    TextRing *errRing = nullptr;
    std::vector<TxtParse *> parsers;
    std::vector<StateTable *> tables;
    std::vector<TextRing *> rings;
    std::vector<DrawParams *> draws;
    std::vector<std::unique_ptr<int[]>> powers;
    int fileSerial = 0;
};

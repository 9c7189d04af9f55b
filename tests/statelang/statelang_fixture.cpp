/*
 * Builds and takes down the small match in which tests compile, load and run state code. SetUp
 * ties the fight record to the fixture's own round, rules, teams and player table, so what a test
 * changes in those members is seen through the fight pointer NewPlayer gives its players.
 * NewPlayer needs a character from NewChar, because it reads the animation set and constants from
 * it, and NewFighter adds life, power and drawing data on top. State text passes through a
 * numbered file and a parser before it becomes a table. Records are kept in vectors that TearDown
 * walks, so tests free nothing themselves.
 */
#include "tests/statelang/statelang_fixture.h"

#include <cstdlib>
#include <cstring>

#include "engine/characters/helper.h"
#include "engine/characters/player.h"
#include "engine/characters/playerqueries.h"
#include "engine/support/slotarray.h"
#include "engine/support/txtparse.h"
#include "tests/common/standins/calls.h"
#include "tests/common/files.h"

void SlTest::SetUp() {
    msgRing = TextRing_Create(256, 8096);
    errRing = TextRing_Create(64, 1024);
    Log_SetMessageRing(msgRing);
    Log_SetErrorRing(errRing);
    LibError_Clear();
    round = RoundState{};
    round.pauseIndex = -1;
    camera = CameraVars{};
    camera.zoom = 1.0f;
    ptable = PlayerTable{};
    // AddToTable raises this to the highest index in use; -1 stands for a table with nobody in it.
    ptable.lastActive = -1;
    fight.round = &round;
    fight.camera = nullptr; // a test that moves the camera points it at `camera`
    fight.teams = teams;
    fight.players = &ptable;
    MatchRules_InitNeutral(&rules);
    fight.rules = &rules;
    FightRec_Init(&fight);
    // Equal to NewChar's default width of 320, so one local unit is one game unit until a test
    // changes either side.
    fight.coordScale = 320.0;
    StandIn_InstallFightHooks(&fight);
    // the players' rules the triggers ask for, as the match installs them
    fight.enemyNear = Player_GetEnemyNear;
    fight.findTarget = Player_FindTarget;
    fight.numTarget = Player_NumTarget;
    fight.partner = Player_GetPartner;
    fight.numPartner = Player_NumPartner;
    fight.enemy = Player_GetEnemy;
    fight.numEnemy = Player_NumEnemy;
    fight.fromId = Player_FromId;
    fight.findHelper = Helper_FindById;
    fight.helperCount = Helper_Count;
    StandIn_ClearCalls();
    State_SetKeepLineNumbers(1);
}

void SlTest::TearDown() {
    for (StateTable *t : tables)
        State_FreeTable(t);
    for (TxtParse *tp : parsers)
        TP_Free(tp);
    for (TextRing *r : rings)
        TextRing_Free(r);
    for (DrawParams *d : draws)
        free(d);
    StandIn_ClearCalls();
    for (Expr &e : exprs)
        Expr_Free(&e);
    for (PlayerRec *p : players)
        free(p);
    // The CharData objects belong to their unique_ptr, but the label strings and the two arrays
    // were made with strdup and calloc in NewChar and have to be freed by hand, strings before the
    // array that holds them.
    for (auto &c : chars) {
        for (int i = 0; i < c->cmdCount; i++)
            free(c->cmdLabels[i]);
        free(c->cmdLabels);
        free(c->cmdIndex);
    }
    // The instances point at the shared set, so they go before it. NewChar parses one set for all
    // characters, hence the single free.
    animInsts.clear();
    AnimSet_Free(anims);
    // The logger lets go of the rings before they are freed, or a later message would be written
    // to freed memory.
    Log_SetMessageRing(nullptr);
    Log_SetErrorRing(nullptr);
    TextRing_Free(msgRing);
    TextRing_Free(errRing);
    EXPECT_EQ(ExprStack_Depth(), 0) << "an evaluation left values on the expression stack";
}

static std::string Tail(const TextRing *r) {
    std::string s(1 << 20, '\0');
    TextRing_CopyTail((int)s.size(), -1, r, &s[0]);
    s.resize(strlen(s.c_str()));
    return s;
}

std::string SlTest::Messages() const {
    return Tail(msgRing);
}
std::string SlTest::Errors() const {
    return Tail(errRing);
}

void SlTest::ClearRings() {
    TextRing_SetPrintf("%s", msgRing, "");
    TextRing_SetPrintf("%s", errRing, "");
    LibError_Clear();
}

CharData *SlTest::NewChar(uint32_t version, double localcoord, const char *name) {
    chars.push_back(std::make_unique<CharData>());
    CharData *c = chars.back().get();
    memset(c, 0, sizeof *c);
    snprintf(c->name, sizeof c->name, "%s", name);
    snprintf(c->author, sizeof c->author, "Author of %s", name);
    c->tarkoversion = version;
    // The first character parses the set and later ones share the pointer, so a change to it shows
    // in all of them.
    if (!anims) {
        TxtParse *tp = OpenText("[Begin Action 0]\n0,0, 0,0, 5\n[Begin Action 5]\n5,0, 0,0, 5\n"
                                "[Begin Action 6]\n6,0, 0,0, 5\n[Begin Action 7]\n7,0, 0,0, 5\n"
                                "[Begin Action 20]\n20,0, 0,0, 5\n20,1, 0,0, 5\n20,2, 0,0, 5\n"
                                "[Begin Action 42]\n42,0, 0,0, -1\n",
                                "anims.air");
        anims = tp ? AIR_Parse(tp) : nullptr;
        EXPECT_NE(anims, nullptr);
    }
    c->anims = anims;
    c->localcoordW = localcoord;
    c->localcoordH = localcoord * 3 / 4;
    const char *labels[] = {"hadouken", "QCF_a", "x"};
    c->cmdCount = 3;
    c->cmdLabels = (char **)calloc(3, sizeof(char *));
    c->cmdIndex = (int *)calloc(3, sizeof(int));
    // Label i answers to command index 10 + i, so QCF_a is 11; a test turns it on with
    // cmdActive[11].
    for (int i = 0; i < 3; i++) {
        c->cmdLabels[i] = strdup(labels[i]);
        c->cmdIndex[i] = 10 + i;
    }
    return c;
}

PlayerRec *SlTest::NewPlayer(CharData *chr, int id, int side, int slot, PlayerKind kind) {
    PlayerRec *p = (PlayerRec *)calloc(1, sizeof(PlayerRec));
    players.push_back(p);
    p->fight = &fight;
    p->chr = chr;
    p->id = id;
    p->teamSide = side;
    p->slot = slot;
    p->kind = kind;
    p->enabled = 1;
    p->alive = 1;
    p->facing = 1;
    p->customOwner = -1;
    // The list of matched commands ends at -1, so it starts empty.
    p->matchedCmds[0] = -1;
    // Constants are taken over here, which is why Match::SetUp fills them in on the character
    // first.
    p->consts = chr->consts;
    // Held by unique_ptr so that the raw pointer in the player stays valid when the vector grows.
    animInsts.push_back(std::make_unique<AnimInst>());
    p->animInst = animInsts.back().get();
    *p->animInst = AnimInst{};
    p->animInst->set = chr->anims;
    p->animInst->spriteSlot = -1;
    p->anims = chr->anims;
    snprintf(p->name, sizeof p->name, "%s", chr->name);
    AddToTable(p);
    return p;
}

// A failed ASSERT_GE returns from this function alone: the caller goes on with a player that is in
// `table` but not in the slots.
void SlTest::AddToTable(PlayerRec *p) {
    table.push_back(p);
    auto firstFree = [this] {
        for (int i = 5; i < PLAYER_TABLE_SLOTS; i++)
            if (!ptable.slots[i]) return i;
        return -1;
    };
    // a player of a match slot takes its index (one already there moves on to the others)
    int at = p->slot >= 1 && p->slot <= 4 ? p->slot : firstFree();
    // With slot 2 taken, the earlier player moves to index 5, or the next free one, and the
    // newcomer gets 2. The moved player's own slot field stays as it was.
    if (at >= 1 && at <= 4 && ptable.slots[at]) {
        int moved = firstFree();
        ASSERT_GE(moved, 0) << "the test's player table is full";
        ptable.slots[moved] = ptable.slots[at];
        if (moved > ptable.lastActive) ptable.lastActive = moved;
    }
    ASSERT_GE(at, 0) << "the test's player table is full";
    ptable.slots[at] = p;
    if (at > ptable.lastActive) ptable.lastActive = at;
}

Expr SlTest::Compile(const char *text, int kind, CharData *chr) {
    if (!chr) chr = chars.empty() ? NewChar() : chars.front().get();
    Expr e{};
    int ok = Expr_Compile(text, &e, chr, nullptr, kind);
    EXPECT_EQ(ok, 1) << "compiling \"" << text << "\": " << LibError_Text() << " / " << Errors();
    // The stored copy is the one TearDown frees, so the caller leaves its own alone.
    exprs.push_back(e);
    return e;
}

bool SlTest::CompileFails(const char *text, int kind, CharData *chr) {
    if (!chr) chr = chars.empty() ? NewChar() : chars.front().get();
    Expr e{};
    int ok = Expr_Compile(text, &e, chr, nullptr, kind);
    if (ok) exprs.push_back(e);
    return !ok;
}

SlTest::Value SlTest::Eval(PlayerRec *p, const char *text, CharData *chr) {
    Expr e = Compile(text, EXPR_KIND_ANY, chr ? chr : p->chr);
    Value v{0, 0, 0.0f};
    v.type = Expr_Eval(p, &e, &v.i, &v.f);
    return v;
}

// ---------------------------------------------------------------- state files and controllers

TxtParse *SlTest::OpenText(const std::string &text, const std::string &name) {
    // The running number keeps names apart: the set of the first character becomes 1_anims.air and
    // the next state file 2_states.cns.
    std::string path = std::to_string(++fileSerial) + "_" + name;
    EXPECT_TRUE(tkt::WriteFile(path, text)) << path;
    TxtParse *tp = TP_OpenEx(path.c_str(), TP_MODE_LINES);
    EXPECT_NE(tp, nullptr) << path;
    if (tp) parsers.push_back(tp);
    return tp;
}

StateTable *SlTest::LoadStates(const std::string &text, CharData *chr) {
    if (!chr) chr = chars.empty() ? NewChar() : chars.front().get();
    TxtParse *tp = OpenText(text);
    if (!tp) return nullptr;
    StateTable *t = State_ReadAll(tp, chr, SCtrl_Reader());
    if (t) tables.push_back(t);
    return t;
}

std::string SlTest::OneController(const std::string &lines, int state, const std::string &settings) {
    return "[Statedef " + std::to_string(state) + "]\n" + settings + "\n[State " + std::to_string(state) +
           ", c]\ntrigger1 = 1\n" + lines + "\n";
}

StateController *SlTest::Controller(StateTable *t, int state, int i) {
    StateDef *d = State_Find(t, state);
    if (!d || !d->controllers || i < 0 || i >= d->controllers->capacity) return nullptr;
    return (StateController *)SlotArray_At(d->controllers, i);
}

int SlTest::RunOne(PlayerRec *p, const std::string &lines) {
    StateTable *t = LoadStates(OneController(lines), p->chr);
    EXPECT_NE(t, nullptr) << lines << "\n" << Errors();
    if (!t) return -1;
    StateController *c = Controller(t, 200);
    PlayerRelations rel;
    Player_BuildRelations(&rel, p);
    return SCtrl_Run(p, c, &rel);
}

PlayerRec *SlTest::NewFighter(CharData *chr, int id, int side, int slot, PlayerKind kind) {
    PlayerRec *p = NewPlayer(chr, id, side, slot, kind);
    p->index = (int)table.size() - 1;
    p->life = p->lifeMax = 1000;
    // The pair lives on the heap, so the two pointers hold when `powers` grows.
    powers.emplace_back(new int[2]{0, 3000});
    p->power = &powers.back()[0];
    p->powerMax = &powers.back()[1];
    p->attackMul = p->defenceMul = 1.0f;
    DrawParams *d = (DrawParams *)calloc(1, sizeof(DrawParams));
    DrawParams_Init(d);
    draws.push_back(d);
    p->drawParams = d;
    p->clipboard = TextRing_Create(16, 512);
    rings.push_back(p->clipboard);
    // One bit per index, wrapping at 32: index 3 gives 8, and index 32 shares bit 0 with index 0.
    p->slotMask[1] = 1u << (p->index & 31);
    p->hitDef.guardDist = p->hitDefView.guardDist = 0;
    return p;
}

void SlTest::RunTick(PlayerRec *p) {
    State_RunSpecial(p, -3, 3);
    State_RunSpecial(p, -2, 7);
    State_RunSpecial(p, -1, 3);
    // State_RunCurrent returns nonzero as long as it wants another pass. The limit turns an
    // endless chain of state changes into a failure, which also skips the state time step.
    for (int n = 0; State_RunCurrent(p); n++)
        ASSERT_LT(n, 2500) << "state machine stuck in a loop";
    p->stateTime++;
}

std::vector<std::string> SlTest::Calls(const std::string &prefix) const {
    std::vector<std::string> out;
    for (int i = 0; i < StandIn_CallCount(); i++) {
        std::string c = StandIn_Call(i);
        if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    }
    return out;
}

void SlTest::ClearCalls() {
    StandIn_ClearCalls();
}

int SlTest::PlayingAction(const PlayerRec *p) {
    const AnimInst *a = p->animInst;
    if (!a || !a->set || !a->cur) return -1;
    return SlotArray_KeyNumber(a->set->actions, a->actionSlot);
}

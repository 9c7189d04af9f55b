/*
 * Builds the world a state-language test runs in and takes it down again. SetUp installs two text
 * rings and a neutral TrigWorld as globals, so it must run before anything is compiled or
 * evaluated. Characters, players and compiled expressions are recorded in the fixture's vectors as
 * they are made, and TearDown frees them from there. Eval goes through Compile, which reports a
 * failed compile together with the library error and the error ring's text.
 */
#include "tests/statelang/fixture.h"

#include <cstdlib>
#include <cstring>

void SlTest::SetUp() {
    msgRing = TextRing_Create(256, 8096);
    errRing = TextRing_Create(64, 1024);
    Log_SetMessageRing(msgRing);
    Log_SetErrorRing(errRing);
    LibError_Clear();
    world = TrigWorld{};
    world.coordScale = 320.0;
    world.cameraZoom = 1.0;
    Trig_SetWorld(&world);
}

void SlTest::TearDown() {
    for (Expr &e : exprs)
        Expr_Free(&e);
    for (PlayerRec *p : players)
        free(p);
    for (auto &c : chars) {
        for (int i = 0; i < c->cmdCount; i++)
            free(c->cmdLabels[i]);
        free(c->cmdLabels);
        free(c->cmdIndex);
    }
    // The globals are detached before the rings are freed, so none is left pointing at released
    // memory.
    Trig_SetWorld(nullptr);
    Log_SetMessageRing(nullptr);
    Log_SetErrorRing(nullptr);
    TextRing_Free(msgRing);
    TextRing_Free(errRing);
    EXPECT_EQ(ExprStack_Depth(), 0) << "an evaluation left values on the expression stack";
}

static std::string Tail(const TextRing *r) {
    // The buffer is 1 MiB, then cut at the first NUL so that comparisons see only the text.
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
    c->localcoordW = localcoord;
    c->localcoordH = localcoord * 3 / 4;
    const char *labels[] = {"hadouken", "QCF_a", "x"};
    c->cmdCount = 3;
    c->cmdLabels = (char **)calloc(3, sizeof(char *));
    c->cmdIndex = (int *)calloc(3, sizeof(int));
    for (int i = 0; i < 3; i++) {
        c->cmdLabels[i] = strdup(labels[i]);
        // Indices are 10, 11 and 12, so a label's index can't be mistaken for its position 0 to 2.
        c->cmdIndex[i] = 10 + i;
    }
    return c;
}

PlayerRec *SlTest::NewPlayer(CharData *chr, int id, int side, int slot, int kind) {
    PlayerRec *p = (PlayerRec *)calloc(1, sizeof(PlayerRec));
    players.push_back(p);
    p->chr = chr;
    p->id = id;
    p->teamSide = side;
    p->slot = slot;
    p->kind = kind;
    p->enabled = 1;
    p->alive = 1;
    p->facing = 1;
    p->customOwner = -1;
    p->matchedCmds[0] = -1;
    p->consts = chr->consts;
    snprintf(p->name, sizeof p->name, "%s", chr->name);
    // Any other slot, such as 0 or 5, leaves the player reachable through the table only.
    if (slot >= 1 && slot <= 4) world.slots[slot] = p;
    AddToTable(p);
    return p;
}

void SlTest::AddToTable(PlayerRec *p) {
    table.push_back(p);
    // push_back may move the storage, so the world's pointer is taken afresh after each addition.
    world.players = table.data();
    world.playerCount = (int)table.size();
}

Expr SlTest::Compile(const char *text, int kind, CharData *chr) {
    if (!chr) chr = chars.empty() ? NewChar() : chars.front().get();
    Expr e{};
    int ok = Expr_Compile(text, &e, chr, nullptr, kind);
    EXPECT_EQ(ok, 1) << "compiling \"" << text << "\": " << LibError_Text() << " / " << Errors();
    // The stored copy is the one TearDown frees; callers must not free the returned Expr.
    exprs.push_back(e);
    return e;
}

bool SlTest::CompileFails(const char *text, int kind, CharData *chr) {
    if (!chr) chr = chars.empty() ? NewChar() : chars.front().get();
    Expr e{};
    int ok = Expr_Compile(text, &e, chr, nullptr, kind);
    // An unexpected success is kept too, so that TearDown releases it.
    if (ok) exprs.push_back(e);
    return !ok;
}

SlTest::Value SlTest::Eval(PlayerRec *p, const char *text, CharData *chr) {
    Expr e = Compile(text, EXPR_KIND_ANY, chr ? chr : p->chr);
    Value v{0, 0, 0.0f};
    v.type = Expr_Eval(p, &e, &v.i, &v.f);
    return v;
}

// The fight record (see fight.h).
#include "engine/records/fight.h"

#include <climits>
#include <cstring>

namespace {

// The neutral record and the round and teams it points at: no round running, no teams, no
// pause. Set up before main (the pointer to it needs no set-up).
RoundState g_neutralRound;
MatchRules g_neutralRules;
TeamRec g_neutralTeams[2];
FightRec g_neutral;

// The initialiser runs the set-up once, during static initialisation. The round and teams are set
// before FightRec_Init because it keeps those pointers; rules is still null there, so
// FightRec_Init fills in g_neutralRules.
const bool g_neutralReady = [] {
    // Zero would mean a running Pause, so the zeroed round needs -1 here.
    g_neutralRound.pauseIndex = -1;
    MatchRules_InitNeutral(&g_neutralRules);
    g_neutral.round = &g_neutralRound;
    g_neutral.teams = g_neutralTeams;
    FightRec_Init(&g_neutral);
    return true;
}();

} // namespace

const FightRec *FightRec_Neutral(void) {
    return &g_neutral;
}

// A write through this pointer is seen by every holder of the neutral record.
FightRec *FightRec_NeutralForPlayers(void) {
    return &g_neutral;
}

// The seven pointers are read before the memset and put back after it, so the record must arrive
// zeroed or with valid pointers. Hooks are cleared too and have to be filled after this call.
void FightRec_Init(FightRec *f) {
    RoundState *round = f->round;
    const CameraVars *camera = f->camera;
    const TeamRec *teams = f->teams;
    PlayerTable *players = f->players;
    HitScratch *hitScratch = f->hitScratch;
    const MatchRules *rules = f->rules;
    void *host = f->host;
    std::memset(f, 0, sizeof *f);
    f->host = host;
    f->round = round;
    f->camera = camera;
    f->teams = teams;
    f->players = players;
    f->hitScratch = hitScratch;
    f->rules = rules ? rules : &g_neutralRules;
    // Halving gives -1073741824 and 1073741823, which leaves room to add an offset without int
    // overflow.
    f->leftBound = INT_MIN / 2; // no stage: bounds far beyond any screen
    f->rightBound = INT_MAX / 2;
    f->coordScaleFactor = 1.0;
    f->matchNo = 1;
    f->inputOn = 1;
    f->palFxSerial = 1;
    f->playerProjectileMax = 50;
    f->zoom.scale = 1.0f;
    f->fightFxScale = 1.0f;
}

void MatchRules_InitNeutral(MatchRules *r) {
    // Zeros also leave the three AI ramps unset.
    std::memset(r, 0, sizeof *r);
    r->lifeOption = 100;
    r->timeOption = 99;
    r->team1VS2Life = 100;
    r->helperMax = 56;
    r->projectileMax = 50;
    r->difficulty = 4;
    r->soundOn = 1;
    r->masterVolume = 100.0;
    r->sfxVolume = 100.0;
    r->panningWidth = 160;
    // For example, 30 damage gives 90 power when dealt and 60 when taken.
    r->attackLifeToPowerMul = 3.0f;
    r->getHitLifeToPowerMul = 2.0f;
    r->superTargetDefenceMul = 1.0f;
}

void FightRec_ComboAdd(FightRec *fight, int side, int hits) {
    if (fight->comboAdd) fight->comboAdd(fight, side, hits);
}

void FightRec_CameraUpdate(FightRec *fight) {
    if (fight->cameraUpdate) fight->cameraUpdate(fight);
}

void FightRec_AddWinIcon(FightRec *fight, int side, int loserSide, int attr) {
    if (fight->addWinIcon) fight->addWinIcon(fight, side, loserSide, attr);
}

void FightRec_SetWinIconType(FightRec *fight, int side, int type, int flag) {
    if (fight->setWinIconType) fight->setWinIconType(fight, side, type, flag);
}

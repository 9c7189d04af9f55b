// The match's own functions: what the match's top floor calls of itself and what the export
// table (match.h) runs, which the engine around the match never calls by name. Included by the match's
// sources and by tests only (scripts/check-layers refuses the rest); the engine around the match
// reaches it through match.h. Main thread only.
#pragma once

#include "engine/match/match.h"

// ---------------------------------------------------------------- set-up and teardown

// The match loop's init: reads and activates the stage (failures are fatal) and begins the
// match ("Loading match assets..." ... "Match assets initialized OK").
void Match_LoadAssets(MatchState *ms);
// The match's start, job by job: the sides loaded (the generator seeded, what the non-arcade
// sides' members keep between matches cleared, each side's current record turned into
// players), each side's rules of the match, the players' power emptied, the round's start
// (Match_ResetRound, which places the camera at the stage's start), the match's counters from
// the start (the round's: Round_ClearMatchCounters) and the music made ready.
void Match_Start(MatchState *ms);
// Starts the match of the sides' records: current index 0, match copies, the fight record put in
// force, Match_Start. A side whose characters cannot be loaded is a fatal error (in Match_Start).
void Match_Begin(MatchState *ms);
// The bare records of the helpers in the player table (slots 5 on, helperMax of them, at most
// slot 63); a record already there is deactivated and loses its character. Fatal when a record
// cannot be made.
void Match_AllocHelpers(MatchState *ms);
// The match's generator seeded with `seed` (0: from the session generator's next state), its
// seed logged ("Match RNG seed: %u"); the seed stored (1 for 0 or one at or past the modulus).
unsigned Match_Seed(MatchState *ms, unsigned seed);
// The victory quote of the recorded winner into the round's victoryQuote (empty when the
// winner's character has none).
void Match_PickVictoryQuote(MatchState *ms);
// The match loop's exit: the victory quote, the players freed (held instead when the
// configuration keeps them: their fight record stays in force and the assets-loaded flag stays set, so
// that the match tick runs them on the screens that pose them), the generator closed.
void Match_Finish(MatchState *ms);
// 1 while a finished match holds its players.
int Match_PlayersHeld(MatchState *ms);
void Match_FreePlayers(MatchState *ms);
// The faces of a turns side's teammates: the teammate-face sprite of the first member of each
// team record, read alone from the member's sprite archive (an unreadable file leaves that set
// empty). 1.
int Match_LoadTeammateFaces(MatchState *ms);
void Match_FreeAnimSlots(MatchState *ms);

// ---------------------------------------------------------------- round and tick

// The end of a demo fight (round state 2 only): a fade-out 120 ticks before "fight.endtime",
// then the loop's exit; 1 when it ended the loop.
int Match_DemoTick(MatchState *ms, MatchLoop *loop);
// One step of the round; 1 when the round ended this tick. The round's end is its last state's
// (Round_Advance, round.cpp: the round's result counted, the match's end tested, the winner's
// life recovered); the next round is then started (Match_NextRound) unless the match is over.
int Round_Step(MatchState *ms, MatchLoop *loop);
// The end-of-match test: 0 not over, 1 side 1 wins, 2 side 2 wins (Round_MatchOver).
int Match_IsOver(const MatchState *ms);
// A side's record in play loaded (Team_LoadSide, sides.h) with the palette-effect list emptied
// before and filled again after: 1, or 0 when its players cannot be made.
int Match_LoadSide(MatchState *ms, int sideIndex);
// The next round: its number, a losing side's next team record, the life of the sides, the
// survival side's next opponents, then the round's start.
void Match_NextRound(MatchState *ms);
// A round's start, in this order: the sounds playing stop (the import's stopSounds), the round's
// values and its timer (Round_Reset), then each part of the match resets its own: the camera (Camera_Reset),
// the players (Team_ResetRound), the engine's animations (the configuration's list emptied),
// what the controllers asked of the match (Match_ClearFightRequests), the stage
// (Stage_ResetRound), the palette effects (PalFXList_ResetRound), the fight screen
// (Fight_ResetRound).
void Match_ResetRound(MatchState *ms);
// The frame hook's part before the tick: slow-motion phase and the pauses' count-down. Returns
// the pause index (-1 none).
int Match_FrameHook(MatchState *ms, int paused);
// One match tick with the frame's key events (codes as the input layer queues them, a release
// with bit 0x1000); 1 when the round machine ended the loop's frame.
int Match_TickBody(MatchState *ms, MatchLoop *loop, int paused, const int *keyEvents, int keyCount);
// One frame of the match: the palette effects start from identity and their timers count on
// (PalFXList_ResetAll, PalFXList_AdvanceTimers), the pauses count down (Match_FrameHook), the
// tick runs once the match's assets are loaded (Match_TickBody), then a darkening pause darkens
// the records, the timers apply (PalFXList_ApplyTimers) and EnvColor's screen colour counts
// down. 1 when the tick ended the loop's frame (the steps after it are then left out).
int Match_Tick(MatchState *ms, MatchLoop *loop, int paused, const int *keyEvents, int keyCount);
// The match's fight record (MatchState::fight): what the players, their controllers and the
// triggers read of the match while it runs (engine/records/fight.h); the match hands it to each
// player it makes. Match_InstallFight sets it up from the match's records and puts it in force
// (at match start, and by tests); Match_UninstallFight ends that.
void Match_InstallFight(MatchState *ms);
void Match_UninstallFight(MatchState *ms);
// The fight in force as Match_Fight (match.h) answers it, to be changed by the match's parts.
FightRec *Match_FightInForce(MatchState *ms);

// ---------------------------------------------------------------- drawing

// The match picture, in its order: the stage behind (or the cleared screen of NoBG, or nothing
// under EnvColor's screen colour), the bars' layer 0, the shadows and the persistent animations
// of layer 2, the players and their projectiles, the player explods of layer 0, the afterimages,
// the sprites of layer 1, the player explods of layer 1, the bars' layer 1, the stage in front,
// the system explods, the persistent animations of layer 1, the player explods of layer 2, then
// on the match screen the bars' layer 2, the collision boxes and the combo texts.
void Match_Draw(MatchState *ms, const MatchDrawRequest *r);

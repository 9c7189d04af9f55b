// The posing of a side's players on the continue, result and win screens, kept apart from the
// screens themselves: the players' records and the team records each define the persistent
// block, so no source includes both.
#pragma once

struct MatchState;
struct PlayerRec;

// Resets the leader (player `side`) and the partner (player `side` + 2) of a side (1 or 2) of the
// match into
// `state` at the camera's x: the partner beside the leader, game width x 50 / 320 ahead of it,
// facing the other way, and the leader as far behind; optionally made active and kept from
// commands. A missing player is skipped. The players are returned (null when missing).
void Screen_PoseSide(MatchState *ms, int side, int state, bool activate, bool noCommands, PlayerRec **leader,
                     PlayerRec **partner);
// Makes both players of a side (1 or 2) of the match inactive.
void Screen_DeactivateSide(MatchState *ms, int side);

// The fight screen at play: the round announcements, the shown and red life and the shown
// power of the root players, the combo counters, the win icons, and the drawing of the bars,
// faces, names, timer and icons in three layer passes around the players.
//
// The per-tick steps (Fight_Update, Fight_ComboTrack) run from the match tick; Fight_UpdateBars
// and Fight_ComboUpdate from the frame loop's match drawing, which also calls Fight_DrawBars
// for the layers 0, 1 and 2 and Fight_DrawCombo for both sides. Sides and teams are numbered 1
// and 2. Each is handed what the fight screen shows (FightDrawing): the values kept between
// frames (the fight screen's record, fightscreen.h), the players of the player table, the round,
// the teams and the teammates' faces. Main thread only.
#pragma once

#include <cstdint>

#include "engine/match/arcade.h"
#include "engine/match/elemdraw.h"
#include "engine/match/matchconfig.h"

struct PlayerRec;
struct FightBar;
struct ClsnList;

// What the fight screen reads and shows: its elements drawn with `elems` (the host, the fight in
// force, the fight screen's record, whose per-frame values the steps below keep), the root
// players of the player table, the round's values, the sides' teams and their teammates' faces
// (two), and the rules the power levels' sounds play by.
struct FightDrawing {
    ElemDrawing elems;
    const PlayerTable *players;
    const RoundState *round;
    const MatchTeams *teams;
    const TeammateFaces *teammateFaces;
    const MatchRules *rules;
};

// Per tick: the round, fight, KO and win announcements at their times.
void Fight_Update(const FightDrawing &fd);

// Per frame: the shown and red life of root players 1 to 4, the shown power of players 1 and 2.
void Fight_UpdateBars(const FightDrawing &fd);
void Fight_UpdateLifeValue(const FightDrawing &fd, const PlayerRec *player);
void Fight_UpdatePower(const FightDrawing &fd, const PlayerRec *player);

// Combo counters.
void Fight_ComboAdd(const FightDrawing &fd, int team, int hits);
void Fight_ComboUpdate(const FightDrawing &fd, int team);
void Fight_ComboTrack(const FightDrawing &fd, PlayerRec *player);
void Fight_DrawCombo(const FightDrawing &fd, int team);

// Drawing: one layer pass (-1: every layer).
void Fight_DrawBars(const FightDrawing &fd, int layer);
void Fight_DrawLifeBar(const FightDrawing &fd, const FightBar *bar, int layer, const PlayerRec *player);
// start and end: the screen x of the bar's range start and end.
void Fight_DrawPowerBar(const FightDrawing &fd, int side, const PlayerRec *player, int start, int end,
                        int layer);

// Debug overlay: the boxes of a list at screen (x, y), scaled (a negative x scale mirrors),
// filled in the colour (mode 1 half transparent, 2 solid, else outline only) with an outline.
void Clsn_DrawBoxes(const ClsnList *list, uint32_t colour, float x, float y, float scaleX, float scaleY,
                    int mode);

// Layout of a side's players: single, simul (its second root player exists) or turns (more than
// one team record).
enum { FIGHT_SINGLE = 0, FIGHT_SIMUL = 1, FIGHT_TURNS = 2 };
int Fight_SideLayout(const FightDrawing &fd, int side);

// The widths of a bar's parts: red = red x w / max; shown = shown x w / max + 1 (0 at 0), at
// most red. max below 1 counts as 1.
void Fight_BarWidths(int red, int shown, int max, int width, int *redWidth, int *shownWidth);

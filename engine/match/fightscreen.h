// The fight screen: life and power bars, faces, names, the timer, the combo counters, the
// round announcements and the win icons. Fight_Load reads the definition that the motif names
// (a text-group file of display elements, with optional animation groups) into the FightScreen
// record, with its sprite and sound archives, its fonts, the shared hit-effect sprites and
// animations ("fightfx") and the common sounds, and makes the two explod lists of the match;
// Fight_Release releases all of it. The engine around the match asks for them through match.h
// (Fight_ReadDef, Fight_Free and the other functions it calls), which hand them the match's
// record. The drawing and the per-tick values are in fightdraw.h.
//
// Units: positions and offsets of the definition are in the motif's local units (320 wide);
// the drawing scales them by the motif's fight scale. Reading failures leave their message in
// the error ring and return 0 (the motif loader makes them fatal). Main thread only.
#pragma once

#include "engine/graphics/palette.h"
#include "engine/scene/displayelem.h"
#include "engine/match/matchhost.h"

struct PlayerTable;
struct SprSet;
struct AnimSet;
struct SoundSet;
struct Font;
struct ExplodList;

// A sound of the definition: group -1 = none.
struct FightSound {
    int group, number;
};

// A life or power bar. The power bar also has a counter.
struct FightBar {
    int posX, posY;
    int rangeStart, rangeEnd; // range.x, from pos
    DisplayElem bg[3], mid, front;
    DisplayElem counter;
};

// A face. A turns face also has the teammates' row (its facing serves both).
struct FightFace {
    int posX, posY;
    DisplayElem bg[3], face;
    int facing; // players 1 and 3: 1, players 2 and 4: -1
    int teammatePosX, teammatePosY;
    int teammateSpacingX, teammateSpacingY;
    DisplayElem teammateBg[3], teammateFace, teammateKo;
};

struct FightName {
    int posX, posY;
    DisplayElem bg, name;
};

struct FightTime {
    int posX, posY;
    DisplayElem bg, counter;
    int framesPerCount; // 60; at least 1
};

struct FightCombo {
    int posX, posY;
    int startX;
    int displayTime;
    int counterShake;
    DisplayElem counter;
    char counterFormat[64]; // the counter's text, kept as its format ("%i" when empty)
    DisplayElem text;
    char textFormat[64];
};

// Win icon types (the round's win icon tables hold them).
enum {
    WINICON_NORMAL = 0,
    WINICON_SPECIAL = 1,
    WINICON_HYPER = 2,
    WINICON_CHEESE = 3,
    WINICON_TIME = 4,
    WINICON_THROW = 5,
    WINICON_SUICIDE = 6,
    WINICON_TEAMMATE = 7,
    WINICON_PERFECT = 8,
    WINICON_TYPES = 9
};

struct FightWinIcon {
    int posX, posY;
    int iconOffsetX, iconOffsetY;
    DisplayElem bg0, counter;
    DisplayElem icons[WINICON_TYPES]; // n, s, h, c, t, throw, suicide, teammate, perfect
};

struct FightRound {
    int matchWins;     // 2
    int maxDrawGames;  // 1
    int startWaitTime; // 30
    int introTime;     // 70
    int posX, posY;
    DisplayElem roundDefault;
    char roundDefaultFormat[64]; // its text with every "%%" made "%"
    DisplayElem round[10];       // "round1" .. "round9" at their round number (0 unused)
    int roundTime;               // 0
    int roundSndTime;
    FightSound roundSnd[10]; // at their round number (0 unused)
    DisplayElem fight;       // default text "Fight!"
    int fightTime;           // 0
    int fightSndTime;
    FightSound fightSnd;
    DisplayElem ko, dko, to; // "KO" default text "K.O"
    int koTime;              // 0 (+ 10 after reading)
    int koSndTime;           // (+ 10 after reading)
    FightSound koSnd, dkoSnd, toSnd;
    DisplayElem win, win2, draw;
    FightSound winSnd, loseSnd, drawSnd;
    int winTime;  // 60
    int ctrlTime; // kept when not given
    int slowTime; // 60
    int overWaitTime;
    int overHitTime; // 10
    int overWinTime; // 45
    int overTime;    // 150
};

struct FightScreen {
    // The hit effects ("fightfx").
    SprSet *fxSprites;
    AnimSet *fxAnims;
    float fxScale; // 1.0
    SprSet *sprites;
    AnimSet *anims; // the definition's own action groups, or null
    Font *fonts[10];
    SoundSet *sounds;       // null while the sound system is closed
    SoundSet *commonSounds; // likewise
    FightBar lifeSingle[2], lifeSimul[4], lifeTurns[2];
    FightBar power[2];
    FightSound levelSnd[10]; // "level0.snd" .. "level9.snd"
    FightFace faceSingle[2], faceSimul[4], faceTurns[2];
    FightName nameSingle[2], nameSimul[4], nameTurns[4];
    FightTime time;
    FightCombo combo[2];
    FightRound round;
    FightWinIcon winIcon[2];
    int useIconUpTo; // 0..9
};

// What the fight screen keeps of one root player (slots 1..4) between frames.
struct FightBarValues {
    int shownLife; // the front bar
    int redLife;   // the mid bar (the damage not yet counted down)
    int shownPower;
    int powerLevel; // the last power level whose sound played
};

// A side's combo display.
struct FightComboState {
    int displayTimer;
    int hits;
    int shown; // at most 999
    int x;
    int continuing;
};

// The fight screen's game-wide values.
struct FightVars {
    FightScreen screen;
    int loaded;
    ExplodList *playerExplods; // the players' explods ([Config] explodmax)
    ExplodList *sysExplods;    // the display elements' explods ([Config] sysexplodmax)
    FightBarValues bars[4];    // root player slots 1..4
    int powerSet[4];           // 1: the round's start shows powerSetTo at once (Fight_ShowPower)
    int powerSetTo[4];
    FightComboState combos[2]; // sides 1 and 2
    int comboLink[128];        // a player-table slot's hits count in its side's combo
    PalFX palFX;               // the fight screen's palette effect (identity after reading)
    char names[8][64];         // the names drawn this frame (the name elements' long texts)
};

// The definition at path read into the record (a definition already loaded is freed first; a
// failed read leaves nothing loaded), its display elements numbered from the host's counter (or
// *elemSerial when the host keeps none), the explod lists made at the host's sizes: 1, or 0 with
// the message in the error ring. What the record holds freed, the record emptied (safe when
// nothing is loaded).
int Fight_Load(FightVars *fightScreen, const MatchHost *host, int *elemSerial, const char *path);
void Fight_Release(FightVars *fightScreen);
// Both explod lists emptied (a loop's end, a round's start, a skipped intro).
void Fight_ClearExplods(FightVars *fightScreen);
// A round's start, the one place the bars are reset: the life bars at the root players' life
// (their red part too), a power bar given a power set outright (Fight_ShowPower) at that power,
// the explod lists emptied, no combo counted or shown. A power bar given none runs on from where
// it stands towards its player's power.
void Fight_ResetRound(FightVars *fightScreen, const PlayerTable *players);
// The power bar of root player slot 1..4 is to show `power` at once (its level too) from the
// round's start that follows (Fight_ResetRound): a power set outright before it (a match's start,
// a turns side's next member, the command line's value). The last one given counts.
void Fight_ShowPower(FightVars *fightScreen, int slot, int power);

// Formats a text of the definition with the given values (ints for %d, %i, %c, %x, %u, %o, texts
// for %s, in order; flags, width and precision are honoured). A conversion that does not match
// the next value, or that has none, is copied as written; %% is one %. The result is cut to
// size - 1 characters. The definition's texts are written by the game's maker: they never reach
// printf as formats.
struct FightFormatArg {
    int isText;
    int number;
    const char *text;
};
void Fight_FormatText(char *out, int size, const char *format, const FightFormatArg *args, int count);

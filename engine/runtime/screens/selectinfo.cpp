// The select screen's settings and remembered choices.
#include "engine/runtime/screens/selectinfo.h"

#include <cstdio>
#include <cstring>

#include "engine/match/match.h"
#include "engine/runtime/base/flowstate.h"
#include "engine/support/log.h"
#include "engine/support/txtparse.h"

namespace {

// "p1." or "p2." before a key.
const char *Key(char *buf, size_t size, int side, const char *rest) {
    // The side counts from 0 and the key from 1, so side 1 with "name.font" gives "p2.name.font".
    // The result is the caller's buffer, which the next call overwrites; use it before building
    // another key.
    std::snprintf(buf, size, "p%i.%s", side + 1, rest);
    return buf;
}

void ReadPair(TxtParse *tp, const char *key, int *a, int *b) {
    TP_GetTuple(tp, key, "%i,%i", a, b);
}

// An element whose absence means the character's own sprite (group 9000, number), with
// <name>.offset, <name>.scale and <name>.facing read on their own.
void ReadCharacterSprite(TxtParse *tp, int *serial, const char *name, int number, int facing,
                         DisplayElem *e) {
    // The full element is read first. Only when that leaves it empty is the sprite element filled
    // in by hand, with scale 1 and the caller's facing set before the keys are read so that they
    // stand as defaults.
    Elem_Read(name, e, tp, serial);
    if (e->kind != ELEM_EMPTY) return;
    e->kind = ELEM_SPRITE;
    e->group = 9000;
    e->number = number;
    e->displayTime = 1;
    e->facing = facing;
    e->scaleX = e->scaleY = 1.0f;
    char key[128];
    std::snprintf(key, sizeof key, "%s.scale", name);
    TP_GetTuple(tp, key, "%f,%f", &e->scaleX, &e->scaleY);
    std::snprintf(key, sizeof key, "%s.offset", name);
    TP_GetTuple(tp, key, "%f,%f", &e->offsetX, &e->offsetY);
    std::snprintf(key, sizeof key, "%s.facing", name);
    TP_GetInt(tp, key, &e->facing);
}

// Fills one side's menu from its own p1. or p2. keys. One key buffer serves each read in turn, so
// a single call must not build two keys.
void ReadTeamMenu(TxtParse *tp, int *serial, int side, TeamMenuInfo *m) {
    char key[96];
    ReadPair(tp, Key(key, sizeof key, side, "teammenu.pos"), &m->posX, &m->posY);
    Elem_Read(Key(key, sizeof key, side, "teammenu.bg"), &m->bg, tp, serial);
    Elem_Read(Key(key, sizeof key, side, "teammenu.selftitle"), &m->selfTitle, tp, serial);
    Elem_Read(Key(key, sizeof key, side, "teammenu.enemytitle"), &m->enemyTitle, tp, serial);
    MotifSound_Read(tp, Key(key, sizeof key, side, "teammenu.move.snd"), &m->move);
    MotifSound_Read(tp, Key(key, sizeof key, side, "teammenu.value.snd"), &m->value);
    MotifSound_Read(tp, Key(key, sizeof key, side, "teammenu.done.snd"), &m->done);
    FontSpec_Read(&m->itemFont, tp, Key(key, sizeof key, side, "teammenu.item.font"));
    FontSpec_Read(&m->itemActiveFont, tp, Key(key, sizeof key, side, "teammenu.item.active.font"));
    FontSpec_Read(&m->itemActive2Font, tp, Key(key, sizeof key, side, "teammenu.item.active2.font"));
    ReadPair(tp, Key(key, sizeof key, side, "teammenu.item.offset"), &m->itemOffsetX, &m->itemOffsetY);
    ReadPair(tp, Key(key, sizeof key, side, "teammenu.item.spacing"), &m->itemSpacingX, &m->itemSpacingY);
    Elem_Read(Key(key, sizeof key, side, "teammenu.item.cursor"), &m->itemCursor, tp, serial);
    Elem_Read(Key(key, sizeof key, side, "teammenu.value.icon"), &m->valueIcon, tp, serial);
    Elem_Read(Key(key, sizeof key, side, "teammenu.value.empty.icon"), &m->valueEmptyIcon, tp, serial);
    ReadPair(tp, Key(key, sizeof key, side, "teammenu.value.spacing"), &m->valueSpacingX, &m->valueSpacingY);
}

} // namespace

SelectInfo &Select_Info(MotifVars *motif) {
    // The record belongs to the motif under the select state's number, so callers share one
    // instance and a reference to it must not outlive the motif.
    return Motif_Settings<SelectInfo>(motif, GAMEFLOW_SELECT);
}

int Select_ReadInfo(TxtParse *parser, SelectInfo *info, int *serial) {
    SelectInfo &s = *info;
    // Every value starts at 0 (or its default); the remembered choices stay.
    int remembered[SELECT_SIDES][SELECT_SLOTS][2], menus[SELECT_SIDES][2];
    // The remembered choices live in the same record as the settings, so they are set aside around
    // the clearing. A new field that must survive a motif reload needs the same treatment here.
    std::memcpy(remembered, s.rememberedCell, sizeof remembered);
    std::memcpy(menus, s.rememberedTeamMenu, sizeof menus);
    std::memset(&s, 0, sizeof s);
    std::memcpy(s.rememberedCell, remembered, sizeof remembered);
    std::memcpy(s.rememberedTeamMenu, menus, sizeof menus);

    TxtParse *tp = parser;
    s.fadeInTime = s.fadeOutTime = 1;
    TP_GetInt(tp, "fadein.time", &s.fadeInTime);
    TP_GetInt(tp, "fadeout.time", &s.fadeOutTime);
    // A motif that asks for a time of 0 or less gets a one-frame fade.
    if (s.fadeInTime < 1) s.fadeInTime = 1;
    if (s.fadeOutTime < 1) s.fadeOutTime = 1;
    TP_GetInt(tp, "rows", &s.rows);
    TP_GetInt(tp, "columns", &s.columns);
    TP_GetInt(tp, "wrapping", &s.wrapping);
    ReadPair(tp, "pos", &s.posX, &s.posY);
    TP_GetInt(tp, "showemptyboxes", &s.showEmptyBoxes);
    TP_GetInt(tp, "moveoveremptyboxes", &s.moveOverEmptyBoxes);
    TP_GetInt(tp, "p2.cursor.blink", &s.p2CursorBlink);
    ReadPair(tp, "cell.size", &s.cellWidth, &s.cellHeight);
    TP_GetInt(tp, "cell.spacing", &s.cellSpacing);
    // The portrait defaults to sprite 9000,0 and the faces below to 9000,1. The second side's face
    // starts with facing -1, so the two sides look at each other unless the motif says otherwise.
    ReadCharacterSprite(tp, serial, "portrait", 0, 0, &s.portrait);
    ReadPair(tp, "title.offset", &s.titleOffsetX, &s.titleOffsetY);
    FontSpec_Read(&s.titleFont, tp, "title.font");
    TP_GetInt(tp, "random.move.snd.cancel", &s.randomMoveCancel);
    MotifSound_Read(tp, "stage.move.snd", &s.stageMove);
    MotifSound_Read(tp, "stage.done.snd", &s.stageDone);
    MotifSound_Read(tp, "cancel.snd", &s.cancel);
    Elem_Read("cell.bg", &s.cellBg, tp, serial);
    Elem_Read("cell.random", &s.cellRandom, tp, serial);
    s.randomSwitchTime = 4;
    TP_GetInt(tp, "cell.random.switchtime", &s.randomSwitchTime);
    // The select screen takes frame counts modulo this time, so 0 would divide by zero.
    if (s.randomSwitchTime < 1) s.randomSwitchTime = 1;
    char key[96];
    for (int side = 0; side < SELECT_SIDES; ++side) {
        // The pair is row first, then column, the reverse of the column, row order of
        // rememberedCell.
        ReadPair(tp, Key(key, sizeof key, side, "cursor.startcell"), &s.startCell[side][0],
                 &s.startCell[side][1]);
        MotifSound_Read(tp, Key(key, sizeof key, side, "cursor.move.snd"), &s.cursorMoveSnd[side]);
        MotifSound_Read(tp, Key(key, sizeof key, side, "cursor.done.snd"), &s.cursorDoneSnd[side]);
        MotifSound_Read(tp, Key(key, sizeof key, side, "random.move.snd"), &s.randomMoveSnd[side]);
        Elem_Read(Key(key, sizeof key, side, "cursor.active"), &s.cursorActive[side], tp, serial);
        Elem_Read(Key(key, sizeof key, side, "cursor.done"), &s.cursorDone[side], tp, serial);
        ReadCharacterSprite(tp, serial, Key(key, sizeof key, side, "face"), 1, side == 0 ? 1 : -1,
                            &s.face[side]);
        ReadPair(tp, Key(key, sizeof key, side, "name.offset"), &s.nameOffsetX[side], &s.nameOffsetY[side]);
        FontSpec_Read(&s.nameFont[side], tp, Key(key, sizeof key, side, "name.font"));
        // The defaults are set before the read: without a name.spacing key, the names of a team
        // stand 14 units below one another.
        s.nameSpacingX[side] = 0;
        s.nameSpacingY[side] = 14;
        ReadPair(tp, Key(key, sizeof key, side, "name.spacing"), &s.nameSpacingX[side],
                 &s.nameSpacingY[side]);
        ReadTeamMenu(tp, serial, side, &s.teamMenu[side]);
    }
    ReadPair(tp, "stage.pos", &s.stagePosX, &s.stagePosY);
    FontSpec_Read(&s.stageActiveFont, tp, "stage.active.font");
    FontSpec_Read(&s.stageActive2Font, tp, "stage.active2.font");
    FontSpec_Read(&s.stageDoneFont, tp, "stage.done.font");
    TP_GetInt(tp, "teammenu.move.wrapping", &s.teamMenuWrapping);
    Elem_Read("sysexplod0", &s.sysExplod0, tp, serial);
    // The grid is made last from the rows and columns just read, and its result is the result of
    // the whole read. When it fails, the settings have already been replaced.
    return Roster_MakeGrid(s.rows, s.columns);
}

int Select_ReadMotif(TxtParse *tp, MotifVars *motif) {
    if (!Motif_RequiredGroup(tp, "Select Info")) return 0;
    // The elements draw their serials from the motif's own counter, which is shared with whatever
    // else the motif reads through it.
    if (!Select_ReadInfo(tp, &Select_Info(motif), motif->elemSerial)) return 0;
    StatusLog_Printf("OK\n");
    return 1;
}

// Writes -1 rather than 0, because 0,0 is a real cell and item 0 a real menu entry. A freshly
// zeroed record would otherwise send the cursors to the top-left cell instead of the motif's start
// cells.
void Select_ForgetChoices(MotifVars *motif) {
    SelectInfo &s = Select_Info(motif);
    for (auto &side : s.rememberedCell)
        for (auto &slot : side)
            slot[0] = slot[1] = -1;
    for (auto &side : s.rememberedTeamMenu)
        side[0] = side[1] = -1;
}

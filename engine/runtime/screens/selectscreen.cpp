// Select screen (see selectscreen.h).
#include "engine/runtime/screens/selectscreen.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio/bgm.h"
#include "engine/characters/charcache.h"
#include "engine/characters/explod.h"
#include "engine/characters/gamesnd.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/match/match.h"
#include "engine/runtime/loop/fade.h"
#include "engine/runtime/loop/frameloop.h"
#include "engine/runtime/screens/gameflow.h"
#include "engine/runtime/screens/titlescreen.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/input/input.h"
#include "engine/runtime/motif/motif.h"
#include "engine/runtime/loop/screenctx.h"
#include "engine/runtime/screens/selectinfo.h"
#include "engine/scene/displayelem.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/support/log.h"
#include "engine/support/util.h"
#include "engine/support/satmath.h"

namespace {

// Menu input bits of the runner.
const uint32_t kUp = 0x1, kRight = 0x2, kDown = 0x4, kLeft = 0x8, kButtonA = 0x10, kStart = 0x400;
// A, B, C, X, Y, Z and Start.
const uint32_t kTakeButtons = 0x7F0;

// Indexed directly by the game mode, so the order must follow the title items' numbers.
const char *const kModeTitles[9] = {
    "Arcade",   "Versus Mode",          "Team Arcade",   "Team Versus", "Team Cooperative",
    "Survival", "Survival Cooperative", "Training Mode", "Watch Mode"};

SelectState *StateOf(void *user) {
    return (SelectState *)user;
}

// Plays from the motif's sounds through the neutral fight record, not through a character. The key
// stays -1 except for the random cell's ticking sound when random.move.snd.cancel is set.
void PlaySound(const SelectState *s, const MotifSound &sound, int key = -1) {
    GameSnd_Play(FightRec_Neutral(), sound.group, sound.number, 100.0, s->motif->sounds, key);
}

// The menu bits of the frame when they come from `player`, else 0.
uint32_t InputOf(uint64_t menu, int player) {
    // One menu word carries the input of a single player: bit 32 names the player and the low 12
    // bits are the buttons. The word 0x100000010 is button A for player 1 and gives 0 for player
    // 0.
    return (int)((menu >> 32) & 1) == player ? (uint32_t)(menu & 0xFFF) : 0;
}

// Cells lie row by row: with 5 columns, column 2 of row 1 is index 7. The result is null outside
// the grid or before a grid exists, and callers use that as their range check.
const SelectCell *CellAt(int column, int row) {
    const RosterTable &r = *Roster_Table();
    if (!r.cells || column < 0 || row < 0 || column >= r.columns || row >= r.rows) return nullptr;
    return &r.cells[row * r.columns + column];
}

bool HoldsCharacter(const SelectCell *cell) {
    // The test against the roster's count matters because callers index the roster's entries with
    // this number.
    return cell && cell->rosterIndex >= 0 && cell->rosterIndex < Roster_Table()->count;
}

// A place outside the grid counts as empty. The random cell does not, so a cursor can stop on it.
bool IsEmpty(const SelectCell *cell) {
    return !cell || cell->rosterIndex == CELL_EMPTY;
}

// The top-left corner of a cell in motif units.
float CellX(const SelectInfo &i, int column) {
    // Spacing is added per cell, not around the grid: from posX 10 with cells 27 wide and spacing
    // 2, column 3 starts at 10 + 3 x 29 = 97.
    return (float)(i.posX + column * (i.cellWidth + i.cellSpacing));
}
float CellY(const SelectInfo &i, int row) {
    return (float)(i.posY + row * (i.cellHeight + i.cellSpacing));
}

// ---- scripts ----------------------------------------------------------------------

SelectAction Menu(int flags, int first, int side, int rewrites) {
    // A menu uses parameters 6 to 9, apart from the 1 to 4 of the team actions. Bit k of the flags
    // offers item k, so 11 offers Single, Simul and Turns and 3 only Single and Simul. `rewrites`
    // is the index, in the same script, of the action that the choice changes.
    SelectAction a{};
    a.kind = SELECT_TEAM_MENU;
    a.p[6] = flags;
    a.p[7] = first;
    a.p[8] = side;
    a.p[9] = rewrites;
    return a;
}

// Parameters 2 to 4 (mode, count, partner) are only starting values where a menu precedes the
// action: TakeTeamItem overwrites them before the action runs.
SelectAction Team(int kind, int side, int mode, int count, int partner) {
    SelectAction a{};
    a.kind = kind;
    a.p[1] = side;
    a.p[2] = mode;
    a.p[3] = count;
    a.p[4] = partner;
    return a;
}

SelectAction Choose(int side, int mode, int count, int partner = PARTNER_COMPUTER) {
    return Team(SELECT_CHARACTERS, side, mode, count, partner);
}

SelectAction SetUp(int side, int mode, int count, int partner = PARTNER_COMPUTER) {
    return Team(SELECT_TEAM_SETUP, side, mode, count, partner);
}

SelectAction Stage(void) {
    SelectAction a{};
    a.kind = SELECT_STAGE;
    return a;
}

void Add(SelectScript &s, const SelectAction &a) {
    // An action past the script's capacity is dropped without a sign, so SELECT_SCRIPT_ACTIONS
    // must cover the longest script of Select_BuildScript, survival with five actions and the
    // closing one.
    if (s.count < SELECT_SCRIPT_ACTIONS) s.actions[s.count++] = a;
}

// ---- team menu --------------------------------------------------------------------

void BeginTeamMenu(const SelectInfo &info, SelectTeamMenu &m, const SelectAction &a) {
    static const TeamMenuItem kItems[SELECT_MENU_ITEMS] = {
        {0, "Single", -1, 0, -1}, {1, "Simul", 2, 2, 2}, {2, "Tag", 2, 2, 2}, {3, "Turns", 2, 2, 4}};
    std::memset(&m, 0, sizeof m);
    m.active = 1;
    m.side = a.p[8] == 1 ? 1 : 0;
    // The offered items are packed together, so m.item is a position in this menu and not an item
    // kind. With flags 11, position 2 is Turns, whose kind is 3.
    for (int k = 0; k < SELECT_MENU_ITEMS; ++k)
        if (a.p[6] & (1 << k)) m.items[m.itemCount++] = kItems[k];
    // The list must not be empty: the wrapping takes a remainder by its count and m.item always
    // points into it.
    if (m.itemCount == 0) m.items[m.itemCount++] = kItems[0];
    m.item = a.p[7] >= 0 && a.p[7] < m.itemCount ? a.p[7] : 0;
    const int *remembered = info.rememberedTeamMenu[m.side];
    // A remembered choice outranks the script's first item, but only if this menu is long enough.
    // Position 2 (Turns) remembered from a menu with flags 11 is ignored by a menu with flags 3.
    if (remembered[0] >= 0 && remembered[0] < m.itemCount) {
        m.item = remembered[0];
        TeamMenuItem &it = m.items[m.item];
        if (it.min <= it.max)
            it.value = remembered[1] < it.min ? it.min : remembered[1] > it.max ? it.max : remembered[1];
    }
}

// Moves the item and the value by the player's input: bit 1 the item changed, bit 2 the value
// changed, bit 4 the item was taken.
int TeamMenuInput(SelectTeamMenu &m, uint32_t bits, bool wrapping) {
    int result = 0;
    // Up wins over down when both are set. With wrapping, up from item 0 of 3 gives (-1 + 3) % 3 =
    // 2; without it the item stays and no change is reported.
    int step = bits & kUp ? -1 : bits & kDown ? 1 : 0;
    if (step) {
        int next = m.item + step;
        if (next < 0 || next >= m.itemCount) next = wrapping ? (next + m.itemCount) % m.itemCount : m.item;
        if (next != m.item) result |= 1;
        m.item = next;
    }
    TeamMenuItem &it = m.items[m.item];
    int change = bits & kRight ? 1 : bits & kLeft ? -1 : 0;
    // The second side's menu is mirrored: there, left raises the value and right lowers it.
    if (m.side == 1) change = -change;
    // Items with a fixed number, such as Simul with its 2, take no input here.
    if (change && it.min < it.max) {
        int value = it.value + change;
        value = value < it.min ? it.min : value > it.max ? it.max : value;
        if (value != it.value) result |= 2;
        it.value = value;
    }
    // This is tested after the moves, so a direction and a button in the same frame take the item
    // just moved to.
    if (bits & kTakeButtons) result |= 4;
    return result;
}

// The chosen item rewrites the action it configures; the side remembers it.
void TakeTeamItem(SelectState *s, int player, SelectTeamMenu &m, const SelectAction &a, bool quietly) {
    // Writes the choice into the later action named by a.p[9], which must not have run yet. In
    // Team Arcade, taking Turns with value 3 in action 0 makes action 1 a choice of three turns
    // characters. An index outside the script changes nothing, but the choice is still remembered.
    const TeamMenuInfo &info = s->info->teamMenu[m.side];
    if (!quietly) PlaySound(s, info.done);
    SelectScript &sc = s->scripts[player];
    const TeamMenuItem &it = m.items[m.item];
    if (a.p[9] >= 0 && a.p[9] < sc.count) {
        SelectAction &target = sc.actions[a.p[9]];
        switch (it.kind) {
        case 0:
            target.p[2] = TEAM_SINGLE;
            target.p[3] = 1;
            break;
        case 3:
            target.p[2] = TEAM_TURNS;
            target.p[3] = it.value;
            break;
        default: // Simul (and Tag, which no mode offers, plays as a simul team)
            target.p[2] = TEAM_SIMUL;
            target.p[4] = PARTNER_COMPUTER;
            target.p[3] = 2;
            break;
        }
    }
    // What is stored is the position in this menu and the value, the form BeginTeamMenu reads
    // back.
    s->info->rememberedTeamMenu[m.side][0] = m.item;
    s->info->rememberedTeamMenu[m.side][1] = it.value;
    m.active = 0;
}

bool RunTeamMenu(SelectState *s, int player, SelectAction &a, uint64_t menu) {
    SelectScript &sc = s->scripts[player];
    SelectTeamMenu &m = s->menus[player];
    if (sc.firstFrame) BeginTeamMenu(*s->info, m, a);
    // After a continue the menu is not shown for input: the item BeginTeamMenu restored is taken
    // at once and without a sound.
    if (s->continued) {
        TakeTeamItem(s, player, m, a, true);
        return true;
    }
    const TeamMenuInfo &info = s->info->teamMenu[m.side];
    if (uint32_t bits = InputOf(menu, player)) {
        int r = TeamMenuInput(m, bits, s->info->teamMenuWrapping != 0);
        if (r & 1) PlaySound(s, info.move);
        if (r & 2) PlaySound(s, info.value);
        if (r & 4) {
            TakeTeamItem(s, player, m, a, false);
            return true;
        }
    }
    if (s->automatic) {
        // For the first 60 frames an automatic menu jumps every 8 frames, player 0 on frames 0, 8,
        // 16 and player 1 on 4, 12, 20, so that the two sides alternate.
        if (sc.frame < 60 && sc.frame % 8 == (player == 1 ? 4 : 0) && m.itemCount > 1) {
            // Draws among the other items only: with 3 items and item 1 current, a draw of 0 stays
            // 0 and a draw of 1 is moved up to 2. The check for more than one item above keeps the
            // divisor from being 0.
            int other = (int)(SessionRng_Next() % (uint32_t)(m.itemCount - 1));
            m.item = other >= m.item ? other + 1 : other;
            TeamMenuItem &it = m.items[m.item];
            if (it.min <= it.max)
                it.value = it.min + (int)(SessionRng_Next() % (uint32_t)(it.max - it.min + 1));
            PlaySound(s, info.move);
        }
        // The last random item stays on show until frame 300 and is then taken like a player's
        // choice.
        if (sc.frame >= 300) {
            TakeTeamItem(s, player, m, a, false);
            return true;
        }
    }
    return false;
}

// ---- character select -----------------------------------------------------------

bool StartCellKnown(int column, int row) {
    // A remembered cell of -1, or one beyond a grid that has since become smaller, is unknown.
    return CellAt(column, row) != nullptr;
}

void ShowCursor(SelectState *s, int side, int member, const SelectCursor &c, int player) {
    // Starts showing a member's cursor as active (state 1; 2 means chosen). `placed` is left
    // alone: it decides in MoveShownCursors whether the cursor snaps or glides.
    if (member < 0 || member >= TEAM_MEMBERS) return;
    SelectCursorShown &d = s->shown[side][member];
    d.column = c.column;
    d.row = c.row;
    d.hlColumn = c.hlColumn;
    d.hlRow = c.hlRow;
    d.state = 1;
    d.player = player;
}

// The highlight is the cell whose character would be taken. It is kept on the cursor's cell except
// while the cursor rests on the random cell.
void PlaceCursor(SelectCursor &c, int column, int row) {
    c.column = c.hlColumn = column;
    c.row = c.hlRow = row;
}

// Sets up the slots of all members at once, then places the cursor for the first; RunCharSelect
// moves on through the others. The mode, count and partner are read here, after any team menu has
// rewritten them.
void BeginCharSelect(SelectState *s, SelectCursor &c, SelectAction &a, int player) {
    MatchState *ms = s->match;
    const int side = a.p[1] == 1 ? 1 : 0;
    std::memset(&c, 0, sizeof c);
    c.side = side;
    // Also the sign for Select_Exit that this player ran a character select.
    c.action = &a;
    c.memberCount = a.p[3] < 1 ? 1 : a.p[3] > TEAM_MEMBERS ? TEAM_MEMBERS : a.p[3];
    for (int k = 0; k < c.memberCount; ++k) {
        SelectSlot &slot = c.slots[k];
        slot.side = side;
        // The controller is the side that will steer the member, the input player the one who
        // chooses it now. They differ in Training, where one player also chooses the other side's
        // character.
        slot.controller = side;
        slot.inputPlayer = player;
        slot.computer = s->gameMode == TITLE_ITEM_WATCH ? 1 : 0;
        slot.startColumn = s->info->rememberedCell[side][k][0];
        slot.startRow = s->info->rememberedCell[side][k][1];
    }
    // Only a simul pair has a partner to assign. With PARTNER_OTHER_PLAYER the second member is
    // both chosen and steered by the other player, although this player's script keeps running the
    // action.
    if (a.p[2] == TEAM_SIMUL && c.memberCount == 2) {
        switch (a.p[4]) {
        case PARTNER_COMPUTER:
            c.slots[1].computer = 1;
            break;
        case PARTNER_ALL_COMPUTER:
            c.slots[0].computer = c.slots[1].computer = 1;
            break;
        case PARTNER_OTHER_PLAYER:
            c.slots[1].controller = 1 - side;
            c.slots[1].inputPlayer = 1 - player;
            break;
        }
    }
    if (StartCellKnown(c.slots[0].startColumn, c.slots[0].startRow)) {
        PlaceCursor(c, c.slots[0].startColumn, c.slots[0].startRow);
    } else {
        // The motif's start cell is forced into the grid: column 7 of a 5-column grid becomes 4,
        // and a negative one becomes 0.
        const int row = s->info->startCell[side][0], column = s->info->startCell[side][1];
        PlaceCursor(c,
                    column < 0                          ? 0
                    : column >= Roster_Table()->columns ? Roster_Table()->columns - 1
                                                        : column,
                    row < 0                       ? 0
                    : row >= Roster_Table()->rows ? Roster_Table()->rows - 1
                                                  : row);
    }
    if (s->automatic) {
        // The countdown drops once per switch time, here 6 frames, so a countdown of 20 lasts
        // about 120 frames before the automatic choice.
        c.countdown = (int)(Match_Rand(ms) % 20) + 20;
        s->switchTime = 6;
    }
    ShowCursor(s, side, 0, c, player);
    // Makes the cursor appear on its cell instead of gliding there from wherever this entry stood
    // before.
    s->shown[side][0].placed = 0;
}

// One step along a row or a column: wraps or stops at the edges; unless empty cells may be
// crossed, goes on past them, giving up after the whole line.
int StepAlong(const SelectInfo &info, int at, int step, int size, bool isColumn, int fixed) {
    // `fixed` is the other coordinate, the row when moving along a row. The loop takes at most
    // `size` steps, so on a wrapping line with no other usable cell it ends instead of circling.
    // At an edge without wrapping it returns the starting place, even if empty cells were passed
    // on the way.
    int pos = at;
    for (int n = 0; n < size; ++n) {
        pos += step;
        if (pos < 0 || pos >= size) {
            if (!info.wrapping) return at;
            pos = (pos + size) % size;
        }
        const SelectCell *cell = isColumn ? CellAt(fixed, pos) : CellAt(pos, fixed);
        if (info.moveOverEmptyBoxes || !IsEmpty(cell)) return pos;
    }
    return at;
}

bool StartHeld(int player) {
    GameVarsRec *g = GameVars;
    // A player number other than 0 or 1 has no row in the key table and counts as not holding
    // Start.
    if (player < 0 || player > 1) return false;
    return Input_MergedState(KeyCode_Normalize(g->input->keysDefault[player][11])) != 0;
}

// Moves the cursor by the input: the button chosen (A 0 .. Z 5, + 6 while Start is held), or -1
// when none was pressed or the cursor's cell is empty.
int MoveCursor(const SelectInfo &info, SelectCursor &c, uint32_t bits, int player, bool *moved) {
    // The column moves first and the vertical step then uses the new column, so a diagonal press
    // looks for free cells in the column it arrives at.
    const int column = c.column, row = c.row;
    if (bits & kLeft) c.column = StepAlong(info, c.column, -1, Roster_Table()->columns, false, c.row);
    if (bits & kRight) c.column = StepAlong(info, c.column, 1, Roster_Table()->columns, false, c.row);
    if (bits & kUp) c.row = StepAlong(info, c.row, -1, Roster_Table()->rows, true, c.column);
    if (bits & kDown) c.row = StepAlong(info, c.row, 1, Roster_Table()->rows, true, c.column);
    *moved = c.column != column || c.row != row;
    // An empty cell can be under the cursor when moveoveremptyboxes is set, or at the start; a
    // button there does nothing.
    if (IsEmpty(CellAt(c.column, c.row))) return -1;
    int button = -1;
    // The highest button wins, so A and C together give 2. Start is not among the six: it takes a
    // menu item or a stage, but on its own it chooses no character.
    for (int i = 0; i < 6; ++i)
        if (bits & (kButtonA << i)) button = i;
    if (button < 0) return -1;
    return StartHeld(player) ? button + 6 : button;
}

// Highlights a random roster entry (another than `current` when there are several).
void HighlightRandom(SelectCursor &c, int current) {
    const int n = Roster_Table()->count;
    if (n <= 0 || Roster_Table()->columns <= 0) return;
    // Leaves the current entry out of the draw: with 5 entries and current 2, the draw is 0 to 3
    // and 2 or 3 is moved up to 3 or 4. With a single entry it is simply picked again.
    int pick = (int)(SessionRng_Next() % (uint32_t)(n > 1 && current >= 0 ? n - 1 : n));
    if (n > 1 && current >= 0 && pick >= current) ++pick;
    // The entry knows its cell as one row-by-row index: cell 7 in a grid of 5 columns is column 2,
    // row 1.
    const int cell = Roster_Table()->entries[pick].cell;
    c.hlColumn = cell % Roster_Table()->columns;
    c.hlRow = cell / Roster_Table()->columns;
}

void AddFlash(SelectState *s, int column, int row) {
    // Two flashes are enough for both sides; the one with less time left is reused, and on a tie
    // the first.
    SelectFlash *f = &s->flashes[0];
    const int capped = s->flashes[0].counter > 999 ? 999 : s->flashes[0].counter;
    if (s->flashes[1].counter < capped) f = &s->flashes[1];
    f->column = column;
    f->row = row;
    f->counter = f->duration + 1;
}

bool RunCharSelect(SelectState *s, int player, SelectAction &a, uint64_t menu) {
    MatchState *ms = s->match;
    SelectScript &sc = s->scripts[player];
    SelectCursor &c = s->cursors[player];
    if (sc.firstFrame) BeginCharSelect(s, c, a, player);
    const int side = c.side;
    // The slot is the member being chosen now. Its input player, not the script's player, supplies
    // the buttons and the sounds, which lets the second player choose the partner in the
    // cooperative modes.
    SelectSlot &slot = c.slots[c.member];
    bool moved = false;
    int button = MoveCursor(*s->info, c, InputOf(menu, slot.inputPlayer), slot.inputPlayer, &moved);
    // The automatic choice presses one of 12 random buttons when the countdown has run out, then
    // sets a shorter countdown for the next member.
    if (s->automatic && button < 0) {
        if (c.countdown <= 0) {
            button = (int)(SessionRng_Next() % 12);
            c.countdown = (int)(Match_Rand(ms) % 10) + 10;
        } else if (sc.frame % s->switchTime == 0) {
            --c.countdown;
        }
    }
    const SelectInfo &info = *s->info;
    if (moved) PlaySound(s, info.cursorMoveSnd[slot.inputPlayer]);
    const SelectCell *under = CellAt(c.column, c.row);
    // Automatic play runs the random highlight over the whole roster, wherever the cursor stands.
    // Otherwise that happens only on the random cell.
    if (Roster_Table()->count > 0 && (s->automatic || (under && under->rosterIndex == CELL_RANDOM))) {
        const SelectCell *hl = CellAt(c.hlColumn, c.hlRow);
        // On arrival the highlight is still the random cell itself. A character is picked at once
        // so that a button pressed in this same frame has something to choose.
        if (!HoldsCharacter(hl)) HighlightRandom(c, -1);
        // The second player's highlight changes half a switch time later: with a time of 6, player
        // 0 changes on frames 0 and 6 and player 1 on 3 and 9.
        const int offset = player == 1 ? s->switchTime / 2 : 0;
        if ((sc.frame + offset) % s->switchTime == 0) {
            hl = CellAt(c.hlColumn, c.hlRow);
            HighlightRandom(c, HoldsCharacter(hl) ? hl->rosterIndex : -1);
            PlaySound(s, info.randomMoveSnd[slot.inputPlayer], info.randomMoveCancel ? slot.inputPlayer : -1);
        }
        if (s->automatic) {
            c.column = c.hlColumn;
            c.row = c.hlRow;
        }
    } else {
        c.hlColumn = c.column;
        c.hlRow = c.row;
    }
    SelectCursorShown &shown = s->shown[side][c.member];
    shown.column = c.column;
    shown.row = c.row;
    shown.hlColumn = c.hlColumn;
    shown.hlRow = c.hlRow;

    // The choice comes from the highlight, not from the cursor, so a press on the random cell
    // takes the character shown at that moment.
    const SelectCell *chosen = CellAt(c.hlColumn, c.hlRow);
    if (button < 0 || !HoldsCharacter(chosen)) return false;

    // The member is chosen.
    PlaySound(s, info.cursorDoneSnd[slot.inputPlayer]);
    TeamSide &team = s->teams[side];
    // A side without room for another record, or a record without room for another member, ends
    // the action with nothing added.
    if (team.count >= TEAM_RECORDS) return true;
    TeamRec &rec = team.records[team.count];
    if (rec.memberCount >= TEAM_MEMBERS) return true;
    const int m = rec.memberCount;
    const int rosterIndex = chosen->rosterIndex;
    rec.mode = a.p[2];
    rec.partnerControl = a.p[4];
    TeamMember &member = rec.members[m];
    // Players are numbered alternately by side: the first side's members get 1 and 3, the second
    // side's 2 and 4. Screen_PoseSide relies on the same numbering.
    member.slot = side + 1 + 2 * m;
    member.rosterIndex = rosterIndex;
    // The button, 6 higher with Start held, selects one of the entry's palette keys; the key less
    // one is what is asked for. The palette stored is the one Select_ReservePalette returns.
    member.palette = Select_ReservePalette(
        Roster_Table()->entries[rosterIndex].paletteKeys[button % ROSTER_PALETTES] - 1, rosterIndex);
    member.controller = slot.controller;
    member.computer = slot.computer;
    StatusLog_Printf("Selected char %i on teamslot %i.%i\n", rosterIndex, side, m);
    // Indexed by c.member and not by m: a turns team puts each character in a new record, where m
    // is always 0. In arcade play the character's own cell is remembered; elsewhere the cursor's
    // cell is, so a cursor left on the random cell returns there.
    int *remembered = s->info->rememberedCell[side][c.member];
    const bool arcade = Match_ArcadeSide(ms) != 0;
    remembered[0] = arcade ? c.hlColumn : c.column;
    remembered[1] = arcade ? c.hlRow : c.row;
    AddFlash(s, c.hlColumn, c.hlRow);
    // Loading starts ahead for the side's first record only, which covers both members of a simul
    // team but just the first character of a turns team. This must come before team.count is
    // raised below.
    if (Precache_Enabled() && team.count == 0) {
        Precache_QueueChar(rosterIndex);
        Precache_StartThread();
    }
    // The finished cursor moves to the chosen character's cell, so a random choice now shows its
    // real name and face.
    shown.state = 2;
    shown.column = shown.hlColumn = c.hlColumn;
    shown.row = shown.hlRow = c.hlRow;
    ++rec.memberCount;
    ++team.selected;
    // Turns closes a one-member record per character: three characters give three single records
    // and a count of 3. A simul pair fills one record with two members and is counted once, after
    // the last.
    if (a.p[2] == TEAM_TURNS) {
        ++team.count;
        rec.mode = TEAM_SINGLE;
    }
    ++c.member;
    if (c.member < c.memberCount) {
        const SelectSlot &next = c.slots[c.member];
        // Without a usable remembered cell the next member's cursor starts where the previous one
        // was left.
        if (StartCellKnown(next.startColumn, next.startRow)) PlaceCursor(c, next.startColumn, next.startRow);
        ShowCursor(s, side, c.member, c, next.inputPlayer);
        return false;
    }
    if (a.p[2] != TEAM_TURNS) ++team.count;
    s->teamDone[side] = 1;
    return true;
}

// ---- team set-up and stage --------------------------------------------------------

void RunTeamSetup(SelectState *s, const SelectAction &a) {
    // Completes a side that nobody chooses for. The members get roster index -1 as open places,
    // and all are played by the computer whatever the partner setting.
    const int side = a.p[1] == 1 ? 1 : 0;
    const int count = a.p[3] < 1 ? 1 : a.p[3] > TEAM_MEMBERS ? TEAM_MEMBERS : a.p[3];
    TeamSide &team = s->teams[side];
    std::memset(team.records, 0, sizeof team.records);
    auto set = [side](TeamMember &m, int k) {
        m.slot = side + 1 + 2 * k;
        m.rosterIndex = -1;
        m.palette = -1;
        m.controller = side;
        m.computer = 1;
    };
    // The layout matches that of RunCharSelect: turns gives `count` records of one member, the
    // other modes one record of `count` members.
    if (a.p[2] == TEAM_TURNS) {
        team.count = count;
        for (int r = 0; r < count; ++r) {
            team.records[r].mode = TEAM_SINGLE;
            team.records[r].memberCount = 1;
            set(team.records[r].members[0], 0);
        }
    } else {
        team.count = 1;
        TeamRec &rec = team.records[0];
        rec.mode = a.p[2];
        rec.memberCount = count;
        if (a.p[2] == TEAM_SIMUL) rec.partnerControl = a.p[4];
        for (int k = 0; k < count; ++k)
            set(rec.members[k], k);
    }
    team.current = 0;
    // Counts the open places as selected, so the side is finished in the frame its action runs.
    team.selected = count;
    s->teamDone[side] = 1;
}

bool RunStage(SelectState *s, int player, uint64_t menu) {
    // The stage and its chosen flag are shared by both scripts. In versus modes either player at
    // this step can move or take the stage, and the other's stage action then completes too.
    SelectScript &sc = s->scripts[player];
    if (sc.firstFrame) s->stageShown = 1;
    if (s->automatic) {
        if (!s->stageChosen) {
            // Automatic play leaves the stage at -1, which Select_Exit turns into a random one.
            s->stage = -1;
            s->stageChosen = 1;
        }
        return true;
    }
    if (!s->stageChosen) {
        const uint32_t bits = InputOf(menu, player);
        const int move = bits & kLeft ? -1 : bits & kRight ? 1 : bits & kUp ? -10 : bits & kDown ? 10 : 0;
        if (move) {
            const int next = Select_MoveStageCursor(s->stage, move, Roster_Table()->stageCount);
            if (next != s->stage) PlaySound(s, s->info->stageMove);
            s->stage = next;
        }
        // A direction and a button in the same frame take the stage just moved to.
        if (bits & kTakeButtons) {
            s->stageChosen = 1;
            PlaySound(s, s->info->stageDone);
        }
    }
    return s->stageChosen != 0;
}

// Runs the current action of a player's script: true when it completed.
bool RunAction(SelectState *s, int player, SelectAction &a, uint64_t menu) {
    switch (a.kind) {
    case SELECT_TEAM_MENU:
        return RunTeamMenu(s, player, a, menu);
    case SELECT_CHARACTERS:
        return RunCharSelect(s, player, a, menu);
    case SELECT_TEAM_SETUP:
        RunTeamSetup(s, a);
        return true;
    case SELECT_STAGE:
        return RunStage(s, player, menu);
    // An unlisted kind completes at once and cannot hold a script up.
    default:
        return true;
    }
}

// Runs on through actions that complete at once, so after the last character is chosen in Arcade
// the opponent's set-up and the end of the script follow in the same frame. It stops at the first
// action that needs more time.
void RunScript(SelectState *s, int player, uint64_t menu) {
    SelectScript &sc = s->scripts[player];
    for (;;) {
        if (sc.index >= sc.count) {
            s->scriptEnded[player] = 1;
            return;
        }
        if (RunAction(s, player, sc.actions[sc.index], menu)) {
            ++sc.index;
            sc.firstFrame = 1;
            sc.frame = 0;
            // The input is used up by the action it completed; otherwise the button that took a
            // team-menu item would also choose the first character.
            menu = 0;
            continue;
        }
        sc.firstFrame = 0;
        ++sc.frame;
        return;
    }
}

// ---- drawing ----------------------------------------------------------------------

const char *CellName(const SelectCell *cell) {
    // A missing cell and any other cell without a roster entry give an empty text, which the name
    // line can draw as it is.
    if (!cell) return "";
    if (cell->rosterIndex == CELL_RANDOM) return "Random";
    return cell->rosterIndex >= 0 ? cell->name : "";
}

void DrawFaces(const SelectState *s) {
    MatchState *ms = s->match;
    const SelectInfo &info = *s->info;
    for (int side = 0; side < 2; ++side) {
        // Each side shows one face, that of its last member on show. Since it follows the
        // highlight, it changes along with the random cell.
        const SelectCursorShown *latest = nullptr;
        for (const SelectCursorShown &d : s->shown[side])
            if (d.state) latest = &d;
        if (!latest) continue;
        const SelectCell *cell = CellAt(latest->hlColumn, latest->hlRow);
        // Sprite 9000,1 is looked up first, so a character without it simply shows no face.
        if (!HoldsCharacter(cell) || !cell->sprites || SprSet_FindSprite(cell->sprites, 9000, 1) < 0)
            continue;
        Elem_DrawSprites(ms, cell->sprites, &info.face[side], s->motif->fonts, 0, 0, cell->scale);
    }
}

void DrawGrid(const SelectState *s) {
    MatchState *ms = s->match;
    const SelectInfo &info = *s->info;
    const RosterTable &r = *Roster_Table();
    for (int row = 0; row < r.rows; ++row)
        for (int column = 0; column < r.columns; ++column) {
            const SelectCell *cell = CellAt(column, row);
            const float x = CellX(info, column), y = CellY(info, row);
            if (!IsEmpty(cell) || info.showEmptyBoxes) Elem_DrawMotif(ms, &info.cellBg, x, y);
            // The random picture takes the portrait's offset so that it lines up with the
            // portraits in the other cells.
            if (cell->rosterIndex == CELL_RANDOM)
                Elem_DrawMotif(ms, &info.cellRandom, x + info.portrait.offsetX, y + info.portrait.offsetY);
            // A character whose sprites are not there still has its cell background.
            if (HoldsCharacter(cell) && cell->sprites)
                Elem_DrawSprites(ms, cell->sprites, &info.portrait, s->motif->fonts, x, y, cell->scale);
        }
}

void DrawFlashes(const SelectState *s) {
    if (!g_Render.Fill) return;
    const SelectInfo &info = *s->info;
    // The fill takes scaled coordinates, so the motif units are multiplied here by hand, unlike in
    // the element calls.
    const float k = (float)s->motif->motifScale;
    for (const SelectFlash &f : s->flashes) {
        if (f.counter <= 0 || f.duration <= 0) continue;
        // The flash fades from white to black: with a duration of 20, a counter of 10 gives 127.
        // The limit of 255 is needed because AddFlash starts the counter at the duration plus one.
        const int grey = f.counter * 255 / f.duration > 255 ? 255 : f.counter * 255 / f.duration;
        const float x = CellX(info, f.column), y = CellY(info, f.row);
        g_Render.Fill(SatTrunc(x * k), SatTrunc(y * k), SatTrunc((x + info.cellWidth - 2) * k),
                      SatTrunc((y + info.cellHeight - 2) * k), Video_MapRGB(grey, grey, grey));
    }
}

void DrawCursors(const SelectState *s, int frame) {
    MatchState *ms = s->match;
    const SelectInfo &info = *s->info;
    for (int side = 0; side < 2; ++side)
        for (const SelectCursorShown &d : s->shown[side])
            if (d.state == 2)
                Elem_DrawMotif(ms, &info.cursorDone[side], CellX(info, d.column), CellY(info, d.row));
    // Active cursors are collected and drawn after the finished ones, so they lie on top. They use
    // their gliding position, while finished ones sit on their cell.
    const SelectCursorShown *active[2 * TEAM_MEMBERS];
    int sides[2 * TEAM_MEMBERS], n = 0;
    for (int side = 0; side < 2; ++side)
        for (const SelectCursorShown &d : s->shown[side])
            if (d.state == 1) {
                active[n] = &d;
                sides[n++] = side;
            }
    int only = -1;
    // Two active cursors with the same target cell take turns of 4 frames when p2.cursor.blink is
    // set: the first on frames 0 to 3, the second on 4 to 7. The cells are compared, not the
    // gliding positions.
    if (n == 2 && info.p2CursorBlink && active[0]->column == active[1]->column &&
        active[0]->row == active[1]->row)
        only = (frame / 4) % 2;
    for (int i = 0; i < n; ++i)
        if (only < 0 || only == i)
            Elem_DrawMotif(ms, &info.cursorActive[sides[i]], active[i]->x, active[i]->y);
}

void DrawNames(const SelectState *s) {
    const SelectInfo &info = *s->info;
    for (int side = 0; side < 2; ++side) {
        int k = 0;
        for (const SelectCursorShown &d : s->shown[side]) {
            // Only members on show take a line, so k and not the array position sets the spacing.
            // The name is that of the cursor's cell and reads "Random" until the choice is made.
            if (!d.state) continue;
            FontSpec_Draw(s->motif, s->match, &info.nameFont[side], CellName(CellAt(d.column, d.row)),
                          (float)(info.nameOffsetX[side] + k * info.nameSpacingX[side]),
                          (float)(info.nameOffsetY[side] + k * info.nameSpacingY[side]));
            ++k;
        }
    }
}

void DrawStageLine(const SelectState *s, int frame) {
    if (!s->stageShown) return;
    const SelectInfo &info = *s->info;
    char text[ROSTER_STAGE_NAME + 32];
    // Stage numbers shown count from 1, and an index outside the list reads as random, matching
    // what Select_Exit does with it.
    if (s->stage < 0 || s->stage >= Roster_Table()->stageCount)
        std::snprintf(text, sizeof text, "Stage: Random");
    else
        std::snprintf(text, sizeof text, "Stage %i: %s", s->stage + 1, Roster_Table()->stages[s->stage].name);
    const FontSpec *font = s->stageChosen         ? &info.stageDoneFont
                           : (frame / 2) % 2 == 0 ? &info.stageActiveFont
                                                  : &info.stageActive2Font;
    FontSpec_Draw(s->motif, s->match, font, text, (float)info.stagePosX, (float)info.stagePosY);
}

void DrawTeamMenus(const SelectState *s, int frame) {
    MatchState *ms = s->match;
    for (int player = 0; player < 2; ++player) {
        const SelectTeamMenu &m = s->menus[player];
        if (!m.active) continue;
        const TeamMenuInfo &info = s->info->teamMenu[m.side];
        const float x = (float)info.posX, y = (float)info.posY;
        Elem_DrawMotif(ms, &info.bg, x, y);
        // The title depends on whose side the player's menu configures: in Team Arcade the second
        // menu sets up the opponents and shows the enemy title.
        Elem_DrawMotif(ms, m.side == player ? &info.selfTitle : &info.enemyTitle, x, y);
        for (int i = 0; i < m.itemCount; ++i) {
            const TeamMenuItem &it = m.items[i];
            const float ix = x + (float)(info.itemOffsetX + i * info.itemSpacingX);
            const float iy = y + (float)(info.itemOffsetY + i * info.itemSpacingY);
            if (i == m.item) {
                Elem_DrawMotif(ms, &info.itemCursor, ix, iy);
                FontSpec_Draw(s->motif, ms,
                              (frame / 2) % 2 == 0 ? &info.itemActiveFont : &info.itemActive2Font, it.name,
                              ix, iy);
            } else {
                FontSpec_Draw(s->motif, ms, &info.itemFont, it.name, ix, iy);
            }
            if (it.max < it.min) continue;
            // Draws `max` icons, the first `value` of them filled: Turns at 3 shows three full
            // icons and one empty.
            for (int v = 0; v < it.max; ++v)
                Elem_DrawMotif(ms, v < it.value ? &info.valueIcon : &info.valueEmptyIcon,
                               ix + (float)(v * info.valueSpacingX), iy + (float)(v * info.valueSpacingY));
        }
    }
}

// Cursors move half-way to their cell each frame and snap to it when closer than a pixel; a
// cursor shown for the first time starts on its cell.
void MoveShownCursors(SelectState *s) {
    for (auto &side : s->shown)
        for (SelectCursorShown &d : side) {
            if (!d.state) continue;
            const float tx = CellX(*s->info, d.column), ty = CellY(*s->info, d.row);
            // A chosen cursor is also put straight on its cell, because a random choice may have
            // moved it across the grid.
            if (!d.placed || d.state == 2) {
                d.x = tx;
                d.y = ty;
                d.placed = 1;
                continue;
            }
            d.x += (tx - d.x) / 2;
            d.y += (ty - d.y) / 2;
            // Halving alone would never arrive. From 28 units away the rest is 14, 7, 3.5, 1.75
            // and 0.875, and the fifth frame snaps; both axes must be close.
            if (std::fabs(tx - d.x) < 1 && std::fabs(ty - d.y) < 1) {
                d.x = tx;
                d.y = ty;
            }
        }
}

} // namespace

const char *Select_ModeTitle(int gameMode) {
    return gameMode >= 0 && gameMode < 9 ? kModeTitles[gameMode] : "";
}

// S is the side of the player who started the mode and O the other. Script p listens to player p,
// so in the one-sided modes the other script holds only its closing action and ends in its first
// frame. A menu's last argument must be the index of the action it configures; inserting or
// removing an action means renumbering it.
void Select_BuildScript(SelectState *s, int gameMode, int side) {
    const int S = side == 1 ? 1 : 0, O = 1 - S;
    for (SelectScript &sc : s->scripts) {
        std::memset(&sc, 0, sizeof sc);
        sc.firstFrame = 1;
    }
    SelectScript &ps = s->scripts[S], &po = s->scripts[O];
    switch (gameMode) {
    case TITLE_ITEM_ARCADE:
        Add(ps, Choose(S, TEAM_SINGLE, 1));
        Add(ps, SetUp(O, TEAM_SINGLE, 1));
        break;
    case TITLE_ITEM_VERSUS:
        for (int p = 0; p < 2; ++p) {
            Add(s->scripts[p], Choose(p, TEAM_SINGLE, 1));
            Add(s->scripts[p], Stage());
        }
        break;
    case TITLE_ITEM_TEAM_ARCADE:
        // Action 0 is the menu for action 1 and action 2 the one for action 3. Both start on item
        // 1, Simul, which matches the defaults of the actions behind them.
        Add(ps, Menu(11, 1, S, 1));
        Add(ps, Choose(S, TEAM_SIMUL, 2, PARTNER_COMPUTER));
        Add(ps, Menu(11, 1, O, 3));
        Add(ps, SetUp(O, TEAM_SIMUL, 2, PARTNER_ALL_COMPUTER));
        break;
    case TITLE_ITEM_TEAM_VERSUS:
        for (int p = 0; p < 2; ++p) {
            Add(s->scripts[p], Menu(11, 1, p, 1));
            Add(s->scripts[p], Choose(p, TEAM_SIMUL, 2, PARTNER_COMPUTER));
            Add(s->scripts[p], Stage());
        }
        break;
    case TITLE_ITEM_TEAM_COOP:
        Add(ps, Choose(S, TEAM_SIMUL, 2, PARTNER_OTHER_PLAYER));
        // The own team is fixed here and has no menu, so the opponents' menu is action 1 and
        // configures action 2.
        Add(ps, Menu(11, 1, O, 2));
        Add(ps, SetUp(O, TEAM_SIMUL, 2, PARTNER_ALL_COMPUTER));
        break;
    case TITLE_ITEM_SURVIVAL:
        Add(ps, Menu(11, 0, S, 1));
        Add(ps, Choose(S, TEAM_SIMUL, 2, PARTNER_COMPUTER));
        // Flags 3 offer the survival opponents only Single or Simul, not Turns.
        Add(ps, Menu(3, 0, O, 3));
        Add(ps, SetUp(O, TEAM_SIMUL, 2, PARTNER_ALL_COMPUTER));
        Add(ps, Stage());
        break;
    case TITLE_ITEM_SURVIVAL_COOP:
        Add(ps, Choose(S, TEAM_SIMUL, 2, PARTNER_OTHER_PLAYER));
        Add(ps, Menu(3, 0, O, 2));
        Add(ps, SetUp(O, TEAM_SIMUL, 2, PARTNER_ALL_COMPUTER));
        Add(ps, Stage());
        break;
    case TITLE_ITEM_TRAINING:
        Add(ps, Choose(S, TEAM_SINGLE, 1));
        Add(ps, Choose(O, TEAM_SINGLE, 1));
        Add(ps, Stage());
        break;
    case TITLE_ITEM_WATCH:
        Add(ps, Menu(11, 0, S, 1));
        Add(ps, Choose(S, TEAM_SINGLE, 1));
        Add(ps, Menu(11, 0, O, 3));
        Add(ps, Choose(O, TEAM_SINGLE, 1));
        Add(ps, Stage());
        break;
    default:
        break;
    }
    Add(ps, SelectAction{});
    Add(po, SelectAction{});
}

int Select_FindCell(int rosterIndex, int *column, int *row) {
    // Returns the first cell that holds the entry. A negative index finds nothing, so the markers
    // of special cells cannot match, and the outputs are then left untouched.
    const RosterTable &r = *Roster_Table();
    for (int i = 0; r.cells && i < r.rows * r.columns; ++i)
        if (r.cells[i].rosterIndex == rosterIndex && rosterIndex >= 0) {
            if (column) *column = i % r.columns;
            if (row) *row = i / r.columns;
            return 1;
        }
    return 0;
}

int Select_MoveStageCursor(int stage, int move, int count) {
    // Place -1 is the random stage and lies between the last and the first. With 12 stages, left
    // from -1 gives 11, right from 11 gives -1, ten back from 4 gives -1 and ten forward from 4
    // stops at 11.
    if (count <= 0) return -1;
    switch (move) {
    case -1:
        return stage == -1 ? count - 1 : stage - 1 < 0 ? -1 : stage - 1;
    case 1:
        return stage + 1 > count - 1 ? -1 : stage + 1;
    case -10:
        return stage - 10 < 0 ? -1 : stage - 10;
    case 10:
        return stage + 10 > count - 1 ? count - 1 : stage + 10;
    default:
        return stage;
    }
}

int Select_InitContext(LoopContext *ctx, ScreenContext *screen) {
    // The call also allocates the zeroed state as the context's user record, which Select_Run
    // frees after the loop.
    if (!Screen_MakeContext(ctx, screen, sizeof(SelectState))) return 0;
    ctx->noMatchLayer = 1;
    ctx->init = Select_Init;
    ctx->exit = Select_Exit;
    ctx->logic = Select_Logic;
    ctx->update = Select_Update;
    ctx->draw = Select_Draw;
    return 1;
}

GameflowState Select_Run(ScreenContext &screen) {
    StatusLog_Printf("Entering character select.\n");
    LoopContext ctx;
    if (!Select_InitContext(&ctx, &screen)) return GAMEFLOW_TITLE;
    int ran = RunLoop(&ctx);
    std::free(ctx.user);
    if (!ran) return GAMEFLOW_TITLE;
    // The result lies in the context and not in the state, so it is still readable after the state
    // has been freed.
    if (ctx.result) {
        StatusLog_Printf("Canceled character select.\n");
        return GAMEFLOW_TITLE;
    }
    return GAMEFLOW_STAGE;
}

int Select_Init(LoopContext *ctx, void *user) {
    GameVarsRec *g = GameVars;
    MatchState *ms = ctx->match->state;
    SelectState *s = StateOf(user);
    std::memset(s, 0, sizeof *s);
    s->match = ms;
    s->motif = ctx->screen->motif;
    s->info = &Select_Info(ctx->screen->motif);
    s->stage = -1;
    ScreenContext *screen = ctx->screen;
    const int mode = screen->gameMode;
    const int side = screen->startSide == 1 ? 1 : 0;
    s->gameMode = mode;
    // Demo play and the stress test both make the choices by themselves; only demo mode is also
    // left on any input.
    s->automatic = g->match->demoMode || g->stressTest != 0;
    s->switchTime = s->info->randomSwitchTime > 0 ? s->info->randomSwitchTime : 1;
    s->continued = Match_Continued(ms);
    // Builds the scripts after the clearing above, which would wipe them.
    Select_BuildScript(s, mode, side);
    for (SelectFlash &f : s->flashes)
        f.duration = SELECT_FLASH_TIME;
    const bool arcade =
        mode == TITLE_ITEM_ARCADE || mode == TITLE_ITEM_TEAM_ARCADE || mode == TITLE_ITEM_TEAM_COOP;
    const bool survival = mode == TITLE_ITEM_SURVIVAL || mode == TITLE_ITEM_SURVIVAL_COOP;
    // The series sides count from 1, with 0 for none. Setting both on each entry also clears what
    // an earlier mode left, which the choices and Select_Exit would otherwise read.
    Match_SetSeriesSides(ms, arcade ? side + 1 : 0, survival ? side + 1 : 0);
    screen->matchMode = survival                      ? MatchMode::Survival
                        : mode == TITLE_ITEM_WATCH    ? MatchMode::Watch
                        : mode == TITLE_ITEM_TRAINING ? MatchMode::Training
                                                      : MatchMode::Ordinary;
    // Palettes reserved by an earlier selection must not restrict this one.
    Select_UnreserveAll();
    MotifVars *m = ctx->screen->motif;
    ctx->background = m->backgrounds[MOTIF_BG_SELECT];
    ctx->backgroundScale = (float)m->motifScale;
    BGMDesc *music = &m->music[MOTIF_BGM_SELECT];
    ctx->music = BGMDesc_Path(music)[0] ? music : nullptr;
    ctx->fadeInTime = s->info->fadeInTime;
    StatusLog_Printf("Charsel init\n");
    return 1;
}

// Hands the choices to the match: teams first, then inputs, stage and series. The state is cleared
// at the very end, so everything needed from it must be read before that.
int Select_Exit(LoopContext *ctx, void *user) {
    GameVarsRec *g = GameVars;
    MatchState *ms = ctx->match->state;
    SelectState *s = StateOf(user);
    // A loop that ended before both scripts did (a closed window) was canceled too.
    if (s->canceled || !s->scriptEnded[0] || !s->scriptEnded[1]) s->canceled = 1;
    ctx->result = s->canceled;
    if (s->canceled) {
        if (!g->match->demoMode) PlaySound(s, s->info->cancel);
        // A character queued for loading may still be in work; the wait lets it finish before the
        // screen is left.
        Precache_Wait();
    } else {
        int biggest = 0;
        for (int side = 0; side < 2; ++side) {
            Match_SetTeam(ms, side, &s->teams[side]);
            int largest = 0;
            // Only one record per side fights at a time, so the cache needs room for each side's
            // largest. A simul pair against a turns team of three needs 2 + 1 = 3.
            for (int r = 0; r < s->teams[side].count && r < TEAM_RECORDS; ++r)
                if (s->teams[side].records[r].memberCount > largest)
                    largest = s->teams[side].records[r].memberCount;
            biggest += largest;
        }
        Char_CacheRaiseCapacity(biggest);
        // Each side plays with the buttons of the player who chose it.
        for (int player = 0; player < 2; ++player)
            if (s->cursors[player].action)
                Match_SetSideInput(ms, s->cursors[player].side == 1 ? 1 : 0, player);
        // Modes without a stage action skip this and leave the next stage's path as it was. A
        // stage of -1 draws one at random, and an empty stage list falls back to the start stage.
        if (s->stageChosen) {
            const char *path = g->startStage;
            const RosterTable &r = *Roster_Table();
            if (s->stage >= 0 && s->stage < r.stageCount)
                path = r.stages[s->stage].path;
            else if (r.stageCount > 0)
                path = r.stages[Match_Rand(ms) % (unsigned)r.stageCount].path;
            Stage_SetNextPath(ms, path);
        }
        // The series the game flow runs: arcade play (its human side) or survival play.
        MatchVars *m = g->match;
        m->humanSide = Match_ArcadeSide(ms);
        m->survival = Match_SurvivalSide(ms) != 0;
        m->seriesRunning = Match_ArcadeSide(ms) != 0 || Match_SurvivalSide(ms) != 0;
        if (Match_ArcadeSide(ms)) {
            // A continued arcade run keeps its order of opponents and the number left; only a new
            // run makes them afresh.
            if (!s->continued) {
                Select_StartArcadeOrder(ms);
                m->opponentsLeft = Roster_Table()->order.length;
            }
            if (Precache_Enabled()) {
                // The loading started during the selection must end before the whole team is
                // queued and the thread started again.
                Precache_Wait();
                Precache_QueueTeam(ms, 0);
                Precache_StartThread();
            }
        }
        if (const int survival = Match_SurvivalSide(ms)) {
            // The survival side counts from 1 and the team index from 0, so survival side 1 has
            // its opponents at index 1 and survival side 2 at index 0.
            const int other = survival == 1 ? 1 : 0;
            Select_FillSurvivalTeam(ms, other);
        }
    }
    std::memset(s, 0, sizeof *s);
    StatusLog_Printf("End of charsel loop\n");
    return 1;
}

int Select_Logic(LoopContext *ctx, void *user) {
    GameVarsRec *g = GameVars;
    SelectState *s = StateOf(user);
    // Once canceled or fading, further input and script steps are ignored, so the choices cannot
    // change during the fade.
    if (s->canceled || s->fading) return 1;
    const uint64_t menu = ctx->menuCommands;
    if (g->match->demoMode) {
        if (ctx->key || ctx->joyEvent || (menu & 0xFFF)) {
            // The input that ends the demo is used up here, so nothing later in the frame acts on
            // it as well.
            ctx->key = 0;
            ctx->joyEvent = 0;
            ctx->menuCommands = 0;
            s->canceled = 1;
            return 1;
        }
    } else if (ctx->key == KEY_ESCAPE || g_CloseWindow) {
        s->canceled = 1;
        return 1;
    }
    // Both scripts get the same menu word; each action filters out its own player's part.
    for (int player = 0; player < 2; ++player)
        RunScript(s, player, menu);
    // Phase 0 is the choosing. Phase 1 waits for the flashes, and Select_Update then moves on to
    // phase 2 and the fade.
    if (s->scriptEnded[0] && s->scriptEnded[1] && s->phase == 0) {
        s->phase = 1;
        s->phaseFrame = 0;
    }
    return 1;
}

int Select_Update(LoopContext *ctx, void *user) {
    SelectState *s = StateOf(user);
    for (SelectFlash &f : s->flashes)
        if (f.counter > 0) --f.counter;
    // The last chosen cell finishes flashing before the fade starts; a cancel fades without
    // waiting.
    if (s->phase == 1 && s->flashes[0].counter == 0 && s->flashes[1].counter == 0) s->phase = 2;
    ++s->phaseFrame;
    // The flag lets the fade start only once, though the condition stays true in each later frame.
    if ((s->phase == 2 || s->canceled) && !s->fading) {
        s->fading = 1;
        Screen_FadeOut(ctx, s->info->fadeOutTime);
    }
    MoveShownCursors(s);
    return 1;
}

int Select_Draw(LoopContext *ctx, void *user) {
    GameVarsRec *g = GameVars;
    MatchState *ms = ctx->match->state;
    if (g->skipDrawing) return 1;
    const SelectState *s = StateOf(user);
    const SelectInfo &info = *s->info;
    // Later calls draw over earlier ones: faces lie under the grid, cursors over cells and
    // flashes, and the team menus over all of these.
    DrawFaces(s);
    DrawGrid(s);
    DrawFlashes(s);
    DrawCursors(s, ctx->frameCount);
    DrawNames(s);
    // The system explods that no element draws itself (the elements above drew theirs).
    Fight_DrawSystemExplods(ms);
    DrawStageLine(s, ctx->frameCount);
    DrawTeamMenus(s, ctx->frameCount);
    Elem_DrawMotif(ms, &info.sysExplod0, 0, 0);
    FontSpec_Draw(s->motif, ms, &info.titleFont, Select_ModeTitle(s->gameMode), (float)info.titleOffsetX,
                  (float)info.titleOffsetY);
    return 1;
}

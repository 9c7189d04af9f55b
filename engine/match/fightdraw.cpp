// The fight screen at play: announcements, bar values, combos, win icons and drawing.
#include "engine/match/fightdraw.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/graphics/clsn.h"
#include "engine/graphics/font.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/match/elemdraw.h"
#include "engine/match/fightscreen.h"
#include "engine/characters/explod.h"
#include "engine/characters/gamesnd.h"
#include "engine/characters/player.h"
#include "engine/records/playerrec.h"
#include "engine/support/satmath.h"

namespace {

enum { STATE_LIE_DOWN = 5150 };
// The channel key of the fight screen's own sounds.
enum { FIGHT_SOUND_KEY = 0 };

FightScreen &Screen(const FightDrawing &fd) {
    return fd.elems.fightScreen->screen;
}

// Slots run from 1 to 4, with 1 and 3 on side one and 2 and 4 on side two. An empty slot gives
// null, which callers use to see whether a partner exists.
const PlayerRec *Root(const FightDrawing &fd, int slot) {
    if (slot < 1 || slot > 4) return nullptr;
    return fd.players->slots[slot];
}

// When the player has a power pointer, the value behind it counts and the player's own field is
// ignored. PowerMax works the same way for the maximum.
int Power(const PlayerRec *p) {
    return p->power ? *p->power : p->ownPower;
}

int PowerMax(const PlayerRec *p) {
    return p->powerMax ? *p->powerMax : p->ownPowerMax;
}

// Life bars divide by the life maximum: a maximum below 1 counts as 1.
int LifeMax(const PlayerRec *p) {
    return p->lifeMax < 1 ? 1 : p->lifeMax;
}

int RoundHalf(double v) {
    return SatTrunc(std::floor(v + 0.5));
}

// While this holds, the shown life and power stand still, so the bars don't run ahead of a paused
// or slowed fight.
bool Frozen(const FightDrawing &fd) {
    return Host_Paused(fd.elems.host) || fd.round->slowRate > 0;
}

// Falls back from the character's display name to the player's name, and to an empty string
// without a player, so the result can go straight into a format argument.
const char *DisplayName(const PlayerRec *p) {
    if (!p) return "";
    if (p->chr && p->chr->displayname[0]) return p->chr->displayname;
    return p->name;
}

// A copy of an element with another text (same serial: the screen finds it again).
DisplayElem WithText(const DisplayElem &e, const char *text) {
    DisplayElem copy = e;
    // Text longer than the element's buffer is cut at 63 characters.
    std::snprintf(copy.text, sizeof copy.text, "%s", text);
    return copy;
}

void DrawElem(const FightDrawing &fd, const DisplayElem &e, int layer, float x, float y) {
    Elem_DrawFightLayer(fd.elems, &e, layer, x, y);
}

// The clip rectangle around one draw, restored afterwards.
struct ClipScope {
    // Initialised before the constructor's body runs, so it holds the rectangle from before the
    // new clip is set.
    RenderClip saved = g_RenderClip;
    // Limits columns only; the rows span the whole render target.
    ClipScope(int x1, int x2) { Render_SetClip(x1, 0, x2, g_RenderTarget.height); }
    ~ClipScope() { Render_SetClip(saved.x1, saved.y1, saved.x2, saved.y2); }
};

// What one side draws with in its current layout. The pointers lead into the fight screen's
// records and are filled for the first count entries.
struct SideSets {
    int layout;
    int count;    // players of the side drawn (1 or 2)
    int slots[2]; // their root slots
    const FightBar *life[2];
    const FightFace *faces[2];
    const FightName *names[2];
};

SideSets Sets(const FightDrawing &fd, int side) {
    FightScreen &f = Screen(fd);
    SideSets s{};
    int i = side - 1;
    s.layout = Fight_SideLayout(fd, side);
    s.slots[0] = side;
    // The partner sits two slots after the side's first player, the same rule Fight_SideLayout
    // uses to detect a pair.
    s.slots[1] = side + 2;
    if (s.layout == FIGHT_SIMUL) {
        s.count = 2;
        for (int k = 0; k < 2; ++k) {
            // The simul records alternate between the sides: side 1 uses entries 0 and 2, side 2
            // uses 1 and 3.
            s.life[k] = &f.lifeSimul[i + 2 * k];
            s.faces[k] = &f.faceSimul[i + 2 * k];
            s.names[k] = &f.nameSimul[i + 2 * k];
        }
    } else if (s.layout == FIGHT_TURNS) {
        s.count = 1;
        s.life[0] = &f.lifeTurns[i];
        s.faces[0] = &f.faceTurns[i];
        s.names[0] = &f.nameTurns[i];
    } else {
        s.count = 1;
        s.life[0] = &f.lifeSingle[i];
        s.faces[0] = &f.faceSingle[i];
        s.names[0] = &f.nameSingle[i];
    }
    return s;
}

void SpawnAnnouncement(const FightDrawing &fd, const DisplayElem &e) {
    const FightRound &r = Screen(fd).round;
    // The slot is not kept: the explod stays in the system list with its own display time, placed
    // at the round position plus the element's offset.
    Elem_SpawnFight(fd.elems, &e, (float)r.posX, (float)r.posY);
}

} // namespace

// The side is the opponent list of a survival side.
static bool SurvivalOpponents(const FightDrawing &fd, int sideIndex) {
    // survivalSide is 0 outside survival and otherwise 1 or 2, while sideIndex counts from 0,
    // hence the + 1.
    int s = fd.teams->survivalSide;
    return s != 0 && s != sideIndex + 1;
}

int Fight_SideLayout(const FightDrawing &fd, int side) {
    if (side < 1 || side > 2) return FIGHT_SINGLE;
    // A partner in the second slot takes precedence over the team count, so a pair is never laid
    // out as turns.
    if (Root(fd, side + 2)) return FIGHT_SIMUL;
    if (fd.teams->side[side - 1].count > 1) return FIGHT_TURNS;
    return FIGHT_SINGLE;
}

// ---------------------------------------------------------------------------------
// Announcements
// ---------------------------------------------------------------------------------

void Fight_Update(const FightDrawing &fd) {
    if (!fd.elems.fightScreen->loaded) return;
    const FightRound &r = Screen(fd).round;
    const RoundState &rs = *fd.round;
    bool demo = Host_DemoMode(fd.elems.host) != 0;
    // These timings are tested for equality, so an announcement is spawned on the single tick that
    // matches and not again on the ticks after it.
    if (rs.state == RoundPhase::Intro && rs.introCounter == r.roundTime + 2 && !demo) {
        int n = rs.roundNo;
        // The round's own element exists for rounds 1 to 9; the general one with the number
        // formatted in follows in each case.
        if (n >= 1 && n < 10) SpawnAnnouncement(fd, r.round[n]);
        char text[64];
        FightFormatArg arg{0, n, nullptr};
        Fight_FormatText(text, sizeof text, r.roundDefaultFormat, &arg, 1);
        SpawnAnnouncement(fd, WithText(r.roundDefault, text));
    }
    if (rs.state == RoundPhase::Fight && rs.stateTimer == r.fightTime + 1 && !demo)
        SpawnAnnouncement(fd, r.fight);
    if (rs.state == RoundPhase::Over && rs.stateTimer == r.winTime + 1) {
        char text[64];
        if (rs.winner == 1 || rs.winner == 2) {
            const PlayerRec *first = Root(fd, rs.winner);
            const PlayerRec *second = Root(fd, rs.winner + 2);
            // Both names are prepared, but the second is passed on only when the winning side has
            // a partner. The win2 text is used in that same case.
            FightFormatArg args[2] = {{1, 0, DisplayName(first)}, {1, 0, DisplayName(second)}};
            const DisplayElem &e = second ? r.win2 : r.win;
            Fight_FormatText(text, sizeof text, e.text, args, second ? 2 : 1);
            SpawnAnnouncement(fd, WithText(e, text));
        } else if (rs.winType == WinType::TimeOver) {
            FightFormatArg arg{1, 0, DisplayName(Root(fd, 2))};
            Fight_FormatText(text, sizeof text, r.draw.text, &arg, 1);
            SpawnAnnouncement(fd, WithText(r.draw, text));
        }
    }
    if (rs.state == RoundPhase::PreOver || rs.state == RoundPhase::Over) {
        // Counts on from PreOver into Over by adding overMark, so the KO time can fall into either
        // phase. With overMark 30 and koTime 39, the text comes at tick 10 of Over.
        int t = rs.stateTimer + (rs.state == RoundPhase::Over ? rs.overMark : 0);
        if (t == r.koTime + 1) {
            if (rs.winType == WinType::KO) SpawnAnnouncement(fd, r.ko);
            if (rs.winType == WinType::DoubleKO) SpawnAnnouncement(fd, r.dko);
            if (rs.winType == WinType::TimeOver) SpawnAnnouncement(fd, r.to);
        }
    }
}

// ---------------------------------------------------------------------------------
// Life and power values
// ---------------------------------------------------------------------------------

void Fight_UpdateLifeValue(const FightDrawing &fd, const PlayerRec *p) {
    // bars has one entry per player slot, counted from 0, so slots outside 1..4 must be turned
    // away before the index is formed.
    if (!p || p->slot < 1 || p->slot > 4 || Frozen(fd)) return;
    FightBarValues &v = fd.elems.fightScreen->bars[p->slot - 1];
    int max = LifeMax(p);
    // The steps scale with the maximum and are at least 1, or a small maximum would leave the bar
    // stuck. For a maximum of 1000 they are 9 and 40.
    int a = (int)((long long)max * 9 / 1000);
    int b = (int)((long long)max * 40 / 1000);
    if (a < 1) a = 1;
    if (b < 1) b = 1;
    int life = p->life;
    if (v.shownLife > life) {
        // Falls by a tenth of the gap plus a, stopping at the real life: from 1000 towards 900,
        // the first step is 10 + 9 and shows 981.
        v.shownLife = (int)(v.shownLife - ((v.shownLife - life) * 0.1 + a));
        if (v.shownLife < life) v.shownLife = life;
    } else if (v.shownLife < life) {
        int step = life - v.shownLife;
        // Rising life moves by b at most, so a gain of 100 out of 1000 takes three ticks: 40, 40
        // and 20.
        v.shownLife += step < b ? step : b;
    }
    // A player lying down for more than 60 ticks no longer counts as hit, so the red part can
    // close even though the move type still says so.
    bool hit = p->moveType == MoveType::Hit && !(p->stateno == STATE_LIE_DOWN && p->stateTime > 60);
    // The red part waits until the hit is over and the shown life has caught up, then closes by a
    // tenth per tick. Cutting to a whole number makes it drop by at least 1: 96 towards 95 gives
    // 95. If life has risen above it, it is lifted to the shown value.
    if (!hit && v.shownLife == life) {
        v.redLife = (int)(v.redLife - (v.redLife - v.shownLife) * 0.1);
        if (v.redLife < v.shownLife) v.redLife = v.shownLife;
    }
}

void Fight_UpdatePower(const FightDrawing &fd, const PlayerRec *p) {
    if (!p || p->slot < 1 || p->slot > 4 || Frozen(fd)) return;
    FightBarValues &v = fd.elems.fightScreen->bars[p->slot - 1];
    int power = Power(p);
    // Rises by a twentieth of the gap plus 15, so from 0 towards 1000 the first step is 65. The
    // next line catches an overshoot and also makes spent power drop at once.
    if (v.shownPower < power) v.shownPower += (power - v.shownPower) / 20 + 15;
    if (v.shownPower > power) v.shownPower = power;
    int level = power / 1000;
    // Uses the real power, not the shown one, so the sound comes before the bar has filled. Going
    // from 900 to 2100 plays the sound of level 2 alone; a falling level is stored silently so
    // that the next rise is heard again.
    if (level != v.powerLevel) {
        if (level > v.powerLevel && level >= 0 && level < 10) {
            const FightSound &s = Screen(fd).levelSnd[level];
            if (s.group != -1)
                GameSnd_PlayByRules(fd.rules, s.group, s.number, 100, Screen(fd).sounds, FIGHT_SOUND_KEY);
        }
        v.powerLevel = level;
    }
}

void Fight_UpdateBars(const FightDrawing &fd) {
    if (!fd.elems.fightScreen->loaded) return;
    for (int slot = 1; slot <= 4; ++slot)
        Fight_UpdateLifeValue(fd, Root(fd, slot));
    // Life is tracked for four slots, but power for the first player of each side, matching the
    // two power bars.
    Fight_UpdatePower(fd, Root(fd, 1));
    Fight_UpdatePower(fd, Root(fd, 2));
}

// ---------------------------------------------------------------------------------
// Combos
// ---------------------------------------------------------------------------------

void Fight_ComboAdd(const FightDrawing &fd, int team, int hits) {
    if (team < 1 || team > 2) return;
    FightComboState &c = fd.elems.fightScreen->combos[team - 1];
    bool idle = c.shown == 0;
    // Saturating addition keeps a huge count from wrapping to a negative number, which would read
    // as no combo.
    c.hits = SatAdd(c.hits, hits);
    // A single hit is counted but opens no display; the second hit makes it appear.
    if (idle && c.hits < 2) return;
    // Only a hidden counter starts from outside. One that is already visible keeps its place when
    // more hits arrive.
    if (idle) c.x = Screen(fd).combo[team - 1].startX;
    if (c.hits >= 2) {
        c.displayTimer = Screen(fd).combo[team - 1].displayTime;
        // The shown count is kept apart from hits, so the text can stay up after hits has gone
        // back to 0. It is capped at 999.
        c.shown = c.hits < 999 ? c.hits : 999;
    }
}

void Fight_ComboTrack(const FightDrawing &fd, PlayerRec *p) {
    if (!p || p->teamSide < 1 || p->teamSide > 2) return;
    // A combo goes on while the player attacks or while one of its targets is still being hit. A
    // target counts as lying, and no longer as hit, after its first tick in that state.
    bool going = p->moveType == MoveType::Attack;
    for (const TargetEntry &t : p->targets) {
        const PlayerRec *d = t.target;
        if (!d) continue;
        bool lying = d->stateno == STATE_LIE_DOWN && d->stateTime > 0;
        if (d->moveType == MoveType::Hit && !lying) going = true;
    }
    // comboLink has entries for 0 to 127; a player outside that range still keeps the team's combo
    // alive but has no link of its own.
    int index = p->index >= 0 && p->index < 128 ? p->index : -1;
    if (going) {
        // One player is enough to set the team's flag. Fight_ComboUpdate reads and clears it, so
        // this has to run for the players before that call in each round of updates.
        fd.elems.fightScreen->combos[p->teamSide - 1].continuing = 1;
        if (index >= 0) fd.elems.fightScreen->comboLink[index] = 1;
        return;
    }
    // Once the combo is over the targets are forgotten, so an old victim hit by someone else can't
    // revive it.
    for (TargetEntry &t : p->targets)
        t.target = nullptr;
    if (index >= 0) fd.elems.fightScreen->comboLink[index] = 0;
}

void Fight_ComboUpdate(const FightDrawing &fd, int team) {
    if (team < 1 || team > 2) return;
    FightComboState &c = fd.elems.fightScreen->combos[team - 1];
    const FightCombo &d = Screen(fd).combo[team - 1];
    // No player has reported a running combo since the last call, so the count starts over. The
    // flag is cleared afterwards for the next round of reports.
    if (!c.continuing) c.hits = 0;
    c.continuing = 0;
    // Slides in by an eighth of the distance plus 1, so it still moves when the division gives 0.
    // From -70 towards 10 the first step is 11 and lands on -59; the check below stops it from
    // passing the end.
    if (c.displayTimer > 0) {
        if (c.x != d.posX) {
            int dir = d.posX > c.x ? 1 : -1;
            int step = (d.posX - c.x) / 8 + dir;
            c.x += step;
            if ((dir > 0 && c.x > d.posX) || (dir < 0 && c.x < d.posX)) c.x = d.posX;
        }
        --c.displayTimer;
    } else if (c.hits < 2 && c.shown != 0) {
        // After the display time, and once the count is below 2, the text slides back out at 3
        // pixels per 320 of screen width. Reaching startX sets shown to 0, and Fight_ComboAdd
        // treats the combo as hidden again.
        int speed = (int)Host_ScreenWidth(fd.elems.host) * 3 / 320;
        if (speed < 1) speed = 1;
        if (c.x < d.startX) {
            c.x += speed;
            if (c.x >= d.startX) c.x = d.startX;
        } else if (c.x > d.startX) {
            c.x -= speed;
            if (c.x <= d.startX) c.x = d.startX;
        }
        if (c.x == d.startX) c.shown = 0;
    }
}

void Fight_DrawCombo(const FightDrawing &fd, int team) {
    if (team < 1 || team > 2 || !fd.elems.fightScreen->loaded) return;
    const FightComboState &c = fd.elems.fightScreen->combos[team - 1];
    const FightCombo &d = Screen(fd).combo[team - 1];
    if (c.shown < 2) return;
    FightFormatArg arg{0, c.shown, nullptr};
    char counterText[64], text[64];
    Fight_FormatText(counterText, sizeof counterText, d.counterFormat, &arg, 1);
    Fight_FormatText(text, sizeof text, d.textFormat, &arg, 1);
    DisplayElem counter = WithText(d.counter, counterText);
    DisplayElem words = WithText(d.text, text);
    // The width of a text at the element's scale, or 0 when the element isn't text or its font is
    // missing; the other part is then drawn at the same x.
    auto width = [&fd](const DisplayElem &e, const char *s) {
        Font *font =
            e.kind == ELEM_TEXT && e.group >= 0 && e.group <= 9 ? Screen(fd).fonts[e.group] : nullptr;
        return font ? Font_TextWidth(s, font) * e.scaleX : 0.0f;
    };
    float shake = 0;
    // Fight_ComboAdd refills displayTimer, so the counter shakes anew from the second hit on. It
    // is pushed on ticks 1, 2, 3, 5 and 7 after that, by 2 on the second and 1 on the others, per
    // 320 of screen width. The words don't shake.
    if (d.counterShake) {
        static const int kTicks[5] = {1, 2, 3, 5, 7};
        static const int kPush[5] = {1, 2, 1, 1, 1};
        for (int k = 0; k < 5; ++k)
            if (c.displayTimer == d.displayTime - kTicks[k])
                shake = (float)kPush[k] * (float)Host_ScreenWidth(fd.elems.host) / 320;
    }
    float x = (float)c.x, y = (float)d.posY;
    // The counter starts at x and the words follow behind its unshaken width, so the shake can't
    // move them.
    if (team == 1) {
        Elem_DrawFightLayer(fd.elems, &counter, -1, x + shake, y);
        Elem_DrawFightLayer(fd.elems, &words, -1, x + width(counter, counterText), y);
    } else {
        // Both right-aligned: the text ends at x, the counter ends where the text begins.
        Elem_DrawFightLayer(fd.elems, &words, -1, x, y);
        Elem_DrawFightLayer(fd.elems, &counter, -1, x - width(words, text) - shake, y);
    }
}

// ---------------------------------------------------------------------------------
// Bars
// ---------------------------------------------------------------------------------

void Fight_BarWidths(int red, int shown, int max, int width, int *redWidth, int *shownWidth) {
    // Guards the divisions below against a maximum of 0 or less.
    if (max < 1) max = 1;
    long long r = (long long)red * width / max;
    // The extra pixel keeps a small value visible: 5 of 1000 on a bar of 100 gives 0 + 1. The cap
    // at the red width comes after it, so with red also at 5 both widths are 0.
    long long s = shown == 0 ? 0 : (long long)shown * width / max + 1;
    if (s > r) s = r;
    *redWidth = (int)r;
    *shownWidth = (int)s;
}

namespace {

// Draws mid and front of a bar between screen x s and e (either order) for the values.
void DrawBarParts(const FightDrawing &fd, const FightBar &bar, int layer, int s, int e, int red, int shown,
                  int max) {
    // A bar whose end lies left of its start fills from right to left. After the swap s is the
    // left edge in both cases, and a reversed bar is measured back from e.
    bool reversed = e < s;
    if (reversed) std::swap(s, e);
    int w = e - s;
    int redW = 0, shownW = 0;
    Fight_BarWidths(red, shown, max, w, &redW, &shownW);
    float x = (float)bar.posX, y = (float)bar.posY;
    // The mid part is drawn just where it sticks out beyond the front. On a bar from 10 to 110
    // with maximum 1000, red 500 and shown 250 give widths 50 and 26: front 10..36, mid 36..60.
    if (red > shown && redW > shownW) {
        ClipScope clip(reversed ? e - redW : s + shownW, reversed ? e - shownW : s + redW);
        DrawElem(fd, bar.mid, layer, x, y);
    }
    if (shownW > 0) {
        // The picture is drawn whole at its normal place and cut by the clip, so it is revealed
        // and not squeezed as the value changes.
        ClipScope clip(reversed ? e - shownW : s, reversed ? e : s + shownW);
        DrawElem(fd, bar.front, layer, x, y);
    }
}

void BarEnds(const FightDrawing &fd, const FightBar &bar, int *s, int *e) {
    // The record's positions are scaled to screen pixels here because the clip works in pixels,
    // while the elements are placed in unscaled positions and scaled when spawned.
    double fs = Host_FightScale(fd.elems.host);
    *s = RoundHalf((bar.posX + bar.rangeStart) * fs);
    *e = RoundHalf((bar.posX + bar.rangeEnd) * fs);
}

void DrawBackgrounds(const FightDrawing &fd, const FightBar &bar, int k, int layer) {
    DrawElem(fd, bar.bg[k], layer, (float)bar.posX, (float)bar.posY);
}

} // namespace

void Fight_DrawLifeBar(const FightDrawing &fd, const FightBar *bar, int layer, const PlayerRec *p) {
    if (!bar || !p || p->slot < 1 || p->slot > 4) return;
    const FightBarValues &v = fd.elems.fightScreen->bars[p->slot - 1];
    int s = 0, e = 0;
    BarEnds(fd, *bar, &s, &e);
    int max = LifeMax(p);
    DrawBarParts(fd, *bar, layer, s, e, v.redLife, v.shownLife, max);
    Font *font = Host_DefaultFont(fd.elems.host);
    // The debug numbers follow the layer of the bar's mid part; without this test they would be
    // printed on each layer pass.
    if (!Host_Debug(fd.elems.host) || !font || (layer != -1 && bar->mid.layer != layer)) return;
    bool reversed = e < s;
    int lo = reversed ? e : s, hi = reversed ? s : e;
    int redW = 0, shownW = 0;
    Fight_BarWidths(v.redLife, v.shownLife, max, hi - lo, &redW, &shownW);
    int y = RoundHalf(bar->posY * Host_FightScale(fd.elems.host)) + 5;
    // The numbers sit at the moving ends of the two parts, so the widths are worked out again with
    // the same function that draws them.
    int shownEnd = reversed ? hi - shownW : lo + shownW;
    int redEnd = reversed ? hi - redW : lo + redW;
    Font_Printf(font, shownEnd, y, reversed ? FONT_ALIGN_RIGHT : FONT_ALIGN_LEFT, 0, 160, 160, 160, "%i",
                p->life);
    // The red number is what the red part still holds above the real life; nothing is printed when
    // it has closed.
    if (v.redLife > p->life) {
        if (reversed)
            Font_Printf(font, redEnd, y, FONT_ALIGN_RIGHT, 0, 160, 160, 160, "%3i", v.redLife - p->life);
        else
            Font_Printf(font, redEnd, y, FONT_ALIGN_LEFT, 0, 160, 160, 160, "%i", v.redLife - p->life);
    }
}

void Fight_DrawPowerBar(const FightDrawing &fd, int side, const PlayerRec *p, int start, int end, int layer) {
    if (side < 1 || side > 2 || !p || p->slot < 1 || p->slot > 4) return;
    const FightBarValues &v = fd.elems.fightScreen->bars[p->slot - 1];
    int max = PowerMax(p);
    // The real power takes the red role and the shown power the front, so freshly gained power
    // appears as the mid part until the front catches up.
    DrawBarParts(fd, Screen(fd).power[side - 1], layer, start, end, Power(p), v.shownPower, max);
}

void Fight_DrawBars(const FightDrawing &fd, int layer) {
    if (!fd.elems.fightScreen->loaded) return;
    FightScreen &f = Screen(fd);
    // The palette effect is a global, swapped for the fight screen's own while drawing and put
    // back on the last line. An early return in between would leave it set for whatever is drawn
    // next.
    const PalFX *savedFX = g_PalFXCurrent;
    g_PalFXCurrent = &fd.elems.fightScreen->palFX;
    SideSets sides[2] = {Sets(fd, 1), Sets(fd, 2)};

    // 1. Life bar backgrounds, then 2. the bars.
    for (int k = 0; k < 3; ++k)
        for (const SideSets &s : sides)
            for (int m = 0; m < s.count; ++m)
                DrawBackgrounds(fd, *s.life[m], k, layer);
    // The bars come after the backgrounds of both sides, because later drawing covers earlier
    // drawing.
    for (const SideSets &s : sides)
        for (int m = 0; m < s.count; ++m)
            Fight_DrawLifeBar(fd, s.life[m], layer, Root(fd, s.slots[m]));

    // 3. Power bars.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 2; ++i)
            DrawBackgrounds(fd, f.power[i], k, layer);
    for (int i = 0; i < 2; ++i) {
        int s = 0, e = 0;
        BarEnds(fd, f.power[i], &s, &e);
        Fight_DrawPowerBar(fd, i + 1, Root(fd, i + 1), s, e, layer);
    }
    for (int i = 0; i < 2; ++i) {
        const PlayerRec *p = Root(fd, i + 1);
        if (!p) continue;
        char text[16];
        // The counter shows the level of the shown power, so it changes when the bar gets there:
        // 2999 still prints 2.
        std::snprintf(text, sizeof text, "%i", fd.elems.fightScreen->bars[i].shownPower / 1000);
        DrawElem(fd, WithText(f.power[i].counter, text), layer, (float)f.power[i].posX,
                 (float)f.power[i].posY);
    }

    // 4. Turns teammates' backgrounds.
    for (int i = 0; i < 2; ++i) {
        if (sides[i].layout != FIGHT_TURNS || SurvivalOpponents(fd, i)) continue;
        const FightFace &face = f.faceTurns[i];
        // The member now fighting needs no waiting place, hence one fewer than the team's count,
        // and at most four.
        int waiting = fd.teams->side[i].count - 1;
        for (int k = 0; k < waiting && k < 4; ++k)
            for (int b = 0; b < 3; ++b)
                DrawElem(fd, face.teammateBg[b], layer,
                         (float)(face.teammatePosX + k * face.teammateSpacingX),
                         (float)(face.teammatePosY + k * face.teammateSpacingY));
    }

    // 5. Faces.
    double fs = Host_FightScale(fd.elems.host);
    // Drawing an element multiplies by the motif factor, so dividing by it here leaves the fight
    // scale as the net result.
    float factor = (float)(fs / Host_MotifFactor(fd.elems.host));
    for (int k = 0; k < 3; ++k)
        for (const SideSets &s : sides)
            for (int m = 0; m < s.count; ++m)
                DrawElem(fd, s.faces[m]->bg[k], layer, (float)s.faces[m]->posX, (float)s.faces[m]->posY);
    for (const SideSets &s : sides)
        for (int m = 0; m < s.count; ++m) {
            const PlayerRec *p = Root(fd, s.slots[m]);
            const FightFace *face = s.faces[m];
            if (!p) continue;
            // Sprites and animations set on the player come before those of its character.
            SprSet *sprites = p->sprites ? p->sprites : (p->chr ? p->chr->sprites : nullptr);
            AnimSet *anims = p->anims ? p->anims : (p->chr ? p->chr->anims : nullptr);
            double localW = p->chr && p->chr->localcoordW > 0 ? p->chr->localcoordW : 320.0;
            // Cancels the fight scale and puts the character's own in its place: the face's size
            // factor ends as screen width / local width, 2 for a 320 wide character on a 640 wide
            // screen, while its position still follows the fight scale.
            float extra = (float)(Host_ScreenWidth(fd.elems.host) / localW / fs);
            if (layer != -1 && face->face.layer != layer) continue;
            ExplodList *list = fd.elems.fightScreen->sysExplods;
            int slot =
                Elem_Spawn(&face->face, list, sprites, anims, f.fonts, (float)face->posX, (float)face->posY);
            if (slot < 0) continue;
            // The face in the player's colours: the explod draws through the player's remap list.
            list->items[slot].remap = p->remap;
            Elem_ScaleExplod(list, slot, factor * (float)Host_MotifFactor(fd.elems.host), extra);
            slot = Elem_DrawOnce(fd.elems, list, slot);
            // The face is released right after drawing, so the next frame spawns it anew from the
            // sprites of whoever holds the slot by then.
            if (slot >= 0) Explod_RemoveAt(list, slot);
        }
    for (int i = 0; i < 2; ++i) {
        if (sides[i].layout != FIGHT_TURNS || SurvivalOpponents(fd, i)) continue;
        const FightFace &face = f.faceTurns[i];
        const TeamSide &team = fd.teams->side[i];
        const TeammateFaces &faces = fd.teammateFaces[i];
        int k = 0;
        for (int r = 0; r < team.count && r < 4; ++r) {
            // r runs through the team and k through the places on screen. The active member is
            // skipped without using up a place, so the others close ranks.
            if (r == team.current) continue;
            float x = (float)(face.teammatePosX + k * face.teammateSpacingX);
            float y = (float)(face.teammatePosY + k * face.teammateSpacingY);
            // A scale of 0 or less counts as 1, or the face would vanish.
            float extra = faces.scale[r] > 0 ? faces.scale[r] : 1.0f;
            int slot = Elem_DrawAt(fd.elems, layer, nullptr, faces.sets[r], fd.elems.fightScreen->sysExplods,
                                   &face.teammateFace, f.fonts, x, y, factor, extra);
            // The teammates share one element and so one serial. Without this release the next
            // teammate would find the previous one's explod and show its face.
            if (slot >= 0) Explod_RemoveAt(fd.elems.fightScreen->sysExplods, slot);
            // Members before the current one have already lost, so they get the KO mark on top of
            // their face.
            if (r < team.current) DrawElem(fd, face.teammateKo, layer, x, y);
            ++k;
        }
    }

    // 6. Names.
    int n = 0;
    for (const SideSets &s : sides) {
        for (int m = 0; m < s.count; ++m)
            DrawElem(fd, s.names[m]->bg, layer, (float)s.names[m]->posX, (float)s.names[m]->posY);
        // n runs on across both sides, so up to four names each get a buffer of their own. The
        // explods keep a pointer to the text, which a local array couldn't provide for longer than
        // this call.
        for (int m = 0; m < s.count; ++m, ++n) {
            const PlayerRec *p = Root(fd, s.slots[m]);
            if (!p) continue;
            std::snprintf(fd.elems.fightScreen->names[n], sizeof fd.elems.fightScreen->names[n], "%s",
                          DisplayName(p));
            DisplayElem e = s.names[m]->name;
            e.longText = fd.elems.fightScreen->names[n];
            DrawElem(fd, e, layer, (float)s.names[m]->posX, (float)s.names[m]->posY);
        }
    }

    // 7. Timer.
    DrawElem(fd, f.time.bg, layer, (float)f.time.posX, (float)f.time.posY);
    // A timer of -1 prints one fixed character instead of a number. Otherwise the ticks are
    // divided and rounded down: 119 ticks at 60 per count print 1.
    char timer[16];
    if (fd.round->roundTimer == -1)
        std::snprintf(timer, sizeof timer, "%c", 111);
    else
        std::snprintf(timer, sizeof timer, "%i", fd.round->roundTimer / f.time.framesPerCount);
    DrawElem(fd, WithText(f.time.counter, timer), layer, (float)f.time.posX, (float)f.time.posY);

    // 8. Win icons.
    for (int i = 0; i < 2; ++i) {
        const FightWinIcon &w = f.winIcon[i];
        // wins is indexed by side, 1 or 2, while the icon tables beside it count the sides from 0.
        int wins = fd.round->wins[i + 1];
        // More wins than there is room for are shown as a number on a single background, and the
        // icons are skipped.
        if (wins > f.useIconUpTo) {
            char text[16];
            std::snprintf(text, sizeof text, "%i", wins);
            DrawElem(fd, w.bg0, layer, (float)w.posX, (float)w.posY);
            DrawElem(fd, WithText(w.counter, text), layer, (float)w.posX, (float)w.posY);
            continue;
        }
        // One empty place for each win needed, at most useIconUpTo; the icons of the wins are
        // drawn over them.
        int slots =
            fd.teams->side[i].winsNeeded < f.useIconUpTo ? fd.teams->side[i].winsNeeded : f.useIconUpTo;
        for (int k = 0; k < slots; ++k)
            DrawElem(fd, w.bg0, layer, (float)(w.posX + k * w.iconOffsetX),
                     (float)(w.posY + k * w.iconOffsetY));
        for (int k = 0; k < wins && k < 10; ++k) {
            float x = (float)(w.posX + k * w.iconOffsetX), y = (float)(w.posY + k * w.iconOffsetY);
            int type = fd.round->winIcons[i][k];
            // The perfect mark is no win type of its own here: it comes from a separate table and
            // is laid over the icon of the win.
            if (type >= 0 && type < WINICON_PERFECT) DrawElem(fd, w.icons[type], layer, x, y);
            if (fd.round->perfect[i][k] != -1) DrawElem(fd, w.icons[WINICON_PERFECT], layer, x, y);
        }
    }
    g_PalFXCurrent = savedFX;
}

// ---------------------------------------------------------------------------------
// Collision boxes
// ---------------------------------------------------------------------------------

void Clsn_DrawBoxes(const ClsnList *list, uint32_t colour, float x, float y, float scaleX, float scaleY,
                    int mode) {
    // A scale of 0 would flatten each box to a line or a point, so nothing is drawn.
    if (!list || !list->boxes || list->filled < 1 || scaleX == 0 || scaleY == 0) return;
    // The loop stops at the smaller of filled and count.
    for (int i = 0; i < list->filled && i < list->count; ++i) {
        const ClsnBox &b = list->boxes[i];
        // Corners are scaled and placed first and rounded after, so boxes that share an edge still
        // share it on screen. A negative scale mirrors the box and swaps the order of its corners.
        int x1 = RoundHalf(x + b.x1 * scaleX), x2 = RoundHalf(x + b.x2 * scaleX);
        int y1 = RoundHalf(y + b.y1 * scaleY), y2 = RoundHalf(y + b.y2 * scaleY);
        // Mode 2 fills, mode 1 fills with weights and other modes leave the inside empty; the
        // outline follows in each case. Renderer entries may be unset, so each is tested before
        // the call.
        if (mode == 2 && g_Render.Fill)
            g_Render.Fill(x1, y1, x2, y2, colour);
        else if (mode == 1 && g_Render.FillWeighted)
            g_Render.FillWeighted(x1, y1, x2, y2, colour, 256, 128);
        if (g_Render.Rect) g_Render.Rect(x1, y1, x2, y2, colour);
    }
}

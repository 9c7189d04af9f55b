/*
 * Supplies the fight screen tests with host values, a definition and its pictures, and players,
 * all for the test program's one match. A test writes the pictures with WriteFightFiles and the
 * text from FightText into the working folder before Fight_ReadDef reads them, since the text
 * names those files. SeatPlayers puts pointers to the test's own TestPlayer records into the
 * match's player table, so the players have to live until ClearTable or another seating takes them
 * out.
 */
#include "tests/match/fight_fixture.h"

#include <cstdio>
#include <cstring>

#include "engine/characters/player.h"
#include "engine/support/log.h"
#include "tests/common/files.h"
#include "tests/match/match_fixture.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace ft {

// The values get the addresses of this object's members, so a test changes a setting by assigning
// the member, without a new Install. A copy of the object would still point at the original's
// members.
TestFightHost::TestFightHost() {
    values.skipDrawing = &skipDrawing;
    values.soundOpen = &soundOpen;
    values.explodMax = &explodMax;
    values.sysExplodMax = &sysExplodMax;
    values.debug = &debug;
    values.frameStepping = &frameStepping;
    values.motifFactor = &motifFactor;
    Install();
}

std::string FightText(const std::string &group, const std::string &extra) {
    // The text passes through no printf here, so "Round %%i" reaches the file with both percent
    // signs; ReadsTheDefinition expects the reader to make "Round %i" of it.
    std::string text =
        "[Files]\nsff = fd.sff\nsnd = fd.snd\nfightfx.sff = fx.sff\nfightfx.air = fx.air\n"
        "common.snd = common.snd\nfont1 = " TK_GAME_DIR "/font/sys-small.def\n"
        "\n[FightFx]\nscale = 0.5\n"
        "\n[Lifebar]\np1.pos = 150,10\np1.range.x = 0,-100\np1.bg0.spr = 1,0\np1.bg0.facing = -1\n"
        "p1.mid.spr = 2,0\np1.mid.facing = -1\np1.front.spr = 3,0\np1.front.facing = -1\n"
        "p2.pos = 170,10\np2.range.x = 0,100\np2.bg0.spr = 1,0\np2.mid.spr = 2,0\n"
        "p2.front.spr = 3,0\n"
        "\n[Simul Lifebar]\np1.pos = 150,10\np2.pos = 170,10\np3.pos = 150,20\np4.pos = 170,20\n"
        "\n[Turns Lifebar]\np1.pos = 150,10\np2.pos = 170,10\n"
        "\n[Powerbar]\np1.pos = 10,220\np1.range.x = 0,100\np1.front.spr = 3,0\n"
        "p2.pos = 310,220\np2.range.x = 0,-100\nlevel2.snd = 5,2\nlevel3.snd = 5,3\n"
        "\n[Face]\np1.pos = 2,2\np1.bg.spr = 5,0\np2.pos = 310,2\n"
        "\n[Simul Face]\np1.pos = 2,2\n"
        "\n[Turns Face]\np1.pos = 2,2\np1.teammate.pos = 2,30\np1.teammate.spacing = 10,0\n"
        "p2.teammate.facing = 1\n"
        "\n[Name]\np1.pos = 20,30\n"
        "\n[Simul Name]\np1.pos = 20,30\n"
        "\n[Turns Name]\np1.pos = 20,30\n"
        "\n[Time]\npos = 160,20\nframespercount = 30\n"
        "\n[Combo]\npos = 20,60\nstart.x = -30\ncounter.shake = 1\ntext.font = 1,0,1\ntext.text = \"%i "
        "hits\"\n"
        "\n[Round]\nmatch.wins = 3\nround.default.font = 1,0,0\n"
        "round.default.text = \"Round %%i\"\nround.default.displaytime = 30\n"
        "round2.font = 1\nround2.text = \"Two\"\nround2.displaytime = 30\n"
        "KO.font = 1,0,0\nKO.time = 5\nKO.displaytime = 30\nTO.font = 1\nTO.text = \"Time\"\n"
        "TO.displaytime = 30\nfight.font = 1,0,0\nfight.offset = 4,5\nfight.displaytime = 30\n"
        "win.font = 1\nwin.text = \"%s wins\"\nwin.displaytime = 30\nwin2.font = 1\n"
        "win2.text = \"%s and %s win\"\nwin2.displaytime = 30\ndraw.font = 1\n"
        "draw.text = \"Draw with %s\"\ndraw.displaytime = 30\n"
        "\n[WinIcon]\np1.pos = 140,20\np1.iconoffset = -8,0\np1.n.spr = 4,0\nuseiconupto = 3\n";
    if (group.empty()) return text;
    size_t at = text.find("[" + group + "]\n");
    if (at == std::string::npos) return text + extra;
    // The 3 skips the two brackets and the line break, so the extra lines land right under the
    // header, before the group's own: for Time, 4 + 3 = 7 characters on.
    at += group.size() + 3;
    return text.insert(at, extra);
}

bool WriteFightFiles() {
    bool ok = mt::WriteSff("fd.sff", {mt::Solid(1, 0, 100, 6, 0, 0, 5), mt::Solid(2, 0, 100, 6, 0, 0, 9),
                                      mt::Solid(3, 0, 100, 6, 0, 0, 12), mt::Solid(4, 0, 7, 7, 3, 3, 20),
                                      mt::Solid(5, 0, 8, 8, 0, 0, 30)});
    ok = ok && mt::WriteSff("fx.sff", {mt::Solid(0, 0, 4, 4, 2, 2, 40), mt::Solid(0, 1, 6, 6, 3, 3, 41)});
    ok = ok && tkt::WriteFile("fx.air", "[Begin Action 0]\n0,0, 0,0, 2\n0,1, 0,0, 2\n");
    return ok;
}

std::string RingText(const TextRing *ring) {
    // Each call writes over this shared buffer; the returned string is a copy, so earlier results
    // keep their text.
    static char buffer[65536];
    buffer[0] = 0;
    if (ring) TextRing_CopyTail((int)sizeof buffer, -1, ring, buffer);
    return buffer;
}

TestPlayer::TestPlayer(int slot, const char *name, int life, int lifeMax) {
    MatchState *ms = &tkt::Match();
    std::snprintf(chr.displayname, sizeof chr.displayname, "%s", name);
    std::snprintf(chr.name, sizeof chr.name, "%s", name);
    chr.localcoordW = 320;
    chr.localcoordH = 240;
    rec.chr = &chr;
    rec.fight = &ms->fight;
    rec.enabled = 1;
    rec.slot = slot;
    rec.index = slot;
    rec.id = 100 + slot;
    // Odd slots belong to side 1 and even ones to side 2: slot 3 gives 2 % 2 + 1 = 1.
    rec.teamSide = (slot - 1) % 2 + 1;
    rec.life = life;
    rec.lifeMax = lifeMax;
    rec.power = &power;
    rec.powerMax = &powerMax;
    rec.facing = 1;
    std::snprintf(rec.name, sizeof rec.name, "%s", name);
}

void SeatPlayers(const std::vector<TestPlayer *> &players) {
    ClearTable();
    PlayerTable *t = &tkt::Match().players;
    // Starting past the last slot and at -1 lets the first player seated set both ends, in
    // whatever order the players come: slots 2 and 1 give first 1 and last 2.
    t->firstActive = PLAYER_TABLE_SLOTS;
    t->lastActive = -1;
    for (TestPlayer *p : players) {
        int slot = p->rec.slot;
        t->slots[slot] = &p->rec;
        if (slot < t->firstActive) t->firstActive = slot;
        if (slot > t->lastActive) t->lastActive = slot;
        ++t->activeCount;
    }
    if (t->lastActive < 0) t->firstActive = 0;
}

void ClearTable() {
    PlayerTable *t = &tkt::Match().players;
    std::memset(t, 0, sizeof *t);
    // A last slot of 0 would count slot 0 as used; -1 leaves the range from first to last empty.
    t->lastActive = -1;
}

} // namespace ft

// Shared fixtures of the fight screen tests: the fight screen's host over test values, a small
// fight screen definition with its pictures made by code, and players of fixed values in the
// player table.
#pragma once

#include <string>
#include <vector>

#include "tests/common/testhost.h"
#include "engine/records/chardata.h"
#include "engine/records/playerrec.h"

struct TextRing;

namespace ft {

// The fight screen's values of the test in a host record handed to the test program's match
// state while the object lives (the other values are those of the host it replaces).
struct TestFightHost : tkt::ScopedHost {
    int skipDrawing = 0, soundOpen = 0, explodMax = 64, sysExplodMax = 64, debug = 0, frameStepping = 0;
    double motifFactor = 1.0;
    TestFightHost();
};

// A whole definition of the test pictures (fd.sff: 1,0 a 100 x 6 bar of colour 5 with its axis at
// its left end, 2,0 and 3,0 fills of colours 9 and 12, 4,0 a 7 x 7 icon of colour 20, 5,0 an
// 8 x 8 face frame of colour 30; fx.sff and fx.air: action 0 of two frames of 2 ticks), with
// `extra` lines added after the group header `group` names ("" adds nothing).
// [Files] names font1 = the game folder's font/sys-small.def (3 x 5 letters, bank 0 white).
std::string FightText(const std::string &group = "", const std::string &extra = "");
// Writes fd.sff, fx.sff and fx.air into the working folder; false when not written.
bool WriteFightFiles();

// The error ring's text.
std::string RingText(const TextRing *ring);

// A root player of the table (slots 1..4) with a character of the display name, life and power.
struct TestPlayer {
    CharData chr{};
    PlayerRec rec{};
    int power = 0, powerMax = 3000;
    TestPlayer(int slot, const char *name, int life, int lifeMax);
};
// Puts the players in the player table's slots (and nothing else there); empties it again.
void SeatPlayers(const std::vector<TestPlayer *> &players);
void ClearTable();

} // namespace ft

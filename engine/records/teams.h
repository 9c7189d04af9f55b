// Team records: the two sides of a match, each a list of team records of up to four members,
// with the members' persistent variables. Data only (types, no functions): the select screen
// and the arcade rules (engine/match) fill them, the match reads them, the character cache
// (engine/characters) queues a team record's characters and the players keep their persistent
// variables in them.
#ifndef TK_RECORDS_TEAMS_H
#define TK_RECORDS_TEAMS_H

#include <cstdint>

enum { TEAM_RECORDS = 4, TEAM_MEMBERS = 4, PERSIST_VARS = 60, PERSIST_FVARS = 40 };

// Team modes of a record.
enum { TEAM_SINGLE = 0, TEAM_SIMUL = 1, TEAM_TURNS = 3 };

// Partner control of a record (the select action's fourth value): who plays the second member.
enum { PARTNER_COMPUTER = 0, PARTNER_OTHER_PLAYER = 1, PARTNER_ALL_COMPUTER = 2 };

// The variables a member keeps from match to match.
struct TeamPersist {
    int32_t vars[PERSIST_VARS];
    float fvars[PERSIST_FVARS];
    int32_t quoteIndex; // victory quote chosen during the match, -1 none
};

struct TeamMember {
    int32_t slot;        // player slot number: side index + 1 + 2 x member index
    int32_t rosterIndex; // -1 none
    int32_t palette;     // 0-based, -1 none
    int32_t controller;  // input controller index (the side whose controls play it)
    int32_t computer;    // computer-controlled
};

struct TeamRec {
    int32_t mode;           // TEAM_SINGLE, TEAM_SIMUL, TEAM_TURNS (while selecting)
    int32_t partnerControl; // PARTNER_*, copied from the select action
    int32_t memberCount;    // 0..4
    TeamMember members[TEAM_MEMBERS];
};

struct TeamSide {
    int32_t current;  // team record in play
    int32_t count;    // team records in the list, 1..4
    int32_t selected; // members chosen or set over all records
    TeamRec records[TEAM_RECORDS];
    TeamPersist persist[TEAM_RECORDS][TEAM_MEMBERS]; // the victory-quote index is read from here
    // Match settings of the side (written as the match starts).
    int32_t recoveryBase;
    float recoveryBonus;
    float recoveryWeight;
    int32_t refillLife;
    float lifeRatio;
    int32_t winsNeeded;
    int32_t maxDraws;
    float startLife;
};

#endif

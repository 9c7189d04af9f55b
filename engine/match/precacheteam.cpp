// Pre-caching of the next arcade opponents (see arcade.h; Precache_QueueTeam, match.h).
#include "engine/match/arcade.h"

#include "engine/characters/charcache.h"

// Outside arcade play this counts as success, so 1 comes back with nothing queued. The computer is
// side[0] when the arcade side is 2, else side[1]. Characters queued before a failure stay queued.
int Arcade_PrecacheTeam(const MatchTeams *teams, const RosterTable *roster, int next) {
    const int arcade = teams->arcadeSide;
    if (arcade != 1 && arcade != 2) return 1;
    const TeamSide &computer = teams->side[arcade == 2 ? 0 : 1];
    int chars[TEAM_RECORDS * TEAM_MEMBERS];
    const int n = Select_NextTeamChars(teams, roster, chars, next);
    for (int i = 0; i < n && i < computer.records[0].memberCount; ++i)
        if (!Precache_QueueChar(chars[i])) return 0;
    return 1;
}

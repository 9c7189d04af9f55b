// Pre-caching of the next arcade opponents: the arcade rules know who comes next, the character
// cache (engine/characters/charcache.h) loads them on its thread. Main thread only.
#pragma once

struct MatchState;

// In arcade play, queues the characters of the next opponent team (of the one after it when
// `next` is set), at most as many as the computer side's first team record has members: 1, or 0
// when the queue overflowed. Outside arcade play nothing is queued (1). Its callers use it only
// while no pre-cache job runs.
int Precache_QueueTeam(MatchState *ms, int next);

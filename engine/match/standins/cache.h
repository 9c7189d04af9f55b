// STAND-IN for the character cache's pre-caching set-up, until the cache lands: the roster's
// set-up calls it under its name and takes its result.
#pragma once

// Keeps the [Misc] "precache" setting for the pre-caching thread; 1 (the cache's own set-up
// fails only when its mutex cannot be made).
int Precache_Init(int enabled);
// The setting Precache_Init kept.
int Precache_Enabled(void);

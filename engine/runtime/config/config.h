// Engine configuration file "data/tarko.cfg": read at start-up, the
// user-changeable part ([Options], volumes, key sets) read again and written
// back by the options screens.
#pragma once
#include "engine/characters/charload.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/input/input.h"

struct TxtParse;

#define CONFIG_FILE "data/tarko.cfg"

// The largest SpriteDecompressionBufferSize, in kilobytes: the pool counts its bytes on 31
// bits. A larger value is refused when the pool is made (the engine does not start).
#define CONFIG_MAX_DECOMP_KB 2097151

// Reads every group but [Options] into GameVars. 0 after writing the reason
// to the error ring (fatal at start-up).
int ReadConfig(void);

// What the character loader takes from the configuration read: the game width that brings a
// character's boxes and constants from its local units to the game's, whether text files keep
// their lines for error messages ([Debug] allowdebugmode) and the [Rules] multipliers of a
// HitDef's power; seeded: the session is seeded (its learned AI then stays out of the
// characters' AI files).
CharLoadSettings Config_CharLoadSettings(const GameVarsRec *g, int seeded);

// Difficulty 4, Life 100, Time 99, GameSpeed 0, option volumes from [Sound].
void Options_SetDefaults(void);
// Reads [Options], the option volumes, the key sets and joystick types, then
// re-applies the joysticks and rebuilds the key remap table. Fatal on failure.
void Options_Load(void);
// Writes the user-changeable values back in place: 1 when saved; 0 when the configuration file
// cannot be read or written (a symbolic link, a write-protected file, ...): the file is left as
// it was, the reason ("Can't write data/tarko.cfg: a symbolic link (to ...)") goes to the status
// log and into why (size bytes), and the run goes on.
int Options_Save(char *why, int size);

// Selects the group and stores each present key of the set; 0 when absent.
int KeySet_Read(const char *group, KeySet set, TxtParse *parser);
// Sets the eleven keys of the current group to the slots' values.
void KeySet_Write(const KeySet set, TxtParse *parser);

// Option volume shown for a configured volume: -1 for exactly 0, 101 for
// exactly 100, otherwise the nearest whole number.
int Options_VolumeFromConfig(double volume);
// Configured volume written back for an option volume, keeping the old
// value's fraction when the option was not moved.
double Options_VolumeToConfig(int option, double old);

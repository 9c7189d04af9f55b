// Character definition loader: reads a character's definition file (.def) from its folder
// or from a zip archive, loads every file it names in a fixed order (commands, constants,
// states, the command file's states, the common states, sprites, animations, sounds,
// palettes, AI hints) and returns one CharData (engine/records/chardata.h) that owns it all.
//
// The character cache is the only caller; it may load on the pre-caching thread, so the
// loader touches no match state: it writes its own CharData, the status log (progress
// lines "  Loading cns %s..." ... "OK\n") and the error ring (why a load failed). Every
// failure returns null after its message and frees what was built; nothing of a failed load
// stays behind.
#ifndef TK_ENGINE_CHARACTERS_CHARLOAD_H
#define TK_ENGINE_CHARACTERS_CHARLOAD_H

#include "engine/records/chardata.h"

struct SCtrlReader;
struct Stream;
struct TxtParse;

// What the loader takes from the engine configuration; start-up sets it before the first
// load (defaults: game width 320, raw lines off).
struct CharLoadSettings {
    double gameWidth; // [Config] gamewidth: scales the collision boxes (gamewidth / localcoord)
    int keepRawLines; // [Debug] allowdebugmode: text files keep their lines so that errors
                      // can name one ("Error in %s:%i")
    int seeded;       // -sessionseed: the session replays with its seed alone, so the learned
                      // AI of the characters' AI files is neither read (the hints start empty)
                      // nor saved (the character keeps no AI file name)
    // [Rules] default.attack.lifetopowermul and default.gethit.lifetopowermul: a HitDef's power
    // without getpower or givepower is its damage times these.
    float attackLifeToPowerMul = 3.0f;
    float getHitLifeToPowerMul = 2.0f;
};
void Char_SetLoadSettings(const CharLoadSettings *settings);
void Char_GetLoadSettings(CharLoadSettings *out);

// What the loader needs of the scripting module (the characters' Lua tables), installed by
// start-up once the Lua state exists; without hooks, or for a null member, nothing is done.
// createTable makes the character's Lua table at the start of a load; readConstants fills its
// const table from the parsed constants text just before the constant block is read (its
// failure is only logged, the load goes on); releaseTable drops the table when the character
// is freed, also after a failed load. They run on the loading thread.
struct CharLuaHooks {
    int (*createTable)(CharData *chr);
    int (*readConstants)(TxtParse *tp, CharData *chr);
    void (*releaseTable)(CharData *chr);
};
// Copies the hooks (null: none).
void Char_SetLuaHooks(const CharLuaHooks *hooks);

// The state controllers' reader the loader hands to the state reader (State_ReadAll). The
// controllers sit above the players (engine/characters/sctrl), so whoever sets characters up
// gives it (SCtrl_Reader(): the match's roster, a test); until then a load fails with the
// reason. Null takes it away.
void Char_SetControllerReader(const SCtrlReader *reader);

// Loads the character whose definition is `defName` (relative to the base, or absolute).
// The base is the character folder, or a zip archive (by its extension), whose members are
// then the character's files (names compared without case). Null on failure.
CharData *Char_Load(const char *base, const char *defName);
// Reads a character from an open definition stream (a file, or a member of a zip stream
// whose archive holds the other files); the base joins the names of [Files]. The stream's
// position is restored. Null on failure.
CharData *Char_Read(const char *base, Stream *stream);
// Frees the character and everything it owns, logging each step ("Freeing player RC %s..."
// ... "OK\n"). Null is ignored.
void CharData_Free(CharData *chr);

// The path to which the character's AI hints may be written: its [Files] ai name joined to
// the character folder. 0 (no path) when the character has no ai name, is zipped (base is an
// archive), or the name is absolute or climbs out of the folder with a ".." component: hints
// are only ever written inside the character's own folder. out holds TK_PATH_MAX bytes.
int Char_AIWritePath(const char *base, const CharData *chr, char *out);
// The learned-data file the character definition at defPath names ([Files] ai), joined to the
// definition's folder, as the character writes it: 1, or 0 when the definition cannot be read,
// names none, or names one the character never writes (outside its folder). out holds
// TK_PATH_MAX bytes.
int Char_LearnedDataFile(const char *defPath, char *out);
// Writes the character's hints to that path (AIHints_Write). 1, or 0 when there is no such
// path, the hints have no lists or the file cannot be written.
int Char_SaveAIHints(const char *base, const CharData *chr);

#endif

// Motif loader: the look of the game outside the fight. LoadMotif reads the motif definition
// (by default "data/system.def") into the motif region of GameVars: the system sprite and sound
// archives, the ten motif fonts, the animation groups, the screen music, the storyboards, the
// five screen backgrounds, the demo's settings and, through the readers the game flow's table
// names, each screen's group into the settings record the screen keeps in the motif record
// (Motif_ScreenSettings; the screen's own files hold the record and its reader); the background,
// display-element and fight-screen groups go to their own readers. Also the font reference
// FontSpec through which screens name a motif or fight-screen font, the helpers the screens'
// readers share, and the sizing of the game screen to the motif's local coordinate space. Main
// thread only.
#pragma once

#include <cstddef>
#include <type_traits>

#include "engine/audio/bgm.h"
#include "engine/scene/displayelem.h"

struct SprSet;
struct SoundSet;
struct Font;
struct AnimSet;
struct BGDef;
struct TxtParse;
struct MatchState;

// A font reference of a motif or fight-screen file: "index, bank, alignment, r, g, b".
struct FontSpec {
    int index;            // font slot 0..9, -1 for none
    int source;           // 0 the motif fonts, 1 the fight-screen fonts
    int bank;             // colour bank
    int alignment;        // -1 right, 0 centre, 1 left
    int red, green, blue; // 256 leaves the font's own colour
};

// The motif's five screen backgrounds.
enum { MOTIF_BG_TITLE, MOTIF_BG_VERSUS, MOTIF_BG_VICTORY, MOTIF_BG_SELECT, MOTIF_BG_OPTION, MOTIF_BG_COUNT };
// The motif's four screen tracks.
enum { MOTIF_BGM_TITLE, MOTIF_BGM_SELECT, MOTIF_BGM_VERSUS, MOTIF_BGM_VICTORY, MOTIF_BGM_COUNT };

// A sound of a screen group: group, number (group -1: none).
struct MotifSound {
    int group, number;
};
// Reads "group, number" of the key (group -1 when the key is absent).
void MotifSound_Read(TxtParse *parser, const char *key, MotifSound *out);

struct DemoModeInfo {
    int enabled;
    int titleWaitTime; // -1: never
    int selectEnabled, versusEnabled;
    int fightEndTime, fightPlayBgm, fightStopBgm, fightBarsDisplay;
    int introWaitCycles;
    int debugInfo;
};

// The settings record of one screen, by the game-flow state of the screen's row, and its size
// (record null: a free entry).
struct MotifScreenSettings {
    int state;
    size_t size;
    void *record;
};
// How many screens keep their settings in the motif record.
enum { MOTIF_SCREEN_SETTINGS = 24 };

// Motif files and the screen data the motif names: GameVars->motif.
struct MotifVars {
    char motifFile[512]; // "system.def" at start
    char motifDir[512];  // "data/" at start; relative paths of the motif are searched here first
    double motifLocalW, motifLocalH;
    double localCenterX, localCenterY;
    double motifScale; // game width / local width
    int loaded;        // 1 while the backgrounds and the system sprites are in memory
    SprSet *sprites;
    char sprPath[512];
    SoundSet *sounds; // absent when the mixer is not open
    char sndPath[512];
    Font *fonts[10];
    AnimSet *anims;
    BGDef *backgrounds[MOTIF_BG_COUNT];
    BGMDesc music[MOTIF_BGM_COUNT];
    char fightPath[512];
    char selectPath[512];

    // Storyboards (read by the game flow).
    char logoStoryboard[512];
    char introStoryboard[512];
    char gameOverStoryboard[512];
    int gameOverEnabled;
    char defaultEnding[512];
    int defaultEndingEnabled;
    char endCredits[512];
    int endCreditsEnabled;
    int introPlayed;

    // The title's information box and the demo's settings (read by the title, the game flow, the
    // frame loop and the match).
    FontSpec infoboxFont;
    char infoboxText[4096];
    DemoModeInfo demo;

    // The settings records of the screens that keep theirs with the screen (Motif_ScreenSettings).
    MotifScreenSettings screenSettings[MOTIF_SCREEN_SETTINGS];
    // The counter the screens' readers number their display elements with (Elem_Read): the run's,
    // which the motif and the fight screen share (start-up points it there).
    int *elemSerial;
};

// Reads one screen's group of the motif into the motif record: 1, or 0 with the reason in the
// error ring (the load then fails and leaves nothing behind).
typedef int (*MotifSectionReader)(TxtParse *parser, MotifVars *motif);

// Reads the motif named by the motif directory and file name: its files, fonts, animations,
// music and information box, then the screens' groups with the readers of `sections` in their
// order (a list ended by a null reader: the game flow's table, Gameflow_MotifSections), then the
// backgrounds and the fight data (into the match's fight screen). 1, or 0 with the reason in the
// error ring (start-up then goes fatal).
int LoadMotif(MatchState *ms, const MotifSectionReader *sections);

// The groups whose settings the motif record itself keeps: an absent group leaves them as they
// were.
int Motif_ReadDemo(TxtParse *parser, MotifVars *motif);          // [Demo Mode]; else no demo
int Motif_ReadGameOver(TxtParse *parser, MotifVars *motif);      // [Game Over Screen]
int Motif_ReadDefaultEnding(TxtParse *parser, MotifVars *motif); // [Default Ending]
int Motif_ReadEndCredits(TxtParse *parser, MotifVars *motif);    // [End Credits]

// The settings record of the screen of a game-flow state (the screen's own record, `size` bytes):
// made zeroed on its first use and kept while the motif record lives, so that a group read again
// overwrites it and a group that is absent leaves it as it was. A screen reaches its record
// through its own typed accessor (Motif_Settings). Memory running out, more screens than the
// motif has room for, or a record asked for in another size than it was made in, is fatal.
void *Motif_ScreenSettings(MotifVars *motif, int state, size_t size);
// The settings record of type T of the screen of a game-flow state (Motif_ScreenSettings in the
// size of T): a plain record, which starts zeroed.
template <class T> T &Motif_Settings(MotifVars *motif, int state) {
    static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_default_constructible<T>::value,
                  "a screen's settings are a plain record that starts zeroed");
    return *static_cast<T *>(Motif_ScreenSettings(motif, state, sizeof(T)));
}
// Frees the screens' settings records (when the motif record goes).
void Motif_FreeScreenSettings(MotifVars *motif);

// What the screens' readers share. Motif_RequiredGroup: "  Load [name]..." in the status log, then
// 1 when the parser is on the group, else 0 with "Can't access [name]" in the error ring (the
// load then fails); the reader ends with "OK" in the status log.
int Motif_RequiredGroup(TxtParse *parser, const char *name);
// Motif_OptionalGroup: 1 and "  Load [name]..." in the status log when the parser is on the
// group, else 0 and nothing logged (the settings then stay as they were).
int Motif_OptionalGroup(TxtParse *parser, const char *name);
// "group, number"-like pairs and strings: the key's values when it is there, else `a`, `b` and
// `out` stay as they were.
void Motif_ReadPair(TxtParse *parser, const char *key, int *a, int *b);
void Motif_ReadString(TxtParse *parser, const char *key, char *out, int size);

// Frees everything LoadMotif made (fonts that are the first system font are skipped), the match's
// fight data with it.
void Motif_Unload(MatchState *ms);
// Before a match: frees the backgrounds and the system sprites (the sound set stays).
void Motif_UnloadForMatch(void);
// After a match: reloads what Motif_UnloadForMatch freed; failures are fatal.
void Motif_Reload(void);

// 1 when the key was found with at least one number: index, bank, alignment, red, green,
// blue, an index outside 0..9 becoming -1.
int FontSpec_Read(FontSpec *spec, TxtParse *parser, const char *key);
void FontSpec_Clear(FontSpec *spec);
// Prints text with the spec's font (of the motif's fonts, or the match's fight screen's) at (x, y)
// in local coordinates, scaled by the motif's scale.
void FontSpec_Draw(const MotifVars *motif, const MatchState *ms, const FontSpec *spec, const char *text,
                   float x, float y);

// Makes the screen buffer width x height (below 1: the configured size). 1, or 0 when the
// buffer cannot be made ("Can't allocate screen buffer.\n").
int SetGameResolution(int width, int height);
// fit 0: the configured game size; else the configured width and the local space's aspect,
// at most 4096 high.
int SetScreenAspect(double localWidth, double localHeight, int fit);

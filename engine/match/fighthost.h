// What the fight screen and the display elements read of the engine around them: the motif's
// assets, its factor and fight scale, the configuration's explod capacities and debug switch,
// whether the sound system is open, and the frame loop's skip-drawing flag. Start-up installs
// one record with FightHost_Install before the motif is read; a test installs its own. Each
// member points at the live value and is read at every use; a null member reads as the neutral
// value named beside it. Main thread only.
#pragma once

struct SprSet;
struct AnimSet;
struct Font;

struct FightHost {
    SprSet *const *motifSprites; // the motif's sprite set (none)
    AnimSet *const *motifAnims;  // the motif's animation set (none)
    Font *const *motifFonts;     // the motif's ten fonts (none)
    const double *motifFactor;   // game screen width / motif local width (1)
    const double *fightScale;    // the motif's fight scale (the motif factor)
    const int *skipDrawing;      // the runner skips the drawing of this frame (0)
    const int *soundOpen;        // the sound system is open (0)
    const int *explodMax;        // [Config] explodmax (256)
    const int *sysExplodMax;     // [Config] sysexplodmax (128)
    const int *debug;            // [Debug] debug (0)
    Font *const *defaultFont;    // the engine's default font (none)
    const char *motifDir;        // the motif's folder, ending in a separator (none)
    const int *frameStepping;    // the game is held: paused, or paused again after a frame step (0)
};

// Installs the host (null: the neutral host of the values above).
void FightHost_Install(const FightHost *host);

SprSet *FightHost_MotifSprites(void);
AnimSet *FightHost_MotifAnims(void);
Font *FightHost_MotifFont(int index); // null outside 0..9
double FightHost_MotifFactor(void);
double FightHost_FightScale(void);
int FightHost_SkipDrawing(void);
int FightHost_SoundOpen(void);
int FightHost_ExplodMax(void);
int FightHost_SysExplodMax(void);
int FightHost_Debug(void);
Font *FightHost_DefaultFont(void);
const char *FightHost_MotifDir(void); // "" when none
int FightHost_FrameStepping(void);

// Game sounds (see gamesnd.h).
#include "engine/characters/gamesnd.h"

#include "engine/audio/sound.h"
#include "engine/characters/player.h"
#include "engine/statelang/expr.h"
#include "engine/records/fight.h"
#include "engine/support/satmath.h"

namespace {

// Turns game volumes and positions into mixer calls. Each play request first checks the sound
// switch and the set, then scales its volume through Scaled. Panned sounds also prepare a slot and
// configure it before it starts. The level stored here is separate state: it is only set and
// reported, and the play functions do not read it.
double g_effectsLevel = 100.0;

// master / 100 x effects / 100 x volume.
double Scaled(const MatchRules *rules, double volume) {
    // Master 80, effects 50 and volume 100 give 40.
    return rules->masterVolume / 100.0 * rules->sfxVolume / 100.0 * volume;
}

} // namespace

void GameSnd_PlayByRules(const MatchRules *rules, int group, int number, double volume, SoundSet *set,
                         int key) {
    if (!rules->soundOn || !set) return;
    double v = Scaled(rules, volume);
    v = v < 0 ? 0 : v > 100 ? 100 : v;
    Sound_Play(key, set, group, number, v);
}

void GameSnd_Play(const FightRec *fight, int group, int number, double volume, SoundSet *set, int key) {
    GameSnd_PlayByRules(fight->rules, group, number, volume, set, key);
}

void GameSnd_PlayPanned(const FightRec *fight, int group, SoundSet *set, double x, int number,
                        double volume) {
    if (!fight->rules->soundOn || !set || group == -1) return;
    // Preparing and starting are separate steps so that volume, pan and loop are in place before
    // the first sample is heard.
    int slot = Sound_Prepare(-1, set, group, number);
    if (slot < 0) return;
    int pan = fight->rules->stereoEffects ? GameSnd_PanFromX(fight, x - fight->screenWidth / 2) : 0;
    Sound_SetSlotVolume(slot, (double)SatTrunc64(Scaled(fight->rules, volume)));
    Sound_SetSlotPan(slot, pan);
    Sound_SetSlotLoop(slot, 0);
    Sound_StartSlot(slot);
}

int GameSnd_PanFromX(const FightRec *fight, double x) {
    const int width = (int)fight->screenWidth;
    if (width <= 0) return 0;
    // a distance far past any screen pans as fully as one just past it: held before it is scaled
    const long long far = 1LL << 40, whole = SatTrunc64(x);
    long long u = (whole < -far ? -far : whole > far ? far : whole) * 320 / width;
    // Subtracting the dead zone makes the pan grow from 0 at its edge without a jump. With width
    // 640 and x 200, u is 100, then 60; a panning width of 148 gives d = 128 and a pan of 60.
    u = u < -40 ? u + 40 : u > 40 ? u - 40 : 0;
    const int d = fight->rules->panningWidth - 20;
    if (d <= 0) return 0;
    double pan = (double)u * 128.0 / d;
    if (pan < -127) return -127;
    if (pan > 127) return 127;
    return (int)pan;
}

void GameSnd_SetMasterVolume(const FightRec *fight, double level) {
    // Checked before the clamp, which would turn -1 into silence.
    if (level == -1) return;
    level = level < 0 ? 0 : level > 100 ? 100 : level;
    if (fight->rules->soundOn) g_effectsLevel = level;
}

double GameSnd_MasterVolume(void) {
    return g_effectsLevel;
}

int GameSnd_PlayerChannel(int channel, PlayerRec *p) {
    if (channel == -1) return -1;
    // The stride of the keys: the player table's largest index of the match (59 without one).
    const int stride = p->fight->players ? p->fight->players->maxIndex : 59;
    // Channel 2 of slot 3 with a stride of 59 gives 2 x 59 + 3 + 1000 = 1121.
    return channel * stride + p->index + 1000;
}

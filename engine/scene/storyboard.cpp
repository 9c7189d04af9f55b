// Storyboards: reading, playback, fades and drawing.
#include "engine/scene/storyboard.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/sndload.h"
#include "engine/audio/sound.h"
#include "engine/graphics/font.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprarchive.h"
#include "engine/scene/bg.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"

namespace {

// path joined with the storyboard's folder (false when it does not fit).
bool Joined(const Storyboard *sb, const char *path, char out[TK_PATH_MAX]) {
    // The join goes into a buffer of twice the size so that a path too long for out is noticed
    // instead of cut. On failure out is left untouched.
    char joined[TK_PATH_MAX * 2];
    JoinPath(path, sb->directory, joined);
    if (std::strlen(joined) >= TK_PATH_MAX) return false;
    std::memcpy(out, joined, std::strlen(joined) + 1);
    return true;
}

// Sets the values a scene has before its keys are read. Here -1 stands for none: no clear colour,
// no end, no action, no font. Text and background pointers are zeroed without being freed, so the
// scene must not own any yet.
void ClearScene(StoryboardScene *sc) {
    std::memset(sc, 0, sizeof *sc);
    BGMDesc_Clear(&sc->music);
    sc->clearR = sc->clearG = sc->clearB = -1;
    sc->endTime = -1;
    for (StoryboardLayer &l : sc->layers) {
        l.kind = SBLAYER_NONE;
        l.action = -1;
        l.endTime = -1;
        l.font = -1;
        l.red = l.green = l.blue = 255;
    }
}

// Frees what the scene owns itself; the sprites and animations it shares belong to the storyboard.
void FreeScene(StoryboardScene *sc) {
    for (StoryboardLayer &l : sc->layers) {
        std::free(l.text);
        l.text = nullptr;
    }
    BG_Free(sc->background);
    sc->background = nullptr;
}

// Settings that last from one scene to the next. A clear colour given in scene 0 also holds for
// scene 1 and onwards until a scene names another; the same goes for the window and the position
// of all layers.
struct Carry {
    int clearR = -1, clearG = -1, clearB = -1;
    int window = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    float allX = 0, allY = 0;
};

int ReadScene(Storyboard *sb, TxtParse *tp, int group, const std::string &name, int index, Carry *carry,
              StoryboardScene *sc) {
    ClearScene(sc);
    if (TP_SelectGroup(tp, group) < 0) return 0;
    // Noted apart from the read because a bgm key that names no file still stops the music of the
    // scene before.
    const bool hasBgm = TP_GetValue(tp, "bgm") != nullptr;
    if (BGMReadDesc(tp, "bgm", &sc->music) && sc->music.path[0]) {
        char path[TK_PATH_MAX];
        // If the joined path does not fit, the path stays as it was written.
        if (Joined(sb, sc->music.path, path))
            std::snprintf(sc->music.path, sizeof sc->music.path, "%s", path);
    }
    sc->stopMusic = index == 0 || hasBgm;
    TP_GetInt(tp, "fadein.time", &sc->fadeInTime);
    TP_GetInt(tp, "fadein.col", &sc->fadeInColour);
    TP_GetInt(tp, "fadeout.time", &sc->fadeOutTime);
    TP_GetInt(tp, "fadeout.col", &sc->fadeOutColour);
    int r = 0, g = 0, b = 0;
    // One value is enough to set a new colour; components that are not given become 0 instead of
    // keeping the carried ones.
    if (TP_GetTuple(tp, "clearcolor", "%i,%i,%i", &r, &g, &b) >= 1)
        carry->clearR = r, carry->clearG = g, carry->clearB = b;
    int w[4];
    if (TP_GetTuple(tp, "window", "%i,%i,%i,%i", &w[0], &w[1], &w[2], &w[3]) == 4) {
        // Four values replace the carried window. A first value of -1, or a right edge left of the
        // left one, switches it off for this scene and the following ones.
        carry->window = !(w[0] == -1 || w[2] < w[0]);
        carry->x1 = w[0], carry->y1 = w[1], carry->x2 = w[2], carry->y2 = w[3];
    }
    TP_GetTuple(tp, "layerall.pos", "%f,%f", &carry->allX, &carry->allY);
    // Copied only after this scene's own keys have updated the carried values.
    sc->clearR = carry->clearR, sc->clearG = carry->clearG, sc->clearB = carry->clearB;
    sc->window = carry->window;
    sc->windowX1 = carry->x1, sc->windowY1 = carry->y1, sc->windowX2 = carry->x2, sc->windowY2 = carry->y2;
    sc->layerAllX = carry->allX, sc->layerAllY = carry->allY;

    char key[64];
    for (int i = 0; i < STORYBOARD_LAYERS; ++i) {
        StoryboardLayer &l = sc->layers[i];
        std::snprintf(key, sizeof key, "layer%i.anim", i);
        if (TP_GetInt(tp, key, &l.action)) l.kind = SBLAYER_ANIM;
        std::snprintf(key, sizeof key, "layer%i.text", i);
        char *text = TP_DupString(tp, key);
        if (text) {
            l.text = text;
            // Text is read after the animation, so a layer that has both becomes a text layer.
            l.kind = SBLAYER_TEXT;
        }
        if (l.kind == SBLAYER_NONE) continue;
        std::snprintf(key, sizeof key, "layer%i.font", i);
        TP_GetTuple(tp, key, "%i,%i,%i,%i,%i,%i", &l.font, &l.bank, &l.alignment, &l.red, &l.green, &l.blue);
        // Font slots run from 0 to 9. Any other number becomes -1, and Storyboard_Draw skips such
        // a text, so the slot can index the font array unchecked there.
        if (l.font < 0 || l.font > 9) l.font = -1;
        std::snprintf(key, sizeof key, "layer%i.textdelay", i);
        TP_GetInt(tp, key, &l.textDelay);
        std::snprintf(key, sizeof key, "layer%i.offset", i);
        TP_GetTuple(tp, key, "%f,%f", &l.offsetX, &l.offsetY);
        std::snprintf(key, sizeof key, "layer%i.starttime", i);
        TP_GetInt(tp, key, &l.startTime);
        std::snprintf(key, sizeof key, "layer%i.endtime", i);
        TP_GetInt(tp, key, &l.endTime);
    }
    // The end time is the one key a scene must have. Texts read up to this point are released by
    // FreeData, which covers the failed scene too.
    if (!TP_GetInt(tp, "end.time", &sc->endTime)) {
        LibError_Set("In %s: end.time not specified.", name.c_str());
        return 0;
    }
    for (int i = 0; i < STORYBOARD_SOUNDS; ++i) {
        StoryboardSound s = {0, 0, 100.0, 0, 0};
        std::snprintf(key, sizeof key, "sound%i.value", i);
        // A sound needs both group and number. Entries without them are passed over, so the array
        // is filled without gaps and soundCount can differ from the number in the key.
        if (TP_GetTuple(tp, key, "%i,%i", &s.group, &s.number) != 2) continue;
        std::snprintf(key, sizeof key, "sound%i.volumescale", i);
        float volume = 100;
        if (TP_GetFloat(tp, key, &volume)) s.volumeScale = volume;
        std::snprintf(key, sizeof key, "sound%i.pan", i);
        TP_GetInt(tp, key, &s.pan);
        std::snprintf(key, sizeof key, "sound%i.starttime", i);
        TP_GetInt(tp, key, &s.startTime);
        sc->sounds[sc->soundCount++] = s;
    }
    char bgName[128];
    if (TP_GetString(tp, "bg.name", bgName, sizeof bgName) && bgName[0]) {
        TP_Unquote(bgName);
        sc->background = BG_ReadDef(tp, bgName, sb->directory, sb->sprites, sb->anims, &sb->screen);
        if (!sc->background) {
            LibError_Set("Error reading background %s in %s", bgName, name.c_str());
            return 0;
        }
    }
    return 1;
}

// Works in two passes: the first collects the scene groups, which gives the size of the array, and
// the second reads them in file order with one Carry handed along.
int Storyboard_ReadScenes(Storyboard *sb, TxtParse *tp) {
    std::vector<int> groups;
    std::vector<std::string> names;
    int index = 0;
    // index counts every group, not only scenes, because ReadScene selects its group by that
    // number.
    for (const char *h = TP_FirstGroup(tp); h; h = TP_NextGroup(tp), ++index) {
        std::string name = TP_GroupName(h);
        if (TP_GroupNamedAs(name, "Scene")) {
            groups.push_back(index);
            names.push_back(name);
        }
    }
    if (groups.empty()) {
        LibError_Set("Need at least one [%s] type act", "Scene");
        return 0;
    }
    // Checked here because the number of scenes is not known until the groups have been counted.
    if (sb->startScene < 0 || sb->startScene >= (int)groups.size()) {
        LibError_Set("startscene = %i names no scene: the storyboard has %i", sb->startScene,
                     (int)groups.size());
        return 0;
    }
    sb->scenes = (StoryboardScene *)Mem_Calloc((int)groups.size(), (int)sizeof(StoryboardScene));
    if (!sb->scenes) {
        LibError_Set("Out of memory");
        return 0;
    }
    Carry carry;
    for (size_t i = 0; i < groups.size(); ++i) {
        // Raised before the scene is read, so that FreeData also releases a scene that fails
        // halfway.
        sb->sceneCount = (int)i + 1;
        if (!ReadScene(sb, tp, groups[i], names[i], (int)i, &carry, &sb->scenes[i])) return 0;
    }
    return 1;
}

// Loads in order of need: sprites, sounds, fonts and animations come before the scenes, whose
// backgrounds are built from the sprites and animations. On failure it returns 0 and leaves what
// was loaded to the caller.
int Storyboard_Read(Storyboard *sb, TxtParse *tp, const char *fontFolder) {
    if (TP_FindGroup(tp, "SceneDef") < 0) {
        LibError_Set("Can't access group %s", "SceneDef");
        return 0;
    }
    char value[TK_PATH_MAX], path[TK_PATH_MAX];
    if (!TP_GetString(tp, "spr", value, sizeof value) || !value[0]) {
        LibError_Set("Error: sff file must be specified");
        return 0;
    }
    TP_Unquote(value);
    sb->sprites = Joined(sb, value, path) ? SFF_Load(path) : nullptr;
    if (!sb->sprites) {
        LibError_Set("Error reading sprite %s", value);
        return 0;
    }
    // Without an open mixer the sound file is not loaded at all; sounds stays null and
    // Storyboard_Tick plays none.
    if (TP_GetString(tp, "snd", value, sizeof value) && value[0] && g_SoundMixer.opened) {
        TP_Unquote(value);
        sb->sounds = Joined(sb, value, path) ? Sound_LoadFile(path) : nullptr;
        if (!sb->sounds) {
            LibError_Set("Error reading sound %s", value);
            return 0;
        }
    }
    const char *folders[] = {sb->directory, fontFolder, nullptr};
    Font_LoadList(tp, sb->fonts, folders);
    sb->startScene = 0;
    TP_GetInt(tp, "startscene", &sb->startScene);
    for (const char *h = TP_FirstGroup(tp); h; h = TP_NextGroup(tp)) {
        std::string name = TP_GroupName(h);
        // The 13 characters include the space after "action". The first such group starts the
        // animation parser and ends the loop; if there is none, anims stays null and that alone is
        // no error.
        if (name.size() < 13 || !StrNEqualNoCase(name.c_str(), "begin action ", 13)) continue;
        sb->anims = AIR_Parse(tp);
        if (!sb->anims) {
            LibError_Append("\nError loading anim.");
            return 0;
        }
        break;
    }
    // Each layer has one animation instance, used again by every scene. They are set up after
    // loading because they point to the loaded sets.
    for (AnimInst &inst : sb->layerAnims) {
        std::memset(&inst, 0, sizeof inst);
        inst.set = sb->anims;
        inst.sprites = sb->sprites;
    }
    return Storyboard_ReadScenes(sb, tp);
}

// Also used on a storyboard that failed partway: the record was allocated zeroed, so whatever was
// not reached is null or counted as 0. Scenes go first, since their backgrounds were built on the
// sprites and animations freed after them.
void FreeData(Storyboard *sb) {
    for (int i = 0; i < sb->sceneCount; ++i)
        FreeScene(&sb->scenes[i]);
    std::free(sb->scenes);
    SprSet_Free(sb->sprites);
    SoundSet_Free(sb->sounds);
    for (Font *&f : sb->fonts) {
        Font_Free(f);
        f = nullptr;
    }
    AnimSet_Free(sb->anims);
    std::free(sb);
}

// Gives null for a null storyboard as well as for a scene number out of range, so callers need
// only the one test.
StoryboardScene *Current(Storyboard *sb) {
    if (!sb || sb->scene < 0 || sb->scene >= sb->sceneCount) return nullptr;
    return &sb->scenes[sb->scene];
}

} // namespace

Storyboard *Storyboard_Load(const char *path, const char *fontFolder, const SceneScreen *screen) {
    if (!path) return nullptr;
    TxtParse *tp = TP_Open(path);
    if (!tp) {
        LibError_Set("TXTPARSE error opening %s: %s", path, Platform_FileError());
        return nullptr;
    }
    Storyboard *sb = (Storyboard *)Mem_Calloc(1, (int)sizeof(Storyboard));
    if (!sb) {
        TP_Free(tp);
        LibError_Set("Out of memory");
        return nullptr;
    }
    // The scales must not be 0, because Storyboard_Draw divides by them.
    sb->scaleX = sb->scaleY = 1.0f;
    sb->screen = SceneScreen_Or(screen);
    SplitPath(nullptr, sb->directory, path);
    int ok = Storyboard_Read(sb, tp, fontFolder);
    // The parser is freed before the result is looked at, which covers both outcomes.
    TP_Free(tp);
    if (!ok) {
        LibError_Append("\nCutscene error reading %s", path);
        // FreeData rather than Storyboard_Free, which would also unload the music although this
        // storyboard has started none.
        FreeData(sb);
        return nullptr;
    }
    Storyboard_Restart(sb);
    return sb;
}

void Storyboard_Free(Storyboard *sb) {
    if (!sb) return;
    BGMUnload();
    FreeData(sb);
}

void Storyboard_SetScale(Storyboard *sb, float sx, float sy) {
    if (!sb) return;
    // Zero, negative and NaN scales become 1, which keeps the divisions in Storyboard_Draw valid.
    sb->scaleX = sx > 0 ? sx : 1.0f;
    sb->scaleY = sy > 0 ? sy : 1.0f;
}

void Storyboard_Restart(Storyboard *sb) {
    if (!sb) return;
    sb->active = 1;
    sb->scene = sb->startScene;
    // Time 0 makes the next Storyboard_Tick set up the scene: background, music and layers.
    sb->time = 0;
    for (int &a : sb->layerActive)
        a = 0;
    BGMUnload();
}

int Storyboard_SceneRunning(Storyboard *sb) {
    return sb && sb->active && Current(sb) ? 1 : 0;
}

// Advances one tick: changes scene if due, starts what begins at this time, then moves the clock.
// Returns 1 when the storyboard has reached its end or has no valid scene, and 0 otherwise, also
// for one that is no longer active.
int Storyboard_Tick(Storyboard *sb) {
    if (!sb || !sb->active) return 0;
    StoryboardScene *sc = Current(sb);
    if (!sc) return 1;
    // A scene with end time 60 runs the times 0 to 59. The test is made once per tick, so the
    // scene switched to gets at least one tick even if its end time is 0.
    if (sc->endTime != -1 && sb->time >= sc->endTime) {
        if (sb->scene + 1 >= sb->sceneCount) {
            sb->active = 0;
            return 1;
        }
        ++sb->scene;
        sb->time = 0;
        sc = Current(sb);
    }
    if (sb->time == 0) {
        // The instances are shared between scenes, so a layer still running in the last scene must
        // be switched off here.
        for (int &a : sb->layerActive)
            a = 0;
        BG_Reset(sc->background);
        if (sc->stopMusic) BGMUnload();
        if (sc->music.path[0]) {
            // The start call gets a copy, so the scene's own description stays as read for a
            // restart.
            BGMDesc copy = sc->music;
            BGMLoadAndStart(&copy);
        }
    }
    for (int i = 0; i < STORYBOARD_LAYERS; ++i) {
        const StoryboardLayer &l = sc->layers[i];
        if (l.kind != SBLAYER_ANIM) continue;
        if (l.startTime == sb->time && l.action >= 0 && AnimInst_SetAction(&sb->layerAnims[i], l.action)) {
            AnimInst_Restart(&sb->layerAnims[i]);
            sb->layerActive[i] = 1;
        }
        // Tested after the start, so a layer whose start and end times are equal is never shown.
        // An end time of -1 never matches, because time does not go below 0.
        if (l.endTime == sb->time) sb->layerActive[i] = 0;
    }
    for (int i = 0; i < STORYBOARD_LAYERS; ++i)
        if (sb->layerActive[i]) AnimInst_Advance(&sb->layerAnims[i]);
    BG_Tick(sc->background);
    if (sb->sounds) {
        for (int i = 0; i < sc->soundCount; ++i) {
            const StoryboardSound &s = sc->sounds[i];
            if (s.startTime != sb->time) continue;
            int slot = Sound_Prepare(-1, sb->sounds, s.group, s.number);
            if (slot < 0) continue;
            // Volumes from the file are held to 0 to 100.
            double volume = s.volumeScale < 0 ? 0 : s.volumeScale > 100 ? 100 : s.volumeScale;
            Sound_SetSlotVolume(slot, volume);
            Sound_SetSlotPan(slot, s.pan);
            Sound_StartSlot(slot);
        }
    }
    // From here on time is one ahead of the tick just played, which is why Storyboard_Draw and the
    // fade-in subtract 1.
    ++sb->time;
    // Reports the end already on the last scene's final tick; active is cleared only if another
    // tick follows.
    return sc->endTime != -1 && sb->time >= sc->endTime && sb->scene + 1 >= sb->sceneCount ? 1 : 0;
}

// Works out one level a, where 256 is the plain picture, 0 is black and 512 is full white, and
// applies it to the global palette effect. It changes values already there, so repeated calls add
// up unless the effect is reset between them.
void Storyboard_ApplyFade(Storyboard *sb) {
    const StoryboardScene *sc = Current(sb);
    if (!sc) return;
    // In 64 bits: the times come from the file.
    const long long t = sb->time, fadeIn = sc->fadeInTime, fadeOut = sc->fadeOutTime, end = sc->endTime;
    long long a = 256;
    bool fading = false;
    // With a fade-in of 20, a is 0 at t = 1, 128 at t = 11 and 256 at t = 21. A colour of 128 or
    // more mirrors this to 512, 384 and 256, a fade from white.
    if (fadeIn > 0 && t - 1 <= fadeIn) {
        a = (t - 1) * 256 / fadeIn;
        if (sc->fadeInColour >= 128) a = 512 - a;
        fading = true;
    }
    // With end 100 and a fade-out of 20, a is 128 at t = 90 and 0 at t = 100. Where the two fades
    // overlap, this one replaces the fade-in.
    if (end != -1 && fadeOut > 0 && end - t < fadeOut) {
        a = (end - t) * 256 / fadeOut;
        if (sc->fadeOutColour >= 128) a = 512 - a;
        fading = true;
    }
    if (!fading) return;
    if (a > 256) {
        // Before the first tick t - 1 is negative and a can fall outside 0 to 512, so both
        // branches hold their amount to 0 to 256.
        const int add = (int)(a > 512 ? 256 : a - 256);
        g_PalFXGlobal.addR += add;
        g_PalFXGlobal.addG += add;
        g_PalFXGlobal.addB += add;
        g_PalFXGlobal.stamp = PalFX_NewStamp();
    } else {
        const int mul = (int)(a < 0 ? 0 : a);
        PalFX_ScaleGlobalMul(mul, mul, mul);
    }
}

// Draws from back to front: clear colour, background layer 0, the storyboard's layers in order,
// then background layer 1 over them.
void Storyboard_Draw(Storyboard *sb) {
    StoryboardScene *sc = Current(sb);
    if (!sc) return;
    const float sx = sb->scaleX, sy = sb->scaleY, ox = sb->offsetX, oy = sb->offsetY;
    const RenderClip saved = g_RenderClip;
    if (sc->clearR >= 0 && g_Render.Clear) g_Render.Clear(Video_MapRGB(sc->clearR, sc->clearG, sc->clearB));
    if (sc->background) {
        BG_SetCamera(sc->background, sx, sy);
        BG_UpdateView(sc->background, 0, 0, 0, oy / sy, 1, 0, 0);
        // Dividing the offset by the scale cancels the scaling the clip call applies, so the
        // offset stays in screen pixels. The window remains in force for the layers and the upper
        // background, until the saved clip is put back at the end.
        if (sc->window)
            Render_SetClipScaled(ox / sx + sc->windowX1, oy / sy + sc->windowY1, ox / sx + sc->windowX2,
                                 oy / sy + sc->windowY2, sx, sy);
        BG_DrawLayer(sc->background, 0);
    }
    const int t = sb->time - 1;
    for (int i = 0; i < STORYBOARD_LAYERS; ++i) {
        const StoryboardLayer &l = sc->layers[i];
        const float x = ox + (sc->layerAllX + l.offsetX) * sx, y = oy + (sc->layerAllY + l.offsetY) * sy;
        if (l.kind == SBLAYER_ANIM) {
            if (sb->layerActive[i]) AnimInst_DrawAt(&sb->layerAnims[i], x, y, sx, sy, 1.0f, 1.0f, 0);
        } else if (l.kind == SBLAYER_TEXT && l.text && l.font >= 0 && sb->fonts[l.font]) {
            if (t < l.startTime || (l.endTime != -1 && t >= l.endTime)) continue;
            // Letters typed so far: with start time 10 and a delay of 5, one shows at t = 10 and
            // two at t = 15. Without a delay the count is -1, which means the whole text.
            const long long count = l.textDelay > 0 ? ((long long)t - l.startTime) / l.textDelay + 1 : -1;
            size_t len = count >= 0 ? Storyboard_TextLen(l.text, count > INT_MAX ? INT_MAX : (int)count)
                                    : std::strlen(l.text);
            std::string shown(l.text, len);
            // the letters the font lacks are named for the whole text, not for each part typed
            if (count >= 0) Font_NoteLettersNotDrawn(sb->fonts[l.font], l.text);
            Font_PrintScaled(shown.c_str(), sb->fonts[l.font], x, y, sx, sy, l.alignment, l.bank, l.red,
                             l.green, l.blue);
        }
    }
    if (sc->background) BG_DrawLayer(sc->background, 1);
    Render_SetClip(saved.x1, saved.y1, saved.x2, saved.y2);
}

// Gives the length in bytes of the first n letters, so that a cut never splits a letter of several
// bytes. A text with fewer letters gives its full length, and n = 0 gives 0.
size_t Storyboard_TextLen(const char *text, int n) {
    if (!text) return 0;
    size_t i = 0;
    int counted = 0;
    while (text[i]) {
        // One letter as the font reads it; the ideographic space comes with the letter after it.
        int code = 0;
        const int len = Font_ReadLetter(text + i, -1, &code);
        // Tested before the letter just read is added, so an ideographic space after the n-th
        // letter is left out. For A, space, B the result covers A alone at n = 1 and all three at
        // n = 2.
        if (counted == n) break;
        if (code != 0x3000) ++counted;
        i += (size_t)len;
    }
    return i;
}

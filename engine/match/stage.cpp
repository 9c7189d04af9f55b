// Stage definition, background view and shadows.
#include "engine/match/stage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/anim.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/scene/bg.h"
#include "engine/scene/satint.h"
#include "engine/match/matchconfig.h"
#include "engine/records/playerrec.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"

namespace {

// Loads a stage definition into a StageRec, makes it current, and draws its background, shadows
// and reflections. Stage_ReadDef runs the group readers in a fixed order, because later ones use
// values stored by earlier ones, and marks the record loaded only once the background has been
// read too. Stage_Activate puts the background and the floor line into StageVars, and
// Stage_UpdateBG recomputes that floor line and the view from the camera. Shadows and reflections
// are mirrored about the same floor line. Numbers read from the definition stay in local units
// until Stage_CoordFactor converts them.
void Copy(char *destination, size_t size, const char *text) {
    std::snprintf(destination, size, "%s", text ? text : "");
}

// The unquoted text cut to size - 1 characters; 0 when the key is absent.
int ReadText(TxtParse *tp, const char *key, char *destination, int size) {
    char *text = TP_DupString(tp, key);
    if (!text) return 0;
    std::snprintf(destination, (size_t)size, "%s", text);
    std::free(text);
    return 1;
}

// Also returns the record to a clean unloaded state after a failed read. Two of the values are
// markers rather than settings: cutLow -1 asks ReadStageInfo to compute it, and zOffsetLink -1
// means no linked element.
void SetDefaults(StageRec *s) {
    std::memset(s, 0, sizeof *s);
    s->localW = 320, s->localH = 240;
    s->resetBG = 1;
    s->boundLeft = -75, s->boundRight = 75, s->boundHigh = -25, s->boundLow = 0;
    s->cutLow = -1;
    s->verticalFollow = 0.2f;
    s->tension = 50;
    s->zoomOut = s->zoomIn = s->startZoom = 1.0f;
    s->zOffset = 190;
    s->zOffsetLink = -1;
    s->xScale = s->yScale = 1.0f;
    s->shadowIntensity = 128;
    s->shadowYScale = 0.4f;
    BGMDesc_Clear(&s->music);
}

// Must come before the key reads of a group: those calls name only the key, so they depend on the
// group found here.
bool Group(TxtParse *tp, const char *name) {
    return TP_FindGroup(tp, name) >= 0;
}

// Cannot fail the load: a definition without this group passes with an empty name and
// engineVersion 0, which Stage_ReadBG then handles as a pre-1.0 stage.
int ReadInfo(const MatchHost *host, TxtParse *tp, StageRec *s) {
    if (!Group(tp, "Info")) return 1;
    if (!GetRequiredString(tp, (int)sizeof s->name, "name", s->name))
        Copy(s->name, sizeof s->name, "Undefined");
    // Falls back to the name, so the name has to be settled first; with neither key given both
    // read "Undefined".
    if (!ReadText(tp, "displayname", s->displayName, (int)sizeof s->displayName))
        Copy(s->displayName, sizeof s->displayName, s->name);
    ReadText(tp, "author", s->author, (int)sizeof s->author);
    char text[64];
    if (ReadText(tp, "versiondate", text, (int)sizeof text)) Host_ParseDate(host, text, &s->versionDate);
    if (ReadText(tp, "tarkoversion", text, (int)sizeof text))
        Host_ParseVersion(host, text, &s->engineVersion);
    if (s->engineVersion < TK_VERSION_1_0)
        TextRing_Printf(Log_MessageRing(), "Info: stage %s loading in pre-1.0 compatible mode\n",
                        s->displayName);
    return 1;
}

int ReadCamera(TxtParse *tp, StageRec *s, const char *path, bool *zoomGiven) {
    if (!Group(tp, "Camera")) {
        ErrorPrintf("Missing camera info: %s\n", path);
        return 0;
    }
    TP_GetInt(tp, "boundleft", &s->boundLeft);
    TP_GetInt(tp, "boundright", &s->boundRight);
    TP_GetInt(tp, "startx", &s->cameraStartX);
    TP_GetInt(tp, "starty", &s->cameraStartY);
    TP_GetFloat(tp, "verticalfollow", &s->verticalFollow);
    TP_GetInt(tp, "tension", &s->tension);
    TP_GetInt(tp, "floortension", &s->floorTension);
    TP_GetInt(tp, "tensionhigh", &s->tensionHigh);
    // Read after "verticalfollow" so that it wins: giving "tensionlow" replaces any follow factor
    // with -1.
    if (TP_GetInt(tp, "tensionlow", &s->tensionLow)) s->verticalFollow = -1.0f;
    TP_GetInt(tp, "boundhigh", &s->boundHigh);
    TP_GetInt(tp, "boundlow", &s->boundLow);
    TP_GetInt(tp, "overdrawhigh", &s->overdrawHigh);
    TP_GetInt(tp, "overdrawlow", &s->overdrawLow);
    TP_GetInt(tp, "overdrawleft", &s->overdrawLeft);
    TP_GetInt(tp, "overdrawright", &s->overdrawRight);
    TP_GetInt(tp, "cuthigh", &s->cutHigh);
    TP_GetInt(tp, "cutlow", &s->cutLow);
    // Both keys are read into variables first; joining the calls directly with || would skip
    // "zoomin" whenever "zoomout" is present.
    int out = TP_GetFloat(tp, "zoomout", &s->zoomOut);
    int in = TP_GetFloat(tp, "zoomin", &s->zoomIn);
    *zoomGiven = out || in;
    TP_GetFloat(tp, "startzoom", &s->startZoom);
    // The negated comparisons also catch NaN. zoomOut ends at 0.001 or more, and zoomIn is raised
    // to at least zoomOut: 0.5 out with 0.25 in gives 0.5 for both.
    if (!(s->zoomOut >= 0.001f)) s->zoomOut = 0.001f;
    if (!(s->zoomIn >= s->zoomOut)) s->zoomIn = s->zoomOut;
    return 1;
}

int ReadPlayerInfo(TxtParse *tp, StageRec *s, const char *path) {
    if (!Group(tp, "PlayerInfo")) {
        ErrorPrintf("Missing player info: %s\n", path);
        return 0;
    }
    // All eight keys are required, and the chain stops at the first one missing, so a failed read
    // can leave the record partly filled; Stage_ReadDef resets it.
    bool all = TP_GetInt(tp, "rightbound", &s->playerRightBound) &&
               TP_GetInt(tp, "leftbound", &s->playerLeftBound) && TP_GetInt(tp, "p2facing", &s->facing[1]) &&
               TP_GetInt(tp, "p1facing", &s->facing[0]) && TP_GetInt(tp, "p2starty", &s->startY[1]) &&
               TP_GetInt(tp, "p1starty", &s->startY[0]) && TP_GetInt(tp, "p2startx", &s->startX[1]) &&
               TP_GetInt(tp, "p1startx", &s->startX[0]);
    if (!all) {
        ErrorPrintf("Can't read player info: %s\n", path);
        return 0;
    }
    // Players 3 and 4 start from their partners' values, 25 units further out: p1 at -70 puts p3
    // at -95, p2 at 70 puts p4 at 95. This has to precede the optional p3 and p4 keys, which
    // override it.
    s->startX[2] = SatSub(s->startX[0], 25);
    s->startX[3] = SatAdd(s->startX[1], 25);
    s->startY[2] = s->startY[0], s->startY[3] = s->startY[1];
    s->facing[2] = s->facing[0], s->facing[3] = s->facing[1];
    TP_GetInt(tp, "p3startx", &s->startX[2]);
    TP_GetInt(tp, "p3starty", &s->startY[2]);
    TP_GetInt(tp, "p3facing", &s->facing[2]);
    TP_GetInt(tp, "p4startx", &s->startX[3]);
    TP_GetInt(tp, "p4starty", &s->startY[3]);
    TP_GetInt(tp, "p4facing", &s->facing[3]);
    static const char *const z[4] = {"p1startz", "p2startz", "p3startz", "p4startz"};
    for (int i = 0; i < 4; ++i)
        TP_GetInt(tp, z[i], &s->startZ[i]);
    return 1;
}

// Needs ReadCamera to have run: it adjusts the camera bounds, completes cutLow and uses zoomGiven
// to tell whether the stage chose its own zoom.
int ReadStageInfo(const MatchHost *host, TxtParse *tp, StageRec *s, const char *path, bool zoomGiven) {
    if (!Group(tp, "Bound")) {
        ErrorPrintf("Missing bound info: %s\n", path);
        return 0;
    }
    if (!TP_GetInt(tp, "screenleft", &s->screenLeft) || !TP_GetInt(tp, "screenright", &s->screenRight)) {
        ErrorPrintf("Can't read bound info: %s\n", path);
        return 0;
    }
    if (!Group(tp, "StageInfo")) {
        ErrorPrintf("Missing stage info: %s\n", path);
        return 0;
    }
    TP_GetInt(tp, "hires", &s->hires);
    int lw = 320, lh = 240;
    TP_GetTuple(tp, "localcoord", "%i,%i", &lw, &lh);
    // Kept at 1 or more because the local width is a divisor in Stage_CoordFactor.
    s->localW = lw < 1 ? 1 : lw;
    s->localH = lh < 1 ? 1 : lh;
    // The casts make this an integer division, so 320 by 240 gives halves of 159 and 119, not
    // 159.5 and 119.5.
    s->localHalfW = (double)(((int)s->localW - 1) / 2);
    s->localHalfH = (double)(((int)s->localH - 1) / 2);
    const float r = Host_ForceStageZoomOut(host);
    if (r != 0 && !zoomGiven) {
        // A forced zoom-out shows more of the stage, so each bound moves inwards by half the extra
        // width. With r 0.5 and a width of 320 the shift is 160, turning bounds of -400 and 400
        // into -240 and 240.
        int shift = SatTrunc((1.0 / r - 1.0) * s->localW * 0.5);
        s->boundLeft = SatTrunc((double)s->boundLeft + shift);
        s->boundRight = SatTrunc((double)s->boundRight - shift);
        s->zoomOut = r;
    }
    TP_GetInt(tp, "zoffset", &s->zOffset);
    TP_GetInt(tp, "zoffsetlink", &s->zOffsetLink);
    // Still negative means no usable "cutlow" was given. It becomes the space below the floor less
    // a twentieth of the height: 240 - 190 - 12 = 38. With a linked element, or a negative result,
    // it is 0. Both z offset keys must be read before this.
    if (s->cutLow < 0) {
        if (s->zOffsetLink < 0) s->cutLow = SatTrunc(s->localH - s->zOffset - s->localH / 20);
        if (s->cutLow < 0) s->cutLow = 0;
    }
    TP_GetInt(tp, "autoturn", &s->autoTurn);
    TP_GetInt(tp, "resetbg", &s->resetBG);
    // Only the default depends on hires; explicit "xscale" and "yscale" keys replace it, so they
    // are read afterwards.
    s->xScale = s->yScale = s->hires ? 0.5f : 1.0f;
    TP_GetFloat(tp, "xscale", &s->xScale);
    TP_GetFloat(tp, "yscale", &s->yScale);
    return 1;
}

// Each of these groups is optional and nothing here is reported back, so a stage without them
// loads with the defaults.
void ReadShadowMusic(TxtParse *tp, StageRec *s) {
    if (Group(tp, "Shadow")) {
        TP_GetTuple(tp, "color", "%i,%i,%i", &s->shadowR, &s->shadowG, &s->shadowB);
        TP_GetInt(tp, "intensity", &s->shadowIntensity);
        TP_GetFloat(tp, "yscale", &s->shadowYScale);
        TP_GetFloat(tp, "xshear", &s->shadowXShear);
        TP_GetTuple(tp, "fade.range", "%i,%i", &s->shadowFadeStart, &s->shadowFadeEnd);
    }
    if (Group(tp, "Reflection")) TP_GetInt(tp, "intensity", &s->reflectionIntensity);
    if (Group(tp, "Music"))
        BGMReadDescKeys("bgmusic", &s->music, tp, "bgmvolume", "bgmloop", "bgmloopstart", "bgmloopend");
}

// The tail tested is seven characters, the word plus one separator of either kind: in
// "data/stages/" the length is 12 and the comparison starts at offset 5.
bool EndsWithStages(const char *folder) {
    size_t n = std::strlen(folder);
    return n >= 7 && StrNEqualNoCase(folder + n - 7, "stages", 6) &&
           (folder[n - 1] == '/' || folder[n - 1] == '\\');
}

} // namespace

// The factor stays 1 until loaded is set, so it is not usable while a definition is still being
// read. A 640 wide screen over a 320 wide stage gives 2.
double Stage_CoordFactor(const StageVars *stage, const MatchHost *host) {
    const StageRec &s = stage->stage;
    return s.loaded && s.localW > 0 ? Host_ScreenWidth(host) / s.localW : 1.0;
}

void Stage_ResetRound(StageVars *stage) {
    if (stage->stage.resetBG && stage->stage.background) BG_Reset(stage->stage.background);
}

int Stage_ReadDef(const StageScene &ss, StageRec *stage) {
    const char *path = ss.stage->selectedPath;
    // The paths are compared exactly, so the same file spelled differently is read again. A kept
    // stage is not reset in any way here.
    if (stage->loaded && std::strcmp(stage->path, path) == 0) {
        StatusLog_Printf("Stage already loaded: %s\n", path);
        return 1;
    }
    StatusLog_Printf("Loading stage...\n");
    // Unloading comes first because SetDefaults wipes the record and would lose the only owning
    // pointer to the old background.
    Stage_Unload(ss, stage);
    SetDefaults(stage);
    TxtParse *tp = TP_Open(path);
    if (!tp) {
        ErrorPrintf("Can't open stage: %s: %s\n", path, Platform_FileError());
        return 0;
    }
    bool zoomGiven = false;
    // Stops at the first reader that fails. ReadInfo leads because the engine version it stores
    // decides how Stage_ReadBG treats the background.
    int ok = ReadInfo(ss.host, tp, stage) && ReadCamera(tp, stage, path, &zoomGiven) &&
             ReadPlayerInfo(tp, stage, path) && ReadStageInfo(ss.host, tp, stage, path, zoomGiven);
    if (ok) {
        ReadShadowMusic(tp, stage);
        StatusLog_Printf("  Loading BG...");
        ok = Stage_ReadBG(ss, stage, tp);
        if (ok) {
            StatusLog_Printf("OK\n");
            // The path and the loaded flag are written last, so a stage that failed part way never
            // matches the check for an already loaded one.
            Copy(stage->path, sizeof stage->path, path);
            stage->loaded = 1;
            StatusLog_Printf("Stage loaded OK\n");
        } else {
            ErrorPrintf("BG error reading %s\n", path);
        }
    }
    TP_Free(tp);
    if (!ok) {
        BG_Free(stage->background);
        SetDefaults(stage);
    }
    return ok;
}

int Stage_ReadBG(const StageScene &ss, StageRec *stage, TxtParse *tp) {
    char folder[TK_PATH_MAX] = "";
    if (Group(tp, "BGdef")) {
        SplitPath(nullptr, folder, ss.stage->selectedPath);
        char spr[TK_PATH_MAX] = "";
        TP_GetString(tp, "spr", spr, sizeof spr);
        bool sprInStages = StrNEqualNoCase(spr, "stages/", 7) || StrNEqualNoCase(spr, "stages\\", 7);
        // Drops the folder's last seven characters when the sprite path already starts with
        // "stages/", so the directory is not named twice: "data/stages/" becomes "data/".
        if (sprInStages && EndsWithStages(folder)) folder[std::strlen(folder) - 7] = 0;
    }
    const SceneScreen screen = Host_SceneScreen(MatchHost_Or(ss.host));
    BGDef *bg = BG_ReadDef(tp, "BG", folder, nullptr, nullptr, &screen);
    if (!bg) return 0;
    stage->background = bg;
    if (stage->engineVersion < TK_VERSION_1_0) {
        BG_MarkOldVersion(bg);
        // Old stages get their background windows shifted by half the local width, 160 for a width
        // of 320.
        BG_ShiftWindows((float)(stage->localW / 2), bg);
    }
    return 1;
}

// Expects stage to be the record inside ss.stage, since the coordinate factor is taken from there
// and not from the argument.
int Stage_Activate(const StageScene &ss, StageRec *stage) {
    if (!stage->loaded) return 0;
    Host_SetScreenAspect(ss.host, stage->localW, stage->localH);
    const double cf = Stage_CoordFactor(ss.stage, ss.host);
    // The base keeps the unlinked floor line, 380 for a z offset of 190 at factor 2;
    // Stage_UpdateBG starts from it again each time.
    ss.stage->screenZOffset = ss.stage->screenZOffsetBase = SatTrunc(cf * stage->zOffset);
    ss.stage->currentBG = stage->background;
    if (Host_SoundOn(ss.host)) {
        // Works on a copy, so the override leaves the stage's own music as it was read.
        BGMDesc desc = stage->music;
        if (ss.stage->musicOverride[0]) {
            BGMDesc_Clear(&desc);
            Copy(desc.path, sizeof desc.path, ss.stage->musicOverride);
            desc.volume = 100;
            desc.loop = 1;
            desc.loopStart = 0;
            desc.loopEnd = -1;
        }
        const bool demoSilent = Host_DemoMode(ss.host) && !Host_DemoFightPlayBgm(ss.host);
        // A silent demo neither unloads nor loads, so whatever music was loaded before stays.
        if (!demoSilent) {
            BGMUnload();
            if (!BGMLoad(&desc)) return 0;
        }
    }
    return 1;
}

void Stage_Unload(const StageScene &ss, StageRec *stage) {
    if (!stage || !stage->loaded) return;
    StatusLog_Printf("Unloading stage...");
    // Cleared before the free so that the update and draw functions, which test currentBG, cannot
    // reach a freed background.
    if (ss.stage->currentBG == stage->background) ss.stage->currentBG = nullptr;
    BG_Free(stage->background);
    std::memset(stage, 0, sizeof *stage);
    StatusLog_Printf("OK\n");
}

void Stage_UpdateBG(const StageScene &ss, int loopFrame, int playersPosed) {
    BGDef *bg = ss.stage->currentBG;
    if (!bg) return;
    const StageRec &s = ss.stage->stage;
    const bool held =
        playersPosed || ss.round->pauseHoldsBG || Host_Paused(ss.host) || ss.round->slowPhase != 0;
    // The first tick of a loop steps the background even when it is held; later ticks step only
    // while nothing holds it.
    if (loopFrame == 0 || !held) BG_Tick(bg);
    const double cf = Stage_CoordFactor(ss.stage, ss.host);
    // A zero scale counts as 1 because both values are divisors below.
    const double xs = s.xScale != 0 ? s.xScale : 1.0, ys = s.yScale != 0 ? s.yScale : 1.0;
    BG_SetCamera(bg, (float)(cf * xs), (float)(cf * ys));
    const CameraVars &c = *ss.camera;
    const double scale = s.hires ? 0.5 : 1.0;
    // Turns the camera position from game units into background units: x 100 at factor 2 and scale
    // 1 gives 50. A hires stage at its default scale of 0.5 also gives 50, as the two halves
    // cancel.
    const float vx = (float)(scale * (c.x / cf) / xs), vy = (float)(scale * (c.y / cf) / ys);
    int screenZ = ss.stage->screenZOffsetBase;
    if (s.zOffsetLink >= 0) {
        BGElem *link = BG_FindElemById(bg, s.zOffsetLink);
        if (link) {
            // A first pass with no offsets and zoom 1 places the elements for this camera, so that
            // link->y can be read before the real view is set below.
            BG_UpdateView(bg, vx, vy, 0, 0, 1, 0, 0);
            // Adding 0.5 before floor rounds to the nearest unit: base 380, link y 10.3, factor 2
            // and camera y -5 give 380 + 16 = 396.
            screenZ = SatTrunc((double)screenZ + std::floor(cf * link->y + c.y + 0.5));
        }
    }
    ss.stage->screenZOffset = screenZ;
    double offX = 0, offY = 0;
    if (c.zoomActive) {
        offX = -c.zoomOffsetX * c.zoomFactor;
        offY = -c.zoomOffsetY * c.zoomFactor;
    }
    double zoom = (double)c.zoom * c.zoomFactor;
    if (zoom == 0) zoom = 1;
    BG_UpdateView(bg, vx, vy, (float)(offX / zoom / cf - c.drawOffsetX / xs),
                  (float)(offY / zoom / cf - c.screenOffsetY / ys), (float)zoom, 0,
                  (float)(screenZ / cf / ys));
}

void Stage_DrawBack(const StageScene &ss) {
    BGDef *bg = ss.stage->currentBG;
    if (!bg) return;
    const StageRec &s = ss.stage->stage;
    if (ss.stage->bgPalFXActive) g_PalFXCurrent = &ss.stage->bgPalFX;
    BG_DrawLayer(bg, 0);
    const int W = (int)Host_ScreenWidth(ss.host), H = (int)Host_ScreenHeight(ss.host);
    const int shake = ss.camera->shakeOffset, top = ss.camera->cutTop, bottom = ss.camera->cutBottom;
    const double cf = Stage_CoordFactor(ss.stage, ss.host);
    if (g_Render.Fill) {
        // At most one bar is drawn per call, since this condition and the one for the bottom
        // exclude each other. A shake of -10 at factor 2, with top 0 and overdraw 4, gives n = 16
        // and blackens rows 0 to 15.
        if (shake <= 0 && bottom >= 0 && !(shake == 0 && top >= 0)) {
            int n = SatTrunc(-cf * shake - top - (double)s.overdrawHigh);
            if (n > H) n = H;
            if (n > 0) g_Render.Fill(0, 0, W - 1, n - 1, 0);
        }
        if (shake > 0 || bottom < 0) {
            // Counts rows up from the bottom edge: a shake of 5 at factor 2 with no cut or
            // overdraw blackens 10 rows, 470 to 479 on a screen 480 high.
            int n = SatTrunc(cf * shake - bottom - (double)s.overdrawLow);
            if (n > H) n = H;
            if (n > 0) g_Render.Fill(0, H - n, W - 1, H - 1, 0);
        }
    }
    if (ss.stage->bgPalFXActive) g_PalFXCurrent = nullptr;
}

void Stage_DrawFront(const StageScene &ss) {
    BGDef *bg = ss.stage->currentBG;
    if (!bg) return;
    if (ss.stage->bgPalFXActive) g_PalFXCurrent = &ss.stage->bgPalFX;
    BG_DrawLayer(bg, 1);
    if (ss.stage->bgPalFXActive) g_PalFXCurrent = nullptr;
}

// Combines the caller's parameters with the animation's own, then draws up to two flipped copies
// about the floor line: the reflection first, then the shadow. Either can be absent without
// affecting the other.
void Stage_DrawShadowReflection(const StageView &ss, AnimInst *item, const DrawParams *params,
                                int reflectionIntensity, float height, float offsetX, float offsetY,
                                float scaleX, float scaleY, int shadow) {
    (void)offsetX;
    const MatchHost *host = ss.host;
    if (!Host_DrawShadows(host)) return;
    if (!item || !params || item->spriteSlot < 0 || !item->sprites) return;
    const StageRec &s = ss.stage->stage;
    const CameraVars &c = *ss.camera;
    DrawParams scaled = *params;
    scaled.scaleX *= scaleX;
    scaled.scaleY *= scaleY;
    scaled.partMask |= DP_SCALE;
    DrawParams d = item->params;
    DrawParams_TransformOffset(&d, &scaled);
    DrawParams_Compose(&d, &scaled);
    double floorLine = ss.stage->screenZOffset -
                       (c.zoom * (double)c.y + Stage_CoordFactor(ss.stage, ss.host) * c.screenOffsetY) +
                       offsetY;
    if (c.zoomActive) floorLine += SatTrunc(c.zoomOffsetY * (double)c.zoomFactor);
    const int y0 = SatTrunc(floorLine);
    // Distance of the sprite's origin above the floor line, with screen y growing downwards. For
    // floor 400 and sprite 380 it is 20, so the reflection lands at 420 and a shadow with y scale
    // 0.4 at 408.
    const float dist = y0 - d.offsetY;

    if (reflectionIntensity > 0) {
        DrawParams r = d;
        r.offsetY = y0 + dist;
        r.scaleY = -r.scaleY;
        const float a = reflectionIntensity / 256.0f;
        // An additive sprite keeps its destination factor and only dims its source; other sprites
        // are mixed with what lies behind, half and half at intensity 128.
        if (d.blendOp == BLENDOP_ADD) {
            r.srcFactor = d.srcFactor * a;
        } else {
            r.srcFactor = a;
            r.dstFactor = 1.0f - a;
        }
        r.blendOp = BLENDOP_ADD;
        r.partMask |= DP_BLEND;
        Sprite_Draw(&r, item->spriteSlot, item->sprites);
    }

    if (!shadow) return;
    // Alpha is the share of the background that shows through. An opaque sprite (dstFactor 0) at
    // intensity 128 gives 0.5, while dstFactor 1 gives 1 and so no shadow.
    float alpha = 1.0f - (1.0f - d.dstFactor) * s.shadowIntensity / 256.0f;
    // Heights are negative above the floor, so start is the higher end. For a range of -100 to
    // -50, height -75 turns alpha 0.5 into 0.75, and -100 or higher up draws nothing. Equal
    // values, the default, switch fading off.
    if (s.shadowFadeStart < s.shadowFadeEnd) {
        if (height <= s.shadowFadeStart) return;
        if (height < s.shadowFadeEnd)
            alpha = 1.0f - (1.0f - alpha) * (height - s.shadowFadeStart) /
                               (float)(s.shadowFadeEnd - s.shadowFadeStart);
    }
    if (!(alpha < 1.0f)) return;
    DrawParams sh = d;
    sh.offsetY = y0 + dist * s.shadowYScale;
    sh.scaleY = -sh.scaleY * s.shadowYScale;
    // The shear changes sign for a horizontally flipped sprite, so that the lean does not turn
    // with the facing.
    const float facing = (d.flip & DP_FLIP_H) ? -1.0f : 1.0f;
    sh.shearX += s.shadowXShear * dist * facing;
    sh.partMask |= DP_SHEARX;
    sh.srcFactor = 1.0f - alpha;
    sh.dstFactor = alpha;
    sh.blendOp = BLENDOP_ADD;
    sh.partMask |= DP_BLEND;
    PalFX paint;
    PalFX_Init(&paint, nullptr);
    // Multiplying by zero removes the sprite's own colours and the added values paint its whole
    // shape in the shadow colour.
    paint.mulR = paint.mulG = paint.mulB = 0;
    paint.addR = s.shadowR, paint.addG = s.shadowG, paint.addB = s.shadowB;
    const PalFX *saved = g_PalFXCurrent;
    g_PalFXCurrent = &paint;
    Sprite_Draw(&sh, item->spriteSlot, item->sprites);
    // Has to be restored before returning, because paint lives on this function's stack.
    g_PalFXCurrent = saved;
}

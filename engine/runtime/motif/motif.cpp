// Motif loader, font references and the sizing of the game screen.
#include "engine/runtime/motif/motif.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio/sndload.h"
#include "engine/audio/sound.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/font.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprarchive.h"
#include "engine/graphics/sprite.h"
#include "engine/scene/bg.h"
#include "engine/match/match.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/statelang/params.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"
#include "engine/support/satmath.h"

namespace {

// Loads a motif's system file into the MotifVars that GameVars points to, releases and reloads
// parts of it, and sizes the game screen. LoadMotif works in a fixed order: sprites and animations
// come before the backgrounds built from them, the caller's section readers run in between, and
// the fight data is read last, after the parser is closed. Motif_Unload also cleans up after a
// failed load. Motif_UnloadForMatch drops only backgrounds and sprites, and Motif_Reload restores
// them from the kept paths. Font drawing depends on motifScale, which is computed both when the
// local space is read and when the resolution changes.
const char *const kBgNames[MOTIF_BG_COUNT] = {"TitleBG", "VersusBG", "VictoryBG", "SelectBG", "OptionBG"};

// Cuts the text to the destination size and always terminates it; a null source gives an empty
// string.
void Copy(char *dst, size_t size, const char *src) {
    std::snprintf(dst, size, "%s", src ? src : "");
}

// A group looked up with the language prefix first; 1 when it is now the current group.
bool Group(TxtParse *tp, const char *name) {
    return TP_FindGroup(tp, name) >= 0;
}

void ReadDemo(TxtParse *tp, DemoModeInfo *d) {
    TP_GetInt(tp, "enabled", &d->enabled);
    // With demo mode off the wait time is not read, so it keeps the -1 that Motif_ReadDemo stored
    // beforehand.
    if (d->enabled) TP_GetInt(tp, "title.waittime", &d->titleWaitTime);
    TP_GetInt(tp, "select.enabled", &d->selectEnabled);
    TP_GetInt(tp, "vsscreen.enabled", &d->versusEnabled);
    TP_GetInt(tp, "fight.endtime", &d->fightEndTime);
    TP_GetInt(tp, "fight.playbgm", &d->fightPlayBgm);
    TP_GetInt(tp, "fight.stopbgm", &d->fightStopBgm);
    TP_GetInt(tp, "fight.bars.display", &d->fightBarsDisplay);
    TP_GetInt(tp, "intro.waitcycles", &d->introWaitCycles);
    TP_GetInt(tp, "debuginfo", &d->debugInfo);
}

// When the group is absent, enabled and path stay as they were and nothing is logged.
void ReadStoryboardGroup(TxtParse *tp, const char *name, int *enabled, char *path, size_t size) {
    if (!Motif_OptionalGroup(tp, name)) return;
    TP_GetInt(tp, "enabled", enabled);
    Motif_ReadString(tp, "storyboard", path, (int)size);
    StatusLog_Printf("OK\n");
}

// Reads background `which` of the motif from the parser; 1 when it loaded.
bool ReadBackground(TxtParse *tp, MotifVars *m, int which) {
    // The index selects both the slot and the group name, so kBgNames must follow the order of the
    // MOTIF_BG_ values. The motif's sprites and animations are passed in and must already be
    // loaded. A failure leaves null in the slot, which Motif_Reload reads as missing.
    m->backgrounds[which] =
        BG_ReadDef(tp, kBgNames[which], m->motifDir, m->sprites, m->anims, &GameVars->sceneScreen);
    return m->backgrounds[which] != nullptr;
}

void FreeBackgrounds(MotifVars *m) {
    // BG_Free is also called for empty slots, such as VictoryBG after its tolerated failure, and
    // must accept null. Clearing the slots lets this run again and lets Motif_Reload see what to
    // rebuild.
    for (BGDef *&bg : m->backgrounds) {
        BG_Free(bg);
        bg = nullptr;
    }
}

// Frees a motif font slot unless it holds the first system font.
void FreeFontSlot(Font *&f) {
    if (f && f != GameVars->systemFont[0]) Font_Free(f);
    f = nullptr;
}

void SetLocalSpace(MotifVars *m, int w, int h) {
    // A size of at least 1 keeps the division for motifScale below valid.
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    m->motifLocalW = w;
    m->motifLocalH = h;
    // Integer centre of the pixel range 0 to w - 1: a width of 320 gives 159 and a height of 240
    // gives 119.
    m->localCenterX = (w - 1) / 2;
    m->localCenterY = (h - 1) / 2;
    // Only the width sets the scale: a game width of 640 over a local width of 320 gives 2. Before
    // a game width is known the scale is 1, and SetGameResolution computes it again when it sets a
    // size.
    m->motifScale = GameVars->gameWidthF > 0 ? GameVars->gameWidthF / m->motifLocalW : 1.0;
}

} // namespace

void Motif_ReadPair(TxtParse *tp, const char *key, int *a, int *b) {
    TP_GetTuple(tp, key, "%i,%i", a, b);
}

void Motif_ReadString(TxtParse *tp, const char *key, char *out, int size) {
    // A missing key leaves out untouched, so a default stored there beforehand survives.
    if (TP_GetValue(tp, key)) GetRequiredString(tp, size, key, out);
}

int Motif_RequiredGroup(TxtParse *tp, const char *name) {
    // The progress text has no line end; the caller writes "OK" once the group has been read.
    // Unlike Motif_OptionalGroup, this logs before the search and reports a missing group as an
    // error.
    StatusLog_Printf("  Load [%s]...", name);
    if (Group(tp, name)) return 1;
    ErrorPrintf("Can't access [%s]\n", name);
    return 0;
}

int Motif_OptionalGroup(TxtParse *tp, const char *name) {
    if (!Group(tp, name)) return 0;
    StatusLog_Printf("  Load [%s]...", name);
    return 1;
}

// Returns the record kept for a screen, creating it zero-filled on the first call; later calls
// with the same state get the same memory. The motif owns it until Motif_FreeScreenSettings, after
// which earlier pointers are invalid.
void *Motif_ScreenSettings(MotifVars *motif, int state, size_t size) {
    MotifScreenSettings *free = nullptr;
    for (MotifScreenSettings &e : motif->screenSettings) {
        if (e.record && e.state == state) {
            // Two callers using one state number with different structures would otherwise read
            // each other's memory wrongly, so a size mismatch ends the program.
            if (e.size != size)
                FatalErrorf("The settings of screen %i are %zu bytes, not %zu\n", state, e.size, size);
            return e.record;
        }
        // Remembers the first empty slot but keeps searching, because the wanted state may sit in
        // a later one.
        if (!e.record && !free) free = &e;
    }
    if (!free) FatalErrorf("No room for the settings of screen %i\n", state);
    free->record = std::calloc(1, size);
    if (!free->record) FatalErrorf("Out of memory\n");
    free->state = state;
    free->size = size;
    return free->record;
}

void Motif_FreeScreenSettings(MotifVars *motif) {
    for (MotifScreenSettings &e : motif->screenSettings) {
        std::free(e.record);
        // A null record is what marks a slot as free; the state and size left in it are ignored.
        e.record = nullptr;
    }
}

void MotifSound_Read(TxtParse *tp, const char *key, MotifSound *out) {
    // Stored before the read, so whatever the reader does not fill in stays at group -1, number 0.
    out->group = -1;
    out->number = 0;
    Param_ReadIntPair(&out->group, &out->number, tp, key);
}

// ---------------------------------------------------------------------------------
// Font references
// ---------------------------------------------------------------------------------

void FontSpec_Clear(FontSpec *spec) {
    // Index -1 means no font: FontSpec_Draw then draws nothing.
    spec->index = -1;
    spec->source = 0;
    spec->bank = 0;
    spec->alignment = 0;
    spec->red = spec->green = spec->blue = 256;
}

int FontSpec_Read(FontSpec *spec, TxtParse *parser, const char *key) {
    FontSpec_Clear(spec);
    const char *value = TP_GetValue(parser, key);
    if (!value) return 0;
    // The values come in the order index, bank, alignment, red, green, blue. Clearing beforehand
    // gives defaults to those the scan does not fill.
    int n = TP_ScanTuple(value, "%i,%i,%i,%i,%i,%i", &spec->index, &spec->bank, &spec->alignment, &spec->red,
                         &spec->green, &spec->blue);
    // Only slots 0 to 9 are accepted. The result still counts scanned values, so a written index
    // of 12 returns 1 with index -1; a result of 1 does not mean that the font can be drawn.
    if (spec->index < 0 || spec->index > 9) spec->index = -1;
    return n >= 1;
}

void FontSpec_Draw(const MotifVars *motif, const MatchState *ms, const FontSpec *spec, const char *text,
                   float x, float y) {
    if (!spec || spec->index < 0 || spec->index > 9 || !GameVars || !motif) return;
    // Source 0 picks one of the motif's own fonts; any other value takes the font from the fight
    // data through the match state.
    const Font *font = spec->source == 0 ? motif->fonts[spec->index] : Fight_Font(ms, spec->index);
    if (!font) return;
    float s = (float)motif->motifScale;
    // Position and glyph size share one factor, so coordinates are given in the motif's local
    // space: at scale 2, x = 100 is drawn at 200.
    Font_PrintScaled(text, font, x * s, y * s, s, s, spec->alignment, spec->bank, spec->red, spec->green,
                     spec->blue);
}

// ---------------------------------------------------------------------------------
// Screen size
// ---------------------------------------------------------------------------------

int SetGameResolution(int width, int height) {
    GameVarsRec *g = GameVars;
    // A size below 1 in either direction selects the configured game size for both.
    if (width < 1 || height < 1) {
        width = g->gameWidth;
        height = g->gameHeight;
    }
    if (g->screenBuffer) {
        // Sprite 0,0 of the buffer carries its current size; when that already matches, the buffer
        // is kept and nothing is recomputed.
        SpriteRec *rec = SprSet_GetSprite(g->screenBuffer, SprSet_FindSprite(g->screenBuffer, 0, 0));
        if (rec && rec->width == width && rec->height == height) return 1;
    }
    StatusLog_Printf("Setting game resolution %ix%i...", width, height);
    g->gameWidthF = width;
    g->gameHeightF = height;
    // The centre keeps its half pixel: a width of 640 gives 319.5.
    g->centerX = (width - 1) / 2.0;
    g->centerY = (height - 1) / 2.0;
    if (!g->noScreenBuffer) {
        if (g->screenBuffer) {
            // Both references to the old buffer must be dropped before it is freed, or rendering
            // would go on with a freed target.
            if (g_RenderTarget.set == g->screenBuffer) Render_SelectTarget(nullptr, 0);
            if (g->currentTarget == g->screenBuffer) g->currentTarget = nullptr;
            SprSet_Free(g->screenBuffer);
            g->screenBuffer = nullptr;
        }
        g->screenBuffer = RenderTarget_Create(g->depth, width, height);
        if (!g->screenBuffer) {
            ErrorPrintf("Can't allocate screen buffer.\n");
            return 0;
        }
        Render_SelectTarget(g->screenBuffer, 0);
        if (g_Render.Clear) g_Render.Clear(0);
        g->currentTarget = g->screenBuffer;
    }
    // 320 serves as the width until a motif has set its local space.
    g->motif->motifScale = g->gameWidthF / (g->motif->motifLocalW > 0 ? g->motif->motifLocalW : 320.0);
    StatusLog_Printf("OK\n");
    return 1;
}

// Keeps the configured width and derives the height from the local proportions; without fit, or
// with a size that is not positive, the configured resolution is used.
int SetScreenAspect(double localWidth, double localHeight, int fit) {
    GameVarsRec *g = GameVars;
    if (!fit || localWidth <= 0 || localHeight <= 0) return SetGameResolution(g->gameWidth, g->gameHeight);
    int width = g->gameWidth;
    // Adding 0.5 before floor rounds to the nearest pixel: width 640 with a local space of
    // 1280x720 gives 360.
    int height = SatTrunc(std::floor((float)width * (float)localHeight / (float)localWidth + 0.5f));
    // A very tall local space is capped by height, and the width is then derived instead: 100x1000
    // at width 640 would need height 6400, so it becomes 410x4096.
    if (height > 4096) {
        height = 4096;
        width = SatTrunc(std::floor(4096.0f * (float)localWidth / (float)localHeight + 0.5f));
    }
    return SetGameResolution(width, height);
}

// ---------------------------------------------------------------------------------
// The screens' groups
// ---------------------------------------------------------------------------------

int Motif_ReadDemo(TxtParse *tp, MotifVars *m) {
    // Set before the search, so the value also holds when the group is missing.
    m->demo.titleWaitTime = -1;
    if (Motif_OptionalGroup(tp, "Demo Mode")) {
        ReadDemo(tp, &m->demo);
        StatusLog_Printf("OK\n");
    }
    return 1;
}

int Motif_ReadGameOver(TxtParse *tp, MotifVars *m) {
    ReadStoryboardGroup(tp, "Game Over Screen", &m->gameOverEnabled, m->gameOverStoryboard,
                        sizeof m->gameOverStoryboard);
    // A missing group is no error, hence the constant 1; LoadMotif takes 0 from a section reader
    // as a failed load.
    return 1;
}

int Motif_ReadDefaultEnding(TxtParse *tp, MotifVars *m) {
    ReadStoryboardGroup(tp, "Default Ending", &m->defaultEndingEnabled, m->defaultEnding,
                        sizeof m->defaultEnding);
    return 1;
}

int Motif_ReadEndCredits(TxtParse *tp, MotifVars *m) {
    ReadStoryboardGroup(tp, "End Credits", &m->endCreditsEnabled, m->endCredits, sizeof m->endCredits);
    return 1;
}

// ---------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------

int LoadMotif(MatchState *ms, const MotifSectionReader *sections) {
    GameVarsRec *g = GameVars;
    MotifVars *m = g->motif;
    // Comes before the FindDataFile calls below, which resolve the names written in the motif.
    FindDataFile_SetMotifDir(m->motifDir);
    StatusLog_Printf("  Load system file %s...", m->motifFile);
    // The two parts are joined directly, so motifDir must end with its separator.
    std::string path = std::string(m->motifDir) + m->motifFile;
    TxtParse *tp = TP_Open(path.c_str());
    if (!tp) {
        ErrorPrintf("Can't open %s%s: %s\n", m->motifDir, m->motifFile, Platform_FileError());
        return 0;
    }
    StatusLog_Printf("OK\n");
    // A failed load leaves nothing behind.
    auto fail = [&]() {
        // This lambda frees the parser, so it may be used only while tp is still open.
        TP_Free(tp);
        Motif_Unload(ms);
        return 0;
    };

    // [Info]
    int lw = 320, lh = 240;
    if (Group(tp, "Info")) TP_GetTuple(tp, "localcoord", "%i,%i", &lw, &lh);
    SetLocalSpace(m, lw, lh);

    // [Files]
    if (!Group(tp, "Files")) {
        ErrorPrintf("Can't access [Files]\n");
        return fail();
    }
    StatusLog_Printf("  Load system spr...");
    char value[512];
    if (!TP_GetString(tp, "spr", value, sizeof value)) {
        ErrorPrintf("Missing spr file name in [Files]\n");
        return fail();
    }
    char found[TK_PATH_MAX];
    if (!FindDataFile(value, found, nullptr, nullptr)) return fail();
    m->sprites = SFF_Load(found);
    if (!m->sprites) {
        ErrorPrintf("Can't load %s: %s\n", value, Platform_FileError());
        return fail();
    }
    // The resolved path is kept because Motif_Reload loads the sprites from it without searching
    // again.
    Copy(m->sprPath, sizeof m->sprPath, found);
    StatusLog_Printf("OK\n");
    if (g->mixerOpen) {
        StatusLog_Printf("  Load system snd...");
        // A motif may leave out its sound file, but a file that is named must be found and load.
        // With the mixer closed the key is not read at all.
        if (TP_GetString(tp, "snd", value, sizeof value) && value[0]) {
            if (!FindDataFile(value, found, nullptr, nullptr)) return fail();
            m->sounds = Sound_LoadFile(found);
            if (!m->sounds) {
                ErrorPrintf("Can't load %s: %s\n", value, Platform_FileError());
                return fail();
            }
            Copy(m->sndPath, sizeof m->sndPath, found);
        }
        StatusLog_Printf("OK\n");
    }
    // Both paths are required and fail the load when absent or empty; the two storyboards after
    // them are optional, so their results are ignored.
    if (!TP_GetString(tp, "fight", m->fightPath, sizeof m->fightPath) || !m->fightPath[0]) return fail();
    if (!TP_GetString(tp, "select", m->selectPath, sizeof m->selectPath) || !m->selectPath[0]) return fail();
    TP_GetString(tp, "logo.storyboard", m->logoStoryboard, sizeof m->logoStoryboard);
    TP_GetString(tp, "intro.storyboard", m->introStoryboard, sizeof m->introStoryboard);
    StatusLog_Printf("  Load system fonts...");
    const char *folders[] = {m->motifDir, "./", "data/", "font/", nullptr};
    Font_LoadList(tp, m->fonts, folders);
    StatusLog_Printf("OK\n");

    // Animation groups.
    for (const char *h = TP_FirstGroup(tp); h; h = TP_NextGroup(tp)) {
        // The prefix test below needs the name without a leading bracket. The number 13 is the
        // length of "begin action " with its final space.
        if (h[0] == '[') ++h;
        if (std::strlen(h) < 13 || !StrNEqualNoCase(h, "begin action ", 13)) continue;
        StatusLog_Printf("  Load system anim...");
        // Called once, at the first matching group, and the result is taken as the motif's whole
        // animation set. A motif with no such group skips this without an error.
        m->anims = AIR_Parse(tp);
        if (!m->anims) {
            ErrorPrintf("Error loading anim\n");
            return fail();
        }
        StatusLog_Printf("OK\n");
        break;
    }

    // [Music]
    static const char *const tracks[MOTIF_BGM_COUNT] = {"title.bgm", "select.bgm", "vs.bgm", "victory.bgm"};
    // Cleared even without a [Music] group, so no track keeps an earlier description.
    for (int i = 0; i < MOTIF_BGM_COUNT; ++i)
        BGMDesc_Clear(&m->music[i]);
    if (Group(tp, "Music"))
        for (int i = 0; i < MOTIF_BGM_COUNT; ++i)
            BGMReadDesc(tp, tracks[i], &m->music[i]);

    // [Infobox], [Infobox Text]
    FontSpec_Clear(&m->infoboxFont);
    if (Group(tp, "Infobox")) FontSpec_Read(&m->infoboxFont, tp, "text.font");
    m->infoboxText[0] = 0;
    if (Group(tp, "Infobox Text"))
        for (const char *line = TP_FirstLine(tp); line; line = TP_NextLine(tp)) {
            // A line holding only "_" stands for an empty line; each other line keeps its text and
            // gains a line end. The append is bounded by the size of infoboxText.
            std::string add = std::strcmp(line, "_") == 0 ? "\n" : std::string(line) + "\n";
            StrAppendBounded(m->infoboxText, add.c_str(), (int)sizeof m->infoboxText);
        }

    // The list ends with a null entry and may itself be null. Sprites, sounds, fonts and
    // animations are in place by now, but the parser stands at whatever group was read last, so a
    // reader must select its own.
    for (const MotifSectionReader *read = sections; read && *read; ++read)
        if (!(*read)(tp, m)) return fail();

    // Backgrounds.
    static const char *const logs[MOTIF_BG_COUNT] = {"  Load TitleBG...", "VersusBG...", "VictoryBG...",
                                                     "SelectBG...", "OptionBG..."};
    for (int i = 0; i < MOTIF_BG_COUNT; ++i) {
        StatusLog_Printf("%s", logs[i]);
        if (ReadBackground(tp, m, i)) continue;
        // VictoryBG is the one background a motif can do without: the library error is cleared and
        // its slot stays null. Any other failure ends the load.
        if (i == MOTIF_BG_VICTORY) {
            StatusLog_Printf("Error loading VictoryBG\n");
            LibError_Clear();
            continue;
        }
        ErrorPrintf("Error loading %s\n", kBgNames[i]);
        return fail();
    }
    StatusLog_Printf("OK\n");
    TP_Free(tp);
    m->loaded = 1;

    StatusLog_Printf("  Loading fight data\n");
    // The parser is already freed here, so a failure unloads directly; going through fail() would
    // free it a second time.
    if (!FindDataFile(m->fightPath, found, nullptr, nullptr) || !Fight_ReadDef(ms, found)) {
        ErrorPrintf("Error loading fight data: %s\n", m->fightPath);
        Motif_Unload(ms);
        return 0;
    }
    StatusLog_Printf("  Fight data loaded OK\n");
    return 1;
}

void Motif_Unload(MatchState *ms) {
    if (!GameVars) return;
    MotifVars *m = GameVars->motif;
    Fight_Free(ms);
    // The backgrounds go before the animations and sprites they were built with.
    FreeBackgrounds(m);
    Roster_FreeGrid(); // the select screen's grid, which its reader made
    for (Font *&f : m->fonts)
        FreeFontSlot(f);
    if (m->anims) AnimSet_Free(m->anims);
    m->anims = nullptr;
    if (m->sounds) SoundSet_Free(m->sounds);
    m->sounds = nullptr;
    if (m->sprites) SprSet_Free(m->sprites);
    m->sprites = nullptr;
    // An empty path tells Motif_Reload that there is nothing to bring back.
    m->sprPath[0] = 0;
    m->sndPath[0] = 0;
    m->loaded = 0;
}

// Fonts, sounds, animations and the stored paths stay. Clearing loaded makes a second call do
// nothing and allows Motif_Reload to work.
void Motif_UnloadForMatch(void) {
    MotifVars *m = GameVars->motif;
    if (!m->loaded) return;
    StatusLog_Printf("Unloading system background data...");
    FreeBackgrounds(m);
    StatusLog_Printf("sprite data...");
    if (m->sprites) SprSet_Free(m->sprites);
    m->sprites = nullptr;
    StatusLog_Printf("OK\n");
    m->loaded = 0;
}

void Motif_Reload(void) {
    GameVarsRec *g = GameVars;
    MotifVars *m = g->motif;
    if (m->loaded) return;
    // The sprites must be back before the backgrounds, since ReadBackground passes them on.
    if (!m->sprites && m->sprPath[0]) {
        StatusLog_Printf("Reloading system sprite data...");
        m->sprites = SFF_Load(m->sprPath);
        if (!m->sprites) FatalErrorf("Out of memory loading system file %s\n", m->sprPath);
    }
    if (!m->sounds && m->sndPath[0] && g->mixerOpen) {
        StatusLog_Printf("Reloading system sound data...");
        m->sounds = Sound_LoadFile(m->sndPath);
        if (!m->sounds) FatalErrorf("Out of memory loading system file %s\n", m->sndPath);
    }
    // Only a motif that was loaded (its sprite path is kept) has anything to reload.
    bool missing = false;
    // VictoryBG is not counted: its slot may be empty because its load failed, and that alone
    // should not reopen the system file.
    for (int i = 0; i < MOTIF_BG_COUNT; ++i)
        if (i != MOTIF_BG_VICTORY && !m->backgrounds[i] && m->sprPath[0]) missing = true;
    if (missing) {
        StatusLog_Printf("Reloading system background data...");
        std::string path = std::string(m->motifDir) + m->motifFile;
        TxtParse *tp = TP_Open(path.c_str());
        if (!tp) FatalErrorf("Out of memory loading system file %s\n", path.c_str());
        for (int i = 0; i < MOTIF_BG_COUNT; ++i) {
            if (m->backgrounds[i]) continue;
            // VictoryBG is tried again along with the others, with the same tolerance for failure
            // as in LoadMotif.
            if (!ReadBackground(tp, m, i) && i != MOTIF_BG_VICTORY) {
                TP_Free(tp);
                FatalErrorf("Error reloading %s\n", kBgNames[i]);
            }
        }
        TP_Free(tp);
        StatusLog_Printf("OK\n");
    }
    m->loaded = 1;
}

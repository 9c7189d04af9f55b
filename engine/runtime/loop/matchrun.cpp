// The runtime's side of the match (see matchrun.h).
#include "engine/runtime/loop/matchrun.h"

#include <SDL_mixer.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The AddressSanitizer allocator's count of the bytes in use (its runtime exports it).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/audio/bgm.h"
#include "engine/characters/player.h"
#include "engine/characters/projectile.h"
#include "engine/graphics/render.h"
#include "engine/match/match.h"
#include "engine/runtime/config/cmdline.h"
#include "engine/runtime/config/config.h"
#include "engine/runtime/loop/fade.h"
#include "engine/runtime/loop/frameloop.h"
#include "engine/runtime/loop/screenctx.h"
#include "engine/runtime/base/screencoords.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/input/input.h"
#include "engine/runtime/motif/motif.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/runtime/base/runningmatch.h"
#include "engine/runtime/loop/matchlayer.h"
#include "engine/runtime/base/timer.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"
#include "engine/support/satmath.h"

void (*g_MatchTrace)(const char *step) = nullptr;
namespace {

void Trace(const char *step) {
    if (g_MatchTrace) g_MatchTrace(step);
}

uint64_t SessionNext(void) {
    SessionRng_Next();
    return GameVars->sessionRng.state;
}

void StartFade(int frames, int out) {
    ScreenFadeRec *f = GameVars->fade;
    if (!f) return;
    f->kind = 1;
    f->frame = 0;
    f->duration = frames;
    f->fadeOut = out;
}

int FadeRunning(void) {
    return GameVars->fade && GameVars->fade->kind != 0;
}

void StopSounds(void) {
    if (GameVars->mixerOpen) Mix_HaltChannel(-1);
}

// Clears the screen and presents it (between rounds); the frame is drawn again.
void ClearAndPresent(int times) {
    GameVars->skipDrawing = 0;
    for (int i = 0; i < times; ++i) {
        if (g_Render.Clear) g_Render.Clear(0);
        PresentScreen();
    }
}

void CameraOrigin(const MatchState *ms, double *x, double *y) {
    *x = Camera_OriginX(ms);
    *y = Camera_OriginY(ms);
}

void RestartTiming(void) {
    Timer_MarkFrame();
}

// The stage music starts held paused; the frame loop lets it play once music should play.
void PrebufferMusic(void) {
    if (GameVars->musicHostUp) BGMPrebuffer();
}

// After [Demo Mode] intro.waitcycles demo fights the title screen plays its intro again.
void DemoFightEnded(void) {
    GameVarsRec *g = GameVars;
    if (++g->match->demoMatchCount >= g->motif->demo.introWaitCycles) {
        g->match->demoMatchCount = 0;
        if (g->motif) g->motif->introPlayed = 0;
    }
}

const MatchImports kImports = {.version = MATCH_IMPORTS_VERSION,
                               .sessionNext = SessionNext,
                               .startFade = StartFade,
                               .fadeRunning = FadeRunning,
                               .clearAndPresent = ClearAndPresent,
                               .restartTiming = RestartTiming,
                               .stopSounds = StopSounds,
                               .cameraOrigin = CameraOrigin,
                               .keyHeld = Input_MergedState,
                               .prebufferMusic = PrebufferMusic,
                               .demoFightEnded = DemoFightEnded,
                               .host = nullptr}; // MatchRun_Imports hands the caller's

// Test runs (TK_TEST_TICK_HASH=file) get one line per match tick: the match's tick count and a
// hash of the round and the players, so that two runs can be compared tick by tick.
// A file of a test hook, written for the rest of the run: a new file put at its name at once
// through the kit's writer (no link at the name is followed); null when it cannot be.
FILE *OpenHookFile(const char *path) {
    SafeOutput out;
    if (SafeOutput_OpenOwn(&out, path, "w") && SafeOutput_Place(&out)) return out.file;
    std::fprintf(stderr, "Can't write %s: %s\n", path, out.error);
    SafeOutput_Discard(&out);
    return nullptr;
}

FILE *TickHashFile(void) {
    static FILE *file = nullptr;
    static bool opened = false;
    if (!opened) {
        opened = true;
        const char *path = std::getenv("TK_TEST_TICK_HASH");
        if (path && path[0]) file = OpenHookFile(path);
    }
    return file;
}

void WriteTickHash(const MatchState *ms) {
    FILE *file = TickHashFile();
    if (!file) return;
    const uint64_t hash = Match_TickHash(ms);
    static int ticks = 0;
    std::fprintf(file, "%d %016llx\n", ticks++, (unsigned long long)hash);
    std::fflush(file);
}

} // namespace

MatchImports MatchRun_Imports(const MatchHost *host) {
    MatchImports imports = kImports;
    imports.host = host;
    return imports;
}

void MatchRun_CheckExports(const MatchExports *exports) {
    if (exports->version != MATCH_EXPORTS_VERSION)
        FatalErrorf("The match's export table is of version %d; the engine drives version %d\n",
                    exports->version, (int)MATCH_EXPORTS_VERSION);
}

void MatchRun_TestHooksAfterMatch(void) {
    static int matches = 0;
    ++matches;
    // TK_TEST_MEMSTATS=file: the bytes the allocator holds for the program after each match.
    static FILE *stats = nullptr;
    static bool opened = false;
    if (!opened) {
        opened = true;
        const char *path = std::getenv("TK_TEST_MEMSTATS");
        if (path && path[0]) stats = OpenHookFile(path);
    }
    if (stats) {
#if defined(__SANITIZE_ADDRESS__)
        unsigned long long bytes = (unsigned long long)__sanitizer_get_current_allocated_bytes();
#else
        unsigned long long bytes = (unsigned long long)mallinfo2().uordblks;
#endif
        std::fprintf(stats, "%d %llu\n", matches, bytes);
        std::fflush(stats);
    }
    // TK_TEST_QUIT_MATCHES=n: the window is asked to close once n matches have ended.
    const char *quit = std::getenv("TK_TEST_QUIT_MATCHES");
    if (quit && quit[0] && matches >= std::atoi(quit)) g_CloseWindow = 1;
}

void MatchRun_Configure(RunningMatch *match, const ScreenContext *screen) {
    GameVarsRec *g = GameVars;
    MatchConfig c;
    MatchConfig_Init(&c);
    // The rules as the configuration and the options left them; the mode of the match beside them.
    c.rules = *g->rules;
    if (c.rules.lifeOption <= 0) c.rules.lifeOption = 100;
    const bool training = (screen && screen->matchMode == MatchMode::Training) ||
                          match->script.matchMode == MatchMode::Training;
    c.rules.mode = training ? MatchMode::Training : MatchMode::Ordinary;
    c.trainingSide = screen && screen->startSide == 1 ? 1 : 0;
    c.matchNo = g->match->sessionMatches;
    if (g_LaunchOptions) c.launch = g_LaunchOptions->overrides;
    c.gameWidth = g->gameWidth > 0 ? g->gameWidth : 320;
    c.animList = g->persistAnims;
    c.afterImagePool = g->afterImagePool;
    c.sessionModulus = g->sessionRng.modulus ? g->sessionRng.modulus : 2147483647u;
    if (g->input) {
        static_assert(sizeof(KeySet) == sizeof(int) * KEYSLOT_COUNT, "a key set fills a player's keys");
        c.keySets[0] = g->input->keysDefault[0];
        c.keySets[1] = g->input->keysDefault[1];
    }
    // An arcade or survival match may be followed by a screen that poses its players.
    c.keepPlayers = g->match->seriesRunning && !g->match->quickVersus && !g->match->demoMode;
    Match_Configure(match->state, &c);
}

int MatchRun_SetupFromCommandLine(MatchState *ms) {
    const LaunchOptions *o = g_LaunchOptions;
    if (!o) return 0;
    // Each side's team is built here and handed to the match as each member joins it.
    TeamSide sides[2];
    for (int s = 0; s < 2; ++s) {
        std::memset(&sides[s], 0, sizeof sides[s]);
        sides[s].count = 1;
        Match_SetTeam(ms, s, &sides[s]);
    }
    const RosterTable &r = *Roster_Table();
    int rosterOf[4] = {-1, -1, -1, -1};
    for (int i = 0; i < 4; ++i) {
        const char *name = o->playerName[i];
        if (!name[0]) continue;
        int index = -1;
        for (int k = 0; k < i; ++k)
            if (rosterOf[k] >= 0 && !std::strcmp(o->playerName[k], name)) index = rosterOf[k];
        if (index < 0) {
            if (!r.entries || r.count >= r.capacity) return 0;
            RosterEntry e;
            std::memset(&e, 0, sizeof e);
            const char *slash = std::strrchr(name, '/');
            if (!slash) slash = std::strrchr(name, '\\');
            if (slash) {
                int dirLen = (int)(slash - name) + 1;
                bool chars = !strncasecmp(name, "chars", 5);
                std::snprintf(e.folder, sizeof e.folder, "%s%.*s", chars ? "" : "chars/", dirLen, name);
                std::snprintf(e.defName, sizeof e.defName, "%s", slash + 1);
            } else {
                std::snprintf(e.folder, sizeof e.folder, "chars/%s/", name);
                std::snprintf(e.defName, sizeof e.defName, "%s.def", name);
            }
            char path[TK_PATH_MAX * 2];
            std::snprintf(path, sizeof path, "%s%s", e.folder, e.defName);
            TxtParse *def = TP_Open(path);
            if (!def) {
                // A fighter named on the command line that cannot be opened ends the run, as a
                // missing stage does: the match is not played without it.
                ErrorPrintf("Can't open %s: %s\n", path, Platform_FileError());
                FatalErrorf("Error loading p%i\n", i + 1);
            }
            if (TP_FindGroup(def, "Info") >= 0)
                TP_GetTuple(def, "pal.defaults", "%i,%i,%i,%i", &e.defaultPalettes[0], &e.defaultPalettes[1],
                            &e.defaultPalettes[2], &e.defaultPalettes[3]);
            TP_Free(def);
            for (int k = 0; k < 4; ++k)
                if (e.defaultPalettes[k] < 1 || e.defaultPalettes[k] > ROSTER_PALETTES)
                    e.defaultPalettes[k] = k + 1;
            e.boss = -1;
            e.cell = -1;
            e.order = -1;
            index = Roster_Append(&e);
        }
        rosterOf[i] = index;
        TeamSide &side = sides[i % 2];
        TeamRec &rec = side.records[0];
        TeamMember &m = rec.members[rec.memberCount];
        m.slot = i + 1;
        m.rosterIndex = index;
        m.controller = i % 2;
        m.palette = o->color[i] >= 0 ? o->color[i] : r.entries[index].defaultPalettes[i] - 1;
        m.computer = 0;
        ++rec.memberCount;
        ++side.selected;
        if (rec.memberCount > 1) rec.mode = TEAM_SIMUL;
        Match_SetTeam(ms, i % 2, &side);
    }
    int rounds = o->rounds < 2 ? 1 : o->rounds;
    Fight_SetMatchWins(ms, rounds);
    if (o->stageName[0]) {
        char path[STAGE_PATH_MAX];
        if (o->stageName[0] == '/' || o->stageName[0] == '\\')
            std::snprintf(path, sizeof path, "%s", o->stageName);
        else
            std::snprintf(path, sizeof path, "stages/%s", o->stageName);
        size_t n = std::strlen(path);
        if (n > 4 && strcasecmp(path + n - 4, ".def") != 0 && n + 4 < sizeof path) std::strcat(path, ".def");
        Stage_SetNextPath(ms, path);
    }
    return 1;
}

GameflowState MatchRun_InitSeries(ScreenContext &screen) {
    GameVarsRec *g = GameVars;
    MatchState *ms = screen.match->state;
    Match_ClearSeries(ms);
    // The select screen starts the series it chooses; the others (quick versus, the demo's own
    // teams) are no arcade or survival series.
    MatchVars *m = g->match;
    m->seriesRunning = m->survival = m->humanSide = 0;
    m->seriesWins = m->seriesMatches = m->opponentsLeft = m->nextTeamSize = 0;
    if (g->match->quickVersus) return GAMEFLOW_STAGE;
    if (g->match->demoMode && screen.motif && !screen.motif->demo.selectEnabled) {
        MatchRun_Configure(screen.match, &screen);
        Match_RandomTeams(ms);
        return GAMEFLOW_STAGE;
    }
    return GAMEFLOW_SELECT;
}

void MatchRun_SelectStage(MatchState *ms) {
    GameVarsRec *g = GameVars;
    ++g->match->sessionMatches;
    // A continued series plays its match again under the same number.
    Match_CountNextMatch(ms);
    if (g->match->quickVersus) {
        Stage_SetNextPath(ms, "");
        MatchRun_SetupFromCommandLine(ms);
        if (!Stage_NextPath(ms)[0]) {
            Stage_SetNextPath(ms, g->startStage);
            StatusLog_Printf("No stage named (-s): the start stage %s of %s\n", g->startStage, CONFIG_FILE);
        }
    }
    Stage_SetNextMusic(ms, "");
    // Arcade play: the next opponents take the opponent side, and the stage and music of the
    // last one placed (a continued series keeps its stage).
    if (Match_ArcadeSide(ms)) {
        g->match->nextTeamSize = Select_NextTeamSize(ms);
        const int last = Select_FillArcadeOpponents(ms);
        if (last >= 0 && last < Roster_Table()->count && Roster_Table()->entries) {
            const RosterEntry &e = Roster_Table()->entries[last];
            if (!(Match_Continued(ms) && Stage_NextPath(ms)[0])) Stage_SetNextPath(ms, e.stage);
            Stage_SetNextMusic(ms, e.music);
        }
    }
    if (!Stage_NextPath(ms)[0] || !strcasecmp(Stage_NextPath(ms), "random")) {
        if (Roster_Table()->stageCount <= 0)
            Stage_SetNextPath(ms, g->startStage);
        else
            Stage_SetNextPath(
                ms, Roster_Table()->stages[SessionRng_Next() % (uint32_t)Roster_Table()->stageCount].path);
    }
}

// The roster entry of the human side's first chosen character, or null.
static const RosterEntry *HumanSideFirstEntry(const MatchState *ms) {
    const int side = GameVars->match->humanSide;
    if (side != 1 && side != 2) return nullptr;
    const TeamSide &t = *Match_Team(ms, side - 1);
    if (t.count < 1 || t.records[0].memberCount < 1) return nullptr;
    const int index = t.records[0].members[0].rosterIndex;
    if (index < 0 || index >= Roster_Table()->count || !Roster_Table()->entries) return nullptr;
    return &Roster_Table()->entries[index];
}

int MatchRun_FirstCharIntro(const MatchState *ms, char *path, size_t size) {
    const RosterEntry *e = HumanSideFirstEntry(ms);
    if (!e || !e->introStoryboard[0] || size == 0) return 0;
    std::snprintf(path, size, "%s", e->introStoryboard);
    return 1;
}

int MatchRun_FirstCharDir(const MatchState *ms, char *dir, size_t size) {
    const RosterEntry *e = HumanSideFirstEntry(ms);
    if (!e || size == 0) return 0;
    std::snprintf(dir, size, "%s", e->folder);
    return 1;
}

int MatchRun_HumanSideFirstEnding(const MatchState *ms, char *path, int size) {
    const RosterEntry *e = HumanSideFirstEntry(ms);
    if (!e || !e->endingStoryboard[0] || size <= 0) return 0;
    char joined[TK_PATH_MAX * 2];
    JoinPath(e->endingStoryboard, e->folder, joined);
    const bool inFolder = std::strlen(joined) < TK_PATH_MAX && FileExists(joined);
    std::snprintf(path, (size_t)size, "%s", inFolder ? joined : e->endingStoryboard);
    return 1;
}

int MatchRun_Tick(LoopContext *ctx) {
    GameVarsRec *g = GameVars;
    MatchState *ms = ctx->match->state;
    Trace("MatchRun_Tick");
    if (!ctx->match->matchLoaded) return 0;
    // The match answers only once its assets are loaded (the tick hash follows its ticks).
    const bool running = Match_Running(ms);
    int keys[64];
    int count = 0;
    KeyEventRing &ring = g->input->keyEvents;
    while (ring.count > 0 && ring.entries && ring.capacity > 0) {
        int code = ring.entries[ring.first];
        ring.first = (ring.first + 1) % ring.capacity;
        --ring.count;
        if (code == 0) break;
        if (count < (int)(sizeof keys / sizeof keys[0])) keys[count++] = code;
    }
    int exitFlag = ctx->finishing;
    int exitValue = 0;
    MatchLoop loop{ctx->mode, &exitFlag, &exitValue, ctx->frameCount, ctx->posesPlayers};
    int r = g->matchExports->tick(ms, &loop, g->paused, keys, count);
    if (running) WriteTickHash(ms);
    if (exitFlag && !ctx->finishing) {
        ctx->finishing = 1;
        ctx->fadeOutCount = ctx->fadeOutTime;
    }
    if (running && Match_Ended(ms)) g->match->winningSide = Match_Winner(ms);
    return r;
}

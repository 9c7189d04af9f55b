/*
 * Runs the engine inside a test and turns its state into named numbers, texts and pictures. The
 * constructor builds the game folder, starts the engine there and notes the roster's size, which
 * Play needs to reset the session before each match. Play then hands the engine's own frame loop a
 * wrapper around the match tick, and that wrapper calls the test's callback, where Look, Picture
 * and Key are meant to be used. The callback and the command line are kept in globals, so one Game
 * at a time can exist and one Play can run.
 */
#include "tests/e2e/ingame.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/audio/bgm.h"
#include "engine/audio/sound.h"
#include "engine/characters/charcache.h"
#include "engine/characters/player.h"
#include "engine/characters/projectile.h"
#include "engine/match/match.h"
#include "engine/match/matchown.h"
#include "engine/match/matchstate.h"
#include "engine/match/roster.h"
#include "engine/records/explodrec.h"
#include "engine/records/fight.h"
#include "engine/records/playerrec.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/runtime/base/runningmatch.h"
#include "engine/runtime/loop/frameloop.h"
#include "engine/runtime/loop/matchlayer.h"
#include "engine/runtime/loop/matchrun.h"
#include "engine/runtime/loop/screenctx.h"
#include "engine/runtime/screens/gameflow.h"
#include "engine/runtime/startup/startup.h"
#include "engine/graphics/anim.h"
#include "engine/support/log.h"
#include "engine/support/slotarray.h"
#include "tests/common/files.h"

namespace ingame {

namespace {

// The match being played: its frame callback, its length, the first frame it draws.
struct Playing {
    // Borrowed from Play's argument, so it is valid only while RunLoop runs.
    const std::function<bool(int)> *each = nullptr;
    int maxFrames = 0;
    int drawFrom = 0;
};
// Update finds the callback here because its `user` argument already belongs to the match layer.
Playing g_playing;

// g_argv points into the strings of g_args, so changing g_args leaves those pointers stale.
std::vector<std::string> g_args;
std::vector<char *> g_argv;
int g_rosterCount = 0;
std::string g_startFolder;

// The engine's tick runs first, so the callback sees the state this frame has just produced, and
// the tick's own result is handed back unchanged.
int Update(LoopContext *ctx, void *user) {
    const int r = MatchLoop_Update(ctx, user);
    const int frame = (int)ctx->frameCount;
    // The callback stands first in the condition so that it is also called for the last frame.
    // With maxFrames 3 it sees frames 0, 1 and 2, and at frame 2 the test 3 < 3 ends the match.
    const bool goOn = (*g_playing.each)(frame) && frame + 1 < g_playing.maxFrames;
    if (!goOn) {
        ctx->finishing = 1;
        // With no fade-out frames counted, the match ends without a fade after the test's last
        // frame.
        ctx->fadeOutCount = 0;
    }
    if (frame < g_playing.drawFrom) GameVars->skipDrawing = 1;
    return r;
}

// The picture on the window's surface (what the last frame presented), as 24-bit RGB.
tkt::Picture WindowPicture() {
    // Stays empty, with no pixels, when there is no window surface or the copy cannot be made.
    tkt::Picture p;
    SDL_Surface *screen = SDL_GetVideoSurface();
    if (!screen) return p;
    // The masks put red in the lowest byte, so on a little-endian machine the bytes lie in memory
    // as R, G, B whatever format the window has.
    SDL_Surface *rgb =
        SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
    if (!rgb) return p;
    SDL_BlitSurface(screen, nullptr, rgb, nullptr);
    p.width = rgb->w;
    p.height = rgb->h;
    p.bpp = 24;
    p.pixels.resize((size_t)p.width * p.height * 3);
    SDL_LockSurface(rgb);
    // Rows are copied one at a time because SDL may pad them: a width of 321 needs 963 bytes a
    // row, while the pitch is 964.
    for (int y = 0; y < p.height; ++y)
        std::memcpy(&p.pixels[(size_t)y * p.width * 3], (const uint8_t *)rgb->pixels + (size_t)y * rgb->pitch,
                    (size_t)p.width * 3);
    SDL_UnlockSurface(rgb);
    SDL_FreeSurface(rgb);
    return p;
}

// The text is limited by the 4096-byte buffer; a player without a clipboard gives an empty string.
std::string ClipboardText(const TextRing *ring) {
    if (!ring) return "";
    char text[4096] = "";
    TextRing_CopyTail((int)sizeof text, -1, ring, text);
    return text;
}

void AddPlayer(View &v, const std::string &name, const PlayerRec *p) {
    auto &f = v.facts;
    f[name + ".id"] = p->id;
    f[name + ".stateno"] = p->stateno;
    f[name + ".prevstateno"] = p->prevstateno;
    f[name + ".statetime"] = p->stateTime;
    f[name + ".statetype"] = (int)p->stateType;
    f[name + ".movetype"] = (int)p->moveType;
    f[name + ".physics"] = (int)p->physics;
    f[name + ".ctrl"] = p->ctrl;
    f[name + ".facing"] = p->facing;
    f[name + ".life"] = p->life;
    f[name + ".power"] = p->power ? *p->power : 0;
    f[name + ".alive"] = p->alive;
    f[name + ".visible"] = p->visible;
    f[name + ".x"] = p->pos.x;
    f[name + ".y"] = p->pos.y;
    f[name + ".velx"] = p->vel.x;
    f[name + ".vely"] = p->vel.y;
    const AnimInst *a = p->animInst;
    // The slot is turned into the action's number, which is what a test knows; -1 stands for no
    // animation or no action.
    f[name + ".anim"] =
        a && a->set && a->actionSlot >= 0 ? SlotArray_KeyNumber(a->set->actions, a->actionSlot) : -1;
    f[name + ".hitcount"] = p->hitCount;
    f[name + ".movecontact"] = p->moveContact;
    f[name + ".attackmul"] = p->attackMul;
    f[name + ".defencemul"] = p->defenceMul;
    f[name + ".sprpriority"] = p->sprPriority;
    f[name + ".projectiles"] = p->projs ? Proj_Count(p->projs) : 0;
    f[name + ".inputlock"] = p->inputLock;
    // Entries without a target are skipped, so this is the number of targets held and not the size
    // of the list.
    int targets = 0;
    for (const TargetEntry &t : p->targets)
        if (t.target) ++targets;
    f[name + ".targets"] = targets;
    f[name + ".fall"] = p->ghv.fall;
    for (int i = 0; i < 60; ++i)
        f[name + ".var" + std::to_string(i)] = p->var[i];
    for (int i = 0; i < 40; ++i)
        f[name + ".fvar" + std::to_string(i)] = p->fvar[i];
    v.texts[name + ".clipboard"] = ClipboardText(p->clipboard);
}

} // namespace

// NaN is unequal to every number, itself included, so an equality check on a misspelt or absent
// fact fails, where a default of 0 could pass.
double View::Get(const std::string &name) const {
    auto it = facts.find(name);
    return it == facts.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
}

// The checks here are EXPECT because googletest's ASSERT macros return from the function, which a
// constructor does not allow.
Game::Game(const std::vector<std::string> &args,
           const std::vector<std::pair<std::string, std::string>> &edits) {
    folder_ = tkt::CurrentDir() + "/game";
    tkt::RemoveTree(folder_);
    EXPECT_TRUE(tkt::CopyTree(TK_GAME_DIR, folder_));
    std::string cfg = tkt::ReadFile(TK_SOURCE_DIR "/data/tarko.cfg");
    std::vector<std::pair<std::string, std::string>> all = edits;
    // Edits are applied in order, each to the first match only, and a later one sees the text the
    // earlier ones left. An edit that already changes "Speedup = 0" would make this one fail to
    // find its text.
    all.push_back({"Speedup = 0", "Speedup = 1"});
    for (const auto &e : all) {
        const size_t at = cfg.find(e.first);
        EXPECT_NE(at, std::string::npos) << e.first;
        if (at != std::string::npos) cfg.replace(at, e.first.size(), e.second);
    }
    EXPECT_TRUE(tkt::WriteFile(folder_ + "/data/tarko.cfg", cfg));
    g_startFolder = tkt::CurrentDir();
    EXPECT_EQ(chdir(folder_.c_str()), 0);
    // SDL reads the driver names when it initialises, so they must be set before EngineStart.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    g_args = {"tarko"};
    g_args.insert(g_args.end(), args.begin(), args.end());
    // Pointers are taken only once g_args is complete, since a growing vector moves its strings.
    // The closing null is not counted in argc.
    g_argv.clear();
    for (std::string &a : g_args)
        g_argv.push_back(&a[0]);
    g_argv.push_back(nullptr);
    EXPECT_EQ(EngineStart((int)g_args.size(), g_argv.data()), 1);
    // The audio device takes no samples: a sound the match starts plays on until the match
    // stops it (or ends), whatever time the frames take, so that what the match played is
    // there to see after any frame.
    SDL_PauseAudio(1);
    Select_InitCharInfo(GameVars->matchHost);
    g_rosterCount = Roster_Writable()->count;
}

// The engine stops while its game folder is still the working folder; only then does the test's
// own folder come back.
Game::~Game() {
    EngineStop();
    EXPECT_EQ(chdir(g_startFolder.c_str()), 0);
}

// A failed ASSERT leaves only this function, so the calling test runs on with a half-made
// character.
void Game::AddCharacter(const std::string &name, const std::string &states) {
    const std::string dir = folder_ + "/chars/" + name;
    tkt::RemoveTree(dir);
    ASSERT_TRUE(tkt::CopyTree(folder_ + "/chars/basic", dir));
    ASSERT_TRUE(tkt::WriteFile(dir + "/" + name + ".def", tkt::ReadFile(dir + "/basic.def")));
    tkt::RemoveTree(dir + "/basic.def");
    const std::string cns = tkt::ReadFile(dir + "/basic.cns");
    ASSERT_FALSE(cns.empty());
    // The added newline keeps the first line of `states` off the end of a last line that has none.
    ASSERT_TRUE(tkt::WriteFile(dir + "/basic.cns", cns + "\n" + states));
}

tkt::Picture Game::Play(const std::function<bool(int frame)> &each, int maxFrames, int drawFrom) {
    GameVarsRec *g = GameVars;
    RunningMatch *match = Engine_Match();
    MatchState *ms = match->state;
    // The session as it started: the same seed, the first match, the command line's fighters
    // read afresh.
    SessionRng_Seed((uint32_t)g->sessionSeedOption);
    g->gameTick = 0;
    g->match->sessionMatches = 0;
    ms->round.matchCount = 0;
    Char_CacheFlush(); // the roster's entries hold the cached characters
    // Entries added since start-up fall outside the count again.
    Roster_Writable()->count = g_rosterCount;
    ScreenContext screen = Gameflow_ScreenContext(GAMEFLOW_SERIES, match);
    MatchRun_InitSeries(screen);
    MatchRun_SelectStage(ms);
    // The context was made for the series row, but the loop is to run in the match's mode.
    screen.loopMode = Gameflow_Row(GAMEFLOW_MATCH)->loopMode;
    LoopContext ctx;
    MatchLoop_Setup(&ctx, &screen);
    EXPECT_NE(ctx.user, nullptr);
    if (!ctx.user) return tkt::Picture();
    // Must follow MatchLoop_Setup, which fills the context; the wrapper calls MatchLoop_Update
    // itself.
    ctx.update = Update;
    g_playing = Playing{&each, maxFrames, drawFrom};
    RunLoop(&ctx);
    // Drops the pointer to the caller's callback before it can dangle.
    g_playing = Playing{};
    std::free(ctx.user);
    // The players are released only after the loop has ended, so facts about them have to be
    // gathered inside `each`.
    Match_ReleasePlayers(ms);
    return WindowPicture();
}

tkt::Picture Game::Picture() {
    return WindowPicture();
}

View Game::Look() {
    View v;
    MatchState *ms = Engine_Match()->state;
    const RoundState &rs = ms->round;
    auto &f = v.facts;
    f["round.no"] = rs.roundNo;
    f["round.state"] = (int)rs.state;
    f["round.timer"] = rs.roundTimer;
    f["round.winner"] = rs.winner;
    f["round.wintype"] = (int)rs.winType;
    f["round.wins1"] = rs.wins[1];
    f["round.wins2"] = rs.wins[2];
    f["round.slowrate"] = rs.slowRate;
    f["round.pause"] = rs.pauseIndex;
    f["match.over"] = rs.matchOver;
    // Absent until the match is over, so Has tells an undecided match from a decided one.
    if (rs.matchOver) f["match.winner"] = rs.matchWinner;
    f["camera.x"] = ms->camera.x;
    f["camera.y"] = ms->camera.y;
    f["camera.zoom"] = ms->camera.zoom;
    f["camera.shake"] = ms->camera.shakeOffset;
    const FightRec &fight = ms->fight;
    for (int s = 1; s <= 4; ++s)
        f["quote" + std::to_string(s)] = fight.victoryQuote[s];
    // the music worker runs its commands on a thread of its own: what it holds once it has run
    // every command queued so far
    BGMWaitForWorker(30000);
    f["music.paused"] = BGMIsPaused();
    int explods = 0;
    if (const ExplodList *list = ms->fightScreen.playerExplods)
        for (int i = 0; i < list->capacity; ++i)
            if (list->items[i].active) ++explods;
    f["explods"] = explods;
    // A side without a root player adds no facts at all, and Get then answers NaN for its names.
    for (int n = 1; n <= 2; ++n)
        if (const PlayerRec *p = Match_RootPlayer(ms, n)) AddPlayer(v, "p" + std::to_string(n), p);
    const PlayerTable *t = &ms->players;
    int helpers = 0;
    // Helpers are numbered by slot order, not by identity. With helpers in slots 5 and 7 they are
    // helper1 and helper2; once slot 5 is vacated, the one in slot 7 becomes helper1. Compare ids
    // to follow one helper across frames.
    for (int i = 5; i < PLAYER_TABLE_SLOTS; ++i) {
        const PlayerRec *p = t->slots[i];
        if (!Player_IsEnabled(p) || p->kind != PlayerKind::Helper) continue;
        ++helpers;
        AddPlayer(v, "helper" + std::to_string(helpers), p);
    }
    f["helpers"] = helpers;
    // The sounds playing, counted by the owner key of their channel (a player's channel, -1 for
    // the sounds of no owner): every sound the match started and did not stop (the device is
    // paused).
    if (g_SoundMixer.slots)
        for (int i = 0; i < g_SoundMixer.slotCount; ++i) {
            const SoundSlot &s = g_SoundMixer.slots[i];
            // The channel is tested first because Mix_Playing(-1) counts all playing channels. A
            // key with nothing playing gets no entry, so Get gives NaN for it and not 0.
            if (s.key != 0 && s.channel >= 0 && Mix_Playing(s.channel))
                f["sound." + std::to_string(s.key)] += 1;
        }
    return v;
}

// Takes effect at the next Play, which seeds the generator from this option.
void Game::SetSessionSeed(int seed) {
    GameVars->sessionSeedOption = seed;
}

void Game::Key(int sym, bool down) {
    // SDL copies the event into its queue, so a local is enough. Only the key symbol is filled in;
    // scancode, modifiers and unicode stay zero.
    SDL_Event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.type = ev.type;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = (SDLKey)sym;
    SDL_PushEvent(&ev);
}

std::string Game::Log() const {
    return tkt::ReadFile(folder_ + "/tarko.log");
}

} // namespace ingame

// The match tick and the worlds the players read while a match runs (see match.h).
#include "engine/match/match.h"

#include <cmath>
#include <cstring>

#include "engine/characters/afterimage.h"
#include "engine/characters/ai.h"
#include "engine/characters/explod.h"
#include "engine/characters/player.h"
#include "engine/characters/playerbounds.h"
#include "engine/characters/playerdraw.h"
#include "engine/characters/playerhits.h"
#include "engine/characters/playerinput.h"
#include "engine/characters/playerqueries.h"
#include "engine/characters/projectile.h"
#include "engine/graphics/anim.h"
#include "engine/match/camera.h"
#include "engine/match/fightdraw.h"
#include "engine/match/fightscreen.h"
#include "engine/match/matchhost.h"
#include "engine/match/stage.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/ctrlworld.h"
#include "engine/support/slotarray.h"

namespace {

TrigWorld g_trig;
SCtrlWorld g_ctl;
PlayerWorld g_world;
PlayerArena g_arena;
bool g_installed = false;
int g_runs[PLAYER_TABLE_SLOTS];
int g_lastX[PLAYER_TABLE_SLOTS];

const FightRound &Round() {
    return g_FightVars.screen.round;
}

void ArenaCamera(PlayerCamera *out) {
    const CameraVars &c = g_Camera;
    out->left = c.left;
    out->right = c.right;
    out->x = c.x;
    float zoom = c.zoom > 0 ? c.zoom : 1.0f;
    out->scale = zoom * (c.zoomFactor > 0 ? c.zoomFactor : 1.0f);
}

int ArenaRoundWins(int side) {
    return side == 1 || side == 2 ? g_RoundState.wins[side] : 0;
}

int TrigRand(void) {
    return Match_Rand();
}

int TrigExplodCount(PlayerRec *p, int id) {
    return g_FightVars.playerExplods ? Explod_CountById(g_FightVars.playerExplods, id, p->id) : 0;
}

double CameraScale(void) {
    float zoom = g_Camera.zoom > 0 ? g_Camera.zoom : 1.0f;
    return zoom * (g_Camera.zoomFactor > 0 ? g_Camera.zoomFactor : 1.0f);
}

void ZoomShift(double *x, double *y) {
    if (g_Camera.zoomActive) {
        *x = g_Camera.zoomOffsetX * g_Camera.zoomFactor;
        *y = g_Camera.zoomOffsetY * g_Camera.zoomFactor;
    } else {
        *x = *y = 0;
    }
}

void ShadowReflection(AnimInst *item, const DrawParams *params, float height, float offsetX, float offsetY,
                      float scaleX, float scaleY) {
    Stage_DrawShadowReflection(item, params, g_StageVars.stage.reflectionIntensity, height, offsetX, offsetY,
                               scaleX, scaleY);
}

void StartFadeFrames(int frames) {
    if (g_MatchConfig.startFade) g_MatchConfig.startFade(frames, 0);
}

bool Runs(int i) {
    return g_runs[i] != 0;
}

// A helper made during the state-machine passes takes part in this tick: it runs, and the
// second pass runs again for it.
void HelperSpawned(int index) {
    if (index < 0 || index >= PLAYER_TABLE_SLOTS) return;
    g_runs[index] = 1;
    g_world.rerunStates = 1;
}

template <class F> void ForActive(F f, bool reverse = false) {
    PlayerTable *t = Player_Table();
    int first = t->firstActive < 0 ? 0 : t->firstActive;
    int last = t->lastActive >= PLAYER_TABLE_SLOTS ? PLAYER_TABLE_SLOTS - 1 : t->lastActive;
    if (!reverse) {
        for (int i = first; i <= last; ++i)
            if (Player_IsEnabled(t->slots[i])) f(i, t->slots[i]);
    } else {
        for (int i = last; i >= first; --i)
            if (Player_IsEnabled(t->slots[i])) f(i, t->slots[i]);
    }
}

// The round and match values the players and the triggers read, brought up to date.
void SyncWorlds(int loopMode) {
    const RoundState &rs = g_RoundState;
    const FightRound &r = Round();
    const MatchConfig &c = g_MatchConfig;
    g_trig.roundNo = rs.roundNo;
    g_trig.roundState = rs.state;
    g_trig.matchNo = c.matchNo > 0 ? c.matchNo : 1;
    g_trig.roundEnded = rs.state >= 3 && rs.winType != 0;
    g_trig.winnerSide = rs.winner;
    g_trig.endKind = rs.winType;
    g_trig.cameraZoom = g_Camera.zoom > 0 ? g_Camera.zoom : 1.0;
    g_trig.cameraX = g_Camera.x;
    g_trig.cameraY = g_Camera.y;
    g_trig.cameraPosX = g_Camera.x;
    g_trig.cameraPosY = g_Camera.y;
    if (c.cameraOrigin) c.cameraOrigin(&g_ctl.cameraOriginX, &g_ctl.cameraOriginY);
    g_trig.teamMode[1] = g_TeamCopies[0].mode;
    g_trig.teamMode[2] = g_TeamCopies[1].mode;
    for (int n = 1; n <= 4; ++n)
        g_trig.slots[n] = Match_RootPlayer(n);
    PlayerTable *t = Player_Table();
    g_trig.players = t->slots;
    g_trig.playerCount = t->lastActive + 1 > 0 ? t->lastActive + 1 : 0;
    g_world.loopMode = loopMode;
    g_world.noKO = rs.noKO;
    g_world.activePause = rs.pauseIndex;
    g_world.roundStateTimer = rs.stateTimer;
    g_world.roundOverTimer = rs.overMark;
    g_world.overHitTime = r.overHitTime;
    g_world.overWinTime = r.overWinTime;
    g_world.roundEndTick = rs.roundEndTick;
    g_world.introCounter = rs.introCounter;
    g_world.roundTime = r.roundTime;
    g_world.roundTimer = rs.roundTimer;
    g_world.lastPlayerSlot = t->maxIndex;
    g_world.introSkipRequest = rs.introSkip;
    g_world.overSkipRequest = rs.overSkip;
}

// A human's skip press in the command step: the intro skip, or the end of the round moved on.
void TakeSkipRequests(void) {
    RoundState &rs = g_RoundState;
    rs.introSkip = g_world.introSkipRequest;
    if (g_world.overSkipRequest && !rs.overSkip) {
        rs.overSkip = 1;
        rs.stateTimer = g_world.roundStateTimer;
    }
}

} // namespace

void Match_InstallWorlds(void) {
    const MatchConfig &c = g_MatchConfig;
    double width = Host_ScreenWidth();
    g_trig = TrigWorld{};
    g_trig.coordScale = c.gameWidth > 0 ? c.gameWidth : 320;
    g_trig.screenWidth = width;
    g_trig.screenHeight = Host_ScreenHeight();
    g_trig.cameraZoom = 1.0;
    g_trig.ticksPerSecond = 60;
    g_trig.stageName = g_StageVars.stage.name;
    g_trig.stageDisplayName = g_StageVars.stage.displayName;
    g_trig.stageAuthor = g_StageVars.stage.author;
    Players_FillTrigWorld(&g_trig);
    g_trig.rand = TrigRand;
    g_trig.matchIsOver = Match_IsOver;
    g_trig.teamAtFullLife = Match_TeamAtFullLife;
    g_trig.explodCount = TrigExplodCount;
    Trig_SetWorld(&g_trig);

    SCtrlWorld_Init(&g_ctl);
    g_ctl.comboAdd = Fight_ComboAdd;
    g_ctl.addWinIcon = Fight_AddWinIcon;
    g_ctl.setWinIconType = Fight_SetWinIconType;
    g_ctl.autoTurn = g_StageVars.stage.autoTurn;
    g_ctl.fightFxList = c.animList;
    g_ctl.fightFxAnims = g_FightVars.screen.fxAnims;
    g_ctl.fightFxSprites = g_FightVars.screen.fxSprites;
    g_ctl.fightFxSounds = g_FightVars.screen.commonSounds;
    g_ctl.fightFxScale = g_FightVars.screen.fxScale;
    g_ctl.afterImagePool = c.afterImagePool;
    g_ctl.explods = g_FightVars.playerExplods;
    g_ctl.stereoEffects = c.stereoEffects;
    g_ctl.masterVolume = c.masterVolume;
    g_ctl.sfxVolume = c.sfxVolume;
    // The widest view of the camera (the screen at the stage's zoomout): projectiles fly until
    // half of it beyond the stage bounds.
    double zoomOut = g_StageVars.stage.zoomOut > 0 ? g_StageVars.stage.zoomOut : 1.0;
    double widest = (double)(int)width / zoomOut;
    double cf = Stage_CoordFactor();
    g_ctl.stageBoundLeft = g_StageVars.stage.boundLeft * cf;
    g_ctl.stageBoundRight = g_StageVars.stage.boundRight * cf;
    g_ctl.cameraCentreX = (g_ctl.stageBoundLeft + g_ctl.stageBoundRight) / 2;
    g_ctl.screenWidthStage = widest;
    g_ctl.coordScaleFactor = cf;
    SCtrl_SetWorld(&g_ctl);

    PlayerWorld_Init(&g_world);
    g_world.gameMode = c.modeClass; // 3: training
    g_world.loopMode = 4;
    g_world.inputDirMode = c.inputDirMode;
    g_world.lifeOption = c.lifeOption;
    g_world.commandsOn = 1;
    g_world.keyHeld = c.keyHeld;
    g_world.activePause = -1;
    g_world.matchNo = c.matchNo;
    g_world.cameraUpdate = nullptr;
    g_world.startFade = StartFadeFrames;
    g_world.worldToScreen = Camera_WorldToScreen;
    g_world.screenToWorld = Camera_ScreenToWorld;
    g_world.cameraScale = CameraScale;
    g_world.zoomShift = ZoomShift;
    g_world.drawShadowReflection = ShadowReflection;
    g_world.drawBoxes = Clsn_DrawBoxes;
    g_world.soundOn = c.soundOn;
    g_world.panningWidth = c.panningWidth;
    g_world.helperSpawned = HelperSpawned;
    g_world.playerProjectileMax = c.projectileMax > 0 ? c.projectileMax : 50;
    // The computer players' level.
    g_world.difficulty = c.difficulty;
    g_world.launchAILevel = c.launchAILevel;
    g_world.aiCheat = c.aiCheat;
    g_world.humanSideSet = g_MatchTeams.arcadeSide != 0;
    if (g_world.humanSideSet) {
        const TeamRec &computer = g_TeamSides[2 - g_MatchTeams.arcadeSide].records[0];
        g_world.computerTeam = computer.mode != TEAM_SINGLE;
    }
    g_world.survival = g_MatchTeams.survivalSide != 0;
    g_world.survivalMatch = c.matchNo > 0 ? c.matchNo - 1 : 0;
    for (int r = 0; r < 3; ++r) {
        const int *v = c.aiRamps[r];
        g_world.rampSet[r] = v[0] || v[1] || v[2] || v[3];
        g_world.ramps[r] = AIRamp{v[0], v[1], v[2], v[3]};
    }
    PlayerWorld_Set(&g_world);

    PlayerArena_Init(&g_arena);
    const StageRec &st = g_StageVars.stage;
    g_arena.stageLocalW = st.localW;
    g_arena.leftBound = st.playerLeftBound;
    g_arena.rightBound = st.playerRightBound;
    g_arena.screenLeft = st.screenLeft;
    g_arena.screenRight = st.screenRight;
    g_arena.camera = ArenaCamera;
    g_arena.roundWins = ArenaRoundWins;
    PlayerArena_Set(&g_arena);
    g_installed = true;
    SyncWorlds(4);
}

void Match_UninstallWorlds(void) {
    if (!g_installed) return;
    PlayerArena_Set(nullptr);
    PlayerWorld_Set(nullptr);
    SCtrl_SetWorld(nullptr);
    Trig_SetWorld(nullptr);
    g_installed = false;
}

int Match_DemoTick(MatchLoop *loop) {
    RoundState &rs = g_RoundState;
    const MatchConfig &c = g_MatchConfig;
    if (rs.state != 2 || !c.demoMode) return 0;
    int end = c.demoFightEndTime;
    if (rs.demoTimer == end - 120 && c.startFade) c.startFade(120, 1);
    if (rs.demoTimer >= end) {
        if (loop && loop->exitFlag) *loop->exitFlag = 1;
        if (loop && loop->exitValue) *loop->exitValue = 0;
        if (c.demoMatchCount && ++*c.demoMatchCount >= c.demoIntroWaitCycles) {
            *c.demoMatchCount = 0;
            if (c.titleIntroPlayed) *c.titleIntroPlayed = 0;
        }
        return 1;
    }
    ++rs.demoTimer;
    return 0;
}

int Match_FrameHook(int paused) {
    RoundState &rs = g_RoundState;
    if (rs.slowRate > 0 && !paused)
        rs.slowPhase = rs.slowPhase > 0 ? rs.slowPhase - 100 : rs.slowPhase + rs.slowRate;
    SCtrlWorld *w = SCtrl_GetWorld();
    if (!paused) {
        rs.pauseIndex = w->pause[1].time > 0 ? 1 : (w->pause[0].time > 0 ? 0 : -1);
        if (rs.pauseIndex >= 0 && rs.slowPhase <= 0) --w->pause[rs.pauseIndex].time;
    }
    rs.pauseHoldsBG = rs.pauseIndex >= 0 && !w->pause[rs.pauseIndex].pauseBG;
    return rs.pauseIndex;
}

int Match_TickBody(MatchLoop *loop, int paused, const int *keys, int keyCount) {
    RoundState &rs = g_RoundState;
    const MatchConfig &c = g_MatchConfig;
    PlayerTable *t = Player_Table();
    int loopMode = loop ? loop->loopMode : 4;
    bool matchLoop = loopMode == 4;
    // 1. The loop ends once the match is over.
    if (matchLoop && rs.matchOver && loop && loop->exitFlag && !*loop->exitFlag) {
        *loop->exitFlag = 1;
        if (loop->exitValue) *loop->exitValue = 0;
    }
    // 2. No KO in training, demo and outside the match loop.
    rs.noKO = c.modeClass == MATCH_TRAINING || c.demoMode || !matchLoop;
    g_ctl.matchTick++;
    g_trig.gameTick++;
    g_trig.gameTime++;
    SyncWorlds(loopMode);
    // 3. Max power: the power setter keeps the gauges full.
    g_world.fullPower = c.maxPowerMode;
    if (g_world.fullPower)
        ForActive([](int, PlayerRec *p) {
            if (p->power) Player_SetPower(p, *p->power);
        });
    // 4. Who runs (and who was active as the tick began).
    for (int i = 0; i < PLAYER_TABLE_SLOTS; ++i)
        g_runs[i] = Player_IsEnabled(t->slots[i]);
    // 5. Positions and p2.
    for (int i = 0; i <= t->maxIndex && i < PLAYER_TABLE_SLOTS; ++i) {
        PlayerRec *p = t->slots[i];
        if (!p) continue;
        g_lastX[i] = (int)p->pos.x;
        if (!p->enabled) continue;
        p->p2 = Player_FindP2(p);
    }
    // 6. The pause holds those that may not move during it.
    int pause = rs.pauseIndex;
    if (pause >= 0)
        ForActive([pause](int i, PlayerRec *p) {
            if (p->pauseMoveTime[pause] == 0) g_runs[i] = 0;
        });
    // 7. Input mirror follows facing.
    ForActive([](int, PlayerRec *p) { PlayerInput_SetMirror(&p->input, p->facing < 0); });
    // 8. Key events.
    for (int k = 0; k < keyCount; ++k) {
        int code = keys[k];
        if (code == 0) break;
        if (paused && !(code & 0x1000)) continue;
        ForActive([code](int, PlayerRec *p) {
            if (p->aiOn) return;
            int cc = PlayerInput_MapKey(code, p->keySet);
            if (cc == 0 || (cc & 15) == 0 || p->input.disabled) return;
            if (p->input.mirrored) {
                if ((cc & 15) == 4)
                    cc = (cc & ~15) | 2;
                else if ((cc & 15) == 2)
                    cc = (cc & ~15) | 4;
            }
            PlayerInput_Push(&p->input, cc);
        });
    }
    // 9. The rest only while not paused and not held by slow motion.
    if (paused || rs.slowPhase > 0) return 0;
    // The AI: the ends of the moves the players had announced, then the computer players' keys.
    ForActive([](int, PlayerRec *p) { AI_PostMoveEnd(p); });
    ForActive([](int, PlayerRec *p) { AI_Step(p); });
    if (matchLoop) {
        if (Round_Step(loop)) return 1;
        if (!paused && c.demoMode && Match_DemoTick(loop)) return 1;
        SyncWorlds(loopMode);
    }
    ForActive([](int i, PlayerRec *p) {
        if (p->held) g_runs[i] = 0;
    });
    // Automatic turning.
    if (g_StageVars.stage.autoTurn && loopMode != 6 && loopMode != 7 && loopMode != 8)
        ForActive([&rs](int i, PlayerRec *p) {
            if (p->kind != 0 || !Runs(i)) return;
            if (!Player_IsEnabled(p->p2)) return;
            int s = p->stateno;
            bool turnable = s == 0 || s == 11 || s == 20 || s == 40;
            if (s == 52 && p->animInst && p->animInst->set && p->animInst->cur) {
                // 52 turns on its animation's last element.
                AnimAction *a =
                    (AnimAction *)SlotArray_At(p->animInst->set->actions, p->animInst->actionSlot);
                turnable = a && p->animInst->curIndex >= a->elementCount - 1;
            }
            (void)rs;
            if (turnable) Player_TurnToEnemy(p, p->p2);
        });
    ForActive([](int, PlayerRec *p) { Player_CommandStep(p); });
    TakeSkipRequests();
    // Assert flags and the zoom request of this tick.
    std::memset(g_ctl.specialFlags, 0, sizeof g_ctl.specialFlags);
    g_Camera.zoomActive = 0;
    g_Camera.zoomX = g_Camera.zoomY = 0;
    g_Camera.zoomScale = 1.0f;
    ForActive([](int i, PlayerRec *p) {
        if (Runs(i)) std::memset(p->specialFlags, 0, sizeof p->specialFlags);
    });
    // State machines, attackers first.
    ForActive([](int i, PlayerRec *p) {
        if (Runs(i) && p->moveType == 1) Player_RunStateMachine(p);
    });
    auto secondPass = [] {
        ForActive([](int i, PlayerRec *p) {
            if (Runs(i) && p->lastRunTick != g_trig.gameTick) Player_RunStateMachine(p);
        });
    };
    g_world.rerunStates = 0;
    secondPass();
    while (g_world.rerunStates) {
        g_world.rerunStates = 0;
        secondPass();
    }
    // Binds.
    ForActive([](int i, PlayerRec *p) {
        if (Runs(i)) Player_ApplyBind(p);
    });
    // Screen shake.
    EnvShake &shake = g_ctl.shake;
    if (shake.time > 0) {
        double cf = Stage_CoordFactor();
        g_Camera.shakeOffset = (int)std::floor(
            shake.ampl / cf * std::sin((shake.freq * shake.counter + shake.phase) * M_PI / 180.0) + 0.5);
        Camera_UpdateVertical();
        if (++shake.counter >= shake.time) {
            shake.time = 0;
            g_Camera.shakeOffset = 0;
            Camera_UpdateVertical();
            Camera_UpdateVertical();
        }
    }
    // Animations.
    ForActive([](int i, PlayerRec *p) {
        if (Runs(i) && !p->inHitPause && p->animInst) AnimInst_Advance(p->animInst);
    });
    // Projectiles: those of running players fly, everyone's are made ready to draw.
    ForActive(
        [](int i, PlayerRec *p) {
            if (Runs(i)) Proj_Update(p->projs);
            Proj_UpdateDrawParams(p->projs);
        },
        true);
    // Afterimages: a running player's captures its frame (an ended one frees its record), then
    // its projectiles' afterimages step.
    ForActive(
        [](int i, PlayerRec *p) {
            if (Runs(i) && !p->held && p->afterImage &&
                !AfterImage_AddFrame(&p->drawPersist, p->afterImage, p->remap, !p->inHitPause)) {
                p->afterImage->source = nullptr;
                p->afterImage = nullptr;
            }
            Proj_AfterImageStep(p->projs);
        },
        true);
    // Hit pause.
    ForActive(
        [](int i, PlayerRec *p) {
            if (Runs(i) && p->hitPauseTime > 0) --p->hitPauseTime;
        },
        true);
    // Hit phase.
    if (rs.hitPhase) Player_ResolveHits();
    // Dust.
    if (rs.pauseIndex < 0)
        ForActive(
            [](int i, PlayerRec *p) {
                if ((int)p->pos.x != g_lastX[i]) Player_MakeDust(p);
            },
            true);
    // What the players learned this tick.
    ForActive(
        [](int, PlayerRec *p) {
            if (!p->held) AI_LearnStep(p, p->lastRunTick == g_trig.gameTick);
        },
        true);
    // Camera and the stage background.
    Camera_Update();
    Camera_UpdateZoom();
    if (loopMode != 6 && loopMode != 7 && loopMode != 8) Stage_UpdateBG(loop ? loop->frame : 0, loopMode);
    // Drawing parameters, combos, explods, the fight screen.
    ForActive([](int, PlayerRec *p) { Player_UpdateDrawParams(p, 1); });
    if (c.animList) AnimObjList_Update(c.animList);
    ForActive([](int, PlayerRec *p) { Fight_ComboTrack(p); });
    if (g_FightVars.playerExplods) Explod_UpdateAll(g_FightVars.playerExplods);
    Fight_Update();
    return 0;
}
